// test_main.cpp - entry point of every Windows test executable. The result
// is returned from main, so that every test process also goes through the
// ordinary process end (static destructors, library detach, Wine's own end)
// with whatever the toolkit left running: a process that hangs there fails
// its CTest entry by time-out.
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
