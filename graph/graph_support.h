// graph_support.h - what the Graph control prepares at toolkit start: its
// property atom, the quality levels, the default fonts (graph_fonts.h), the
// cursors of its outputs, its context-menu command IDs and the mouse-wheel
// redirect.
//
// The redirect: every wheel message the user-interface thread takes from its
// queue goes to the process's window under the pointer when nothing has the
// mouse capture, so a chart zooms under the pointer without having the focus.
// All of it but the atom lives until the process ends.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

// One quality level: the resolution, scale and page size a Graph is drawn at.
struct QualityLevel {
    int64_t dotsPerInch;
    double scale;       // factor applied to every unscaled size
    int64_t pageWidth;  // pixels of an off-screen rendering at this level
    int64_t pageHeight;
    std::wstring name;  // shown in the quality dialog
};

// Rows 1 "draft" (the screen), 2 "high" and 3 "very high"; rows 0 and 4 stay zero.
extern QualityLevel qualityLevelArray[5];

// The level every Graph drawing uses: 1 on the screen; the outputs switch to 2
// or 3 for the time of an off-screen rendering. One for all Graphs.
extern int64_t currentQualityLevel;
// The level last chosen in the quality dialog.
extern int64_t chosenQualityLevel;

// Stores the level in currentQualityLevel (no range test) and returns 0.
int setGraphQualityLevel(int64_t level);
// The row of currentQualityLevel; row 1 when the level lies outside the table.
const QualityLevel &currentGraphQuality();

// A Graph's record hangs on its window under this atom ("Ostrel_Graph"),
// added at start and deleted (and set to 0) by endGraphSupport.
extern ATOM graphAtom;

extern HCURSOR graphArrowCursor;  // shown again after printing, copying and saving
extern HCURSOR graphWaitCursor;   // shown while they run

// The Graph's context-menu command IDs, taken at start (65534 down to 65528).
extern uint16_t GRAPH_CMD_DEFAULT_RANGES;
extern uint16_t GRAPH_CMD_SET_RANGES;
extern uint16_t GRAPH_CMD_COPY;
extern uint16_t GRAPH_CMD_SAVE;
extern uint16_t GRAPH_CMD_PRINT;
extern uint16_t GRAPH_CMD_ZOOM_IN;
extern uint16_t GRAPH_CMD_ZOOM_OUT;

extern uint16_t contextMenuIdCounter;  // starts at 65535
// Decrements contextMenuIdCounter (16-bit, wrapping) and returns the new value. No lock.
uint16_t allocateContextMenuId();

extern HHOOK wheelHook;  // WH_GETMESSAGE on the start's thread

// The WH_GETMESSAGE hook procedure of the redirect.
LRESULT CALLBACK wheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam);

// Adds the atom, fills the quality levels, makes the default fonts, loads the
// cursors, takes the context-menu IDs and installs the redirect on the
// calling thread. Results are not examined. Returns 0.
int initialiseGraphSupport();
// Deletes the atom; the rest lives until the process ends.
void endGraphSupport();

// Runs one step of a window procedure or of a callback the window system or
// the animation threads call: an exception it throws (memory that ran out, a
// size no container takes) ends that step alone, which then draws nothing,
// and goes no further: it cannot unwind through the system's frames, where
// it would end the process or leave its thread spinning. False when it threw.
template <typename Step>
bool runGraphStep(Step &&step) noexcept
{
    try {
        step();
        return true;
    } catch (...) {
        return false;
    }
}
