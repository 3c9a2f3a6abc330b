// skin_change_queue_test.cpp - skin changes made on other threads reach the
// windows of the user-interface thread without the setters waiting for it: a
// setter returns while that thread is busy, its windows then hear of the
// changes in the order they were made, and four setters that never stop
// leave the thread painting and every button showing the last value set. A
// change of the visual style re-applies the skins once, however many
// containers hear of it.
#include "ostrel.h"
#include "panel_fixtures.h"
#include "testsupport.h"
#include "core/system_access.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

TEST(SkinChangeQueue, ASetterOnAnotherThreadReturnsWhileTheInterfaceThreadIsBusy)
{
    panelfixtures::TopWindow top(200, 100);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    testsupport::MessageRecorder recorder;
    recorder.watch(child);
    recorder.onlyMessages({WM_SKINCHANGED});
    testsupport::pumpUntilIdle();
    recorder.clear();
    const INT_PTR skins[3] = {CreateSkin(L"first"), CreateSkin(L"second"), CreateSkin(L"third")};

    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread setter([&] {
        for (INT_PTR skin : skins)
            EXPECT_EQ(RefreshSkin(skin), 1);
        SetEvent(done);
    });
    // This thread takes no message meanwhile: a setter that waited for it would never end.
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0) << "the setter waited for the interface thread";
    testsupport::pumpUntil([&] { return recorder.messages().size() >= 3; }, 15000);
    setter.join();
    std::string why;
    const unsigned exact = testsupport::MSG_WPARAM | testsupport::MSG_LPARAM;
    EXPECT_TRUE(recorder.matches(child,
                                 {{WM_SKINCHANGED, exact, 0, skins[0]},
                                  {WM_SKINCHANGED, exact, 0, skins[1]},
                                  {WM_SKINCHANGED, exact, 0, skins[2]}},
                                 &why))
        << "told once each, in the order set: " << why;

    CloseHandle(done);
    for (INT_PTR skin : skins)
        FreeSkin(skin);
}

// A window that paints a frame on each tick of its timer.
std::atomic<int> frames{0};
LRESULT CALLBACK framesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(frames % 2 ? GRAY_BRUSH : WHITE_BRUSH)));
        EndPaint(window, &paint);
        ++frames;
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

TEST(SkinChangeQueue, FourSettersLeaveTheInterfaceThreadPainting)
{
    const INT_PTR shown = CreateSkin(L"shown"), unshown = CreateSkin(L"unshown");
    SetSkinProperty(shown, L"buttonex", L"normal", L"background", L"#336699");
    panelfixtures::TopWindow top(420, 140);
    std::vector<INT_PTR> buttons;
    for (int i = 0; i < 8; ++i)
        buttons.push_back(CreateButtonEx(top, Ostrel_Any, 10 + (i % 4) * 100, 10 + (i / 4) * 40, 90, 30, L"B", nullptr,
                                         nullptr, nullptr, nullptr, shown));
    HWND painter = testsupport::createTestWindow(100, 60, L"frames", framesProc);
    SetTimer(painter, 1, 15, nullptr);
    testsupport::pumpUntilIdle();

    const int setters = 4, enough = 30;
    std::atomic<bool> stop{false};
    std::atomic<int> calls[setters] = {}, finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < setters; ++t)
        threads.emplace_back([&, t] {
            const wchar_t *colours[2] = {L"#3366cc", L"#cc6633"};
            for (int n = 0; !stop; ++n) {
                // Half the changes go to a skin no window shows.
                SetSkinProperty(n % 2 ? unshown : shown, L"buttonex", L"normal", L"background", colours[(n / 2) % 2]);
                ++calls[t];
            }
            ++finished;
        });
    frames = 0;
    const auto going = [&] {
        for (const auto &count : calls)
            if (count < enough)
                return false;
        return frames >= enough;
    };
    // A message loop as a program runs it: one message at a time.
    for (const DWORD start = GetTickCount(); !going() && GetTickCount() - start < 30000;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    stop = true;
    testsupport::pumpUntil([&] { return finished == setters; }, 30000);  // a setter may wait for this thread
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_GE(frames.load(), enough) << "the interface thread painted while the setters ran";
    for (int t = 0; t < setters; ++t)
        EXPECT_GE(calls[t].load(), enough) << "setter " << t;

    // The last value set on another thread reaches every button.
    std::thread([&] { SetSkinProperty(shown, L"buttonex", L"normal", L"background", L"#00ff00"); }).join();
    const auto allGreen = [&] {
        const panelfixtures::Screen screen(top);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (!panelfixtures::closeTo(screen.at(15 + int(i % 4) * 100, 15 + int(i / 4) * 40), 0x00FF00))
                return false;
        return true;
    };
    EXPECT_TRUE(testsupport::pumpUntil(allGreen, 15000)) << "the buttons show the last value";

    KillTimer(painter, 1);
    DestroyWindow(painter);
    for (INT_PTR button : buttons)
        FreeButtonEx(button);
    FreeSkin(shown);
    FreeSkin(unshown);
}

// The opens of a theme class, through whatever entry the toolkit took of it.
std::atomic<int> themeOpens{0};
HTHEME(WINAPI *realOpenThemeData)(HWND, LPCWSTR) = nullptr;
HTHEME WINAPI countingOpenThemeData(HWND window, LPCWSTR classes)
{
    ++themeOpens;
    return realOpenThemeData(window, classes);
}

BOOL CALLBACK sendThemeChanged(HWND window, LPARAM)
{
    SendMessageW(window, WM_THEMECHANGED, 0, 0);
    return TRUE;
}

// A change of the visual style, as the system tells it: WM_THEMECHANGED to
// every window, n buttons (each a container) among them. Each button re-reads
// its skin once and the theme classes are opened again once, whatever n is:
// the work of one change grows with the count of controls, not with its
// square.
TEST(SkinChangeQueue, OneThemeChangeReappliesEachSkinOnceAndOpensTheThemesOnce)
{
    static const bool detoured = testsupport::detourSystemFunction(L"uxtheme.dll", "OpenThemeData",
                                                                   reinterpret_cast<void *>(countingOpenThemeData),
                                                                   reinterpret_cast<void **>(&realOpenThemeData));
    ASSERT_TRUE(detoured);
    const int visualStyles = visualStylesActive;
    int opensPerChange = -1;
    for (int n : {10, 40}) {
        SCOPED_TRACE(std::to_string(n) + " buttons");
        panelfixtures::TopWindow top(700, 400);
        testsupport::MessageRecorder recorder;
        recorder.onlyMessages({WM_SKINCHANGED});
        std::vector<HWND> buttons;
        for (int i = 0; i < n; ++i) {
            const INT_PTR button = CreateButtonEx(top, Ostrel_Any, (i % 10) * 68, (i / 10) * 30, 64, 26, L"B", nullptr,
                                                  nullptr, nullptr, nullptr, 0);
            ASSERT_NE(button, 0);
            buttons.push_back(GetPanelExWindow(button, -1));
            recorder.watch(buttons.back());
        }
        testsupport::pumpUntilIdle();
        recorder.clear();
        themeOpens = 0;

        sendThemeChanged(top, 0);
        EnumChildWindows(top, sendThemeChanged, 0);
        testsupport::pumpUntil([&] { return recorder.messages().size() >= size_t(n); }, 30000);
        testsupport::pumpUntilIdle();

        int reapplied = 0;
        for (HWND button : buttons) {
            const size_t told = recorder.messagesOf(button).size();
            EXPECT_EQ(told, 1u) << "a button told of the change this many times";
            reapplied += int(told);
        }
        EXPECT_EQ(reapplied, n);
        if (opensPerChange < 0)
            opensPerChange = themeOpens;
        EXPECT_EQ(themeOpens.load(), opensPerChange) << "theme classes opened for one change";
        EXPECT_LE(themeOpens.load(), 8);
        // The style the system names stays on (or off) through the change.
        EXPECT_EQ(visualStylesActive, visualStyles);
    }
}

}  // namespace
