// bar_host.cpp - see bar_host.h.
//
// Sections: state / subclassing / branches of this file / the window procedure.
#include "barhost/bar_host.h"
#include "barhost/window_watch.h"
#include "core/colour.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "runtime/destroy_messages.h"

#include <commctrl.h>

#ifndef WM_DWMCOMPOSITIONCHANGED
// Windows headers define this message only when the build targets Windows Vista or later, yet
// barHostWindowProc needs it in any build.
#    define WM_DWMCOMPOSITIONCHANGED 0x031E
#endif

// ---- State -----------------------------------------------------------------------

rt::CursorList<SubclassEntry> subclassedWindowList;

HHOOK windowCreationHook = nullptr;
HHOOK windowWatchHook = nullptr;
HHOOK menuKeyboardHook = nullptr;
HHOOK shortcutHook = nullptr;

DWORD windowCreationHookThread = 0;

void installWindowCreationHook(DWORD thread)
{
    if (windowCreationHook)
        return;
    windowCreationHook = SetWindowsHookExW(WH_CBT, windowCreationHookProc, nullptr, thread);
    // A failed install leaves both variables 0, so a later call tries again and no thread is taken
    // for a hooked one.
    windowCreationHookThread = windowCreationHook ? thread : 0;
}

WindowWatchScope::WindowWatchScope(HWND owner)
{
    // The recorded thread matters because a hook on another thread would see none of this thread's
    // windows. beginMenuWindowWatch is tested last because it subclasses the owner, which is of
    // use only once the creation hook is known to run here. When it returns false nothing was
    // begun, and the watch hook below stands in.
    if (windowCreationHook && windowCreationHookThread == GetCurrentThreadId() && beginMenuWindowWatch(owner)) {
        owner_ = owner;
        return;
    }
    // An inner scope finds the handle set and leaves its installed_ false, so only the scope that
    // put the hook on takes it off again.
    if (!windowWatchHook) {
        windowWatchHook = SetWindowsHookExW(WH_CALLWNDPROC, windowWatchHookProc, nullptr, GetCurrentThreadId());
        installed_ = windowWatchHook != nullptr;
    }
}

WindowWatchScope::~WindowWatchScope()
{
    if (owner_)
        endMenuWindowWatch(owner_);
    // endBars may have removed the hook and cleared the handle while the menu was still open; the
    // handle test avoids removing it a second time.
    if (installed_ && windowWatchHook) {
        UnhookWindowsHookEx(windowWatchHook);
        windowWatchHook = nullptr;
    }
}

void installMenuKeyboardHook(DWORD thread)
{
    if (menuKeyboardHook)
        return;
    // Until the menus fill in their procedure nothing is installed and the handle stays 0, so a
    // later call can still do it.
    if (HOOKPROC procedure = barHostSeam.menus.keyboardHookProc)
        menuKeyboardHook = SetWindowsHookExW(WH_KEYBOARD, procedure, nullptr, thread);
}

void installBarThreadHooks(DWORD thread)
{
    installWindowCreationHook(thread);
    installMenuKeyboardHook(thread);
}

// ---- Subclassing -------------------------------------------------------------------

static SubclassEntry *findSubclassEntry(HWND window)
{
    // Walked by iterator: the procedure runs nested inside other walks of the list.
    for (SubclassEntry &entry : subclassedWindowList)
        if (entry.window == window)
            return &entry;
    return nullptr;
}

bool subclassBarHostWindow(HWND window, bool clipChildren)
{
    // Replacing the procedure twice could record barHostWindowProc as its own predecessor, and
    // each message would then call it without end.
    if (findSubclassEntry(window))
        return true;
    // SetWindowLongPtrW returns 0 both on failure and when the old value was 0. It does not clear
    // the last error on success, so it is cleared here to tell the two apart.
    SetLastError(0);
    LONG_PTR previous = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barHostWindowProc));
    if (!previous && GetLastError() != 0)
        return false;
    // The entry goes in before the style change below: that sends WM_STYLECHANGING and
    // WM_STYLECHANGED to the window, and barHostWindowProc finds the previous procedure only
    // through the entry.
    subclassedWindowList.append(SubclassEntry{window, barHostWindowProc, reinterpret_cast<WNDPROC>(previous)});
    if (clipChildren)
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_CLIPCHILDREN);
    return true;
}

// The window is gone: its handle may come back for another window, which must
// then be subclassed afresh, and FreeToolkit must not touch it.
static void forgetSubclassedWindow(HWND window)
{
    SubclassEntry *entry = findSubclassEntry(window);
    if (!entry)
        return;
    rt::CursorKeeper<SubclassEntry> keep(subclassedWindowList);
    // deleteCurrent takes no argument, so select must first make this entry the current one; if
    // that fails, nothing is deleted.
    if (subclassedWindowList.select(entry))
        subclassedWindowList.deleteCurrent();
}

// ---- Branches of this file ---------------------------------------------------------

// The system menu font may have changed: every menu is measured again, and
// when there are menu bars the font is made anew and their titles resized.
static void onNonClientMetricsChange()
{
    freeBlitCaches();
    callBranch(barHostSeam.toolbars.metricsChanged);
    callBranch(barHostSeam.menus.metricsChanged);
}

static void onThemeChanged()
{
    // The shared theme handles, composition state and caches are renewed before the branches run,
    // so whatever these read of them is already new.
    renewThemeHandles();
    refreshCompositionEnabled();
    freeBlitCaches();
    callBranch(barHostSeam.menus.themeChanged);
    callBranch(barHostSeam.rebars.renderBackgrounds);
}

// The codes of WM_NOTIFY, tested one after another; true when *result was set.
static bool onNotify(HWND window, NMHDR *header, LRESULT *result)
{
    switch (header->code) {
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW:
        callBranch(barHostSeam.toolbars.tooltipText, window, header);
        return false;
    case RBN_LAYOUTCHANGED:
    case RBN_BEGINDRAG:
    case RBN_ENDDRAG:
        callBranch(barHostSeam.rebars.notify, window, header);
        return false;
    case RBN_CHEVRONPUSHED:
        callBranch(barHostSeam.rebars.chevronPushed, window, header);
        return false;
    case TBN_DROPDOWN:
        // 0 is TBDDRET_DEFAULT, which tells the toolbar that the drop-down was handled. If the
        // branch declines or is not filled in, the previous procedure's answer stands.
        if (callBranch(barHostSeam.menus.menuButtonDroppedDown, window, header)) {
            *result = 0;
            return true;
        }
        return false;
    case TBN_HOTITEMCHANGE:
        return callBranch(barHostSeam.menus.titleHotChanged, window, header, result);
    case NM_CUSTOMDRAW:
        return callBranch(barHostSeam.toolbars.customDraw, window, header, result);
    }
    return false;
}

// ---- The window procedure -------------------------------------------------------------

LRESULT CALLBACK barHostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    // The previous procedure handles every message first; the branches only add.
    LRESULT result = 0;
    if (SubclassEntry *entry = findSubclassEntry(window)) {
        WNDPROC previous = entry->previousProcedure;  // the entry may go while it runs
        if (previous)
            result = CallWindowProcW(previous, window, message, wParam, lParam);
    }

    switch (message) {
    case WM_COMMAND:
        // The high word is 0 for a menu command and 1 for an accelerator, so neither matches
        // CBN_DROPDOWN (7) or CBN_CLOSEUP (8).
        if (HIWORD(wParam) == CBN_DROPDOWN || HIWORD(wParam) == CBN_CLOSEUP)
            callBranch(barHostSeam.toolbars.comboCommand, window, wParam, lParam);
        break;
    case WM_THEMECHANGED:
        onThemeChanged();
        break;
    case WM_DWMCOMPOSITIONCHANGED:
        refreshCompositionEnabled();
        break;
    case WM_ACTIVATE:
        // The low word is WA_INACTIVE (0), WA_ACTIVE (1) or WA_CLICKACTIVE (2); the high word is
        // nonzero for a minimised window. A wParam of 0x10000 therefore means inactive, which a
        // test of the whole value would miss.
        callBranch(barHostSeam.menus.ownerActivated, window, LOBYTE(wParam) != 0);
        result = 0;
        break;
    case WM_SIZING:
        callBranch(barHostSeam.rebars.hostSizing, window, wParam, lParam);
        break;
    case WM_EXITSIZEMOVE:
        callBranch(barHostSeam.rebars.hostExitSizeMove, window);
        break;
    case WM_SIZE:
        callBranch(barHostSeam.menus.hostSized, window);
        callBranch(barHostSeam.rebars.hostSized, window, wParam, lParam);
        result = 0;
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETNONCLIENTMETRICS) {
            onNonClientMetricsChange();
            result = 0;
        } else if (wParam == SPI_SETDROPSHADOW) {
            // Only the stored flag is refreshed; nothing is redrawn and the previous procedure's
            // result is kept.
            SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &systemDropShadow, 0);
        }
        break;
    case WM_NOTIFY:
        if (auto *header = reinterpret_cast<NMHDR *>(lParam)) {
            LRESULT branchResult = 0;
            // Without a true answer the previous procedure's result stays, so custom drawing done
            // there for a control the toolbars do not draw still counts.
            if (onNotify(window, header, &branchResult))
                result = branchResult;
        }
        break;
    case WM_MEASUREITEM:
        // Owner-drawn buttons, lists and combo boxes send this message too, hence the type test.
        // The answer travels in the structure, and coming after the previous procedure lets the
        // branch overwrite its sizes.
        if (auto *measure = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam); measure && measure->CtlType == ODT_MENU)
            callBranch(barHostSeam.menus.measureItem, measure);
        break;
    case WM_DRAWITEM:
        // itemData is whatever the menu's maker stored, not necessarily a pointer, so isItemRecord
        // checks it as a bare address before drawItem gets the item. If isItemRecord is not filled
        // in, callBranch answers false and the item is left to the previous procedure.
        if (auto *draw = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
            draw && draw->CtlType == ODT_MENU && draw->itemData &&
            callBranch(barHostSeam.menus.isItemRecord, reinterpret_cast<const void *>(draw->itemData))) {
            if (!callBranch(barHostSeam.menus.drawItem, draw))
                result = 0;
        }
        break;
    case WM_NCDESTROY:
        // The entry may go only now: the previous procedure was found through it above and has
        // already had this last message.
        forgetSubclassedWindow(window);
        break;
    }
    return result;
}
