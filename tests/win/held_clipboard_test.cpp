// The tests' clipboard opener: it waits while another thread holds the
// clipboard and opens it once that thread lets go, gives up after its time,
// and closes what it opened.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "held_clipboard.h"
#include "testsupport.h"

using namespace testsupport;

TEST(HeldClipboard, WaitsForAHolderToLetGoAndGivesUpAfterItsTime)
{
    std::atomic<bool> holding{false}, release{false};
    // Threads that open it with no window share it: the holder opens it for one.
    std::thread holder([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        {
            HeldClipboard clipboard(window);
            holding = clipboard.isOpen();
            while (holding && !release)
                Sleep(5);
        }
        DestroyWindow(window);
    });
    ASSERT_TRUE(pumpUntil([&] { return holding.load(); }));

    {
        HeldClipboard brief(nullptr, 100);
        EXPECT_FALSE(brief.isOpen()) << "the other thread holds it all along";
    }

    // The holder lets go while the next opener is already waiting.
    std::thread releaser([&] {
        Sleep(300);
        release = true;
    });
    {
        HeldClipboard patient;
        EXPECT_TRUE(patient.isOpen());
        EXPECT_TRUE(EmptyClipboard()) << "this thread has it open";
    }
    releaser.join();
    holder.join();

    EXPECT_FALSE(CloseClipboard()) << "the scope's end closed it";
}
