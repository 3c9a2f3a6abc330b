// graph_support.cpp - see graph_support.h.
#include "graph/graph_support.h"
#include "graph/graph_fonts.h"
#include "core/control_ids.h"
#include "core/core_seam.h"
#include "core/toolkit.h"
#include <iterator>
#include <windowsx.h>

// Sets up the state that Graph drawing shares across the process, and redirects wheel messages to
// the window under the pointer. One start call fills the quality table and takes the menu IDs, so
// both hold only zeros before it runs. Drawing code then reads the table through the current
// level, while the hook rewrites messages as the thread fetches them. None of this state is
// locked.
QualityLevel qualityLevelArray[5];
int64_t currentQualityLevel = 1;
int64_t chosenQualityLevel = 1;

ATOM graphAtom = 0;

static const PropertyAtom graphAtoms[] = {{&graphAtom, L"Ostrel_Graph"}};

HCURSOR graphArrowCursor = nullptr;
HCURSOR graphWaitCursor = nullptr;

uint16_t GRAPH_CMD_DEFAULT_RANGES = 0;
uint16_t GRAPH_CMD_SET_RANGES = 0;
uint16_t GRAPH_CMD_COPY = 0;
uint16_t GRAPH_CMD_SAVE = 0;
uint16_t GRAPH_CMD_PRINT = 0;
uint16_t GRAPH_CMD_ZOOM_IN = 0;
uint16_t GRAPH_CMD_ZOOM_OUT = 0;

uint16_t contextMenuIdCounter = 65535;

HHOOK wheelHook = nullptr;

int setGraphQualityLevel(int64_t level)
{
    currentQualityLevel = level;
    return 0;
}

const QualityLevel &currentGraphQuality()
{
    // Rows 0 and 4 pass this test, so level 4 gives a zeroed row with scale 0, while -1 or 5 gives
    // row 1.
    if (currentQualityLevel < 0 || currentQualityLevel > 4)
        return qualityLevelArray[1];
    return qualityLevelArray[currentQualityLevel];
}

uint16_t allocateContextMenuId()
{
    return --contextMenuIdCounter;
}

LRESULT CALLBACK wheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // A negative code must go straight to the next hook, unprocessed.
    if (code >= 0) {
        MSG *message = reinterpret_cast<MSG *>(lParam);
        if (message->message == WM_MOUSEWHEEL || message->message == WM_MOUSEHWHEEL) {
            // The position a wheel message carries is the pointer's, in screen coordinates.
            POINT at = {GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
            HWND target = WindowFromPoint(at);
            DWORD processId = 0;
            if (target)
                GetWindowThreadProcessId(target, &processId);
            // Changing hwnd in place works because a WH_GETMESSAGE hook runs before the message
            // reaches the caller. Windows of other processes are left out, and a capture keeps the
            // wheel with its present receiver during a drag.
            if (target && target != message->hwnd && !GetCapture() && processId == GetCurrentProcessId())
                message->hwnd = target;
        }
    }
    return CallNextHookEx(wheelHook, code, wParam, lParam);
}

int initialiseGraphSupport()
{
    addPropertyAtoms(std::begin(graphAtoms), std::end(graphAtoms));

    for (QualityLevel &level : qualityLevelArray)
        level = QualityLevel{};
    qualityLevelArray[1] = {96, 1.0, 1123, 797, L"draft"};
    // Scale is relative to 96 dots per inch: 300 / 96 = 3.125.
    qualityLevelArray[2] = {300, 3.125, 3398, 2370, L"high"};
    qualityLevelArray[3] = {600, 6.2475, 6906, 4850, L"very high"};

    createDefaultGraphFonts();

    // Shared system cursors, which must not be destroyed.
    graphArrowCursor = LoadCursorW(nullptr, IDC_ARROW);
    graphWaitCursor = LoadCursorW(nullptr, IDC_WAIT);

    // List order fixes the values: the first entry gets 65534, the seventh 65528.
    for (uint16_t *id : {&GRAPH_CMD_DEFAULT_RANGES, &GRAPH_CMD_SET_RANGES, &GRAPH_CMD_COPY, &GRAPH_CMD_SAVE,
                         &GRAPH_CMD_PRINT, &GRAPH_CMD_ZOOM_IN, &GRAPH_CMD_ZOOM_OUT})
        *id = allocateContextMenuId();
    // They lie in the range of automatic command IDs: marked used there, so
    // that no menu item or button is given one of them.
    for (uint16_t id : {GRAPH_CMD_DEFAULT_RANGES, GRAPH_CMD_SET_RANGES, GRAPH_CMD_COPY, GRAPH_CMD_SAVE, GRAPH_CMD_PRINT,
                        GRAPH_CMD_ZOOM_IN, GRAPH_CMD_ZOOM_OUT})
        holdCommandId(id);

    // A null module suits a hook procedure in this process on one of its own threads.
    wheelHook = SetWindowsHookExW(WH_GETMESSAGE, wheelRedirectHookProc, nullptr, GetCurrentThreadId());
    return 0;
}

void endGraphSupport()
{
    deletePropertyAtoms(std::begin(graphAtoms), std::end(graphAtoms));
}
