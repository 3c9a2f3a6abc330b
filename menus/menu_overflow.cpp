// menu_overflow.cpp - the overflow copy of a drop-down taller than its monitor
// and its scrolling; see menu_bar.h.
//
// The copy holds a run of the full menu's items and the special items, in
// one of four layouts:
//   at the start   [items, spacer, down]
//   scrolled down  [up, spacer, items, down]
//   scrolled up    [up, items, spacer, down]
//   at the end     [up, spacer, items]
// The spacer takes up what the items leave of overflowHeightLimit, so the
// popup keeps its height. A step rebuilds the copy with the popup's drawing
// switched off and shows it in one repaint; before that, ScrollWindow moves
// the pixels already drawn by the height of the item that leaves. A separator
// never stands next to the spacer as the first shown item.
//
// The full menu's item heights are measured once, when the copy is built, and
// every placement is a walk over those sums: building the copy of a menu of
// N items measures N items once (no re-measure per trimmed item).
//
// The steps run on the user-interface thread: hovering a scroll item starts a
// thread timer that runs one step per tick while the pointer stays; the
// keyboard runs single steps and the jumps to either end directly.
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "core/control_ids.h"
#include "runtime/memory_dc.h"
#include "runtime/selected_object.h"
#include <vector>


namespace {

int frameHeightOf(int32_t style)
{
    return style < UISTYLE_WHIDBEY ? 6 : style == UISTYLE_WHIDBEY ? 5 : 3;
}

// Inserts a copy of the full menu's item at a position of the copy (menuLock
// held; given up inside the insert).
void copyItemTo(int position, int index)
{
    MenuSession &session = menuSession();
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    if (!session.overflowSourceMenu || !GetMenuItemInfoW(session.overflowSourceMenu, UINT(index), TRUE, &info))
        return;
    auto *source = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
    if (!isMenuItemRecord(source))
        return;
    const std::wstring text = source->text;
    const HIMAGELIST images = source->imageList;
    const bool normal = source->normalImage, hot = source->hotImage, disabled = source->disabledImage;
    const int32_t width = source->imageWidth, height = source->imageHeight;
    HMENU copy = session.overflowMenu;
    if (!InsertMenuItemAt(reinterpret_cast<INT_PTR>(copy), position, int(info.wID), text.c_str(), nullptr, nullptr,
                          nullptr, reinterpret_cast<INT_PTR>(info.hSubMenu)))
        return;
    MENUITEMINFOW state = {};
    state.cbSize = sizeof state;
    state.fMask = MIIM_STATE;
    state.fState = info.fState;
    SetMenuItemInfoW(copy, UINT(position), TRUE, &state);
    MenuItemRecord *added = menuItemAt(copy, position);
    if (added) {
        added->imageWidth = width;
        added->imageHeight = height;
        if (normal && images) {
            added->imageList = ImageList_Duplicate(images);
            added->normalImage = normal;
            added->hotImage = hot;
            added->disabledImage = disabled;
        }
    }
}

void insertSpecialItem(int position, int32_t command, int32_t marker)
{
    InsertMenuItemAt(reinterpret_cast<INT_PTR>(menuSession().overflowMenu), position, command, L"", nullptr, nullptr,
                     nullptr, marker);
}

int sumHeights(int from, int to)
{
    const OverflowFullMenu &fullMenu = menuSession().fullMenu;
    int sum = 0;
    for (int i = from; i <= to; ++i)
        sum += fullMenu.heights[size_t(i)];
    return sum;
}

enum Layout { LAYOUT_START, LAYOUT_DOWN, LAYOUT_UP, LAYOUT_END };

// Rebuilds the copy for the run [first, last] in a layout; the spacer fills
// the copy to overflowHeightLimit.
void layoutCopy(int first, int last, Layout layout)
{
    MenuSession &session = menuSession();
    OverflowFullMenu &fullMenu = session.fullMenu;
    MenuLockHolder lock;
    HWND popup = session.overflowPopupWindow;
    session.menuScrolling = true;
    if (popup)
        SendMessageW(popup, WM_SETREDRAW, FALSE, 0);
    while (DeleteMenuItem(reinterpret_cast<INT_PTR>(session.overflowMenu), 0, 1))
        ;
    const bool up = layout != LAYOUT_START, down = layout != LAYOUT_END;
    const int used = fullMenu.frame + sumHeights(first, last) + (up ? int(session.overflowItemHeight) : 0) +
                     (down ? int(session.overflowItemHeight) : 0);
    session.spacerHeight = session.overflowHeightLimit - used > 0 ? session.overflowHeightLimit - used : 0;
    int position = 0;
    if (up)
        insertSpecialItem(position++, MENU_SCROLL_UP_ID, SCROLL_MARKER_UP);
    const bool spacerFirst = layout == LAYOUT_DOWN || layout == LAYOUT_END;
    if (spacerFirst)
        insertSpecialItem(position++, MENU_SCROLL_SPACER_ID, SCROLL_MARKER_SPACER);
    for (int i = first; i <= last; ++i)
        copyItemTo(position++, i);
    if (!spacerFirst)
        insertSpecialItem(position++, MENU_SCROLL_SPACER_ID, SCROLL_MARKER_SPACER);
    if (down)
        insertSpecialItem(position++, MENU_SCROLL_DOWN_ID, SCROLL_MARKER_DOWN);
    fullMenu.first = first;
    fullMenu.last = last;
    session.menuScrolling = false;
    if (popup && IsWindow(popup)) {
        SendMessageW(popup, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_UPDATENOW);
    }
}

// Moves the drawn pixels of the popup between the scroll items by the
// distance, in 3-pixel steps 10 ms apart.
void animate(int distance, bool towardsLater)
{
    MenuSession &session = menuSession();
    HWND popup = session.overflowPopupWindow;
    if (!popup || !IsWindow(popup) || distance <= 0)
        return;
    RECT client;
    GetClientRect(popup, &client);
    client.top += LONG(session.overflowItemHeight);
    client.bottom -= LONG(session.overflowItemHeight);
    if (client.bottom <= client.top)
        return;
    const int step = towardsLater ? -3 : 3;
    for (int moved = 0; moved + 3 <= distance; moved += 3) {
        ScrollWindowEx(popup, 0, step, &client, &client, nullptr, nullptr, 0);
        Sleep(10);
    }
}

int fullCount()
{
    return int(menuSession().fullMenu.heights.size());
}

void scrollTowardsLater()
{
    MenuSession &session = menuSession();
    OverflowFullMenu &fullMenu = session.fullMenu;
    const int n = fullCount();
    if (fullMenu.last >= n - 1) {
        session.scrollStop = true;
        return;
    }
    int first = fullMenu.first + 1;
    while (first < n - 1 && fullMenu.separator[size_t(first)])
        ++first;
    animate(sumHeights(fullMenu.first, first - 1), true);
    const int room = int(session.overflowHeightLimit) - fullMenu.frame - 2 * int(session.overflowItemHeight);
    // The rest of the menu fits under the top scroll item alone: the end.
    if (fullMenu.frame + int(session.overflowItemHeight) + sumHeights(first, n - 1) <= session.overflowHeightLimit) {
        layoutCopy(first, n - 1, LAYOUT_END);
        session.scrollStop = true;
    } else {
        int last = first - 1, used = 0;
        while (last + 1 < n && used + fullMenu.heights[size_t(last + 1)] <= room)
            used += fullMenu.heights[size_t(++last)];
        if (last < first)
            last = first;
        layoutCopy(first, last, LAYOUT_DOWN);
    }
    session.scrollIndex = fullMenu.last;
    session.scrollOppositeIndex = fullMenu.first;
}

void scrollTowardsEarlier()
{
    MenuSession &session = menuSession();
    OverflowFullMenu &fullMenu = session.fullMenu;
    if (fullMenu.first <= 0) {
        session.scrollStop = true;
        return;
    }
    int last = fullMenu.last - 1;
    while (last > 0 && fullMenu.separator[size_t(last)])
        --last;
    animate(sumHeights(last + 1, fullMenu.last), false);
    const int room = int(session.overflowHeightLimit) - fullMenu.frame - 2 * int(session.overflowItemHeight);
    if (fullMenu.frame + int(session.overflowItemHeight) + sumHeights(0, last) <= session.overflowHeightLimit) {
        layoutCopy(0, last, LAYOUT_START);
        session.scrollStop = true;
    } else {
        int first = last + 1, used = 0;
        while (first - 1 >= 0 && used + fullMenu.heights[size_t(first - 1)] <= room)
            used += fullMenu.heights[size_t(--first)];
        if (first > last)
            first = last;
        layoutCopy(first, last, LAYOUT_UP);
    }
    session.scrollIndex = fullMenu.first;
    session.scrollOppositeIndex = fullMenu.last;
}

void jumpToEnd()
{
    MenuSession &session = menuSession();
    OverflowFullMenu &fullMenu = session.fullMenu;
    const int n = fullCount();
    const int room = int(session.overflowHeightLimit) - fullMenu.frame - int(session.overflowItemHeight);
    int first = n, used = 0;
    while (first - 1 >= 0 && used + fullMenu.heights[size_t(first - 1)] <= room)
        used += fullMenu.heights[size_t(--first)];
    while (first < n - 1 && fullMenu.separator[size_t(first)])
        ++first;
    if (first >= n)
        first = n - 1;
    layoutCopy(first, n - 1, first == 0 ? LAYOUT_START : LAYOUT_END);
    session.scrollIndex = first - 1;
    session.scrollOppositeIndex = n - 1;
}

void jumpToStart()
{
    MenuSession &session = menuSession();
    OverflowFullMenu &fullMenu = session.fullMenu;
    const int n = fullCount();
    const int room = int(session.overflowHeightLimit) - fullMenu.frame - int(session.overflowItemHeight);
    int last = -1, used = 0;
    while (last + 1 < n && used + fullMenu.heights[size_t(last + 1)] <= room)
        used += fullMenu.heights[size_t(++last)];
    if (last < 0)
        last = 0;
    layoutCopy(0, last, LAYOUT_START);
    session.scrollIndex = last + 1;
    session.scrollOppositeIndex = 0;
}

void CALLBACK scrollTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    MenuSession &session = menuSession();
    if (session.scrollRequested && !session.scrollStop && session.overflowMenu) {
        runMenuScrollPass(session.scrollTimerDirection);
        return;
    }
    // At an end the scroll item the pointer rested on is gone: the request
    // ends with the steps, and the other scroll item starts anew.
    if (session.scrollStop)
        session.scrollRequested = false;
    stopMenuScrollTimer();
}

}  // namespace

OverflowPlacement planOverflowCopy(const int *itemHeights, int count, int frame, const RECT &button,
                                   const RECT &workArea, int W)
{
    std::vector<int> sums(size_t(count) + 1, frame);
    for (int i = 0; i < count; ++i)
        sums[size_t(i) + 1] = sums[size_t(i)] + itemHeights[i];
    const int extra = int(menuSession().overflowItemHeight) + 7;
    // At least one item goes; the trim ends when nothing is left to remove.
    for (int k = count - 1; k >= 0; --k) {
        const int h = sums[size_t(k)];
        if (button.bottom + h + extra < workArea.bottom - 2)
            return OverflowPlacement{k, false};
        if (button.top + W - (h + extra) > workArea.top)
            return OverflowPlacement{k, true};
    }
    return OverflowPlacement{0, false};
}

MenuRecord *buildOverflowCopy(MenuLockHolder &lock, MenuRecord *source, const RECT &button, const RECT &workArea, int W,
                              int *height)
{
    OverflowFullMenu &fullMenu = menuSession().fullMenu;
    source->dropDown = true;
    menuSession().overflowSourceMenu = source->handle;
    const int32_t style = source->uiStyle, titleButton = source->titleButtonId;
    const HWND bar = source->barToolbar, owner = source->ownerWindow;
    HMENU full = source->handle;

    fullMenu = OverflowFullMenu{};
    fullMenu.frame = frameHeightOf(style);
    menuSession().menuMnemonicList.clear();
    const int count = GetMenuItemCount(full);
    MemoryDC dc;
    SelectedObject font(dc.get(), ensureMenuItemFont());
    for (int position = 0; position < count; ++position) {
        MenuItemRecord *item = menuItemAt(full, position);
        if (!item)
            break;
        fullMenu.heights.push_back(measureMenuItemHeight(dc.get(), item));
        const bool empty = item->text.empty();
        fullMenu.separator.push_back(empty ? 1 : 0);
        if (!empty) {
            menuSession().overflowItemHeight = fullMenu.heights.back();
            menuRun().menuGutterGap = computeMenuItemGap(menuFontPoints()) - 2;
        }
        const size_t amp = item->text.find(L'&');
        if (amp != std::wstring::npos && amp + 1 < item->text.size()) {
            MenuMnemonic mnemonic;
            wchar_t letter = item->text[amp + 1];
            CharUpperBuffW(&letter, 1);
            mnemonic.letter.assign(1, letter);
            mnemonic.itemId = int32_t(item->commandId);
            menuSession().menuMnemonicList.append(mnemonic);
        }
    }
    font.restore();
    dc.reset();
    const int w = measureMenuWidth(full);

    const OverflowPlacement plan =
        planOverflowCopy(fullMenu.heights.data(), int(fullMenu.heights.size()), fullMenu.frame, button, workArea, W);
    menuSession().dropDownOpensUpward = plan.above;

    // The copy must not become the menu the caller's next AddMenuItem fills.
    const int64_t savedId = currentMenuId, savedHandle = currentMenuHandle;
    HMENU copy = CreateStyledPopupMenu(Ostrel_Any, style);
    currentMenuId = savedId;
    currentMenuHandle = savedHandle;
    MenuRecord *record = copy ? findMenuRecordOfHandle(copy) : nullptr;
    if (!record) {
        menuSession().menuMnemonicList.clear();
        menuSession().overflowSourceMenu = nullptr;
        return nullptr;
    }
    record->barToolbar = bar;
    record->titleButtonId = titleButton;
    record->ownerWindow = owner;
    record->scrollCopy = true;
    menuSession().overflowMenu = copy;
    for (int i = 0; i < plan.itemCount; ++i)
        copyItemTo(i, i);
    menuSession().spacerHeight = 7;
    insertSpecialItem(-1, MENU_SCROLL_SPACER_ID, SCROLL_MARKER_SPACER);
    insertSpecialItem(-1, MENU_SCROLL_DOWN_ID, SCROLL_MARKER_DOWN);
    fullMenu.first = 0;
    fullMenu.last = plan.itemCount - 1;
    menuSession().scrollIndex = plan.itemCount;
    menuSession().scrollOppositeIndex = 0;
    menuSession().overflowItemWidth = w - GetSystemMetrics(SM_CXMENUCHECK);
    menuSession().overflowHeightLimit = measureMenuHeight(copy);
    *height = int(menuSession().overflowHeightLimit);
    (void)lock;
    return isMenuRecord(record) ? record : nullptr;
}

void freeOverflowCopy(MenuLockHolder &lock, MenuRecord *source)
{
    MenuSession &session = menuSession();
    stopMenuScrollTimer();
    if (MenuRecord *copy = findMenuRecordOfHandle(session.overflowMenu)) {
        // Freeing the copy leaves the bar's toolbar alone.
        copy->barToolbar = nullptr;
        const int32_t id = copy->id;
        HMENU handle = session.overflowMenu;
        lock.release();
        FreeMenu(reinterpret_cast<INT_PTR>(handle));
        lock.take();
        releaseControlId(id);
    }
    session.menuPaintState = MenuPaintState::FirstPaint;
    if (source && isMenuRecord(source)) {
        source->dropDown = false;
    }
    session.overflowMenu = nullptr;
    session.overflowPopupWindow = nullptr;
    session.overflowSourceMenu = nullptr;
    session.menuScrolling = false;
    session.scrollRequested = false;
    session.scrollStop = false;
    session.menuMnemonicList.clear();
    session.fullMenu = OverflowFullMenu{};
}

void runMenuScrollPass(MenuScrollDirection direction)
{
    const MenuSession &session = menuSession();
    if (!session.overflowMenu || session.fullMenu.heights.empty())
        return;
    switch (direction) {
    case MenuScrollDirection::TowardsLater:
        scrollTowardsLater();
        break;
    case MenuScrollDirection::TowardsEarlier:
        scrollTowardsEarlier();
        break;
    case MenuScrollDirection::JumpToEnd:
        jumpToEnd();
        break;
    case MenuScrollDirection::JumpToStart:
        jumpToStart();
        break;
    }
}

void startMenuScrollTimer(MenuScrollDirection direction)
{
    MenuSession &session = menuSession();
    session.scrollRequested = true;
    session.scrollTimerDirection = direction;
    if (!session.scrollTimer)
        session.scrollTimer = SetTimer(nullptr, 0, 1, scrollTimerProc);
}

bool menuScrollTimerRunning()
{
    return menuSession().scrollTimer != 0;
}

void stopMenuScrollTimer()
{
    MenuSession &session = menuSession();
    if (session.scrollTimer)
        KillTimer(nullptr, session.scrollTimer);
    session.scrollTimer = 0;
    session.scrollStop = false;
}

void scrollOverflowCopyByKey(MenuScrollDirection direction)
{
    runMenuScrollPass(direction);
    if (!menuScrollTimerRunning())
        menuSession().scrollStop = false;
}
