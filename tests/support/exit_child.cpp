// exit_child.cpp - the child process of the process-exit test. It starts the
// toolkit and diverted rendering, shows a PanelEx page of standard controls,
// runs an animation that repaints the page on every frame, frees the toolkit
// while the render thread may be waiting in a paint it sent to this thread,
// and returns from main: static destructors, library detach and Wine's own
// process end all run. The exit code names the first step that failed
// (0: every step held).
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <atomic>
#include "testsupport.h"
#include "ostrel.h"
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
};

INT_PTR panel = 0;
std::atomic<int> renders{0};

// Every render call marks the whole page dirty, so that the render thread
// sends its paint to the UI thread on every frame.
INT_PTR CALLBACK repaintEveryFrame(INT64, int phase, INT64, INT64)
{
    if (phase == ANIMATION_RENDER) {
        RefreshPanelEx(panel, nullptr, 0);
        ++renders;
    }
    return 0;
}

} // namespace

int main()
{
    using namespace divertedfixtures;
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
    // No pumping from here on: the render thread's next paint waits on this
    // thread, which is inside FreeToolkit.
    if (FreeToolkit() != 0)
        return ToolkitNotFreed;
    return Ended;
}
