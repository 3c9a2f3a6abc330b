// skin_broadcast_test.cpp - RefreshSkin and the broadcast after SetSkinProperty:
// which windows receive WM_SKINCHANGED through their current procedures, and
// which direct children get their redrawing switched off and on around it.
#include "skin/skin_broadcast.h"
#include "skin/skin_tree.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>

using testsupport::ExpectedMessage;
using testsupport::MSG_LPARAM;
using testsupport::MSG_WPARAM;

namespace {

HWND child(HWND parent, bool visible)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 20, 20, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// A window tree: a visible top-level window with a visible child that has a
// visible grandchild, a hidden child, and a hidden top-level window with a
// visible child.
struct WindowTree {
    HWND top, shown, grandchild, hidden, hiddenTop, underHidden;
    WindowTree()
    {
        top = testsupport::createTestWindow(200, 100, L"broadcast");
        shown = child(top, true);
        grandchild = child(shown, true);
        hidden = child(top, false);
        hiddenTop = testsupport::createTestWindow(200, 100, L"hidden");
        ShowWindow(hiddenTop, SW_HIDE);
        underHidden = child(hiddenTop, true);
    }
    ~WindowTree()
    {
        DestroyWindow(top);
        DestroyWindow(hiddenTop);
    }
};

class SkinBroadcast : public ::testing::Test {
protected:
    void SetUp() override
    {
        skin = CreateSkin(L"broadcast");
        for (HWND w : {tree.top, tree.shown, tree.grandchild, tree.hidden, tree.hiddenTop, tree.underHidden})
            recorder.watch(w);
        recorder.onlyMessages({WM_SKINCHANGED, WM_SETREDRAW});
        testsupport::pumpUntilIdle();
        recorder.clear();
    }
    void TearDown() override { FreeSkin(skin); }
    void expect(HWND window, const std::vector<ExpectedMessage> &messages)
    {
        std::string why;
        EXPECT_TRUE(recorder.matches(window, messages, &why)) << why;
    }
    WindowTree tree;
    testsupport::MessageRecorder recorder;
    INT_PTR skin = 0;
};

const unsigned exact = MSG_WPARAM | MSG_LPARAM;

TEST_F(SkinBroadcast, EveryDescendantIsToldAndVisibleDirectChildrenAreSuspended)
{
    for (INT_PTR which : {skin, INT_PTR(0)}) {
        recorder.clear();
        EXPECT_EQ(RefreshSkin(which), 1);
        LPARAM l = which;
        // The direct child's redrawing is off before it is told, and on again after.
        expect(tree.shown, {{WM_SETREDRAW, exact, 0, 0}, {WM_SKINCHANGED, exact, 0, l}, {WM_SETREDRAW, exact, 1, 0}});
        expect(tree.grandchild, {{WM_SKINCHANGED, exact, 0, l}});   // not suspended on its own
        expect(tree.hidden, {{WM_SKINCHANGED, exact, 0, l}});       // hidden: told, not suspended
        expect(tree.underHidden, {{WM_SKINCHANGED, exact, 0, l}});  // hidden top-level: nothing suspended
        expect(tree.top, {});                                       // top-level windows are not told
        expect(tree.hiddenTop, {});
    }
}

TEST_F(SkinBroadcast, HandleThatIsNoSkinSendsNothing)
{
    INT_PTR freed = CreateSkin(L"gone");
    FreeSkin(freed);
    for (INT_PTR handle : {freed, INT_PTR(1), INT_PTR(&recorder)}) {
        EXPECT_EQ(RefreshSkin(handle), 0);
        EXPECT_TRUE(recorder.messages().empty());
    }
}

std::vector<HWND> subclassSaw;
WNDPROC originalProc;
LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKINCHANGED)
        subclassSaw.push_back(window);
    return CallWindowProcW(originalProc, window, message, wParam, lParam);
}

TEST_F(SkinBroadcast, SubclassProcedureSeesTheMessageFirstAndAtOnce)
{
    subclassSaw.clear();
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(tree.grandchild, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    RefreshSkin(skin);
    // Delivered by a direct call: no message pumping was needed.
    EXPECT_EQ(subclassSaw, std::vector<HWND>{tree.grandchild});
    SetWindowLongPtrW(tree.grandchild, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc));
}

TEST_F(SkinBroadcast, SettingAPropertyBroadcastsOnlyWhenTheSkinUpdatesAutomatically)
{
    struct Case {
        BYTE autoUpdate;
        int loading;
        bool told;
    };
    const Case cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
    for (const Case &c : cases) {
        recorder.clear();
        SetSkinAutoUpdate(skin, c.autoUpdate);
        skinLoading = c.loading;
        SetSkinProperty(skin, L"buttonex", L"normal", L"colour", L"red");
        skinLoading = 0;
        if (c.told)
            expect(tree.grandchild, {{WM_SKINCHANGED, exact, 0, LPARAM(skin)}});
        else
            expect(tree.grandchild, {});
    }
}

// A skin change handler that stores a value in a skin that updates
// automatically, as a skin application that stores a fill does: the broadcast
// runs again inside the first one.
INT_PTR nestedSkin;
int nestedSets;
WNDPROC nestedOriginal;
LRESULT CALLBACK nestingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKINCHANGED && nestedSets++ == 0)
        SetSkinProperty(nestedSkin, L"buttonex", L"normal", L"background", L"gradient: red, blue");
    return CallWindowProcW(nestedOriginal, window, message, wParam, lParam);
}

TEST_F(SkinBroadcast, ANestedBroadcastLeavesEveryChildVisible)
{
    HWND top = testsupport::createTestWindow(200, 100, L"nested");
    HWND children[4];
    for (HWND &c : children)
        c = child(top, true);
    testsupport::pumpUntilIdle();
    nestedSkin = skin;
    nestedSets = 0;
    SetSkinAutoUpdate(skin, 1);
    nestedOriginal = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(children[1], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(nestingProc)));

    EXPECT_EQ(RefreshSkin(skin), 1);
    EXPECT_EQ(nestedSets, 2) << "the nested broadcast reached the handler once more";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsWindowVisible(children[i])) << "child " << i;
    DestroyWindow(top);
}

// A window of another thread of the process is told on its own thread, and
// the caller does not wait for that thread to take it.
TEST_F(SkinBroadcast, WindowsOfAnotherThreadAreToldOnTheirThread)
{
    static std::atomic<DWORD> toldOn{0};
    static std::atomic<bool> pumping{false};
    toldOn = 0;
    pumping = false;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr), hold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD otherThreadId = 0;
    std::thread owner([&] {
        otherThreadId = GetCurrentThreadId();
        HWND top = testsupport::createTestWindow(100, 50, L"other thread");
        HWND inner = child(top, true);
        SetWindowLongPtrW(inner, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                              if (m == WM_SKINCHANGED)
                                  toldOn = GetCurrentThreadId();
                              return DefWindowProcW(w, m, wp, lp);
                          }));
        SetEvent(made);
        // Busy, taking no message, until the broadcast has returned (or a
        // caller that waited for this thread gave up).
        WaitForSingleObject(hold, 10000);
        pumping = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(top);
    });
    ASSERT_EQ(WaitForSingleObject(made, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(RefreshSkin(skin), 1);
    EXPECT_FALSE(pumping.load()) << "the broadcast waited for the other thread";
    SetEvent(hold);
    EXPECT_TRUE(testsupport::waitUntil([] { return toldOn.load() != 0; }, 10000));
    EXPECT_EQ(toldOn.load(), otherThreadId);
    EXPECT_NE(toldOn.load(), GetCurrentThreadId());
    PostThreadMessageW(otherThreadId, WM_QUIT, 0, 0);
    owner.join();
    CloseHandle(made);
    CloseHandle(hold);
}

}  // namespace
