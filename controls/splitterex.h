// splitterex.h - the SplitterEx record, the shared drag state and what the
// tests reach of the splitter. The public functions are in
// include/ostrel/ostrel_controls.h.
#pragma once
#include "ostrel.h"
#include "controls/skin_looks.h"
#include <cstdint>
#include <string>

// The look of the gripper in one state.
using SplitterExLook = PageLook;

struct SplitterExPadding {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum : int { SPLITTEREX_LOOK_COUNT = 4 };  // normal, hot, pressed, disabled

// One splitter; hangs on its window as the property "Ostrel_SplitterEx".
struct SplitterEx {
    int32_t id = 0;                // control ID; its ControlIdEntry names the window
    HWND window = nullptr;         // the outer PanelEx: the splitter's window
    HWND page = nullptr;           // the splitter page: parent of both panes and of the gripper
    HWND gripperWindow = nullptr;  // the gripper PanelEx
    HWND gripperPage = nullptr;    // its page: the window under the pointer over the gripper
    HWND firstPane = nullptr;      // left, or top when vertical
    HWND secondPane = nullptr;
    uint64_t flags = 0;      // SPLITTEREX_; only SPLITTEREX_VERTICAL is read after creation
    INT_PTR skin = 0;        // the skin last applied
    std::wstring component;  // the component last applied
    // Gripper sizes of each orientation; a 0 across the drag axis is the full client extent.
    int32_t gripperWidth = 0, gripperHeight = 0;
    int32_t verticalGripperWidth = 0, verticalGripperHeight = 0;
    float position = 50.0f;  // percent of the page's extent at the gripper's centre
    uint8_t firstHidden = 0, secondHidden = 0;
    // Distances from the page's near edge to the gripper (first), and from the
    // gripper's far side to the page's far edge (second); 0 = none.
    int32_t firstMinimum = 0, firstMaximum = 0, secondMinimum = 0, secondMaximum = 0;
    SplitterExPadding firstPadding, secondPadding;                  // side by side
    SplitterExPadding verticalFirstPadding, verticalSecondPadding;  // stacked
    uint32_t anchor = 0;      // SPLITTEREX_ANCHOR...: the pane a click collapses and restores; 0 none
    int32_t restoreSize = 0;  // where a restoring click puts the gripper back (0 none recorded)
    SplitterExLook gripperLooks[SPLITTEREX_LOOK_COUNT];
    // (ours) Holds of the fills each stored look names ([0] background, [1] overlay).
    uint64_t gripperLookFills[SPLITTEREX_LOOK_COUNT][2] = {};
    // (ours) Holds on the skin objects each gripper look names (skin/skin_objects.h).
    SkinObjectShare *gripperLookObjects[SPLITTEREX_LOOK_COUNT][PAGE_LOOK_OBJECTS] = {};
    // (ours) The images the gripper page shows, so a state change does not hand them over again.
    PageImageCache gripperImages;
};

// Where the gripper drag is.
enum class SplitterDragPhase : int8_t {
    Idle,
    Dragging,
    EndedOverGripper,  // a drag has ended and the pointer is still over the gripper (its look stays until it leaves)
};

// A copy of a splitter's layout data for one placement: the drag's (shared by
// all splitters, one drag at a time), or a placement's own.
struct SplitterDragState {
    HWND gripperWindow = nullptr;
    HWND gripperPage = nullptr;  // holds the capture during a drag
    int64_t grabOffset = 0;      // pointer minus the gripper's near edge; -1 = not yet taken
    uint8_t vertical = 0;
    HWND firstPane = nullptr, secondPane = nullptr;
    int64_t gripperWidth = 0, gripperHeight = 0;  // of the current orientation
    SplitterExPadding firstPadding, secondPadding;
    int64_t firstMinimum = 0, firstMaximum = 0, secondMinimum = 0, secondMaximum = 0;
    uint8_t firstHidden = 0, secondHidden = 0;
    SplitterDragPhase phase = SplitterDragPhase::Idle;
    // (ours) 1 once the drag's hook has seen an input. Input queued before
    // the hook was installed (a hand quicker than the press's handling)
    // reaches the gripper only as the captured messages; from the hook's
    // first event on, the hook is ahead of every message still queued.
    uint8_t hookSawInput = 0;
};

// ---- Globals of the gripper drag (user-interface thread only) -------------------------

extern SplitterDragState splitterDragState;
extern HHOOK splitterDragHook;       // the low-level mouse hook of the current drag; 0 none
extern POINT splitterPressPoint;     // screen point of the last accepted press; (-1, -1) after one was swallowed
extern DWORD splitterPressTime;      // (ours) tick count of that press
extern POINT splitterHookLastPoint;  // last point the drag hook handled, splitter-page coordinates
// The gripper page under the pointer as far as the gripper procedure knows; 0
// none. Read through splitterGripperIsHot.
extern HWND splitterGripperHot;
// Whether the pointer is over a live SplitterEx gripper, as far as the
// gripper procedure knows; a gripper destroyed while hot counts as not hot.
// The containers read it through the render seam (render/containers/render_seam.h).
bool splitterGripperIsHot();

// The record of a splitter given as control ID or window; 0 for anything else.
SplitterEx *getSplitterEx(INT_PTR control);

LRESULT CALLBACK splitterExWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK splitterExGripperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK splitterExDragHookProc(int code, WPARAM wParam, LPARAM lParam);

// The layout data of the splitter's current orientation, as a press on the
// gripper takes it for the drag.
SplitterDragState layoutStateOf(const SplitterEx *splitter);

// Places gripper and panes for a pointer at (x, y) of the splitter page, from
// the layout data in `state` (within its limits), and refreshes the splitter.
int moveSplitterExGripper(SplitterDragState &state, int64_t x, int64_t y);

// ---- Conversions (base: the page's extent along the drag axis, at least 1; g: the gripper's) ----

// The gripper's near edge that puts its centre at `position` percent.
int64_t splitterGripperFromPercent(float position, int64_t base, int64_t g);
// The percentage of a gripper whose near edge is at p: 0 exactly at the near
// edge, 100 exactly when its far side touches the far edge.
float splitterPercentFromGripper(int64_t p, int64_t base, int64_t g);
// The limit rule: p kept within the client extent E and the pane limits; a
// hidden pane puts the gripper just outside the page.
int64_t limitSplitterGripper(const SplitterDragState &state, int64_t p, int64_t E, int64_t g);
