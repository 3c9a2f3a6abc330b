// file_saves_test.cpp - saves beside other processes: writers and a reader of
// one file in processes of their own all succeed, and a process ended in the
// middle of a save leaves no temporary behind. The children are
// ostrel_file_saver_child; OSTREL_SAVE_CYCLES sets the saves per writer (and
// the reads, three times as many), 40 by default.
#include "runtime/files.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class FileSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = rt::tempFolder() + L"ostrel_saves_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        ASSERT_TRUE(rt::createFolder(folder_));
    }
    void TearDown() override
    {
        for (const std::wstring &name : namesIn(L"*"))
            DeleteFileW((folder_ + name).c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // The files of the folder that match the pattern and hold at least minimum bytes.
    std::vector<std::wstring> namesIn(const wchar_t *pattern, DWORD minimum = 0) const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder_ + pattern).c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                (found.nFileSizeHigh > 0 || found.nFileSizeLow >= minimum))
                names.push_back(found.cFileName);
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }

    // The child process with these arguments, started; its handle.
    static HANDLE startChild(const std::wstring &arguments)
    {
        const std::wstring exe = testsupport::besideThisProgram(L"ostrel_file_saver_child.exe");
        std::wstring command = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return nullptr;
        CloseHandle(process.hThread);
        return process.hProcess;
    }

    // The child's exit code once it has ended; -1 when it did not end in two minutes.
    static long exitCodeOf(HANDLE child)
    {
        DWORD code = 0;
        if (WaitForSingleObject(child, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(child, 255);
            WaitForSingleObject(child, 10000);
            CloseHandle(child);
            return -1;
        }
        GetExitCodeProcess(child, &code);
        CloseHandle(child);
        return long(code);
    }

    std::wstring folder_;
};

int saveCycles()
{
    const char *value = std::getenv("OSTREL_SAVE_CYCLES");
    return value && std::atoi(value) > 0 ? std::atoi(value) : 40;
}

}  // namespace

// Two processes save one file while a third reads it: every save answers 1
// and every read finds one whole save.
TEST_F(FileSaves, WritersAndAReaderInOtherProcessesAllSucceed)
{
    const std::wstring target = folder_ + L"shared.bin";
    const std::vector<unsigned char> first(1000, 0x7F);
    ASSERT_TRUE(rt::writeWholeFile(target, first.data(), first.size()));
    const int cycles = saveCycles();
    const std::wstring quoted = L"\"" + target + L"\" ";
    struct Child {
        const char *role;
        HANDLE process;
    };
    const Child children[] = {
        {"writer 1", startChild(L"save " + quoted + std::to_wstring(cycles))},
        {"writer 2", startChild(L"save " + quoted + std::to_wstring(cycles))},
        {"reader", startChild(L"read " + quoted + std::to_wstring(cycles * 3))},
    };
    for (const Child &child : children)
        ASSERT_NE(child.process, nullptr) << child.role;
    for (const Child &child : children)
        EXPECT_EQ(exitCodeOf(child.process), 0) << child.role << ": the failures (-1: no end)";
    EXPECT_TRUE(namesIn(L"~*.tmp").empty()) << "temporaries left";
}

// A process ended while it saves (it saves 4 MB files without a pause, and is
// ended once a temporary of its holds part of a save) leaves no temporary.
TEST_F(FileSaves, ASaveEndedMidWayLeavesNoTemporary)
{
    const std::wstring target = folder_ + L"big.bin";
    for (int run = 0; run < 3; ++run) {
        HANDLE child = startChild(L"spin \"" + target + L"\"");
        ASSERT_NE(child, nullptr);
        bool seen = false;
        const ULONGLONG start = GetTickCount64();
        while (!seen && GetTickCount64() - start < 60000 && WaitForSingleObject(child, 0) == WAIT_TIMEOUT)
            seen = !namesIn(L"~*.tmp", 64 * 1024).empty();
        TerminateProcess(child, 1);
        WaitForSingleObject(child, 30000);
        CloseHandle(child);
        ASSERT_TRUE(seen) << "no save was seen under way";
        bool gone = false;
        for (const ULONGLONG ended = GetTickCount64(); !gone && GetTickCount64() - ended < 10000; Sleep(20))
            gone = namesIn(L"~*.tmp").empty();
        EXPECT_TRUE(gone) << "run " << run << ": a temporary of the ended save stayed";
    }
}
