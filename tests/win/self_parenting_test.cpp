// A re-parenting the window system refuses (a window made its own parent or
// the parent of its own descendant), asked for through every public way in,
// leaves the tracking records as they were: the tree is still painted,
// refreshed and linked, and nothing waits for ever. Records that fell behind
// the window system never take a parent that closes a cycle, and every walk
// up the records ends even on a cycle made by hand. Each case runs in a child
// process (ostrel_reparent_child.exe), all at once, under one time-out.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include <string>
#include <vector>

namespace {

std::string describeExit(DWORD code)
{
    switch (code) {
    case 0:
        return "";
    case 10:
        return "the toolkit did not start";
    case 11:
        return "no root container";
    case 12:
        return "the public function made no window to move";
    case 13:
        return "unknown case";
    case 14:
        return "the window system's parent changed";
    case 15:
        return "the tracking record names another parent than the window system";
    case 16:
        return "the window is no longer linked to its root container";
    case 17:
        return "RefreshPanelEx refused the root container";
    case 18:
        return "the tracking records hold a cycle";
    default:
        return "exit code " + std::to_string(code);
    }
}

}  // namespace

TEST(SelfParenting, ARefusedReparentingLeavesTheRecordsAsTheyWereThroughEveryWayIn)
{
    const wchar_t *const cases[] = {L"toolbar",    L"rebar",     L"splitter", L"self",
                                    L"descendant", L"container", L"stale",    L"cycle"};
    const std::wstring exe = testsupport::besideThisProgram(L"ostrel_reparent_child.exe");
    std::vector<PROCESS_INFORMATION> children;
    for (const wchar_t *name : cases) {
        std::wstring command = L"\"" + exe + L"\" " + name;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(
            CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            << GetLastError();
        children.push_back(process);
    }
    // Each child needs about a second; together they are given one minute.
    const DWORD deadline = GetTickCount() + 60000;
    for (size_t i = 0; i < children.size(); ++i) {
        const DWORD now = GetTickCount();
        const DWORD left = int(deadline - now) > 0 ? deadline - now : 0;
        const bool ended = WaitForSingleObject(children[i].hProcess, left) == WAIT_OBJECT_0;
        DWORD code = STILL_ACTIVE;
        if (!ended) {
            TerminateProcess(children[i].hProcess, 1);
            WaitForSingleObject(children[i].hProcess, 10000);
        } else {
            GetExitCodeProcess(children[i].hProcess, &code);
        }
        const std::string name(cases[i], cases[i] + wcslen(cases[i]));
        EXPECT_TRUE(ended) << name << ": did not end within a minute";
        if (ended) {
            EXPECT_EQ(describeExit(code), "") << name;
        }
        CloseHandle(children[i].hProcess);
        CloseHandle(children[i].hThread);
    }
}
