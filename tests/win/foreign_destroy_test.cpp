// Destroy messages that no destruction sent: WM_DESTROY and WM_NCDESTROY
// sent from another process to each kind of toolkit window. The window
// system never lets another process destroy a window, so such a message ends
// nothing; the toolkit takes nothing apart for it, and the process that got
// it goes on painting, resizing, taking input and animating, then destroys
// its windows and ends the toolkit cleanly. Each case runs in a child process
// (ostrel_foreign_destroy_child.exe) that this test sends the message to; the
// input there is posted, no pointer moves.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include <algorithm>
#include <cstdio>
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
        return "the windows could not be made";
    case 12:
        return "no window of that kind";
    case 13:
        return "the go never came";
    case 14:
        return "the button's text is not the one set";
    case 15:
        return "the text control's text is not the one set";
    case 16:
        return "a control is no longer found";
    case 17:
        return "the ExplorerBar's group did not collapse";
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "ended with 0x%08lX", static_cast<unsigned long>(code));
        return text;
    }
    }
}

struct Case {
    const char *kind;
    UINT message;
    std::string name() const
    {
        return std::string(kind) + (message == WM_DESTROY     ? " WM_DESTROY"
                                    : message == WM_NCDESTROY ? " WM_NCDESTROY"
                                                              : " nothing sent");
    }
};

struct Child {
    PROCESS_INFORMATION process = {};
    bool sent = false;
};

}  // namespace

TEST(ForeignDestroy, AMessageNoDestructionSentEndsNoToolkitWindowAndNothingBreaksAfterIt)
{
    const char *const kinds[] = {"container", "nested",  "page",  "button",  "text", "splitter", "explorer",
                                 "graph",     "toolbar", "rebar", "menubar", "edit", "top"};
    // The first case sends nothing: the child's own work ends cleanly.
    std::vector<Case> cases = {{"button", 0}};
    for (const char *kind : kinds)
        for (UINT message : {UINT(WM_DESTROY), UINT(WM_NCDESTROY)})
            cases.push_back({kind, message});

    HWND mailbox = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(mailbox, nullptr);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(reinterpret_cast<INT_PTR>(mailbox)));
    const std::wstring exe = testsupport::besideThisProgram(L"ostrel_foreign_destroy_child.exe");

    // A few children at a time; each needs a few seconds, a batch a minute at most.
    const size_t batch = 8;
    for (size_t first = 0; first < cases.size(); first += batch) {
        const size_t last = std::min(cases.size(), first + batch);
        std::vector<Child> children(last - first);
        for (size_t i = first; i < last; ++i) {
            std::string arguments =
                std::string(cases[i].kind) + " " + std::to_string(i) + " " + (cases[i].message ? hex : "0");
            std::wstring command = L"\"" + exe + L"\" " + std::wstring(arguments.begin(), arguments.end());
            STARTUPINFOW startup = {};
            startup.cb = sizeof startup;
            ASSERT_TRUE(CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                       &children[i - first].process))
                << GetLastError();
        }
        const DWORD deadline = GetTickCount() + 60000;
        size_t ended = 0;
        std::vector<bool> done(children.size(), false);
        while (ended < children.size() && int(deadline - GetTickCount()) > 0) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd != mailbox || msg.message != WM_APP)
                    continue;
                // A child names its window: the message goes to it from this
                // process, then the child is told to go on.
                const size_t i = size_t(msg.lParam);
                HWND target = reinterpret_cast<HWND>(msg.wParam);
                if (i < first || i >= last)
                    continue;
                DWORD_PTR result = 0;
                HWND top = GetAncestor(target, GA_ROOT);
                children[i - first].sent =
                    SendMessageTimeoutW(target, cases[i].message, 0, 0, SMTO_NORMAL, 20000, &result) != 0;
                PostMessageW(top, WM_APP + 1, 0, 0);
            }
            for (size_t c = 0; c < children.size(); ++c)
                if (!done[c] && WaitForSingleObject(children[c].process.hProcess, 0) == WAIT_OBJECT_0) {
                    done[c] = true;
                    ++ended;
                }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        for (size_t c = 0; c < children.size(); ++c) {
            const Case &k = cases[first + c];
            DWORD code = STILL_ACTIVE;
            if (!done[c]) {
                TerminateProcess(children[c].process.hProcess, 1);
                WaitForSingleObject(children[c].process.hProcess, 10000);
            } else {
                GetExitCodeProcess(children[c].process.hProcess, &code);
            }
            EXPECT_TRUE(done[c]) << k.name() << ": did not end within a minute";
            EXPECT_TRUE(children[c].sent || !k.message) << k.name() << ": the message was not taken";
            if (done[c]) {
                EXPECT_EQ(describeExit(code), "") << k.name();
            }
            CloseHandle(children[c].process.hProcess);
            CloseHandle(children[c].process.hThread);
        }
    }
    DestroyWindow(mailbox);
}
