// render_seam.h - the one named seam through which render/ reaches the folders
// above it (controls/, the bar host and the bar folders). render/ includes none of their headers and
// links to none of their names (scripts/check_layers.sh keeps it so): what it
// needs of them is this table of calls, which each of those folders fills in
// from its own row of the toolkit's start (core/toolkit.cpp).
//
// A field is 0 until its folder has started; the caller then does without,
// as it would with the toolkit not started. The fields are atomic because the
// start fills them again at every InitialiseToolkit while other threads may
// be reading them.
#pragma once
#include <windows.h>
#include <atomic>

struct TrackedWindow;

// Hot tracking and painting of a combo box (or the edit inside one) hosted in
// a toolbar button, in the toolbar's look; a non-zero answer ends the message
// and is its result.
using HostedControlHandler = LRESULT (*)(TrackedWindow *record, HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam);
// The height announcement of a rebar whose window is about to change its size.
using RebarSizeHandler = void (*)(HWND window, const WINDOWPOS *position);

struct RenderSeam {
    // toolbars/: trackedWindowProc offers it every message of a TRACKED_COMBOBOX
    // or TRACKED_COMBOEDIT window first.
    std::atomic<HostedControlHandler> handleToolbarHostedControl{nullptr};
    // rebars/: trackedWindowProc hands it WM_WINDOWPOSCHANGING of every
    // TRACKED_REBAR window; it finds the rebar's record and calls
    // notifyRebarHeightChange.
    std::atomic<RebarSizeHandler> onRebarWindowPosChanging{nullptr};
    // rebars/: lays out the rebars hosted on a page, at the page's WM_SIZE.
    std::atomic<void (*)(HWND page)> layoutPageRebars{nullptr};
    // barhost/: install the window-creation hook (WH_CBT, which tracks every
    // window the thread makes) or menuKeyboardHookProc (WH_KEYBOARD) on a
    // thread when its handle is 0 (StartDivertedRendering,
    // SetPanelExPageScrolling).
    std::atomic<void (*)(DWORD threadId)> installWindowCreationHook{nullptr};
    std::atomic<void (*)(DWORD threadId)> installMenuKeyboardHook{nullptr};
    // barhost/: trackedWindowProc hands it WM_CREATE of every TRACKED_TOOLBAR
    // window before the toolbar's own procedure sees the message.
    std::atomic<void (*)(HWND toolbar)> onToolbarCreate{nullptr};
    // controls/: whether the pointer is over a live SplitterEx gripper; top-level
    // windows then get no WM_MOUSEMOVE (trackedWindowProc).
    std::atomic<bool (*)()> splitterGripperIsHot{nullptr};
};

inline RenderSeam renderSeam;
