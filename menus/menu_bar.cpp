// menu_bar.cpp - CreateMenuBar, AddMenuBarTitle, the sizing of titles, and the
// drop-downs of titles and toolbar menu buttons (TBN_DROPDOWN and
// TBN_HOTITEMCHANGE of the bar host); see menu_bar.h.
//
// One drop-down, as the handler runs it:
//   placed (menuLock): button rectangle on the screen, work area, width,
//     height, below or above, an overflow copy when it fits neither way
//   tracked: TrackPopupMenuEx with menuLock given up; popups, hooks, item
//     drawing and scroll steps run inside
//   cleared (menuLock): the session's tracking fields, the copy freed, and either the next
//     title opened (a switch) or the bar's state reset.
//
// Sections: creation / title sizing / placement and tracking / the handlers.
#include "menus/menu_bar.h"
#include "barhost/bar_host_seam.h"
#include "menus/menu_tracking.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "core/system_access.h"
#include "runtime/menu.h"
#include "runtime/memory_dc.h"
#include "runtime/selected_object.h"

#include <vector>


namespace {

// CCS_NOHILITE, which the headers no longer define.
constexpr int TOOLBAR_NO_HIGHLIGHT = 0x10;
// The styles of a menu bar's toolbar: the titles in one flat list that wraps
// into rows, the toolbar sized by the bar (layoutMenuBar), with no divider.
constexpr int MENU_BAR_TOOLBAR_STYLE =
    TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NODIVIDER | TOOLBAR_NO_HIGHLIGHT | CCS_NORESIZE;

// The bar record (bare or title) a new title of the current bar follows.
MenuRecord *firstRecordOfBar(int64_t id)
{
    for (MenuRecord &record : menuList)
        if (record.id == id && isMenuBarRecord(record))
            return &record;
    return nullptr;
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------

INT_PTR CreateMenuBar(int id, HWND owner, int uiStyle)
{
    MenuLockHolder lock;
    if (!owner || !IsWindow(owner))
        return 0;
    ControlIdEntry *entry = allocateControlId(id);
    if (!entry)
        return 0;
    const int64_t barId = entry->id;
    lock.release();
    auto makeToolbar = barsAboveMenus.toolbars.create.load();
    HWND toolbar = makeToolbar ? makeToolbar(owner, MENU_BAR_TOOLBAR_STYLE) : nullptr;
    lock.take();
    if (!toolbar) {
        releaseControlId(barId);
        return 0;
    }
    menuBarKeys().activeBarWindow = toolbar;
    EnterCriticalSection(&menuBarCreateLock);
    if (auto markMenuBar = barsAboveMenus.toolbars.markMenuBar.load())
        markMenuBar(toolbar);
    SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, 0);
    if (uxThemeModule && setWindowThemeProc)
        setWindowThemeProc(toolbar, L"", L"");
    SendMessageW(toolbar, TB_SETPADDING, 0, 0);

    MenuRecord bare;
    bare.id = int32_t(barId);
    bare.ownerWindow = owner;
    bare.barToolbar = toolbar;
    bare.handle = nullptr;
    bare.titleButtonId = -1;
    bare.kind = MenuRecordKind::BareBar;
    bare.uiStyle = storedMenuStyle(uiStyle);
    addMenuRecord(bare);
    currentMenuId = barId;

    subclassBarHostWindow(owner, true);
    installBarThreadHooks(GetWindowThreadProcessId(owner, nullptr));
    ensureMenuItemFont();
    lock.release();
    LeaveCriticalSection(&menuBarCreateLock);
    return id == Ostrel_Any ? INT_PTR(barId) : reinterpret_cast<INT_PTR>(toolbar);
}

int AddMenuBarTitle(const wchar_t *text)
{
    MenuLockHolder lock;
    MenuRecord *first = currentMenuId == -1 ? nullptr : firstRecordOfBar(currentMenuId);
    if (!first)
        return 0;
    const HWND owner = first->ownerWindow, toolbar = first->barToolbar;
    const int32_t style = first->uiStyle, barId = first->id;

    // The bare record stays until the menu and the button exist, so that a
    // failure leaves the bar as it was.
    rt::PopupMenu *runtimeMenu = rt::createPopupMenu();
    if (!runtimeMenu)
        return 0;
    lock.release();
    auto addTextButton = barsAboveMenus.toolbars.addTextButton.load();
    int command = addTextButton ? addTextButton(toolbar, text ? text : L"", BTNS_DROPDOWN) : 0;
    lock.take();
    first = firstRecordOfBar(barId);
    if (command <= 0 || !first) {
        rt::freePopupMenu(runtimeMenu);
        auto removeButton = barsAboveMenus.toolbars.removeButton.load();
        if (command > 0 && removeButton)
            removeButton(toolbar, command);
        return 0;
    }
    MenuRecord title;
    title.id = barId;
    title.ownerWindow = owner;
    title.barToolbar = toolbar;
    title.handle = runtimeMenu->handle;
    title.runtimeMenu = runtimeMenu;
    title.titleButtonId = command;
    title.kind = MenuRecordKind::BarTitle;
    title.uiStyle = style;
    MenuRecord *added;
    if (first->kind == MenuRecordKind::BareBar) {
        added = insertMenuRecordAfter(first, title);
        discardMenuRecord(first);
    } else {
        added = insertMenuRecordAfter(first, title);
    }
    currentMenuHandle = reinterpret_cast<intptr_t>(added->handle);
    sizeMenuBarTitle(added, TITLE_SIZE_WITHOUT_BAND);
    return 0;
}

// ---- Title sizing -------------------------------------------------------------------------

void sizeMenuBarTitle(MenuRecord *title, TitleSizing how)
{
    if (title)
        sizeMenuBarTitleButton(titleToSize(*title), how);
}

MenuTitleToSize titleToSize(const MenuRecord &title)
{
    return {title.barToolbar, title.titleButtonId, title.uiStyle};
}

void sizeMenuBarTitleButton(const MenuTitleToSize &title, TitleSizing how)
{
    if (!title.toolbar || title.command < 0)
        return;
    HWND toolbar = title.toolbar;
    const int oldHeight = HIWORD(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
    const std::wstring text = toolbarButtonText(toolbar, title.command);
    RECT r = {0, 0, 0, 0};
    {
        MemoryDC dc;
        SelectedObject font(dc.get(), ensureMenuItemFont());
        DrawTextW(dc.get(), text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    }
    int width = r.right - r.left + 18;
    int height = r.bottom - r.top;
    if (height < 14)
        height = 14;
    if (title.uiStyle == UISTYLE_OFFICE2003_MENU) {
        width -= 2;
        height -= 3;
    } else if (title.uiStyle == UISTYLE_OFFICE2007 && how != TITLE_SIZE_FONT_CHANGE) {
        width -= 2;
        height -= 2;
    }
    SendMessageW(toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(0, height + 8));
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    info.cx = WORD(width);
    SendMessageW(toolbar, TB_SETBUTTONINFOW, WPARAM(title.command), reinterpret_cast<LPARAM>(&info));
    layoutMenuBar(toolbar);
    if (how == TITLE_SIZE_WITHOUT_BAND)
        return;
    // The rebar band holding the bar keeps its margin around the new height.
    const int newHeight = HIWORD(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
    if (auto barHeightChanged = barsAboveMenus.rebars.barHeightChanged.load())
        barHeightChanged(toolbar, oldHeight, newHeight);
}

void layoutMenuBar(HWND toolbar)
{
    auto menuBarPlace = barsAboveMenus.toolbars.menuBarPlace.load();
    HWND container = nullptr, page = nullptr;
    if (!menuBarPlace || !menuBarPlace(toolbar, &container, &page) || GetParent(toolbar) != page)
        return;
    RECT host = {};
    GetClientRect(GetParent(container), &host);
    const int count = int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    int titles = 0;
    for (int index = 0; index < count; ++index) {
        RECT item = {};
        if (SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)))
            titles += item.right - item.left;
    }
    const int width = host.right > host.left ? host.right - host.left : titles;
    const int buttonHeight = HIWORD(SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
    // The toolbar (CCS_NORESIZE) keeps the size it is given: given the width
    // first, it wraps its titles into rows for it, and the rows give the height.
    SetWindowPos(toolbar, nullptr, 0, 0, width, buttonHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    int height = count > 0 ? buttonHeight : 0;
    for (int index = 0; index < count; ++index) {
        RECT item = {};
        if (SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)) &&
            item.bottom > height)
            height = item.bottom;
    }
    // At the page's origin: the toolbar's own sizing aligns it to the top of
    // its parent with room for a divider it does not draw, 2 pixels above the
    // container, where its top rows are cut off.
    SetWindowPos(toolbar, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT before = {}, after = {};
    GetWindowRect(container, &before);
    SetWindowPos(container, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(container, &after);
    // New rows (or fewer) are drawn whole: the toolbar grew while its
    // container still cut it, so nothing asked it to paint the rows that
    // came, and the window under a bar that lost a row is painted again
    // where the row stood.
    if (!EqualRect(&before, &after)) {
        RECT both = {};
        UnionRect(&both, &before, &after);
        MapWindowPoints(nullptr, GetParent(container), reinterpret_cast<POINT *>(&both), 2);
        RedrawWindow(GetParent(container), &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

void layoutMenuBarsOn(HWND window)
{
    auto menuBarsOn = barsAboveMenus.toolbars.menuBarsOn.load();
    if (!menuBarsOn)
        return;
    for (HWND bar : menuBarsOn(window))
        layoutMenuBar(bar);
}

bool isMenuBarTitleCommand(HWND toolbar, int command)
{
    if (!toolbar)
        return false;
    MenuLockHolder lock;
    for (const MenuRecord &record : menuList)
        if (record.barToolbar == toolbar && isMenuBarRecord(record) && record.titleButtonId == command)
            return true;
    return false;
}

int sizeMenuBarTitles(HWND toolbar)
{
    std::vector<MenuTitleToSize> titles;
    {
        MenuLockHolder lock;
        for (const MenuRecord &record : menuList)
            if (isMenuBarRecord(record) && record.barToolbar == toolbar)
                titles.push_back(titleToSize(record));
    }
    // Sized with menuLock free: the sizing sends to the bar's thread, which
    // may be waiting for the lock when this runs on another thread.
    for (const MenuTitleToSize &title : titles)
        sizeMenuBarTitleButton(title, TITLE_SIZE_WITH_BAND);
    return 0;
}

// ---- Placement and tracking -------------------------------------------------------------------

namespace {

MenuRecord *findButtonRecord(HWND toolbar, int command)
{
    for (MenuRecord &record : menuList)
        if (record.barToolbar == toolbar && record.titleButtonId == command)
            return &record;
    return nullptr;
}

void redrawUpdateArea(MenuLockHolder &lock, HWND toolbar, UINT flags)
{
    SendMessageW(toolbar, WM_SETREDRAW, TRUE, 0);
    RECT update = {};
    GetUpdateRect(toolbar, &update, FALSE);
    lock.release();
    RedrawWindow(toolbar, IsRectEmpty(&update) ? nullptr : &update, nullptr, flags);
    lock.take();
}

// Gives the menu about to be tracked its first item selected, as a keyboard
// user expects: the key goes to the menu loop through the thread's queue, and
// no key state of the system changes.
void postDownKey(HWND toolbar)
{
    PostMessageW(toolbar, WM_KEYDOWN, VK_DOWN, MAKELPARAM(1, KF_EXTENDED | SCAN_CODE_DOWN));
    PostMessageW(toolbar, WM_KEYUP, VK_DOWN, MAKELPARAM(1, KF_UP | KF_REPEAT | KF_EXTENDED | SCAN_CODE_DOWN));
}

// One drop-down between its placing and its clearing.
struct PlacedDropDown {
    MenuRecord *show = nullptr;     // the record asked for
    MenuRecord *tracked = nullptr;  // what is tracked: show, or its overflow copy
    bool copied = false;            // tracked is the overflow copy
    int x = 0, y = 0;               // where the root popup opens, screen coordinates
};

// Places a drop-down: the button rectangle on the screen, the work area, the
// width and height, below or above, and an overflow copy when it fits
// neither way; the title's filter is installed. False when a record was freed
// meanwhile (nothing is tracked then).
bool placeDropDown(MenuLockHolder &lock, HWND toolbar, MenuRecord *show, int command, bool switching,
                   PlacedDropDown &placed)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    const bool title = isMenuBarRecord(*show);
    session.firstPopupWindow = nullptr;
    session.dropDownTitleOffset = 0;
    session.dropDownOpensUpward = false;
    session.submenuPending = false;
    session.pendingSubmenu = nullptr;
    if (!switching) {
        // The title being opened, whether a key or the pointer opened it: a
        // click leaves the toolbar no hot item, and Left and Right count from here.
        barKeys.hotTitleIndex = title ? SendMessageW(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0)
                                      : SendMessageW(toolbar, TB_GETHOTITEM, 0, 0);
        barKeys.nextTitleIndex = NO_TITLE;
    }
    RECT r = {};
    SendMessageW(toolbar, TB_GETRECT, WPARAM(command), reinterpret_cast<LPARAM>(&r));
    const int32_t style = show->uiStyle;
    const int W = style == UISTYLE_WHIDBEY ? 1 : 0;
    if (title || switching) {
        session.dropDownTitleWidth = r.right - r.left;
        session.dropDownSource = DropDownSource::MenuBarTitle;
    } else {
        if (isOfficeUIStyle(style)) {
            session.dropDownTitleWidth = r.right - r.left;
            r.bottom -= 2;
        } else if (style == UISTYLE_WHIDBEY) {
            session.dropDownTitleWidth = r.right - r.left + 4;
            r.bottom -= 1;
        }
        session.dropDownSource = DropDownSource::MenuButton;
    }
    session.dropDownTitleHeight = r.bottom - r.top;
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT *>(&r), 2);
    session.dropDownAnchorX = r.left;
    if (!switching)
        session.dropDownAnchorY = r.bottom;
    if (title && !session.menuBarFilterHook)
        session.menuBarFilterHook =
            SetWindowsHookExW(WH_MSGFILTER, menuBarFilterHookProc, nullptr, GetWindowThreadProcessId(toolbar, nullptr));

    const RECT work = monitorWorkArea(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    if (r.left < work.left) {
        session.dropDownTitleOffset = r.left - work.left;
        r.left = work.left;
    }
    HMENU handle = show->handle;
    const int w = measureMenuWidth(handle);
    if (!isMenuRecord(show))
        return false;
    session.rootPopupX = r.left;
    if (r.left + w > work.right) {
        session.dropDownTitleOffset = r.left + w - work.right + (isOfficeUIStyle(style) ? 4 : 2);
        session.rootPopupX = work.right - w;
    }
    session.rootPopupShift = 0;
    if (r.left + w + 5 > work.right) {
        session.rootPopupShift = r.left + w - work.right + 6;
        r.left = work.right - w - 5;
    }
    int h = measureMenuHeight(handle);
    if (!isMenuRecord(show))
        return false;
    placed.show = show;
    placed.tracked = show;
    if (r.bottom + h >= work.bottom + W - 1) {
        session.dropDownOpensUpward = true;
        if (r.top + W + 1 - h < work.top) {
            if (MenuRecord *copy = buildOverflowCopy(lock, show, r, work, W, &h)) {
                placed.tracked = copy;
                placed.copied = true;
            }
        }
    }
    MenuRecord *tracked = placed.tracked;
    if (!isMenuRecord(show) || !isMenuRecord(tracked))
        return false;

    int Y = r.bottom;
    if (session.dropDownOpensUpward) {
        Y = r.top - h + W + 2;
        if (style < UISTYLE_WHIDBEY)
            Y -= 1;
        if (!switching && !isMenuBarRecord(*tracked) && isOfficeUIStyle(style))
            Y += 2;
    }
    placed.x = r.left;
    placed.y = Y - (W + 1);
    session.rootPopupWidth = w;
    tracked->openWidth = w;
    tracked->openHeight = h;
    return true;
}

// Tracks a placed drop-down: TrackPopupMenuEx with menuLock given up; the
// popups, hooks, item drawing and scroll steps run inside. False when a record
// was freed before the tracking began (nothing to clear then).
bool trackPlacedDropDown(MenuLockHolder &lock, HWND toolbar, const PlacedDropDown &placed, bool switching)
{
    MenuSession &session = menuSession();
    MenuBarKeys &barKeys = menuBarKeys();
    MenuRecord *show = placed.show, *tracked = placed.tracked;
    tracked->dropDown = true;
    tracked->open = true;
    show->dropDown = true;
    if (!switching) {
        SendMessageW(toolbar, TB_SETHOTITEM, WPARAM(-1), 0);
        redrawUpdateArea(lock, toolbar, RDW_UPDATENOW | RDW_ERASENOW);
        if (!isMenuRecord(show) || !isMenuRecord(tracked))
            return false;
    }
    session.trackedMenu = tracked->handle;
    session.trackedMenuRecord = tracked;
    if (barKeys.menuKeyboardState == MenuKeyboardState::Keyboard)
        postDownKey(toolbar);
    UINT flags = TPM_VERTICAL;
    BOOL fade = TRUE;
    if (switching || (SystemParametersInfoW(SPI_GETMENUFADE, 0, &fade, 0) && !fade))
        flags |= TPM_NOANIMATION;
    if (session.dropDownSource == DropDownSource::MenuButton) {
        auto barStyle = barsAboveMenus.toolbars.uiStyle.load();
        const int64_t barUiStyle = barStyle ? barStyle(barKeys.activeBarWindow) : 0;
        // The border comes from an Office palette only; a bar of any other style lends black.
        const int64_t style = barUiStyle != UISTYLE_WHIDBEY ? barUiStyle : 0;
        session.heldButtonBorderBrush = paletteBrush(style, PALETTE_MENU_HELD_BORDER);
    }
    HMENU trackedHandle = tracked->handle;
    lock.release();
    {
        WindowWatchScope watch(toolbar);
        TrackPopupMenuEx(trackedHandle, flags, placed.x, placed.y, toolbar, nullptr);
    }
    lock.take();
    // Whatever the toolbar paints next, nothing of it is held now.
    dropTitleShadowsOf(toolbar);
    return true;
}

// Clears a tracked drop-down: the session's tracking fields, the records'
// flags, the overflow copy freed and the title's filter removed.
void clearDropDown(MenuLockHolder &lock, const PlacedDropDown &placed)
{
    MenuSession &session = menuSession();
    MenuRecord *show = placed.show, *tracked = placed.tracked;
    session.trackedMenu = nullptr;
    session.trackedMenuRecord = nullptr;
    if (isMenuRecord(tracked)) {
        tracked->dropDown = false;
        tracked->open = false;
    }
    session.dropDownSource = DropDownSource::None;
    session.menuPaintState = MenuPaintState::FirstPaint;
    if (placed.copied)
        freeOverflowCopy(lock, isMenuRecord(show) ? show : nullptr);
    if (isMenuRecord(show))
        show->dropDown = false;
    if (session.menuBarFilterHook) {
        UnhookWindowsHookEx(session.menuBarFilterHook);
        session.menuBarFilterHook = nullptr;
    }
}

// Places, tracks and clears one drop-down. switching: opened by a move from
// another title (no focus saved, no animation, no bar repaint first).
void trackDropDown(MenuLockHolder &lock, HWND toolbar, MenuRecord *show, int command, bool switching)
{
    PlacedDropDown placed;
    if (placeDropDown(lock, toolbar, show, command, switching, placed) &&
        trackPlacedDropDown(lock, toolbar, placed, switching))
        clearDropDown(lock, placed);
}

// The menu bar's state once its last menu closed without a move to another
// title. switched: that menu was opened by a move from another title.
void endMenuBarMode(MenuLockHolder &lock, HWND toolbar, bool switched)
{
    MenuBarKeys &barKeys = menuBarKeys();
    const bool fromKeyboard =
        barKeys.menuKeyboardState != MenuKeyboardState::Pointer || barKeys.barKeyboardMode != BarKeyboardMode::Off;
    SendMessageW(toolbar, TB_SETHOTITEM, WPARAM(-1), 0);
    // The keyboard session is over. No drop-down is swallowed after it: with
    // no keys synthesised, none arrives late from the toolbar, and the next
    // one is the user's.
    barKeys.reset(BarKeysReset::LastMenuClosed);
    if (barKeys.focusBeforeMenu) {
        HWND focus = barKeys.focusBeforeMenu;
        barKeys.focusBeforeMenu = nullptr;
        lock.release();
        SetFocus(focus);
        lock.take();
    }
    flushMenuRedrawRect();
    // The bar's drawing is off while a drop-down is open, and a move to
    // another title makes titles hot and leaves them on the way, as the
    // keyboard's access does (the focused toolbar makes its first title hot):
    // the repaints the toolbar asked for then were lost, and the update area
    // no longer covers the title last drawn hot. The whole bar is painted again.
    if (switched || fromKeyboard) {
        SendMessageW(toolbar, WM_SETREDRAW, TRUE, 0);
        lock.release();
        RedrawWindow(toolbar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
        lock.take();
    } else {
        redrawUpdateArea(lock, toolbar, RDW_UPDATENOW | RDW_NOERASE);
    }
}

}  // namespace

MenuRecord *menuBarTitleAt(HWND toolbar, int index)
{
    TBBUTTON button = {};
    if (index < 0 || !SendMessageW(toolbar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
        return nullptr;
    for (MenuRecord &record : menuList)
        if (record.barToolbar == toolbar && isMenuBarRecord(record) && record.titleButtonId == button.idCommand &&
            record.handle)
            return &record;
    return nullptr;
}

// ---- The handlers ------------------------------------------------------------------------------

namespace {

// What a drop-down handler did with the drop-down asked for.
enum class DropDownAnswer : int8_t {
    NotMine,     // no menu of the toolkit hangs from the button
    Nested,      // asked for while a toolkit menu is tracked: nothing opened
    TitleDone,   // a title's drop-down was tracked and closed, or a press that closed one was taken
    ButtonDone,  // a menu button's drop-down was tracked and closed
};

// Opens and tracks the drop-down of a button (a title and every title moved
// to from it) until the last of them closes. closingPress: the press being
// answered is the one that closed this title's drop-down.
DropDownAnswer answerDropDown(HWND toolbar, int command, bool closingPress)
{
    MenuBarKeys &barKeys = menuBarKeys();
    MenuLockHolder lock;
    MenuRecord *matched = findButtonRecord(toolbar, command);
    MenuRecord *show = matched && matched->kind == MenuRecordKind::MenuButton ? menuToShowForLink(matched) : matched;
    if (!show || !show->handle)
        return DropDownAnswer::NotMine;
    // One toolkit menu at a time: a drop-down asked for while one is tracked
    // (a nested notification) opens nothing.
    if (menuSession().trackedMenu || barKeys.menuBarLoopActive)
        return DropDownAnswer::Nested;
    const bool title = isMenuBarRecord(*show);
    const DropDownAnswer done = title ? DropDownAnswer::TitleDone : DropDownAnswer::ButtonDone;
    barKeys.activeBarWindow = toolbar;
    if (barKeys.switchTitleIndex != NO_TITLE || closingPress) {
        barKeys.switchTitleIndex = NO_TITLE;
        if (barKeys.focusBeforeMenu) {
            SetFocus(barKeys.focusBeforeMenu);
            barKeys.focusBeforeMenu = nullptr;
        }
        menuSession().dropDownSource = DropDownSource::None;
        flushMenuRedrawRect();
        redrawUpdateArea(lock, toolbar, RDW_UPDATENOW | RDW_ERASENOW);
        return done;
    }
    if (barKeys.menuKeyboardState != MenuKeyboardState::Keyboard && barKeys.nextTitleIndex == NO_TITLE)
        barKeys.focusBeforeMenu = GetFocus();

    // One session for the drop-down and every title moved to from it: the
    // pointer and scroll bookkeeping carries from one title's menu to the next.
    beginMenuSession();
    const DWORD asked = GetMessagePos();
    barKeys.pointerAtOpening = barKeys.pointerInMenu = {int16_t(LOWORD(asked)), int16_t(HIWORD(asked))};
    barKeys.pointerAroundMenuKnown = title;
    barKeys.menuBarLoopActive = true;
    trackDropDown(lock, toolbar, show, command, false);
    bool switched = false;
    // Moves to other titles, each opened here rather than inside the
    // notification of the menu before.
    while (title && barKeys.nextTitleIndex >= 0 && IsWindow(toolbar)) {
        const int index = int(barKeys.nextTitleIndex);
        MenuRecord *next = menuBarTitleAt(toolbar, index);
        if (!next)
            break;
        barKeys.hotTitleIndex = index;
        barKeys.nextTitleIndex = NO_TITLE;
        const bool keyboard = barKeys.menuKeyboardState == MenuKeyboardState::KeyboardTitleSwitch;
        if (keyboard)
            barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
        else
            barKeys.menuKeyboardState = MenuKeyboardState::Pointer;
        SendMessageW(toolbar, TB_SETHOTITEM, WPARAM(index), 0);
        switched = true;
        trackDropDown(lock, toolbar, next, next->titleButtonId, true);
    }
    barKeys.menuBarLoopActive = false;
    if (!IsWindow(toolbar)) {
        endMenuSession();
        return done;
    }
    if (title) {
        if (barKeys.nextTitleIndex == NO_TITLE && barKeys.menuKeyboardState != MenuKeyboardState::KeyboardTitleSwitch)
            endMenuBarMode(lock, toolbar, switched);
    } else {
        flushMenuRedrawRect();
    }
    barKeys.nextTitleIndex = NO_TITLE;
    if (barKeys.menuKeyboardState == MenuKeyboardState::KeyboardTitleSwitch)
        barKeys.menuKeyboardState = MenuKeyboardState::Keyboard;
    endMenuSession();
    return done;
}

// The first left press, plain or double, the window system has queued for
// the bar; false when none is. Which of two presses is a double click is
// decided as each is read, and a read that asks for one kind passes over a
// press of the other: both kinds are looked at and the earlier taken.
bool firstQueuedPress(HWND toolbar, MSG &press)
{
    MSG down = {}, twice = {};
    const bool hasDown = PeekMessageW(&down, toolbar, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE | PM_NOYIELD);
    const bool hasTwice = PeekMessageW(&twice, toolbar, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_NOREMOVE | PM_NOYIELD);
    if (!hasDown && !hasTwice)
        return false;
    press = hasDown && (!hasTwice || LONG(down.time - twice.time) <= 0) ? down : twice;
    return true;
}

// After a title's last drop-down closed: the command of the title the person
// pressed on since, taken from the queue; 0 when no such press waits. The
// toolbar throws away every press queued when its drop-down handler returns,
// which is how the press that closed the menu on its own title is kept from
// opening it again; a later press, one the window system delivered while the
// menu was closing, would go with it. That closing press (the drop-down's
// filter noted its time) is taken and dropped here, and the next press on a
// title is answered as the toolbar would have answered it. A press beside the
// titles opens nothing and is left to the toolbar; any press after the one
// taken stays queued for the menu it opens.
int takeTitlePress(HWND toolbar)
{
    MenuBarKeys &barKeys = menuBarKeys();
    MSG press;
    while (firstQueuedPress(toolbar, press)) {
        const bool closing = barKeys.closingPressTitle != NO_TITLE && LONG(press.time) == barKeys.closingPressTime;
        int command = 0;
        if (!closing) {
            POINT at = {int16_t(LOWORD(press.lParam)), int16_t(HIWORD(press.lParam))};
            const int index = int(SendMessageW(toolbar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
            MenuLockHolder lock;
            if (const MenuRecord *title = menuBarTitleAt(toolbar, index))
                command = title->titleButtonId;
            if (!command)
                return 0;
        }
        MSG taken;
        PeekMessageW(&taken, toolbar, press.message, press.message, PM_REMOVE | PM_NOYIELD);
        barKeys.closingPressTitle = NO_TITLE;
        if (command)
            return command;
    }
    return 0;
}

}  // namespace

bool onMenuButtonDropDown(HWND, NMHDR *header)
{
    MenuBarKeys &barKeys = menuBarKeys();
    auto *notification = reinterpret_cast<NMTOOLBARW *>(header);
    HWND toolbar = header->hwndFrom;
    // The press that closed this title's drop-down, come to the toolbar after
    // the menu: the person closed the menu and does not want it back.
    const bool closingPress =
        barKeys.closingPressTitle != NO_TITLE && barKeys.closingPressTime == GetMessageTime() &&
        SendMessageW(toolbar, TB_COMMANDTOINDEX, WPARAM(notification->iItem), 0) == barKeys.closingPressTitle;
    barKeys.closingPressTitle = NO_TITLE;
    DropDownAnswer answer = answerDropDown(toolbar, notification->iItem, closingPress);
    if (answer == DropDownAnswer::NotMine)
        return false;
    while (answer == DropDownAnswer::TitleDone && IsWindow(toolbar)) {
        const int command = takeTitlePress(toolbar);
        if (!command)
            break;
        answer = answerDropDown(toolbar, command, false);
    }
    return true;
}

namespace {

// A title that leaves the hot or held look is drawn at rest over the
// background its container composed under it, which still holds the old
// look. Once the toolbar has painted (a zero timer comes after the pending
// paints), the container composes the bar again, the title at rest in it:
// the whole bar, as a recomposition of the title's area alone still showed
// the old look with visual styles on.
void CALLBACK pendingRecomposeProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    MenuRun &run = menuRun();
    HWND container = run.recomposeContainer;
    run.recomposeContainer = nullptr;
    run.recomposeTimer = 0;
    if (container && IsWindow(container))
        RedrawWindow(container, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Once a title's drop-down has closed, the toolbar makes the title under the
// pointer hot (HICF_LMOUSE), asking the window system where the pointer is,
// and the window system makes up a move where its pointer is (HICF_MOUSE).
// Under Wine that is the X server's pointer, which the menu's pointer grab
// kept where the drop-down was asked for (pointer input a program gives moves
// it only without the grab), though the last pointer input the menu took may
// lie elsewhere: on the item chosen, or the page. That input is where the
// person's pointer is: while it lies elsewhere, a title is not made hot from
// the place the drop-down was asked for, until a move anywhere else shows the
// person's pointer moving. A title made hot with no move asks to hear of the
// pointer leaving, which the toolbar asks only from a move over it. True: the
// change is refused.
bool refuseHotTitleAfterDropDown(HWND toolbar, const NMTBHOTITEM &hot)
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (!(hot.dwFlags & HICF_ENTERING) || (hot.dwFlags & HICF_LEAVING) || !(hot.dwFlags & (HICF_MOUSE | HICF_LMOUSE)))
        return false;
    POINT from = {};
    if (hot.dwFlags & HICF_LMOUSE) {
        GetCursorPos(&from);
    } else {
        const DWORD at = GetMessagePos();
        from = {int16_t(LOWORD(at)), int16_t(HIWORD(at))};
    }
    if (barKeys.pointerAroundMenuKnown) {
        const POINT opening = barKeys.pointerAtOpening, person = barKeys.pointerInMenu;
        const bool moved = person.x != opening.x || person.y != opening.y;
        if (moved && from.x == opening.x && from.y == opening.y)
            return true;
        barKeys.pointerAroundMenuKnown = false;
    }
    if (hot.dwFlags & HICF_LMOUSE) {
        TRACKMOUSEEVENT leave = {sizeof leave, TME_LEAVE, toolbar, 0};
        TrackMouseEvent(&leave);
    }
    return false;
}

void recomposeBarLater(HWND toolbar)
{
    MenuRun &run = menuRun();
    HWND container = GetParent(GetParent(toolbar));
    if (!container || (run.recomposeTimer && run.recomposeContainer == container))
        return;
    if (run.recomposeTimer) {
        KillTimer(nullptr, run.recomposeTimer);
        pendingRecomposeProc(nullptr, 0, 0, 0);
    }
    run.recomposeContainer = container;
    run.recomposeTimer = SetTimer(nullptr, 0, 0, pendingRecomposeProc);
}

}  // namespace

bool onMenuBarHotItemChange(HWND, NMHDR *header, LRESULT *result)
{
    MenuBarKeys &barKeys = menuBarKeys();
    // Moves between titles are opened by the drop-down loop; the hot item only
    // follows. A move asked for after the loop ended opens from the message
    // loop, never inside this notification.
    auto *hot = reinterpret_cast<NMTBHOTITEM *>(header);
    if (refuseHotTitleAfterDropDown(header->hwndFrom, *hot)) {
        *result = 2;
        return true;
    }
    if (!(hot->dwFlags & HICF_ENTERING)) {
        bool title = false;
        {
            MenuLockHolder lock;
            title = findButtonRecord(header->hwndFrom, hot->idOld) != nullptr;
        }
        if (title)
            recomposeBarLater(header->hwndFrom);
    }
    if (barKeys.nextTitleIndex == NO_TITLE || barKeys.menuBarLoopActive)
        return false;
    MenuLockHolder lock;
    MenuRecord *title = nullptr;
    for (MenuRecord &record : menuList)
        if (record.barToolbar == header->hwndFrom && isMenuBarRecord(record) && record.titleButtonId == hot->idNew) {
            title = &record;
            break;
        }
    if (!title)
        return false;
    const int command = title->titleButtonId;
    barKeys.nextTitleIndex = NO_TITLE;
    lock.release();
    postMenuBarDropDown(header->hwndFrom, command);
    *result = 0;
    return true;
}

namespace {

void CALLBACK pendingDropDownProc(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    MenuSession &session = menuSession();
    PendingDropDown pending = session.pendingDropDown;
    session.pendingDropDown = PendingDropDown{};
    if (!pending.toolbar || !IsWindow(pending.toolbar))
        return;
    NMTOOLBARW notification = {};
    notification.hdr.hwndFrom = pending.toolbar;
    notification.hdr.idFrom = UINT_PTR(GetDlgCtrlID(pending.toolbar));
    notification.hdr.code = TBN_DROPDOWN;
    notification.iItem = pending.command;
    SendMessageW(GetParent(pending.toolbar), WM_NOTIFY, notification.hdr.idFrom,
                 reinterpret_cast<LPARAM>(&notification));
}

}  // namespace

void postMenuBarDropDown(HWND toolbar, int command)
{
    PendingDropDown &pending = menuSession().pendingDropDown;
    if (pending.timer)
        KillTimer(nullptr, pending.timer);
    pending.toolbar = toolbar;
    pending.command = command;
    pending.timer = SetTimer(nullptr, 0, 0, pendingDropDownProc);
}

std::wstring toolbarButtonText(HWND toolbar, int command)
{
    // TB_GETBUTTONINFOW does not hand out texts of the toolbar's string list:
    // the text is asked for by its length first.
    const LRESULT length = SendMessageW(toolbar, TB_GETBUTTONTEXTW, WPARAM(command), 0);
    if (length <= 0)
        return std::wstring();
    std::wstring text(size_t(length) + 1, L'\0');
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, WPARAM(command), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}
