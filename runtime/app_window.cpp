// app_window.cpp - see app_window.h. Events are queued per thread: the window
// procedure runs inside the wait's message dispatch and queues what it meets;
// the wait returns the oldest event once dispatch gives control back.
#include "runtime/app_window.h"
#include "runtime/destroy_messages.h"
#include "runtime/thread_objects.h"

#include <deque>
#include <map>

namespace rt {

namespace {

// Keeps two links between a number and its window: a table that leads from number to handle, and a
// window property that leads back. Opening a window sets both, and its destruction clears both
// through the window procedure. Each message passes the stray-destroy check, then the thread's
// callback, then the built-in handling, which turns a close request into a queued event. The
// window class is registered on first need and its atom remembered, so start, open and end can
// come in any sensible order.
const wchar_t windowClassName[] = L"OstrelRuntimeWindow";
const wchar_t numberProperty[] = L"OstrelRuntimeWindowNumber";

struct WindowEvent {
    int code;
    INT_PTR number;
};

// Runtime windows by number; only their own thread opens or closes them.
std::map<INT_PTR, HWND> &windowTable()
{
    static std::map<INT_PTR, HWND> table;
    return table;
}

thread_local WindowCallback threadCallback = nullptr;
// Not a thread_local: see runtime/thread_objects.h.
ThreadObject<std::deque<WindowEvent>> pendingEventQueues;

std::deque<WindowEvent> &pendingEvents()
{
    return pendingEventQueues.get();
}

// Dynamic numbers start far above what programs choose.
INT_PTR nextDynamicNumber = 0x10000;

// Searches by handle because WM_NCDESTROY brings no number. A window that is no longer listed is
// ignored, so calling this twice for one window does no harm.
void forgetWindow(HWND window)
{
    auto &table = windowTable();
    for (auto i = table.begin(); i != table.end(); ++i)
        if (i->second == window) {
            table.erase(i);
            return;
        }
}

LRESULT CALLBACK runtimeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This must come before the callback, or the program too would clean up for a window that goes
    // on living.
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    if (threadCallback) {
        const LRESULT answer = threadCallback(window, message, wParam, lParam);
        if (answer != PROCESS_DEFAULT)
            return answer;
    }
    switch (message) {
    case WM_CLOSE:
        // Returning here keeps DefWindowProcW from destroying the window. A callback that gives
        // its own answer to WM_CLOSE gets here first, and then no event is queued.
        pendingEvents().push_back({EVENT_CLOSEWINDOW, windowNumber(window)});
        return 0;
    case WM_NCDESTROY:
        // The callback has already seen this message, so it could still look the window up by
        // number; from here on the number is free.
        forgetWindow(window);
        RemovePropW(window, numberProperty);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ATOM windowClassAtom = 0;

bool registerWindowClass()
{
    // A reference, so that the registration below is remembered for later calls and endWindows can
    // reset it.
    ATOM &atom = windowClassAtom;
    if (atom)
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = runtimeWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The class takes a system colour as its index plus one, which keeps colour 0 apart from "no
    // brush".
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = windowClassName;
    atom = RegisterClassExW(&wc);
    return atom != 0;
}

}  // namespace

INT_PTR openWindow(INT_PTR number, int x, int y, int innerWidth, int innerHeight, const wchar_t *title, unsigned flags)
{
    // ANY_NUMBER is -1, so -1 passes and -2 fails. The class must exist before CreateWindowExW can
    // use its name.
    if (number < ANY_NUMBER || !registerWindowClass())
        return 0;
    const bool dynamic = number == ANY_NUMBER;
    if (dynamic)
        number = nextDynamicNumber++;
    else
        closeWindow(number);

    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The box flags below add WS_CAPTION themselves, since the system shows the boxes only in a
    // title bar: WINDOW_MINIMIZEBOX alone still gives a captioned window with a system menu.
    style |= (flags & WINDOW_TITLEBAR) ? WS_CAPTION : WS_POPUP;
    if (flags & WINDOW_SYSTEMMENU)
        style |= WS_SYSMENU | WS_CAPTION;
    if (flags & WINDOW_MINIMIZEBOX)
        style |= WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION;
    if (flags & WINDOW_MAXIMIZEBOX)
        style |= WS_MAXIMIZEBOX | WS_SYSMENU | WS_CAPTION;
    if (flags & WINDOW_SIZEBORDER)
        style |= WS_THICKFRAME;
    // Grows the wanted client area by the borders and caption of the final style, so every style
    // bit has to be set before this.
    RECT frame = {0, 0, innerWidth, innerHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (flags & WINDOW_SCREENCENTRED) {
        // The full screen size stands in if the work area cannot be read. With a work area from 0
        // to 1920 and a width of 400, x becomes 760; a width of 2000 would give -40, which is
        // raised to 0 so that the top left corner stays reachable.
        RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
        if (x < work.left)
            x = work.left;
        if (y < work.top)
            y = work.top;
    }
    HWND window = CreateWindowExW(0, windowClassName, title ? title : L"", style, x, y, width, height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return 0;
    // Stored plus one because a missing property reads as null: number 0 is kept as 1. Messages
    // sent during creation arrive before this, so a callback gets -1 from windowNumber for them;
    // those sent by ShowWindow below find the number.
    SetPropW(window, numberProperty, reinterpret_cast<HANDLE>(number + 1));
    windowTable()[number] = window;
    if (!(flags & WINDOW_INVISIBLE))
        ShowWindow(window, SW_SHOWNORMAL);
    return dynamic ? number : reinterpret_cast<INT_PTR>(window);
}

HWND windowOf(INT_PTR number)
{
    auto &table = windowTable();
    auto found = table.find(number);
    return found == table.end() ? nullptr : found->second;
}

INT_PTR windowNumber(HWND window)
{
    if (!window)
        return -1;
    // Undoes the plus one of openWindow: a stored 1 gives 0, and a window without the property
    // gives 0 - 1 = -1.
    return INT_PTR(reinterpret_cast<INT_PTR>(GetPropW(window, numberProperty))) - 1;
}

bool closeWindow(INT_PTR number)
{
    HWND window = windowOf(number);
    if (!window)
        return false;
    DestroyWindow(window);
    // Usually WM_NCDESTROY has removed the entry by now. A callback that answers that message
    // itself keeps the procedure from doing so, and this call makes up for it.
    forgetWindow(window);
    return true;
}

void setWindowCallback(WindowCallback callback)
{
    threadCallback = callback;
}

// Queued events come first, then waiting messages, and the time is checked only once no message is
// left. With 0 milliseconds it therefore still handles what is queued before it returns 0.
int waitWindowEvent(DWORD milliseconds)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        std::deque<WindowEvent> &pending = pendingEvents();
        if (!pending.empty()) {
            const WindowEvent event = pending.front();
            pending.pop_front();
            return event.code;
        }
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message belongs to whoever loops outside: put it back.
                PostQuitMessage(int(msg.wParam));
                return 0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        DWORD wait = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            if (spent >= milliseconds)
                return 0;
            // Only the rest of the time is waited for: after 30 of 100 milliseconds spent on
            // messages, 70 remain.
            wait = DWORD(milliseconds - spent);
        }
        // Sent messages are handled inside the wait; posted and input ones wake it.
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool startWindows()
{
    return registerWindowClass();
}

void endWindows()
{
    // A copy, because closeWindow erases from the table during the loop. Windows of other threads
    // are passed over, since DestroyWindow works only on the thread that created the window.
    std::map<INT_PTR, HWND> open = windowTable();
    for (const auto &entry : open)
        if (GetWindowThreadProcessId(entry.second, nullptr) == GetCurrentThreadId())
            closeWindow(entry.first);
    threadCallback = nullptr;
    // Refused while a window of the class lives on another thread: the class
    // then stays, and a later open finds it registered.
    if (windowClassAtom && UnregisterClassW(windowClassName, GetModuleHandleW(nullptr)))
        windowClassAtom = 0;
}

void dropWindowEvents()
{
    pendingEvents().clear();
}

}  // namespace rt
