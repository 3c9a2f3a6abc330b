// The end of a process that used the toolkit: a child process starts the
// toolkit and diverted rendering, paints a page of standard controls under a
// running animation, frees the toolkit (or, in one variant, does not) and
// returns from main. Each run must end by itself, within a generous time,
// with the child's own exit code. OSTREL_EXIT_RUNS sets the number of runs
// of the repeated variants (scripts/soak.sh runs fifty).
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the child's exit code says ("" when it ended normally).
std::string describeExit(DWORD code)
{
    switch (code) {
    case 0:
        return "";
    case 10:
        return "the toolkit did not start";
    case 11:
        return "diverted rendering did not start";
    case 12:
        return "no PanelEx page";
    case 13:
        return "the animation did not start";
    case 14:
        return "no frame was rendered";
    case 15:
        return "FreeToolkit failed";
    case 16:
        return "a toolkit thread was still running after FreeToolkit";
    case 17:
        return "the slow render call never came";
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "ended with exit code 0x%08lX", static_cast<unsigned long>(code));
        return text;
    }
    }
}

// Runs one child with the variant's argument; "" when it returned from main
// with success within two minutes, else what went wrong.
std::string runChild(const wchar_t *variant = L"")
{
    std::wstring exe = testsupport::besideThisProgram(L"ostrel_exit_child.exe"),
                 command = L"\"" + exe + L"\" " + variant;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "could not start " + std::to_string(GetLastError());
    DWORD waited = WaitForSingleObject(process.hProcess, 120000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (waited != WAIT_OBJECT_0)
        return "did not end within two minutes";
    return describeExit(code);
}

int repeatedRuns()
{
    const char *value = std::getenv("OSTREL_EXIT_RUNS");
    return value && std::atoi(value) > 0 ? std::atoi(value) : 4;
}

}  // namespace

TEST(ProcessExit, AProcessThatFreesTheToolkitMidAnimationEndsByItself)
{
    const int runs = repeatedRuns();
    for (int run = 0; run < runs; ++run)
        EXPECT_EQ(runChild(), "") << "run " << run + 1 << " of " << runs;
}

// A render call still running when the end begins, for longer than the end
// once waited: FreeToolkit returns only after both threads have ended.
TEST(ProcessExit, FreeToolkitWaitsForARenderCallThatTakesLong)
{
    EXPECT_EQ(runChild(L"slow"), "");
}

// An application that never frees the toolkit: its static destructors run
// while both toolkit threads still post and take requests.
TEST(ProcessExit, AProcessThatNeverFreesTheToolkitEndsByItself)
{
    const int runs = repeatedRuns();
    for (int run = 0; run < runs; ++run)
        EXPECT_EQ(runChild(L"nofree"), "") << "run " << run + 1 << " of " << runs;
}
