// caret.h - the emulated caret of diverted windows (render/diverted/caret.cpp): the
// one caret of the user-interface thread, which the composition draws into
// the composed picture.
#pragma once
#include <windows.h>
#include <cstdint>

struct TrackedWindow;

struct EmulatedCaret {
    HWND window = nullptr;              // the window of the last CreateCaret; 0 after DestroyCaret
    int32_t width = 0, height = 0;      // caret size in pixels
    POINT position = {};                // client coordinates of window
    POINT previousPosition = {-1, -1};  // position at the last SetCaretPos; (-1, -1) after CreateCaret
    POINT drawnPosition = {};           // the position last reported; reported again to erase the caret there
    int32_t hideCount = 0;              // HideCaret calls not yet matched by ShowCaret
    uint8_t shown = 0;                  // 1 once ShowCaret showed it; cleared by CreateCaret and DestroyCaret
    uint8_t blinkPhase = 0;             // 1: drawn in the present phase of the blinking
    UINT_PTR blinkTimer = 0;            // the thread timer driving the blinking; 0 when stopped
    uint64_t blinkTime = 0;             // blink period in ms, GetCaretBlinkTime at CreateCaret
    uint8_t showCount = 255;            // ShowCaret calls for TRACKED_EDIT windows; 255 after Create/DestroyCaret
    uint8_t showHeld = 0;               // 1: an edit's ShowCaret was held back by showCount; the next blink shows it
};

extern EmulatedCaret caretState;

// The TIMERPROC of the blink timer: switches the phase and reports the caret area.
VOID CALLBACK caretBlinkTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// True when the composition draws the caret over this window: it is the
// caret's window, the caret is shown, in its visible phase and not hidden.
bool caretDrawnOver(const TrackedWindow *record);

// A scroll of the caret's window (the ScrollWindowEx detour, which moves
// nothing on the screen) takes the caret along, as the window system's
// scroll does: when the caret meets the scrolled area (client coordinates;
// 0 for the whole client area), it moves by dx, dy and shows at once there.
void moveCaretWithScroll(TrackedWindow *record, int dx, int dy, const RECT *scrolled);

// The detours of the caret functions (installed by render/diverted/api_hook_install.cpp;
// see render/tracking/api_hooks.h).
BOOL WINAPI detourCreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL WINAPI detourDestroyCaret();
BOOL WINAPI detourShowCaret(HWND window);
BOOL WINAPI detourHideCaret(HWND window);
BOOL WINAPI detourSetCaretPos(int x, int y);
