// menu_tracking.h - the state of the toolkit's menus, kept in three records:
// the session of the one menu being tracked (MenuSession), the keyboard access
// of the menu bars (MenuBarKeys) and what lives for the whole run (MenuRun).
// Readers: the item drawing and measuring (menu_draw.cpp, menu_measure.cpp),
// the popup window procedure (popup_menu.cpp), the drop shadows
// (drop_shadow.cpp), the window-watch branches (menu_watch.cpp), the menu bars
// (menu_bar.cpp, menu_bar_hooks.cpp, menu_overflow.cpp, menu_repaint.cpp,
// menu_bar_draw.cpp), the styled popup menus (styled_popup.cpp), and through
// the seams' functions the held look of toolbar buttons (toolbar_draw.cpp)
// and the chevron menu of rebar bands (rebar_chevron.cpp).
//
// One menu is tracked at a time. ShowStyledPopupMenu and the menu-bar drop-down
// handler fill the session before TrackPopupMenuEx; the popup procedure, the
// hooks and the item drawing read and update it while the menu is open; when
// the tracking ends (for a menu bar: when its last drop-down closed without a
// move to another title) the session is replaced whole by a fresh one, so no
// field outlives its menu. The keyboard access spans sessions: Alt or F10 puts
// a bar in keyboard mode before any menu opens, and a move to another title
// names the next title after one menu ended and before the next one starts.
// All three belong to the user-interface thread and are guarded by menuLock.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "runtime/cursor_list.h"
// What the sibling folders use of this one is declared in its seams.
#include "menus/menus_for_toolbars.h"
#include "menus/menus_for_rebars.h"

enum class MenuScrollDirection : int8_t;  // menus/menu_bar.h

// The pass of a popup's item paint the next item belongs to.
enum class MenuPaintState : int8_t {
    FirstPaint,          // the popup's first paint: items drawn straight onto the menu window
    FirstPaintLastItem,  // its last item is being drawn
    LaterPaint,          // every later item paint: items drawn through an item-sized bitmap
};

// How the tracked menu is being driven.
enum class MenuKeyboardState : int8_t {
    Pointer,              // by the pointer (or not tracked)
    Keyboard,             // from the keyboard: opened by a key, or an arrow key moved in it
    KeyboardTitleSwitch,  // Left or Right ended it to open the neighbouring title's menu
};

// The menu bar's keyboard mode, which starts before any menu opens.
enum class BarKeyboardMode : int8_t {
    Off,
    Active,      // Alt or F10 put the bar in keyboard mode: Left/Right move, Down/Enter/access keys open
    HandedOver,  // a key opened (or tried to open) a title: the drop-down loop carries on
};

// What the tracked drop-down hangs from.
enum class DropDownSource : int8_t {
    None,          // a styled popup menu, or no menu
    MenuBarTitle,  // a menu-bar title
    MenuButton,    // a toolbar menu button
};

// The full menu behind an overflow copy, its item heights measured once when
// the copy is built.
struct OverflowFullMenu {
    std::vector<int> heights;  // per position
    std::vector<uint8_t> separator;
    int frame = 0;
    int first = 0, last = -1;  // the run the copy shows
};

// A drop-down asked for from the message loop, opened by a thread timer.
struct PendingDropDown {
    HWND toolbar = nullptr;
    int command = 0;
    UINT_PTR timer = 0;  // 0: none pending
};

// An access key of an item of the full menu behind an overflow copy.
struct MenuMnemonic {
    std::wstring letter;  // the character after the item's first "&", upper-cased
    int32_t itemId = 0;   // the item's command
};

// ---- The session of the tracked menu ----------------------------------------------------

struct MenuSession {
    // Item drawing.
    MenuPaintState menuPaintState = MenuPaintState::FirstPaint;  // back to FirstPaint when a popup window is made
    bool firstItemSelected = false;   // the item at position 0 was last drawn selected (image cache only)
    int64_t lastSelectedItemTop = 0;  // top, in menu-window coordinates, of the item drawn selected last
    // Items of the popup paint under way that were left to the captured menu
    // image instead of being drawn; the popup procedure shows the image again
    // over them once the menu class has painted (it may fill its whole client).
    int64_t keptImageItemsSkipped = 0;

    // The tracked menu and where its drop-down hangs.
    HMENU trackedMenu = nullptr;              // native menu being tracked; 0 when none
    MenuRecord *trackedMenuRecord = nullptr;  // its record
    int64_t dropDownTitleWidth = 0;           // width of the title or button it hangs from; 0: none
    int64_t dropDownTitleHeight = 0;          // height of that title or menu button
    DropDownSource dropDownSource = DropDownSource::None;
    int64_t dropDownTitleOffset = 0;         // how far the drop-down lies left of the title (negative: right)
    bool dropDownOpensUpward = false;        // the drop-down opens above its title
    int64_t dropDownAnchorX = 0;             // screen x of the title's left edge
    int64_t dropDownAnchorY = 0;             // screen y of the title's bottom edge
    HBRUSH heldButtonBorderBrush = nullptr;  // held-border brush of that toolbar's UI style
    int64_t rootPopupX = 0;                  // screen x of the root popup
    int64_t rootPopupWidth = 0;              // its measured width
    int64_t rootPopupShift = 0;              // how far it was pushed back from the work area's right edge

    // The popup windows of the menu.
    HWND overflowPopupWindow = nullptr;  // popup showing overflowMenu
    bool submenuPending = false;         // the next popup to appear is a submenu
    HMENU pendingSubmenu = nullptr;      // native submenu the next popup shows (with submenuPending)
    HMENU innermostPopupMenu = nullptr;  // native menu of the innermost open popup
    int64_t openPopupCount = 0;          // open popup windows
    int64_t rootPopupStyle = 0;          // UI style of the root popup's record, lent to submenus
    bool popupDestroyed = false;         // set when a popup window was destroyed, cleared when one was made
    HWND firstPopupWindow = nullptr;     // first popup of the tracking that painted its frame
    HWND newestPopupWindow = nullptr;    // popup window subclassed last
    bool popupItemSelected = false;      // the last MN_SELECTITEM selected an item
    int64_t lastPopupX = 0;              // x of the popup positioned last
    int64_t bottomOfLastPopup = 0;       // its bottom edge after its moving pass
    bool savedSelectionFade = false;     // the system selection fade was on and toolkit popups switched it off
    bool moveRepaintPending = false;     // set between two positioning passes of a drop-down
    int64_t previousPopupX = 0;          // rectangle of a drop-down before its last move;
    int64_t previousPopupY = 0;          //   width 0: none
    int64_t previousPopupWidth = 0;
    int64_t previousPopupHeight = 0;

    // The overflow copy of a drop-down taller than its monitor and its
    // scrolling. The scroll steps run on the user-interface thread
    // (menus/menu_overflow.cpp), like every reader of these fields.
    HMENU overflowMenu = nullptr;                   // the copy; 0 for none
    HMENU overflowSourceMenu = nullptr;             // the full menu the copy shows part of
    int64_t overflowItemWidth = 0;                  // item width of the copy
    int64_t overflowItemHeight = 0;                 // height of its scroll items
    int64_t spacerHeight = 0;                       // height of its scroll spacer
    int64_t overflowHeightLimit = 0;                // height of the copy as built; every scroll step keeps it
    int64_t scrollIndex = 0;                        // full-menu index of the item at the end scrolled towards
    int64_t scrollOppositeIndex = 0;                // full-menu index of the item at the other end
    bool menuScrolling = false;                     // a scroll step changes the copy's items
    bool scrollRequested = false;                   // a scroll was asked for and not yet ended
    bool scrollStop = false;                        // the end was reached or the steps must stop
    rt::CursorList<MenuMnemonic> menuMnemonicList;  // access keys of the full menu's items
    OverflowFullMenu fullMenu;                      // the full menu, measured
    UINT_PTR scrollTimer = 0;                       // thread timer of the pointer's scroll steps; 0 when stopped
    MenuScrollDirection scrollTimerDirection{};     // where its steps go (TowardsLater at first)

    // A title's drop-down posted by the keyboard access or a title switch.
    // Posted before a session starts, it carries into the new one.
    PendingDropDown pendingDropDown;

    // The filters of the tracked menu (menu_bar_hooks.cpp, styled_popup.cpp).
    HHOOK menuBarFilterHook = nullptr;    // WH_MSGFILTER of a menu-bar title's drop-down
    HHOOK popupFilterHook = nullptr;      // WH_MSGFILTER of a styled popup menu
    HHOOK popupMouseHook = nullptr;       // WH_MOUSE_LL of a styled popup menu
    UINT openingRelease = 0;              // WM_LBUTTONUP or WM_RBUTTONUP of the press that opened it, until seen
    int64_t submenuDepth = 0;             // submenus opened with Right below the drop-down
    int64_t lastArrowKey = 0;             // VK_UP or VK_DOWN while an overflow copy is shown; 0 once handled
    int64_t selectedItemFlags = 0;        // menu flags of the drop-down's item selected last
    HMENU selectedItemSubmenu = nullptr;  // its submenu
    int64_t lastBarMouseX = 0;            // pointer position of the last move the drop-down's filter handled
    int64_t lastBarMouseY = 0;
    int64_t popupSelectedFlags = 0;  // the same three for a styled popup menu
    HMENU popupSelectedSubmenu = nullptr;
    int64_t lastPopupMouseX = 0;
    int64_t lastPopupMouseY = 0;

    // The drop-down's rectangle (screen) before the move under way; forgotten
    // once what the move uncovered is repainted.
    void keepPreviousPopupRect(const RECT &rect);
    void forgetPreviousPopupRect();
    RECT previousPopupRect() const;
};

// ---- The keyboard access of the menu bars -------------------------------------------------

// Title indexes that name no title.
enum : int64_t {
    NO_TITLE = -1,
    TITLE_CLOSED_WITH_ALT = -2,
};

// The points at which the keyboard access of the menu bars is put back; each
// puts back its own fields (MenuBarKeys::reset).
enum class BarKeysReset : int8_t {
    ToolkitStart,    // the toolkit's state is initialised
    FilterClosed,    // a drop-down's filter ended the bar mode (Escape, Enter, Alt)
    KeyboardLeft,    // the bar's keyboard mode was left, or every menu state dropped
    LastMenuClosed,  // a bar's last drop-down closed without a move to another title
};

struct MenuBarKeys {
    // Each field's reset rule is beside it: which points of BarKeysReset put it back.
    HWND activeBarWindow = nullptr;  // toolbar of the bar the keys or a drop-down act on; never reset
    // Pointer at every reset but ToolkitStart.
    MenuKeyboardState menuKeyboardState = MenuKeyboardState::Pointer;
    // Off at KeyboardLeft; at LastMenuClosed only from HandedOver (a bar made
    // Active meanwhile stays so); kept by the others.
    BarKeyboardMode barKeyboardMode = BarKeyboardMode::Off;
    // The title to open next and the open (hot) title, NO_TITLE for none;
    // hotTitleIndex is TITLE_CLOSED_WITH_ALT after the menu was closed with Alt
    // (the Alt release that follows must not reach the window). Both NO_TITLE
    // at every reset but LastMenuClosed, which keeps the title just opened
    // (Left and Right count from it) and finds no next title named.
    int64_t nextTitleIndex = NO_TITLE;
    int64_t hotTitleIndex = NO_TITLE;
    int64_t switchTitleIndex = NO_TITLE;  // title under the pointer; NO_TITLE at every reset
    // A left press on the open title while its drop-down was tracked: the
    // title and the press's message time. The menu closes on that press and
    // leaves it queued: the drop-down handler takes it and drops it (one that
    // reaches the toolbar first asks for a drop-down that opens nothing). Set
    // or cleared by every press the filter sees; cleared by every drop-down
    // asked for, the press taken and ToolkitStart; the other resets keep it.
    int64_t closingPressTitle = NO_TITLE;
    LONG closingPressTime = 0;
    int64_t hotTitleShown = 0;       // title whose hot look was last forced; never reset
    bool lastInputWasKey = false;    // set by a key, cleared by a pointer move; never reset
    bool arrowNavigation = false;    // set by Up or Down, cleared by a pointer move; never reset
    bool menuBarLoopActive = false;  // a drop-down handler tracks menus (switches go to its loop); cleared by it
    HWND focusBeforeMenu = nullptr;  // window that gets the focus back when the menu closes; cleared when given back
    // Alt went down with a bar in the focused window's window and no other
    // key has come since: its release makes the bar active. Set by that
    // press, cleared by the release, by any other key pressed meanwhile and
    // at ToolkitStart.
    bool altHeldAlone = false;
    // The window that got the last key pressed with Alt held, watched until
    // the character it types is handled (menus/menu_bar_hooks.cpp); 0: none.
    HWND keyMenuWatched = nullptr;
    // The pointer around a title's last drop-down (screen coordinates): where
    // the input that asked for it lay (the window system keeps its own
    // pointer there while the menu holds the pointer grab, under Wine), and
    // where the last pointer input the menu took lay (the person's pointer;
    // set by the filter at each move and button it passes). Both set when a
    // drop-down is asked for, and dropped at the first hot title that comes
    // from anywhere else (the person's pointer moved).
    POINT pointerAtOpening = {};
    POINT pointerInMenu = {};
    bool pointerAroundMenuKnown = false;

    void reset(BarKeysReset at);
};

// ---- Open popups ------------------------------------------------------------------------

// One open popup window of the tracked menu; its address is the window's
// user data (GWLP_USERDATA) while the window lives.
struct PopupMenuState {
    MenuRecord *menuRecord = nullptr;       // the record this popup draws (the submenu's own when it has one)
    int32_t savedStyle = -1;                // the record's own UI style while it borrows the root's; -1: none lent
    int32_t savedParentX = 0;               // lastPopupX when this popup was positioned; put back at destruction
    HMENU menu = nullptr;                   // native menu shown: pendingSubmenu at creation (0: the root popup)
    PopupMenuState *parentState = nullptr;  // innermost popup when this one was made; 0 for the root
    HWND window = nullptr;
    int32_t positionPasses = 0;         // WM_WINDOWPOSCHANGING messages seen
    HWND bottomShadow = nullptr;        // shadow along the bottom edge
    HWND hiddenParentShadow = nullptr;  // parent's shadow this popup hid; shown again at destruction
    int64_t bottomShadowFlags = 0;      // flags the bottom shadow was made with
    int32_t bottomShadowX = 0;
    int32_t bottomShadowY = 0;
    int32_t bottomShadowWidth = 0;
    HWND joiningShadow = nullptr;  // extra shadow made for a submenu; destroyed with this popup
    int32_t leftShadowX = 0;       // shadow left of the title joint of an upward drop-down
    int32_t leftShadowY = 0;
    int32_t leftShadowWidth = 0;
    HWND leftShadow = nullptr;
    int32_t savedSelectionTop = 0;  // lastSelectedItemTop at creation; put back at destruction
};

// ---- What lives for the whole run ------------------------------------------------------

struct MenuRun {
    // The open popup windows. Not part of a session: each entry lives as long
    // as its window, whose user data points at it, and a window's destruction
    // removes it, whenever that comes.
    rt::CursorList<PopupMenuState> popupMenuList;
    PopupMenuState *innermostPopupState = nullptr;  // state of the innermost open popup; 0 when none
    WNDPROC systemPopupMenuProc = nullptr;          // procedure of the "#32768" class, saved at each subclassing
    bool menuImageCacheEnabled = true;              // switch of the captured menu image; on from program start
    int64_t menuGutterGap = 0;  // item gap of the menu font less 2, from the last measure (any menu, any time)
    // The chevron menu of a rebar band: set before its styled popup menu
    // opens, read after it closed, so it outlives that menu's session.
    RECT chevronRect = {};        // screen rectangle of the open chevron
    bool chevronPressed = false;  // the left button went down inside it
    // The container of a bar whose title left the hot or held look, composed
    // again at the zero timer that comes after the toolbar's paint
    // (menus/menu_bar.cpp); 0 and no timer when none waits.
    HWND recomposeContainer = nullptr;
    UINT_PTR recomposeTimer = 0;
};

// The three records of the user-interface thread (menuLock). Tests reach the
// state through them too; the toolbars and rebars reach the little they use
// through the functions of their seams.
MenuSession &menuSession();
MenuBarKeys &menuBarKeys();
MenuRun &menuRun();

// A fresh session for a menu about to be tracked (no toolkit menu is tracked).
// A drop-down still pending carries into it.
MenuSession &beginMenuSession();
// Replaces the session by a fresh one: the tracking of a menu ended. Filters
// the session still has installed are removed, its timers (scroll steps, a
// pending drop-down) stopped.
void endMenuSession();

// The state of a popup window, or 0 when its user data is none of ours.
PopupMenuState *popupMenuStateOf(HWND window);

// True for the root popup's state: the only one made without a submenu.
inline bool isRootPopupState(const PopupMenuState *state)
{
    return state && !state->menu;
}

// ---- Menu keyboard, scrolling and the repaint behind moving drop-downs --------------------
// (menus/menu_bar_hooks.cpp, menus/menu_overflow.cpp, menus/menu_repaint.cpp)

// WH_KEYBOARD hook of the menu bars' keyboard access; passes every key on.
LRESULT CALLBACK menuKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
// Takes the watch for an Alt+letter character off its window (MenuBarKeys::
// keyMenuWatched); at the next key, and when the menus end.
void stopKeyMenuWatch();
// Makes the windows below repaint what a moved drop-down popup uncovered; returns 0.
int repaintUncoveredMenuArea(HWND popup);
