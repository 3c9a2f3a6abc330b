// test_main.cpp - entry point of every Windows test executable.
//
// Runs the tests, then ends the process at once with their result. Under Wine a
// test process whose cases had all finished was seen, rarely, to hang in the
// ordinary process exit (library detach while the toolkit's hooks, detours and
// Wine's own service threads are still in place), and the run then failed by
// time-out although every case had passed. What a test checks happens before
// this point; ending here only skips static destructors and library detach.
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), UINT(result));
    return result;
}
