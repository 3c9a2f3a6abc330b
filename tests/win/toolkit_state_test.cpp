// Public functions called while the toolkit is not running, before
// InitialiseToolkit or after FreeToolkit: each answers its failure value at
// once, none waits for ever (a creator once waited on a lock the start had
// not made yet), and a start after such calls works as usual. Each phase runs
// in a child process (ostrel_toolkit_state_child.exe) under a time-out.
// OSTREL_ALSO_CLASSIC
#include <windows.h>
#include <gtest/gtest.h>
#include "testsupport.h"
#include <string>
#include <vector>

namespace {

// What the child's exit code says beyond its table.
std::string describeExit(DWORD code)
{
    switch (code) {
    case 0:
        return "";
    case 100:
        return "no container could be made after the start";
    case 101:
        return "no page could be made after the start";
    case 102:
        return "an Edit on a page was not diverted after the start";
    case 103:
        return "SetUIColour was refused after the start";
    case 104:
        return "the toolkit's threads were started while it was not running";
    default:
        return code < 100 ? std::to_string(code) + " wrong answers" : "exit code " + std::to_string(code);
    }
}

struct ChildRun {
    bool ended = false;
    DWORD exitCode = 0;
    std::string output;
};

// Runs the child with one argument, its standard output in a file. It needs
// well under a second; it is given 45 s, so that both phases of a hang end
// within the test's own time limit.
ChildRun runChild(const wchar_t *phase)
{
    ChildRun run;
    const std::wstring exe = testsupport::besideThisProgram(L"ostrel_toolkit_state_child.exe");
    const std::wstring log = testsupport::besideThisProgram(
        (L"toolkit_state_child." + std::to_wstring(GetCurrentProcessId()) + L"." + phase + L".log").c_str());
    std::wstring command = L"\"" + exe + L"\" " + phase;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return run;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(file);
    if (!started)
        return run;
    run.ended = WaitForSingleObject(process.hProcess, 45000) == WAIT_OBJECT_0;
    if (!run.ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    HANDLE read = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (read != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got)
            run.output.append(buffer, got);
        CloseHandle(read);
    }
    DeleteFileW(log.c_str());
    return run;
}

std::vector<std::string> linesStartingWith(const std::string &text, const std::string &word)
{
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, word.size(), word) == 0)
            found.push_back(line.substr(word.size()));
        at = end + 1;
    }
    return found;
}

void expectEveryCallRefused(const wchar_t *phase)
{
    const ChildRun run = runChild(phase);
    const std::vector<std::string> calls = linesStartingWith(run.output, "call ");
    ASSERT_FALSE(calls.empty()) << "the child did not start:\n" << run.output;
    ASSERT_TRUE(run.ended) << "hung in " << calls.back();
    EXPECT_EQ(linesStartingWith(run.output, "done").size(), 1u) << run.output;
    for (const std::string &wrong : linesStartingWith(run.output, "wrong "))
        ADD_FAILURE() << "answered while the toolkit was not running: " << wrong;
    EXPECT_EQ(describeExit(run.exitCode), "");
}

}  // namespace

TEST(ToolkitState, BeforeTheStartEveryCallFailsAtOnceAndTheStartStillWorks)
{
    expectEveryCallRefused(L"before");
}

TEST(ToolkitState, AfterTheEndEveryCallFailsAtOnce)
{
    expectEveryCallRefused(L"after");
}
