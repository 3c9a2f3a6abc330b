// The emulated caret of diverted windows: blinking in the composed picture
// (the blink timer procedure is called by the tests rather than waited for),
// hiding and destroying that leave no caret pixels, the ShowCaret count of
// edit controls and an edit that shows its caret before placing it, rich
// edits with a selection; and the system's own record of every caret, made,
// placed and sized as on a plain window but never shown for a diverted one.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <richedit.h>
#include <gtest/gtest.h>
#include "diverted_fixtures.h"
#include "render/diverted/caret.h"
#include "render/tracking/window_tracking.h"

using namespace testsupport;
using namespace divertedfixtures;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const COLORREF probeColour = RGB(0xC0, 0x40, 0x40);
const uint32_t probeRgb = 0xC04040, invertedRgb = 0x3FBFBF;

// A probe window on a page with a caret made for it; the caret's blinking
// is slowed so that only the tests switch its phase.
struct CaretPage {
    OnePage page;
    HWND probe;
    static constexpr int left = 40, top = 30;  // the probe on the page
    static constexpr int x = 10, y = 8;        // the caret in the probe
    CaretPage() : probe(PaintProbe::make(page.page, {left, top, left + 120, top + 60}, probeColour))
    {
        pumpUntilIdle();
        EXPECT_TRUE(CreateCaret(probe, nullptr, 0, 0));
        caretState.blinkTime = 600000;
        SetCaretPos(x, y);
    }
    ~CaretPage() { DestroyCaret(); }
    // The composed picture inside the caret area.
    uint32_t atCaret()
    {
        pumpUntilIdle();
        return page.composedAt(left + x + 2, top + y + 3);
    }
    void blink() { caretBlinkTimerProc(nullptr, WM_TIMER, caretState.blinkTimer, 0); }
};

}  // namespace

TEST(EmulatedCaret, BlinksInTheComposedPicture)
{
    CaretPage c;
    EXPECT_EQ(caretState.window, c.probe);
    EXPECT_EQ(caretState.width, 5) << "a zero width becomes 5";
    EXPECT_EQ(caretState.height, 6) << "a zero height becomes 6";
    EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << "created hidden";
    EXPECT_TRUE(ShowCaret(c.probe));
    EXPECT_EQ(caretState.shown, 1);
    EXPECT_NE(caretState.blinkTimer, 0u);
    EXPECT_TRUE(closeTo(c.atCaret(), invertedRgb)) << std::hex << c.atCaret();
    // Only the caret's pixels are inverted.
    EXPECT_TRUE(closeTo(c.page.composedAt(c.left + c.x + 6, c.top + c.y + 3), probeRgb));
    EXPECT_TRUE(closeTo(c.page.composedAt(c.left + c.x + 2, c.top + c.y + 7), probeRgb));
    c.blink();
    EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << "the dark phase";
    c.blink();
    EXPECT_TRUE(closeTo(c.atCaret(), invertedRgb)) << "visible again";

    // Moving erases the old place and shows the caret at once at the new one.
    c.blink();
    SetCaretPos(c.x + 40, c.y);
    EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << "old place";
    EXPECT_TRUE(closeTo(c.page.composedAt(c.left + c.x + 42, c.top + c.y + 3), invertedRgb)) << "new place";
}

// On a translucent page the inverted caret blends as the page's other
// pixels do: as an opaque inverse of what lies under it.
TEST(EmulatedCaret, OnATranslucentPageTheCaretBlendsAsThePage)
{
    const uint32_t beneath = 0x3050A0;
    Fill outerFill(0xFF000000u | beneath);
    OnePage outer;
    SetPanelExPageBackground(outer.panel, 0, outerFill.value(), nullptr, 0, 0, 0, 0, 0, 0);
    INT_PTR inner = CreatePanelEx(Ostrel_Any, outer.page, 10, 10, 200, 100, nullptr);
    HWND page = AddPanelExPage(inner, outer.face.value());
    HWND probe = PaintProbe::make(page, {10, 10, 150, 60}, probeColour);
    SetPanelExPageOpacity(inner, 0, 128, 0);
    pumpUntilIdle();
    auto blendedAt128 = [&](uint32_t colour) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t(((colour >> shift & 0xFF) * 128 + (beneath >> shift & 0xFF) * 127 + 127) / 255) << shift;
        return out;
    };
    ASSERT_TRUE(CreateCaret(probe, nullptr, 0, 0));
    caretState.blinkTime = 600000;
    SetCaretPos(10, 8);
    ASSERT_TRUE(ShowCaret(probe));
    pumpUntilIdle();
    const uint32_t atCaret = outer.composedAt(20 + 12, 20 + 11), beside = outer.composedAt(20 + 20, 20 + 11);
    EXPECT_TRUE(closeTo(beside, blendedAt128(probeRgb))) << std::hex << beside;
    EXPECT_TRUE(closeTo(atCaret, blendedAt128(invertedRgb))) << std::hex << atCaret;
    DestroyCaret();
    FreePanelEx(inner);
}

TEST(EmulatedCaret, HideCountsAndAHiddenCaretLeavesNoPixels)
{
    CaretPage c;
    ASSERT_TRUE(ShowCaret(c.probe));
    ASSERT_TRUE(closeTo(c.atCaret(), invertedRgb));
    EXPECT_TRUE(HideCaret(c.probe));
    EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << "hidden in its visible phase, yet not drawn";
    EXPECT_TRUE(HideCaret(c.probe));
    EXPECT_FALSE(ShowCaret(c.probe)) << "one HideCaret still outstanding";
    EXPECT_TRUE(closeTo(c.atCaret(), probeRgb));
    EXPECT_TRUE(ShowCaret(c.probe));
    EXPECT_TRUE(closeTo(c.atCaret(), invertedRgb));
}

TEST(EmulatedCaret, DestroyCaretLeavesNoPixels)
{
    struct Case {
        const char *name;
        bool hideFirst;
    } cases[] = {{"shown", false}, {"hidden first", true}};
    for (const Case &k : cases) {
        CaretPage c;
        ASSERT_TRUE(ShowCaret(c.probe));
        ASSERT_TRUE(closeTo(c.atCaret(), invertedRgb));
        if (k.hideFirst)
            HideCaret(c.probe);
        DestroyCaret();
        EXPECT_EQ(caretState.window, nullptr);
        EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << k.name;
        // A further blink of a stopped caret draws nothing either.
        c.blink();
        EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << k.name;
    }
}

TEST(EmulatedCaret, EditsShowFromTheThirdShowCaretAndRichEditsNotOverASelection)
{
    LoadLibraryW(L"riched20.dll");
    OnePage page;
    HWND edit = makeChild(L"EDIT", L"text", 0, 0, {10, 10, 150, 34}, page.page);
    HWND rich = makeChild(L"RichEdit20W", L"rich text", 0, 0, {10, 50, 150, 80}, page.page);
    pumpUntilIdle();
    ASSERT_EQ(trackedWindowOf(edit)->kind, TRACKED_EDIT);
    ASSERT_EQ(trackedWindowOf(rich)->kind, TRACKED_RICHEDIT);

    // The order in which an edit control shows its caret on Windows.
    ASSERT_TRUE(CreateCaret(edit, nullptr, 1, 13));
    caretState.blinkTime = 600000;
    SetCaretPos(4, 4);
    const uint8_t shownAfter[] = {0, 0, 1, 1};
    for (uint8_t expected : shownAfter) {
        EXPECT_TRUE(ShowCaret(edit));
        EXPECT_EQ(caretState.shown, expected);
    }
    DestroyCaret();

    SendMessageW(rich, EM_SETSEL, 0, 4);
    ASSERT_TRUE(CreateCaret(rich, nullptr, 1, 13));
    caretState.blinkTime = 600000;
    SetCaretPos(4, 4);
    EXPECT_TRUE(ShowCaret(rich));
    EXPECT_EQ(caretState.shown, 0) << "a selection is shown instead";
    SendMessageW(rich, EM_SETSEL, 2, 2);
    EXPECT_TRUE(ShowCaret(rich));
    EXPECT_EQ(caretState.shown, 1);
    DestroyCaret();
}

// An edit that makes fewer ShowCaret calls than the count lets pass, as this
// window system's Edit does on focus (CreateCaret, SetCaretPos, ShowCaret,
// then only SetCaretPos): the caret shows at the next blink and blinks on.
TEST(EmulatedCaret, AnEditsShowCaretHeldBackByTheCountShowsAtTheNextBlink)
{
    OnePage page;
    HWND edit = makeChild(L"EDIT", L"text", 0, 0, {10, 10, 150, 34}, page.page);
    pumpUntilIdle();
    ASSERT_EQ(trackedWindowOf(edit)->kind, TRACKED_EDIT);
    auto blink = [] { caretBlinkTimerProc(nullptr, WM_TIMER, caretState.blinkTimer, 0); };
    struct Case {
        const char *name;
        bool placeFirst, hideAfter;
        uint8_t shownAfterBlink;
    } cases[] = {{"placed, then shown", true, false, 1},
                 {"shown before it was placed", false, false, 1},
                 {"hidden again after the ShowCaret", true, true, 0}};
    for (const Case &k : cases) {
        ASSERT_TRUE(CreateCaret(edit, nullptr, 1, 13));
        caretState.blinkTime = 600000;
        if (k.placeFirst)
            SetCaretPos(4, 4);
        EXPECT_TRUE(ShowCaret(edit));
        if (!k.placeFirst)
            SetCaretPos(4, 4);
        EXPECT_EQ(caretState.shown, 0) << k.name << ": held back by the count";
        if (k.hideAfter)
            HideCaret(edit);
        blink();
        EXPECT_EQ(caretState.shown, k.shownAfterBlink) << k.name;
        if (k.shownAfterBlink) {
            EXPECT_EQ(caretState.blinkPhase, 1) << k.name;
            EXPECT_NE(caretState.blinkTimer, 0u) << k.name;
            blink();
            EXPECT_EQ(caretState.blinkPhase, 0) << k.name << ": blinks on";
            // Hidden and shown again, it blinks again at once.
            HideCaret(edit);
            EXPECT_TRUE(ShowCaret(edit));
            EXPECT_NE(caretState.blinkTimer, 0u) << k.name;
        }
        DestroyCaret();
    }
}

namespace {
int createdWidth = -1, createdHeight = -1;
BOOL(WINAPI *realCreateCaret)(HWND, HBITMAP, int, int) = nullptr;
BOOL WINAPI recordCreateCaret(HWND window, HBITMAP bitmap, int width, int height)
{
    createdWidth = width;
    createdHeight = height;
    return realCreateCaret(window, bitmap, width, height);
}
}  // namespace

// A diverted window's caret is made for real too, where a window outside
// the pages has it: the same sizes (5 x 6 for zeros, a bitmap's own size),
// placed where SetCaretPos puts it, and gone after DestroyCaret.
TEST(EmulatedCaret, TheSystemKnowsEveryCaretAsOnAPlainWindow)
{
    OnePage page;
    HWND probe = PaintProbe::make(page.page, {10, 10, 60, 40}, probeColour);
    pumpUntilIdle();
    realCreateCaret = trampolineCreateCaret;
    TrampolineSwap<decltype(trampolineCreateCaret)> swap(trampolineCreateCaret, recordCreateCaret);
    HBITMAP shape = CreateBitmap(7, 19, 1, 1, nullptr);
    struct Case {
        const char *name;
        HBITMAP bitmap;
        int width, height;
        int createdWidth, createdHeight;  // what the system's CreateCaret is given
        RECT placed;                      // the system's rectangle after SetCaretPos(4, 3)
    } cases[] = {
        {"zero sizes", nullptr, 0, 0, 5, 6, {4, 3, 9, 9}},
        {"given sizes", nullptr, 2, 15, 2, 15, {4, 3, 6, 18}},
        {"a bitmap (its own size counts)", shape, 0, 0, 5, 6, {4, 3, 11, 22}},
    };
    for (const Case &k : cases)
        for (HWND window : {HWND(page.top), probe}) {
            const char *where = window == probe ? "diverted" : "plain";
            createdWidth = createdHeight = -1;
            EXPECT_TRUE(CreateCaret(window, k.bitmap, k.width, k.height)) << k.name << ", " << where;
            EXPECT_EQ(createdWidth, k.createdWidth) << k.name << ", " << where;
            EXPECT_EQ(createdHeight, k.createdHeight) << k.name << ", " << where;
            SetCaretPos(4, 3);
            const SystemCaret known = systemCaret();
            EXPECT_EQ(known.window, window) << k.name << ", " << where;
            EXPECT_TRUE(EqualRect(&known.rect, &k.placed))
                << k.name << ", " << where << ": (" << known.rect.left << "," << known.rect.top << ")-("
                << known.rect.right << "," << known.rect.bottom << ")";
            DestroyCaret();
            EXPECT_EQ(systemCaret().window, nullptr) << k.name << ", " << where;
        }
    DeleteObject(shape);
}

namespace {
std::vector<HWND> realShows;
BOOL WINAPI recordShowCaret(HWND window)
{
    realShows.push_back(window);
    return TRUE;  // the system's caret is not shown in this test
}
}  // namespace

// The system's caret of a diverted window is never shown, whether ShowCaret
// names the window or gives none (the calling thread's caret); HideCaret and
// ShowCaret given no window count for the emulated caret as they would for
// the system's.
TEST(EmulatedCaret, TheSystemsCaretOfADivertedWindowIsNeverShown)
{
    CaretPage c;
    realShows.clear();
    TrampolineSwap<decltype(trampolineShowCaret)> swap(trampolineShowCaret, recordShowCaret);
    EXPECT_TRUE(ShowCaret(c.probe));
    EXPECT_EQ(caretState.shown, 1);
    EXPECT_TRUE(HideCaret(nullptr));
    EXPECT_EQ(caretState.hideCount, 1);
    EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << "hidden by HideCaret(NULL)";
    EXPECT_TRUE(ShowCaret(nullptr));
    EXPECT_EQ(caretState.hideCount, 0);
    EXPECT_TRUE(closeTo(c.atCaret(), invertedRgb)) << "shown again by ShowCaret(NULL)";
    EXPECT_TRUE(realShows.empty()) << realShows.size() << " calls reached the system's ShowCaret";
    EXPECT_EQ(systemCaret().window, c.probe);
}

namespace {
// A worker's caret calls for a window of the user-interface thread; holds
// its window handle and says when the calls returned.
struct CaretWorker {
    HWND window;
    static DWORD WINAPI run(void *argument)
    {
        const HWND window = static_cast<CaretWorker *>(argument)->window;
        CreateCaret(window, nullptr, 1, 13);
        SetCaretPos(4, 4);
        for (int i = 0; i < 3; ++i)  // an edit shows its caret from the third
            ShowCaret(window);
        SetCaretPos(20, 4);
        HideCaret(window);
        DestroyCaret();
        return 0;
    }
};
}  // namespace

// A worker's caret calls for a control on a page return while this thread
// waits for that worker and pumps nothing, as a program joining a thread
// does; the system's caret calls of another thread's window do not wait
// either. The caret of this thread shows as before afterwards.
TEST(EmulatedCaret, AWorkersCaretCallsDoNotWaitForTheWindowsThread)
{
    LoadLibraryW(L"riched20.dll");
    struct Case {
        const wchar_t *className;
        const char *name;
    } cases[] = {{L"EDIT", "edit"}, {L"STATIC", "static"}, {L"RichEdit20W", "rich edit"}};
    for (const Case &k : cases) {
        CaretPage c;
        DestroyCaret();
        HWND window = makeChild(k.className, L"text", 0, 0, {180, 10, 320, 34}, c.page.page);
        pumpUntilIdle();
        CaretWorker work{window};
        HANDLE worker = CreateThread(nullptr, 0, CaretWorker::run, &work, 0, nullptr);
        ASSERT_NE(worker, nullptr);
        const DWORD waited = WaitForSingleObject(worker, 20000);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << k.name << ": the worker's calls waited for this thread";
        if (waited != WAIT_OBJECT_0)  // let it end before its window goes
            pumpUntil([&] { return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; }, 60000);
        CloseHandle(worker);
        pumpUntilIdle();

        ASSERT_TRUE(CreateCaret(c.probe, nullptr, 0, 0));
        caretState.blinkTime = 600000;
        SetCaretPos(c.x, c.y);
        EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << k.name;
        EXPECT_TRUE(ShowCaret(c.probe)) << k.name;
        EXPECT_TRUE(closeTo(c.atCaret(), invertedRgb)) << k.name << ": " << std::hex << c.atCaret();
        c.blink();
        EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << k.name << ": the dark phase";
        DestroyCaret();
        EXPECT_TRUE(closeTo(c.atCaret(), probeRgb)) << k.name;
        DestroyWindow(window);
    }
}
