// explorerbar.h - the ExplorerBar records, the group animation and what the
// tests reach of the bar. The public functions are in
// include/ostrel/ostrel_controls.h.
#pragma once
#include "ostrel.h"
#include "render/threads/animation_release.h"
#include "runtime/cursor_list.h"
#include "runtime/threads.h"
#include <atomic>
#include <cstdint>
#include <string>

struct ExplorerBar;

struct ExplorerBarInsets {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ExplorerBarItem {
    int32_t itemId = 0;    // the ID reported to the application
    int32_t buttonId = 0;  // the item ButtonEx's (dynamic) ID
    HWND buttonWindow = nullptr;
};

// One group: a toggle header button and below it the group panel, whose page
// holds the items. Its address is the "Ostrel_ExplorerBar" property of the
// panel and the first user value of its animation.
struct ExplorerBarGroup {
    ExplorerBar *bar = nullptr;
    HWND headerWindow = nullptr;
    int64_t headerId = 0;
    HWND panel = nullptr;      // the group panel (PanelEx)
    HWND panelPage = nullptr;  // its page: parent of the item buttons
    int64_t fullHeight = 0;    // expanded panel height; current while collapsed and from each animation start
    std::wstring title;
    int64_t collapsed = 0;     // 1 while collapsed or collapsing (written on the user-interface thread)
    int32_t animationId = -1;  // -1 until the first animation; then kept
    // (ours) The panel height the bar's next layout gives the panel, -1 none:
    // set by the animation frames (animation thread) and by additions,
    // taken by the layout; under the bar's heightLock.
    int64_t pendingHeight = -1;
    // Animation state, on the animation thread only.
    RECT panelRect = {};  // the panel in the bar page's coordinates at the animation's start
    double step = 0, edge = 0, target = 0, opacity = 0;
    rt::CursorList<ExplorerBarItem> items;
};

// One bar; hangs on the bar's PanelEx window as the property "Ostrel_ExplorerBar".
struct ExplorerBar {
    int32_t id = 0;
    DWORD threadId = 0;     // (ours) the thread that made the bar and owns its windows
    HWND window = nullptr;  // the bar's PanelEx
    HWND page = nullptr;    // its only page: parent of every header and group panel
    INT_PTR skin = 0;
    std::wstring component;         // "" until the first successful skin application
    ExplorerBarInsets margin;       // around the stack of groups (bottom unused by the layout)
    ExplorerBarInsets groupMargin;  // inside a panel around its items
    int64_t headerHeight = 25;
    int64_t itemHeight = 22;
    ExplorerBarInsets groupPadding;  // around each group in the stack
    ExplorerBarInsets itemPadding;   // left/right insets of items; bottom the gap; top counts in the height only
    // Guards the groups' pendingHeight: the frames of one tick leave their
    // panels' heights there and the render call's layout applies them all in
    // its one window-position batch.
    rt::Mutex heightLock;
    // (ours) Set at WM_DESTROY: animation phases still under way touch nothing.
    std::atomic<uint8_t> dying{0};
    // (ours) Animations the threads still hold after the window went; the
    // record is freed when the last release is reported and the window is gone.
    AnimationReleaseGate release;
    rt::CursorList<ExplorerBarGroup> groups;
};

// The record of a bar given as control ID or window; 0 for anything else.
ExplorerBar *getExplorerBar(INT_PTR bar);
// The group of that index (-1 none), or 0.
ExplorerBarGroup *explorerBarGroupAt(ExplorerBar *bar, int64_t index);
// The expanded panel height of a group with n items.
int64_t explorerBarGroupHeight(const ExplorerBar *bar, int64_t n);

LRESULT CALLBACK explorerBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK explorerBarGroupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The groups' animation callback: user value 1 the group, 2 the bar.
INT_PTR CALLBACK explorerBarGroupAnimationProc(INT64 animationId, int phase, INT64 group, INT64 bar);
