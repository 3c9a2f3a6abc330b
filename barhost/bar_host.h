// bar_host.h - the bar-host window procedure, the windows it is put on and
// the long-lived hooks of the menus and bars.
//
// barHostWindowProc is the one subclass procedure of every window that holds
// a toolkit menu bar, toolbar, rebar or styled popup menu: toolbars, rebars,
// tooltips and owner-drawn menus send their notifications and owner-draw
// requests there. It calls the window's previous procedure first, then hands
// the message to the part of the bar code that owns it:
//
//   WM_COMMAND (CBN_DROPDOWN/CLOSEUP)  toolbar hosted controls     default result
//   WM_THEMECHANGED                    here: theme handles, caches default
//   WM_DWMCOMPOSITIONCHANGED           here: composition state     default
//   WM_ACTIVATE                        here: menu-bar inactive look 0
//   WM_SIZING, WM_EXITSIZEMOVE         rebar layout                default
//   WM_SIZE                            rebar layout                0
//   WM_SETTINGCHANGE                   here: menu font, shadows    0 for SPI_SETNONCLIENTMETRICS
//   WM_NOTIFY  TTN_GETDISPINFO         toolbar tooltips            default
//              RBN_LAYOUTCHANGED, RBN_BEGINDRAG, RBN_ENDDRAG  rebar layout   default
//              RBN_CHEVRONPUSHED       rebar chevron menu          default
//              TBN_DROPDOWN            menu-bar drop-downs         0 when handled
//              TBN_HOTITEMCHANGE       menu-bar drop-downs         0 or 2 when it says so
//              NM_CUSTOMDRAW           toolbar and title drawing   its result when it draws
//   WM_MEASUREITEM (ODT_MENU)          menu measuring              default
//   WM_DRAWITEM (ODT_MENU)             menu item drawing           0 when it stops early
//   WM_NCDESTROY                       here: the window leaves the list
//
// Item data of WM_DRAWITEM reaches the menu code only when it is a live
// MenuItemRecord. The branches are the calls the bar folders put in the
// host's table (barhost/bar_host_seam.h); one not filled in is left out.
#pragma once
#include <windows.h>
#include <cstdint>
#include "runtime/cursor_list.h"
#include "barhost/bar_host_seam.h"
#include <atomic>
#include <type_traits>
#include <utility>

// One window subclassed with the bar-host window procedure.
struct SubclassEntry {
    HWND window;                // the subclassed window
    WNDPROC newProcedure;       // the procedure installed
    WNDPROC previousProcedure;  // the procedure it replaced; 0 when none was recorded
};

// Every live window subclassed by the bar code, on the user-interface thread.
// An entry leaves the list when its window receives WM_NCDESTROY (a later
// window with the same handle is then subclassed afresh); FreeToolkit gives
// each still existing window its previous procedure back.
extern rt::CursorList<SubclassEntry> subclassedWindowList;

// Hook handles; 0 while not installed. FreeToolkit removes them in this order
// and sets the handles to 0.
//
// Every window the thread makes is tracked by the creation hook, a WH_CBT
// hook, which the window system calls when a window is made or destroyed
// (and on focus and activation changes) but never for a sent message. The
// window-watch hook, a WH_CALLWNDPROC hook, sees every sent message of the
// thread, and that makes each one dear (a few hundred microseconds against
// one under some window systems). While a toolkit menu is tracked (a
// WindowWatchScope around each TrackPopupMenuEx of the toolkit) the creation
// hook and a subclass of the menu's owner watch the menu's windows; the
// window-watch hook only stands in on a thread without the creation hook.
extern HHOOK windowCreationHook;        // WH_CBT: tracks every new window of the thread
extern DWORD windowCreationHookThread;  // the thread it was put on; 0 while not installed
extern HHOOK windowWatchHook;           // WH_CALLWNDPROC: the menu windows, while a menu is tracked
extern HHOOK menuKeyboardHook;          // WH_KEYBOARD: menu keyboard access
// shortcutHook (WH_GETMESSAGE: keyboard shortcuts) is declared in the seam.

// Installs the window-creation hook, the menus' keyboard hook or both on a
// thread when their handles are 0.
void installWindowCreationHook(DWORD thread);
void installMenuKeyboardHook(DWORD thread);

LRESULT CALLBACK barHostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Calls a branch of the host's table (barHostSeam) when its folder filled it
// in; a branch that is not there answers the value-initialised result
// (false, 0).
template <typename Branch, typename... Args>
auto callBranch(const std::atomic<Branch> &field, Args... args)
{
    using Result = decltype(std::declval<Branch>()(args...));
    if (const Branch branch = field.load())
        return branch(args...);
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}
