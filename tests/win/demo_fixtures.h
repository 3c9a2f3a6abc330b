// demo_fixtures.h - what the demonstration's tests share: the program's
// build folder and the program started once in the test's own process.
#pragma once
#include <gtest/gtest.h>
#include "testsupport.h"
#include "demo/demo.h"
#include "menus/menu_tracking.h"
#include "rebars/rebar.h"
#include "graph/graph_support.h"
#include "skin/skin_tree.h"
#include "runtime/app_window.h"
#include "runtime/random.h"

#include <string>
#include <vector>

namespace demofixtures {

// The program and its assets, built into <build>\demo beside <build>\tests.
inline std::wstring demoFolder()
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder = exe;
    folder = folder.substr(0, folder.find_last_of(L"\\/"));
    return folder.substr(0, folder.find_last_of(L"\\/")) + L"\\demo\\";
}

inline int luminance(uint32_t rgb)
{
    return int(0.299 * ((rgb >> 16) & 255) + 0.587 * ((rgb >> 8) & 255) + 0.114 * (rgb & 255));
}

// The program, started once in this process from its build folder with a
// fixed random seed; every test of the suite sees the same running program.
class DemoWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool started = false;
        if (started)
            return;
        started = true;
        ASSERT_TRUE(SetCurrentDirectoryW(demoFolder().c_str()));
        rt::seedRandomNumbers(29);
        // The globals' definitions already carry their start values: start
        // from wrong ones, so that a value the entry fails to give shows.
        menuRun().menuImageCacheEnabled = false;
        skinLoading = 1;
        office2003Background = OFFICE_BACKGROUND_ASKED;
        office2007Background = OFFICE_BACKGROUND_ASKED;
        currentQualityLevel = 3;
        chosenQualityLevel = 2;
        startDemo();
        // The first composition of the whole window comes with the first paints.
        testsupport::pumpUntil([] { return frameCounters.starPaints > 0 && frameCounters.squarePaints > 0; }, 30000);
    }

    static HWND mainWindow() { return rt::windowOf(0); }

    static std::vector<uint32_t> capture()
    {
        testsupport::pumpUntilIdle(30, 300);
        return testsupport::captureClient(mainWindow());
    }

    static uint32_t at(const std::vector<uint32_t> &px, int x, int y) { return px[size_t(y) * DEMO_CLIENT_WIDTH + x]; }

    static size_t liveStars()
    {
        rt::MutexLock hold(demoSpriteLock);
        return demoSpriteList.count();
    }
};

}  // namespace demofixtures
