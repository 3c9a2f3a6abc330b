// menu_watch.cpp - the menus' part of the window watch while a toolkit menu is
// tracked; see popup_menu.h.
//
//   WM_CREATE  "#32768" while a toolkit menu is tracked   subclassed with popupMenuWindowProc
//   WM_CREATE  "SysShadow" while one is tracked           not made: the toolkit casts its own
//   WM_DESTROY "#32768"                                   its toolkit shadows destroyed
//   WM_MENUSELECT while a styled popup menu is tracked    the styled popup's bookkeeping
//   WM_MENUSELECT while a title's drop-down is tracked    selection, keyboard scrolling of a copy
//
// The window-creation hook (a WH_CBT hook, barhost/window_watch.cpp) hands
// over each window made while a menu is tracked before its first message: a
// popup-menu window gets popupCreationWindowProc, which passes its first
// messages on and, at its WM_CREATE, puts popupMenuWindowProc on it before
// that message reaches it; a system shadow is refused. WM_MENUSELECT is sent
// to the menu's owner, never posted, so a message filter hook never sees it:
// a subclass of the owner for the menu's time hands it over. No hook sees
// each message sent meanwhile, which would cost every one of them a few
// requests to the window server. A thread without the creation hook takes
// all of it from windowWatchHookProc (watchMenuWindows).
#include "menus/popup_menu.h"
#include "menus/drop_shadow.h"
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "menus/styled_popup.h"
#include "core/system_access.h"
#include "core/small_routines.h"
#include "runtime/destroy_messages.h"

#include <commctrl.h>
#include <algorithm>
#include <vector>

namespace {

// A popup-menu window between its creation and its WM_CREATE. `done` once it
// had that message while another procedure stood on top of this one: the
// entry then only passes messages on until the window is gone.
struct PopupBeingMade {
    HWND window;
    WNDPROC previous;
    bool done;
};
std::vector<PopupBeingMade> popupsBeingMade;  // user-interface thread

LRESULT CALLBACK popupCreationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = std::find_if(popupsBeingMade.begin(), popupsBeingMade.end(),
                              [window](const PopupBeingMade &p) { return p.window == window; });
    if (found == popupsBeingMade.end())
        return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC previous = found->previous;
    const bool first = !found->done && message == WM_CREATE;
    if (first || message == WM_NCDESTROY) {
        // The window's own procedure back, when nothing was put on top of this one.
        if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(popupCreationWindowProc)) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            popupsBeingMade.erase(found);
        } else if (message == WM_NCDESTROY) {
            popupsBeingMade.erase(found);
        } else {
            found->done = true;
        }
    }
    if (first && menuSession().trackedMenu) {
        watchPopupMenuWindow(window);
        // The message goes to the procedure now on the window, as a hook's would.
        auto now = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
        if (now != popupCreationWindowProc)
            return CallWindowProcW(now, window, message, wParam, lParam);
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

bool refusedMenuWindow(HWND window)
{
    return menuSession().trackedMenu && isWindowOfClass(window, L"SysShadow");
}

void watchMadeMenuWindow(HWND window)
{
    if (!menuSession().trackedMenu || !isWindowOfClass(window, L"#32768"))
        return;
    SetLastError(0);
    const LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(popupCreationWindowProc));
    if (previous || GetLastError() == 0)
        popupsBeingMade.push_back({window, reinterpret_cast<WNDPROC>(previous), false});
}

void onMenuSelect(WPARAM wParam, LPARAM lParam)
{
    onStyledPopupMenuSelect(wParam, lParam);
    onMenuBarMenuSelect(wParam, lParam);
}

void watchPopupMenuWindow(HWND window)
{
    MenuBarKeys &barKeys = menuBarKeys();
    if (!compositionEnabled) {
        // Whether the system saves the screen under the next menu windows: not
        // while switching between the titles of a bar (the toolkit repaints
        // behind a moving drop-down itself), in every other case yes.
        const ULONG_PTR style = GetClassLongPtrW(window, GCL_STYLE);
        const bool switchingTitles = menuSession().dropDownSource == DropDownSource::MenuBarTitle &&
                                     barKeys.hotTitleIndex != NO_TITLE &&
                                     barKeys.hotTitleIndex != barKeys.hotTitleShown;
        if (switchingTitles && (style & CS_SAVEBITS))
            SetClassLongPtrW(window, GCL_STYLE, style & ~ULONG_PTR(CS_SAVEBITS));
        else if (!switchingTitles && !(style & CS_SAVEBITS))
            SetClassLongPtrW(window, GCL_STYLE, style | CS_SAVEBITS);
    }
    subclassPopupMenuWindow(window);
    if (menuSession().dropDownSource == DropDownSource::MenuBarTitle && barKeys.activeBarWindow) {
        SendMessageW(barKeys.activeBarWindow, TB_SETHOTITEM, WPARAM(barKeys.hotTitleIndex), 0);
        SendMessageW(barKeys.activeBarWindow, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(barKeys.activeBarWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASENOW);
        SendMessageW(barKeys.activeBarWindow, WM_SETREDRAW, FALSE, 0);
        barKeys.hotTitleShown = barKeys.hotTitleIndex;
    }
}

void watchSystemShadowWindow(HWND window)
{
    DestroyWindow(window);
}

void watchPopupMenuDestroy(HWND window)
{
    destroyPopupMenuShadows(window);
}

void watchMenuWindows(const CWPSTRUCT *call)
{
    switch (call->message) {
    case WM_CREATE:
        if (!menuSession().trackedMenu)
            return;
        if (isWindowOfClass(call->hwnd, L"#32768"))
            watchPopupMenuWindow(call->hwnd);
        else if (isWindowOfClass(call->hwnd, L"SysShadow"))
            watchSystemShadowWindow(call->hwnd);
        return;
    case WM_DESTROY:
        if (!menuShadowList.empty() && isWindowOfClass(call->hwnd, L"#32768") &&
            !rt::isStrayDestroyMessage(call->hwnd, call->message))
            watchPopupMenuDestroy(call->hwnd);
        return;
    case WM_MENUSELECT:
        onMenuSelect(call->wParam, call->lParam);
        return;
    }
}
