// app_window.h - the application runtime's windows: top-level windows known by
// number, one callback for all of them on a thread, and the event wait that
// hands the program their events (the close event among them).
//
// A runtime window does not close itself: WM_CLOSE becomes EVENT_CLOSEWINDOW,
// and the program decides. Every message of a runtime window first goes to the
// thread's callback (when one is set); an answer of PROCESS_DEFAULT lets the
// runtime handle the message as it would without a callback.
#pragma once
#include <windows.h>
#include <cstdint>

namespace rt {

// The close box, Alt+F4 or WM_CLOSE on a runtime window.
constexpr int EVENT_CLOSEWINDOW = 13116;

// What a window callback answers to have the message processed by default.
constexpr LRESULT PROCESS_DEFAULT = -1;

// Window numbers: 0 and above chosen by the program, ANY_NUMBER for a new one.
constexpr INT_PTR ANY_NUMBER = -1;

// Window flags.
enum : unsigned {
    WINDOW_TITLEBAR = 1,
    WINDOW_SYSTEMMENU = 2,
    WINDOW_MINIMIZEBOX = 4,
    WINDOW_MAXIMIZEBOX = 8,
    WINDOW_SIZEBORDER = 16,
    WINDOW_SCREENCENTRED = 32,  // x and y are ignored
    WINDOW_INVISIBLE = 64,      // created hidden
};

using WindowCallback = LRESULT(CALLBACK *)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Opens a top-level window with a client area of innerWidth x innerHeight.
// Returns the window for a number of 0 and above (a window of that number is
// closed first), the new number for ANY_NUMBER, 0 on failure.
INT_PTR openWindow(INT_PTR number, int x, int y, int innerWidth, int innerHeight, const wchar_t *title, unsigned flags);
// The window of a number, 0 when there is none.
HWND windowOf(INT_PTR number);
// The number of a runtime window, -1 for any other window.
INT_PTR windowNumber(HWND window);
// Destroys the window of a number; true when there was one.
bool closeWindow(INT_PTR number);

// The callback of every runtime window of the calling thread (0: none).
void setWindowCallback(WindowCallback callback);

// Handles the thread's messages until a runtime window has an event for the
// program and returns its code; 0 when milliseconds pass first (INFINITE
// waits without end and without using the processor).
int waitWindowEvent(DWORD milliseconds = INFINITE);

// The windows library's start and end (runtime_start.cpp). The start
// registers the runtime's window class (openWindow does so on first use
// otherwise); false when the system refuses. The end, on the thread that
// opened the windows, destroys the runtime windows still open, forgets the
// thread's callback and unregisters the class.
bool startWindows();
void endWindows();
// The events library's end: the calling thread's events not yet handed out
// are dropped.
void dropWindowEvents();

}  // namespace rt
