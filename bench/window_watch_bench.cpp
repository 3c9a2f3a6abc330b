// What the toolkit's thread hooks add to a message sent from one window of
// the process to another (SendMessageW of a private message from a
// top-level window's thread to its child, answered by DefWindowProcW).
//
//  - SentMessage/Baseline: on a thread the toolkit never touched: no hook.
//  - SentMessage/ToolkitThread: on the user-interface thread after the
//    toolkit started diverted rendering and made a toolbar, a rebar and a
//    keyboard shortcut, so that every hook the toolkit keeps on that thread
//    is in place; the child is tracked, as every window of that thread.
//  - SentMessage/MenuWatch: the same while the toolkit watches the windows of
//    a menu, as it does while a toolkit menu is tracked (the owner given is
//    the toolbar's window).
//
// Each iteration sends 2,000 messages and is timed on the thread that sends
// them; "us_per_message" is the median's time per message.
#include <windows.h>
#include <commctrl.h>
#include <benchmark/benchmark.h>
#include <thread>
#include "bench_support.h"
#include "barhost/bar_host.h"
#include "ostrel.h"

namespace {

const int messagesPerIteration = 2000;

double now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// A top-level window and its child on the calling thread.
struct WindowPair {
    HWND top = nullptr, child = nullptr;
    WindowPair()
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"OstrelHookBench";
            RegisterClassW(&wc);
            registered = true;
        }
        top = CreateWindowExW(0, L"OstrelHookBench", L"bench", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
        child = CreateWindowExW(0, L"OstrelHookBench", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    ~WindowPair() { DestroyWindow(top); }
    // Seconds for one iteration's messages.
    double send() const
    {
        const double start = now();
        for (int i = 0; i < messagesPerIteration; ++i)
            SendMessageW(child, WM_APP + 7, WPARAM(i), 0);
        return now() - start;
    }
};

// The toolkit's long-lived hooks on the calling thread: diverted rendering
// (the window-creation hook), a toolbar (the menu keyboard hook), a rebar
// (the band-resize mouse hook) and a keyboard shortcut (its message hook);
// the mouse-wheel hook comes with the toolkit's start.
struct ToolkitThread {
    WindowPair pair;
    HWND owner = nullptr;
    ToolkitThread()
    {
        benchsupport::startToolkit();
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&icc);
        owner = benchsupport::makeWindow(400, 200);
        CreateToolbar(-1, owner, 16, 16, 0);
        CreateRebar(Ostrel_Any, owner, nullptr, 0, 0);
        SetKeyboardShortcut(owner, 4321, L"Ctrl+Shift+F11");
        benchsupport::pump();
    }
};

ToolkitThread &toolkitThread()
{
    static ToolkitThread *thread = new ToolkitThread;
    return *thread;
}

void report(benchmark::State &state, double seconds, int64_t iterations)
{
    state.counters["us_per_message"] = iterations ? seconds * 1e6 / double(iterations * messagesPerIteration) : 0;
}

void SentMessage_Baseline(benchmark::State &state)
{
    toolkitThread();  // the same process state for every case
    // A thread of its own, with no hook of the toolkit's: it sends each
    // iteration's messages when asked and hands back their time.
    HANDLE ask = CreateEventW(nullptr, FALSE, FALSE, nullptr), done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bool stop = false;
    double seconds = 0;
    std::thread sender([&] {
        WindowPair pair;
        for (;;) {
            WaitForSingleObject(ask, INFINITE);
            if (stop)
                break;
            seconds = pair.send();
            SetEvent(done);
        }
    });
    double total = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        SetEvent(ask);
        WaitForSingleObject(done, INFINITE);
        state.SetIterationTime(seconds);
        total += seconds;
        ++iterations;
    }
    stop = true;
    SetEvent(ask);
    sender.join();
    CloseHandle(ask);
    CloseHandle(done);
    report(state, total, iterations);
}
BENCHMARK(SentMessage_Baseline)
    ->Name("SentMessage/Baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

void SentMessage_ToolkitThread(benchmark::State &state)
{
    const WindowPair &pair = toolkitThread().pair;
    double total = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        double seconds = pair.send();
        state.SetIterationTime(seconds);
        total += seconds;
        ++iterations;
    }
    report(state, total, iterations);
}
BENCHMARK(SentMessage_ToolkitThread)
    ->Name("SentMessage/ToolkitThread")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

void SentMessage_MenuWatch(benchmark::State &state)
{
    const WindowPair &pair = toolkitThread().pair;
    WindowWatchScope watch(toolkitThread().owner);
    double total = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        double seconds = pair.send();
        state.SetIterationTime(seconds);
        total += seconds;
        ++iterations;
    }
    report(state, total, iterations);
}
BENCHMARK(SentMessage_MenuWatch)
    ->Name("SentMessage/MenuWatch")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
