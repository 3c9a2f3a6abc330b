// exit_child.cpp - the child process of the process-exit test. It starts the
// toolkit and diverted rendering, shows a PanelEx page of standard controls,
// runs an animation that repaints the page on every frame, frees the toolkit
// while the render thread may be waiting in a paint it sent to this thread,
// and returns from main: static destructors, library detach and Wine's own
// process end all run. The exit code names the first step that failed
// (0: every step held).
//
// The first argument chooses a variant:
//   (none)   as above.
//   slow     the render call that runs when the end begins takes 1.5 s, longer
//            than the end once waited for the threads: FreeToolkit must still
//            return only after both toolkit threads have ended.
//   nofree   main returns without FreeToolkit while the render calls keep
//            starting animations that finish at once, so that both toolkit
//            threads post requests while the static destructors run.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <atomic>
#include <cstring>
#include "testsupport.h"
#include "ostrel.h"
#include "render/threads/animation_thread.h"
#include "runtime/threads.h"
#include "win/diverted_fixtures.h"

namespace {

enum ExitCode {
    Ended = 0,
    ToolkitNotStarted = 10,
    RenderingNotStarted,
    NoPanel,
    AnimationNotStarted,
    NoFrameRendered,
    ToolkitNotFreed,
    ThreadsLeftRunning,
    SlowCallNotReached,
};

enum class Variant { Plain, Slow, NoFree };
Variant variant = Variant::Plain;

INT_PTR panel = 0;
std::atomic<int> renders{0};
std::atomic<bool> ending{false};
HANDLE slowCallStarted = nullptr;

// Finishes at its first frame: the render thread then lets go of it.
INT_PTR CALLBACK finishAtOnce(INT64, int phase, INT64, INT64)
{
    return phase == ANIMATION_FRAME ? 1 : 0;
}

// Every render call marks the whole page dirty, so that the render thread
// sends its paint to the UI thread on every frame.
INT_PTR CALLBACK repaintEveryFrame(INT64, int phase, INT64, INT64)
{
    if (phase == ANIMATION_RENDER) {
        RefreshPanelEx(panel, nullptr, 0);
        ++renders;
        if (variant == Variant::NoFree)
            startDetachedAnimation(Ostrel_Any, 60, 0, finishAtOnce, 0, 1);
        if (variant == Variant::Slow && ending.load() && !rt::waitEvent(slowCallStarted, 0)) {
            SetEvent(slowCallStarted);
            Sleep(1500);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace divertedfixtures;
    if (argc > 1 && std::strcmp(argv[1], "slow") == 0)
        variant = Variant::Slow;
    if (argc > 1 && std::strcmp(argv[1], "nofree") == 0)
        variant = Variant::NoFree;
    slowCallStarted = rt::createEvent(true, false);
    if (InitialiseToolkit() != 0)
        return ToolkitNotStarted;
    if (StartDivertedRendering() != 0)
        return RenderingNotStarted;
    LoadLibraryW(L"riched20.dll");
    PlacedWindow top(20, 20, 560, 420);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 560, 420, nullptr);
    HWND page = AddPanelExPage(panel, face.value());
    if (!panel || !page)
        return NoPanel;
    for (const ControlCase &c : standardControls()) {
        HWND w = makeChild(c.className, c.text, c.style, c.exStyle, c.rect, page);
        if (c.fill)
            c.fill(w);
    }
    testsupport::pumpUntilIdle(10);
    if (StartAnimation(page, Ostrel_Any, 60, 0, repaintEveryFrame, 0, 0) <= 0)
        return AnimationNotStarted;
    if (!testsupport::pumpUntil([] { return renders.load() >= 5; }, 30000))
        return NoFrameRendered;
    if (variant == Variant::NoFree)
        return Ended;
    if (variant == Variant::Slow) {
        ending = true;
        if (!testsupport::pumpUntil([] { return rt::waitEvent(slowCallStarted, 0); }, 30000))
            return SlowCallNotReached;
    }
    // No pumping from here on: the render thread's next paint waits on this
    // thread, which is inside FreeToolkit.
    if (FreeToolkit() != 0)
        return ToolkitNotFreed;
    if (rt::isThreadRunning(animationThreadHandle) || rt::isThreadRunning(renderThreadHandle))
        return ThreadsLeftRunning;
    return Ended;
}
