// menu_watch.cpp - the menu branches of windowWatchHookProc (a WH_CALLWNDPROC
// hook: it sees each message sent to a window of the thread before the window
// does); see popup_menu.h.
//
//   WM_CREATE  "#32768" while a toolkit menu is tracked   subclassed with popupMenuWindowProc
//   WM_CREATE  "SysShadow" while one is tracked           destroyed: the toolkit casts its own
//   WM_DESTROY "#32768"                                   its toolkit shadows destroyed
//   WM_MENUSELECT while a styled popup menu is tracked    the styled popup's bookkeeping
//   WM_MENUSELECT while a title's drop-down is tracked    selection, keyboard scrolling of a copy
//
// WM_MENUSELECT is sent to the menu's owner, never posted, so a message filter
// hook never sees it; this hook does. Every other message costs one switch.
#include "menus/popup_menu.h"
#include "menus/drop_shadow.h"
#include "menus/menu_bar.h"
#include "menus/menu_tracking.h"
#include "menus/styled_popup.h"
#include "core/system_access.h"
#include "runtime/destroy_messages.h"

#include <commctrl.h>

namespace {

bool hasClass(HWND window, const wchar_t *name)
{
    wchar_t className[256];
    return GetClassNameW(window, className, 255) > 0 && wcscmp(className, name) == 0;
}

}  // namespace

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
        if (hasClass(call->hwnd, L"#32768"))
            watchPopupMenuWindow(call->hwnd);
        else if (hasClass(call->hwnd, L"SysShadow"))
            watchSystemShadowWindow(call->hwnd);
        return;
    case WM_DESTROY:
        if (!menuShadowList.empty() && hasClass(call->hwnd, L"#32768") &&
            !rt::isStrayDestroyMessage(call->hwnd, call->message))
            watchPopupMenuDestroy(call->hwnd);
        return;
    case WM_MENUSELECT:
        onStyledPopupMenuSelect(call->wParam, call->lParam);
        onMenuBarMenuSelect(call->wParam, call->lParam);
        return;
    }
}
