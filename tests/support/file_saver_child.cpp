// file_saver_child.cpp - the child process of file_saves_test: saves or reads
// one file in a loop through the runtime's file functions, so that the test can
// run writers and readers in processes of their own, or end one mid-save.
//
//   save TARGET COUNT   COUNT saves of 64 KB, every byte of a save the same
//                       (the save's number); exit code: the saves that failed
//   read TARGET COUNT   COUNT reads; exit code: the reads that failed or found
//                       a file that was not one whole save
//   spin TARGET         saves of 4 MB for ever (the test ends the process)
#include <windows.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "runtime/files.h"

namespace {

// Whether the bytes are one whole save: not empty, all of one value.
bool wholeSave(const std::vector<unsigned char> &bytes)
{
    if (bytes.empty())
        return false;
    for (unsigned char b : bytes)
        if (b != bytes.front())
            return false;
    return true;
}

int failuresAsExitCode(int failures)
{
    return failures > 250 ? 250 : failures;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3)
        return 255;
    const std::wstring mode = argv[1], target = argv[2];
    const int count = argc > 3 ? _wtoi(argv[3]) : 0;
    int failures = 0;
    if (mode == L"save") {
        std::vector<unsigned char> bytes(64 * 1024);
        for (int n = 0; n < count; ++n) {
            std::fill(bytes.begin(), bytes.end(), static_cast<unsigned char>(n % 251 + 1));
            if (!rt::writeWholeFile(target, bytes.data(), bytes.size()))
                ++failures;
        }
        return failuresAsExitCode(failures);
    }
    if (mode == L"read") {
        std::vector<unsigned char> bytes;
        for (int n = 0; n < count; ++n)
            if (!rt::readWholeFile(target, bytes) || !wholeSave(bytes))
                ++failures;
        return failuresAsExitCode(failures);
    }
    if (mode == L"spin") {
        std::vector<unsigned char> bytes(4 * 1024 * 1024, 0x5A);
        for (;;)
            rt::writeWholeFile(target, bytes.data(), bytes.size());
    }
    return 255;
}
