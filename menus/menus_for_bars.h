// menus_for_bars.h - what both other bar folders (toolbars/, rebars/) use of
// the menus: the menu records and their list, and the holder of their lock
// (declared beside the menus' locks). Reached only through menus_for_toolbars.h and menus_for_rebars.h,
// which include it; it includes no other header of menus/.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "runtime/cursor_list.h"

namespace rt {
struct PopupMenu;
}

// ---- Menu records (menu.cpp) ----------------------------------------------------------

// What a menu record stands for; fixed when the record is made.
enum class MenuRecordKind : int8_t {
    Popup,       // a popup menu
    BarTitle,    // a title of a menu bar and the menu it drops down
    BareBar,     // a menu bar with no title yet: no native menu, no button
    MenuButton,  // the link of a toolbar menu button to the menu it drops down
};

// One toolkit menu: a popup menu, a menu-bar title, the bare record of a new
// menu bar, or a toolbar menu button. "None" is 0 for every handle field.
struct MenuRecord {
    int32_t id = 0;                        // control ID; every record of one menu bar carries the bar's
    HWND ownerWindow = nullptr;            // window owning the menu bar; 0 for popups and menu buttons
    HWND barToolbar = nullptr;             // toolbar of the menu bar or menu button; 0 for a popup menu
    HMENU handle = nullptr;                // the native menu; 0 for the bare bar record
    rt::PopupMenu *runtimeMenu = nullptr;  // the runtime object that owns the native menu; 0 when not ours
    int32_t titleButtonId = -1;            // command of the title's (or menu button's) toolbar button
    MenuRecordKind kind = MenuRecordKind::Popup;
    // A menu button's link: what it opens when dropped down. MENU_SOURCE_RECORD:
    // the menu whose ID is sourceMenuId and whose native menu is `handle`
    // (found again at each drop-down, so a freed menu opens nothing);
    // MENU_SOURCE_SELF: `handle` itself; MENU_SOURCE_NONE: nothing. 0 for other kinds.
    int64_t sourceMenu = 0;
    int32_t sourceMenuId = 0;
    bool inactive = false;  // the owner window is inactive
    bool dropDown = false;  // shown as the drop-down of its title or button
    int32_t uiStyle = 0;    // 0-4 system, 5 Whidbey, 6 Office 2003, 0x2000000 Office 2007
    int32_t openWidth = 0;  // size when last opened as the root menu of a tracking
    int32_t openHeight = 0;
    bool open = false;               // shown as the root menu
    HDC cachedDC = nullptr;          // memory DC holding the captured image of the open menu
    HBITMAP cachedBitmap = nullptr;  // the bitmap selected into it
    // Size the captured image was made for. 0 x 0 means stale: the menu is
    // measured and drawn afresh. Every change of a menu's items, font or
    // style sets it to 0; the colour functions clear it without menuLock.
    int32_t cachedWidth = 0;
    int32_t cachedHeight = 0;
    // The overflow copy of a drop-down: its items carry the original's
    // commands, so they register no shortcuts and remove none when freed.
    bool scrollCopy = false;
};

// A title or the bare record of a menu bar.
inline bool isMenuBarRecord(const MenuRecord &record)
{
    return record.kind == MenuRecordKind::BarTitle || record.kind == MenuRecordKind::BareBar;
}

// Values of MenuRecord::sourceMenu for menu-button links.
enum : int64_t {
    MENU_SOURCE_NONE = -1,   // the menu was no toolkit menu when the button was made: nothing opens
    MENU_SOURCE_SELF = 0,    // the link's own native menu opens
    MENU_SOURCE_RECORD = 1,  // the toolkit menu of sourceMenuId and the link's native menu opens
};

// ---- Locks (recursive critical sections, made when the program is loaded) ---------
// Defined in menu_lifecycle.cpp.
extern CRITICAL_SECTION menuLock;           // menuList, menuItemList and their native menus
extern CRITICAL_SECTION menuBarCreateLock;  // one menu-bar creation at a time
extern CRITICAL_SECTION shortcutLock;       // shortcutMap

// menuLock for a scope; release() and take() around native calls.
class MenuLockHolder {
public:
    MenuLockHolder();
    ~MenuLockHolder();
    MenuLockHolder(const MenuLockHolder &) = delete;
    MenuLockHolder &operator=(const MenuLockHolder &) = delete;
    void release();
    void take();

private:
    bool held_;
};

extern rt::CursorList<MenuRecord> menuList;

// The record a menu-button link opens when dropped down (menuLock held): the
// linked toolkit menu while it still exists, the link itself for a native menu
// no record knew, or 0 when nothing opens.
MenuRecord *menuToShowForLink(MenuRecord *link);

// The text of the button with that command as the toolbar holds it (a menu
// title's with its "&"), asked of the toolbar window; empty for none.
std::wstring toolbarButtonText(HWND toolbar, int command);

// ---- The table of the bar folders above ---------------------------------------------------

// The menus stand below the toolbars and the rebars: a menu bar is a toolbar,
// maybe in a rebar band, but the menus include no header of either and link
// to none of their names. What a menu bar needs of its toolbar's record and
// of the band holding it is this table, which toolbars/ and rebars/ fill in
// from their rows of the toolkit's start (core/toolkit.cpp). A field is 0
// until its folder has started; the menus then do without it, as they would
// with no toolbar or rebar listed. The fields are atomic for the reason the
// bar host's are (barhost/bar_host_seam.h).
struct MenuBarToolbarBranches {
    // A menu bar's toolbar (the public CreateToolbar with these flags) on the
    // owner; 0 when it could not be made.
    std::atomic<HWND (*)(HWND owner, int flags)> create{nullptr};
    // A text button added at the end (InsertToolbarTextButton): its command,
    // 0 or less when it could not be added.
    std::atomic<int (*)(HWND toolbar, const wchar_t *text, int flags)> addTextButton{nullptr};
    // The button with that command removed (RemoveToolbarButton).
    std::atomic<void (*)(HWND toolbar, int command)> removeButton{nullptr};
    // The toolbar freed with its window (FreeToolbar).
    std::atomic<void (*)(HWND toolbar)> free{nullptr};
    // A new menu bar's toolbar is marked as one in its record.
    std::atomic<void (*)(HWND toolbar)> markMenuBar{nullptr};
    // The container and page of a listed menu bar's toolbar: false when the
    // window is no listed menu bar or has no container.
    std::atomic<bool (*)(HWND toolbar, HWND *container, HWND *page)> menuBarPlace{nullptr};
    // The toolbars of the listed menu bars whose container stands on the window.
    std::atomic<std::vector<HWND> (*)(HWND window)> menuBarsOn{nullptr};
    // The UI style of the listed toolbar with that window; 0 for none.
    std::atomic<int64_t (*)(HWND toolbar)> uiStyle{nullptr};
};
struct MenuBarRebarBranches {
    // A menu bar's buttons changed height from oldHeight to newHeight: the
    // band of the toolkit rebar holding the bar keeps its margin around them.
    std::atomic<void (*)(HWND toolbar, int oldHeight, int newHeight)> barHeightChanged{nullptr};
};
struct BarsAboveMenus {
    MenuBarToolbarBranches toolbars;
    MenuBarRebarBranches rebars;
};

inline BarsAboveMenus barsAboveMenus;
