// Control IDs: explicit and dynamic allocation with their error boxes, the
// four counters and their wraps, look-up and release, and look-ups from
// another thread while the registries grow.
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "core/control_ids.h"
#include "runtime/msgbox.h"

using namespace testsupport;

namespace {

// A fatal failure here makes GoogleTest skip the tests, so none of them runs against a toolkit
// that failed to start.
struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
// Initialising this variable registers the environment before main runs. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

const wchar_t negativeText[] = L"Error: Control ID must not be a negative index!";
const wchar_t veryHighText[] = L"Error: Control ID index is very high (over 10000), are you sure of that? "
                               L"Use #Ostrel_Any If you require dynamic objects.";
const wchar_t limitText[] = L"Error: Could not allocate control ID, limit reached!";

// Every test starts from empty registries and the counters' initial values.
class ControlIds : public ::testing::Test {
protected:
    // Each counter holds the next ID to try, so these values are also the first IDs handed out.
    // The command counter climbs from the bottom of its range; the other three count down from the
    // top of theirs.
    void SetUp() override
    {
        createControlIdRegistries();
        dynamicIdCounter = 2147483647;
        buttonExIdCounter = 65535;
        commandIdCounter = 10001;
        animationIdCounter = 2147483647;
    }
    // Records the title, text and flags of the error boxes, so a test can also prove that a
    // failure stayed silent.
    MessageBoxRecorder boxes;
};

// Turns an ID into a distinct non-null handle: 0 gives 0x10000, so even ID 0 can be told apart
// from "no window". The result is just a number to store and compare and must not be passed to
// window functions.
HWND fakeWindow(int64_t n)
{
    return reinterpret_cast<HWND>(intptr_t(0x10000 + n));
}

}  // namespace

TEST_F(ControlIds, ExplicitIdsAndTheirBoxes)
{
    // The accepted IDs include both ends of the explicit range, 0 and 10000; 10001 is the first
    // one rejected as too high. A null box means the allocation must succeed.
    struct {
        int64_t id;
        const wchar_t *box;
    } cases[] = {
        {0, nullptr},       {10000, nullptr},      {1, nullptr}, {10001, veryHighText}, {2147483647, veryHighText},
        {-2, negativeText}, {-1000, negativeText},
    };
    for (const auto &c : cases) {
        boxes.clear();
        // Read before the call, because an accepted ID may grow the array from one case to the
        // next.
        auto arraySize = controlIdArray.size();
        ControlIdEntry *entry = allocateControlId(c.id);
        if (!c.box) {
            ASSERT_NE(entry, nullptr) << c.id;
            EXPECT_EQ(entry->id, c.id);
            EXPECT_EQ(entry->window.load(), nullptr);
            EXPECT_TRUE(boxes.boxes().empty()) << c.id;
        } else {
            EXPECT_EQ(entry, nullptr) << c.id;
            // Fatal on purpose: the lines below index the first box, which must exist.
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.id;
            EXPECT_EQ(boxes.boxes()[0].title, L"Ostrel");
            EXPECT_EQ(boxes.boxes()[0].text, c.box);
            EXPECT_EQ(boxes.boxes()[0].flags, UINT(MB_OK));
            EXPECT_EQ(controlIdArray.size(), arraySize) << "a failure changes no registry";
        }
    }
    // Holds after the accepted cases too: explicit IDs are kept in the array and leave the map
    // untouched.
    EXPECT_TRUE(dynamicControlIdMap.empty());
}

TEST_F(ControlIds, ButtonExIdsShareTheExplicitRulesAndArray)
{
    // This takes slot 3 of the array that plain controls use, so the next call fails as a
    // duplicate. Duplicates show no box, which is why four calls leave two boxes rather than
    // three.
    ASSERT_NE(allocateButtonExId(3), nullptr);
    EXPECT_EQ(allocateControlId(3), nullptr);
    EXPECT_EQ(allocateButtonExId(10001), nullptr);
    EXPECT_EQ(allocateButtonExId(-5), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, veryHighText);
    EXPECT_EQ(boxes.boxes()[1].text, negativeText);
}

TEST_F(ControlIds, DuplicateExplicitIdFailsSilentlyUntilReleased)
{
    ControlIdEntry *first = allocateControlId(5);
    ASSERT_NE(first, nullptr);
    // Allocation leaves the window null; the caller stores it afterwards. The refused duplicate
    // below must not disturb this stored value.
    first->window = fakeWindow(5);
    EXPECT_EQ(allocateControlId(5), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(getControlWindow(5), fakeWindow(5));

    // The result tells whether something was released: 1 the first time, 0 when the ID is already
    // free.
    EXPECT_EQ(releaseControlId(5), 1);
    EXPECT_EQ(getControlWindow(5), nullptr);
    EXPECT_EQ(releaseControlId(5), 0);
    ControlIdEntry *again = allocateControlId(5);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, 5);
    // The reused ID must not inherit the window stored before its release.
    EXPECT_EQ(again->window.load(), nullptr);
}

TEST_F(ControlIds, ArrayGrowsToExactlyIdPlusOne)
{
    // Fresh registries start with two slots, so ID 1 fits without growth and ID 7 is the first
    // here to force it, to 7 + 1 = 8 slots. The slots skipped on the way must be null, since
    // look-ups read them as free.
    ASSERT_EQ(controlIdArray.size(), 2u);
    ASSERT_NE(allocateControlId(7), nullptr);
    EXPECT_EQ(controlIdArray.size(), 8u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(controlIdArray[i], nullptr) << i;
    ASSERT_NE(allocateControlId(3), nullptr);
    EXPECT_EQ(controlIdArray.size(), 8u) << "never shrinks, grows only when needed";
    // 10000 is the highest explicit ID, so 10001 slots is as large as explicit IDs can make the
    // array.
    ASSERT_NE(allocateControlId(10000), nullptr);
    EXPECT_EQ(controlIdArray.size(), 10001u);
}

TEST_F(ControlIds, DynamicIdsCountDownAndWrap)
{
    // The second case shows that the lower bound is inclusive: 16777216 is still handed out, and
    // the allocation after it returns to 2147483647.
    struct {
        int64_t counter;
        std::vector<int64_t> sequence;
    } cases[] = {
        {2147483647, {2147483647, 2147483646, 2147483645}},
        {16777217, {16777217, 16777216, 2147483647, 2147483646}},
    };
    for (const auto &c : cases) {
        // Without fresh registries the second case would find 2147483647 and 2147483646 still held
        // by the first and skip them after its wrap.
        createControlIdRegistries();
        dynamicIdCounter = int32_t(c.counter);
        for (int64_t expected : c.sequence) {
            ControlIdEntry *entry = allocateControlId(Ostrel_Any);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->id, expected);
            // The map is keyed by the ID's decimal text, not by the number.
            EXPECT_EQ(dynamicControlIdMap.count(std::to_wstring(expected)), 1u);
        }
    }
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(controlIdArray.size(), 2u) << "dynamic IDs stay out of the array";
}

TEST_F(ControlIds, ButtonExDynamicIdsCountDownAndWrap)
{
    ControlIdEntry *first = allocateButtonExId(Ostrel_Any);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 65535);
    EXPECT_EQ(allocateButtonExId(Ostrel_Any)->id, 65534);
    // Jumps close to the lower bound, 10001, so the wrap is reached without allocating the whole
    // range.
    buttonExIdCounter = 10002;
    EXPECT_EQ(allocateButtonExId(Ostrel_Any)->id, 10002);
    EXPECT_EQ(allocateButtonExId(Ostrel_Any)->id, 10001);
    // 65535 and 65534 are still in use: skipped after the wrap.
    EXPECT_EQ(allocateButtonExId(Ostrel_Any)->id, 65533);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ControlIds, IdsStillInUseAfterAWrapAreSkipped)
{
    // 2147483647 is held; after the counter wraps, the next Ostrel_Any
    // allocation takes the following free ID instead of failing.
    ControlIdEntry *held = allocateControlId(Ostrel_Any);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->id, 2147483647);
    dynamicIdCounter = 16777216;
    EXPECT_EQ(allocateControlId(Ostrel_Any)->id, 16777216);
    ControlIdEntry *next = allocateControlId(Ostrel_Any);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 2147483646);
    // The counter has moved on past the skipped ID, so counting down simply continues from there.
    EXPECT_EQ(allocateControlId(Ostrel_Any)->id, 2147483645);
    EXPECT_TRUE(boxes.boxes().empty());

    // Once it is released, the ID can be handed out again on the next wrap.
    EXPECT_EQ(releaseControlId(2147483647), 1);
    // 16777216 is still held from above, so this allocation skips it, wraps, and finds 2147483647
    // free again.
    dynamicIdCounter = 16777216;
    EXPECT_EQ(allocateControlId(Ostrel_Any)->id, 2147483647);
}

TEST_F(ControlIds, LimitReachedOnlyWhenTheWholeRangeIsInUse)
{
    // The ButtonEx range holds 55535 IDs; fill it.
    for (int64_t expected = 65535; expected >= 10001; --expected) {
        ControlIdEntry *entry = allocateButtonExId(Ostrel_Any);
        ASSERT_NE(entry, nullptr) << expected;
        ASSERT_EQ(entry->id, expected);
    }
    EXPECT_TRUE(boxes.boxes().empty());
    // Taken while the range is full, to show that the failing search leaves the counter where it
    // was.
    uint16_t counter = buttonExIdCounter;
    EXPECT_EQ(allocateButtonExId(Ostrel_Any), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, L"Ostrel");
    EXPECT_EQ(boxes.boxes()[0].text, limitText);
    EXPECT_EQ(buttonExIdCounter, counter) << "a failure changes no counter";

    // One free ID anywhere in the range is found.
    EXPECT_EQ(releaseControlId(40000), 1);
    // The search starts again from the top, 65535, and has to pass 25535 held IDs before it
    // reaches 40000.
    ControlIdEntry *entry = allocateButtonExId(Ostrel_Any);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, 40000);
    // The other dynamic range is unaffected by a full ButtonEx range.
    EXPECT_EQ(allocateControlId(Ostrel_Any)->id, 2147483647);
}

TEST_F(ControlIds, CommandIdsAreOneSetForEveryHolder)
{
    EXPECT_EQ(allocateCommandId(), 10001);
    EXPECT_EQ(allocateCommandId(), 10002);
    holdCommandId(10004);  // an explicit holder, such as a toolbar button given that command
    // The counter stands at 10003, which is free; the held 10004 matters only to the next call,
    // which steps over it to 10005.
    EXPECT_EQ(allocateCommandId(), 10003);
    EXPECT_EQ(allocateCommandId(), 10005) << "an explicitly held ID is skipped";
    // 65534 is the last command ID, one below the top of the ButtonEx range. The wrap then goes to
    // 10001, and 10001 to 10005 are all held by now, which gives 10006.
    commandIdCounter = 65533;
    EXPECT_EQ(allocateCommandId(), 65533);
    EXPECT_EQ(allocateCommandId(), 65534);
    EXPECT_EQ(allocateCommandId(), 10006) << "after the wrap, the IDs still held are skipped";

    // An ID is free again only when its last holder lets go; low 16 bits count.
    releaseCommandId(10002);
    EXPECT_FALSE(commandIdInUse(10002));
    holdCommandId(10002);
    // 10002 + 65536 is 75538, whose low 16 bits are 10002 again: a second hold on the same ID. It
    // therefore takes two releases to free it.
    holdCommandId(10002 + 65536);
    releaseCommandId(10002);
    EXPECT_TRUE(commandIdInUse(10002));
    releaseCommandId(10002);
    EXPECT_FALSE(commandIdInUse(10002));
    releaseCommandId(10002);  // one release too many changes nothing
    holdCommandId(0);
    EXPECT_FALSE(commandIdInUse(0)) << "0 is no command";
    // 10001 is still held from the first allocation, so the search steps to 10002, which the
    // surplus release left free.
    commandIdCounter = 10001;
    EXPECT_EQ(allocateCommandId(), 10002);
}

TEST_F(ControlIds, CommandIdsRunOutAfterOneFullCycle)
{
    for (int id = 10001; id <= 65534; ++id)
        holdCommandId(id);
    // Starting in the middle makes the later search for 20000 run up to 65534, wrap to 10001 and
    // climb from there.
    commandIdCounter = 30000;
    EXPECT_EQ(allocateCommandId(), 0) << "every ID held: no endless search";
    releaseCommandId(20000);
    EXPECT_EQ(allocateCommandId(), 20000);
    // The allocation itself holds the ID it returns, so the range is full again.
    EXPECT_EQ(allocateCommandId(), 0);
    createControlIdRegistries();  // frees them all again
    EXPECT_FALSE(commandIdInUse(30000));
}

// Unlike the other counters, this one hands out 2147483647 a second time after the wrap, although
// nothing released it. Its range goes down to 10001 inclusive.
TEST_F(ControlIds, AnimationCounter)
{
    EXPECT_EQ(allocateAnimationId(), 2147483647);
    EXPECT_EQ(allocateAnimationId(), 2147483646);
    animationIdCounter = 10002;
    EXPECT_EQ(allocateAnimationId(), 10002);
    EXPECT_EQ(allocateAnimationId(), 10001);
    EXPECT_EQ(allocateAnimationId(), 2147483647);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ControlIds, LookUpAndRelease)
{
    ControlIdEntry *explicitEntry = allocateControlId(1);
    ControlIdEntry *dynamicEntry = allocateControlId(Ostrel_Any);
    ASSERT_TRUE(explicitEntry && dynamicEntry);
    EXPECT_EQ(getControlWindow(1), nullptr) << "window not stored yet";
    explicitEntry->window = fakeWindow(1);
    dynamicEntry->window = fakeWindow(2);

    // A real window that was never stored under an ID: its handle, used as an ID, must find
    // nothing.
    HWND realWindow = createTestWindow(10, 10);
    struct {
        int64_t id;
        HWND window;
    } lookups[] = {
        {1, fakeWindow(1)},
        {2147483647, fakeWindow(2)},
        {0, nullptr},
        {-1, nullptr},
        {-2147483647, nullptr},
        {5, nullptr},
        {reinterpret_cast<intptr_t>(realWindow), nullptr},
    };
    for (const auto &l : lookups)
        EXPECT_EQ(getControlWindow(l.id), l.window) << l.id;
    DestroyWindow(realWindow);

    // The rows run in order and depend on each other: 1 and 2147483647 each succeed once and then
    // fail. 12345678 lies between the explicit and the dynamic range and was not allocated.
    struct {
        int64_t id;
        int released;
    } releases[] = {
        {-1, 0}, {-5, 0}, {0, 0}, {1, 1}, {1, 0}, {2147483647, 1}, {2147483647, 0}, {12345678, 0},
    };
    for (const auto &r : releases)
        EXPECT_EQ(releaseControlId(r.id), r.released) << r.id;
    EXPECT_TRUE(dynamicControlIdMap.empty());
    // Releasing removes dynamic entries from the map, but the array keeps its size.
    EXPECT_EQ(controlIdArray.size(), 2u);
}

TEST_F(ControlIds, LookUpsFromAnotherThreadWhileTheRegistriesGrow)
{
    // A reader thread looks up IDs while this thread grows the array one slot
    // at a time and adds dynamic IDs: every answer is 0 or the stored window.
    ControlIdEntry *anchor = allocateControlId(0);
    ASSERT_NE(anchor, nullptr);
    anchor->window = fakeWindow(0);

    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<long> lookups{0};
        std::atomic<long> wrong{0};
    } shared;
    HANDLE reader = CreateThread(
        nullptr, 0,
        [](void *p) -> DWORD {
            auto *s = static_cast<Shared *>(p);
            while (!s->stop) {
                // These IDs are all allocated during the loop below and are not among those it
                // releases. The 9999 rounds take 29997 dynamic IDs, from 2147483647 down to
                // 2147453651, which covers the four large ones.
                for (int64_t id : {int64_t(0), int64_t(5000), int64_t(9999), int64_t(2147483000), int64_t(2147483647),
                                   int64_t(2147470000), int64_t(2147460000)}) {
                    HWND w = getControlWindow(id);
                    // Null is accepted here: the ID may not be allocated yet, or its window not
                    // stored yet.
                    if (w && w != fakeWindow(id))
                        ++s->wrong;
                }
                if (getControlWindow(0) != fakeWindow(0))
                    ++s->wrong;
                ++s->lookups;
            }
            return 0;
        },
        &shared, 0, nullptr);
    // Waits for the reader's first full round, so that the growth below really overlaps with
    // look-ups.
    while (shared.lookups == 0)
        Sleep(0);

    for (int64_t id = 2; id <= 10000; ++id) {
        ControlIdEntry *entry = allocateControlId(id);
        ASSERT_NE(entry, nullptr);
        entry->window = fakeWindow(id);
        for (int i = 0; i < 3; ++i) {  // beyond the map's first buckets: it rehashes meanwhile
            ControlIdEntry *dynamic = allocateControlId(Ostrel_Any);
            ASSERT_NE(dynamic, nullptr);
            dynamic->window = fakeWindow(dynamic->id);
        }
        // Mixes releases in: at 100 it frees 50, at 200 it frees 150, and so on up to 9950.
        if (id % 100 == 0)
            releaseControlId(id - 50);
    }
    shared.stop = true;
    WaitForSingleObject(reader, 10000);
    CloseHandle(reader);
    EXPECT_EQ(shared.wrong.load(), 0);
    EXPECT_EQ(controlIdArray.size(), 10001u);
}

namespace {
// Whether another thread could take an animation ID while the box was open.
// The threads are joined after the allocation returns: one that is kept
// waiting for the lock only ends once the allocator has left it.
std::atomic<int> idsTakenWhileBoxOpen{0};
// Filled by the box handler, which runs on the allocating thread, and joined by the test.
// Destroying a thread object that was not joined would end the process.
std::vector<std::thread> boxThreads;
int boxThatWaitsForAnotherThread(HWND, const wchar_t *, const wchar_t *, UINT)
{
    // Static, so that the lambda can use it without a capture and a thread that finishes late
    // still writes to a live object.
    static std::atomic<int> done;
    done = 0;
    boxThreads.emplace_back([] {
        allocateAnimationId();
        done = 1;
    });
    // The box's modal loop: the other thread must get its ID meanwhile.
    for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 10000;)
        Sleep(1);
    if (done)
        ++idsTakenWhileBoxOpen;
    return IDOK;
}
}  // namespace

TEST_F(ControlIds, ErrorBoxIsShownWithTheLockFree)
{
    // Replaces the fixture's recorder for this test and keeps the previous handler, which is put
    // back before the fixture is torn down.
    rt::MessageBoxHandler recorder = rt::setMessageBoxHandler(boxThatWaitsForAnotherThread);
    idsTakenWhileBoxOpen = 0;
    // Every box: negative, very high, and a dynamic range with no free ID left.
    EXPECT_EQ(allocateControlId(-2), nullptr);
    EXPECT_EQ(allocateButtonExId(20000), nullptr);
    // Makes 55535 allocations, the whole ButtonEx range, without a box; the next one fails and
    // opens the third.
    for (int64_t id = 10001; id <= 65535; ++id)
        ASSERT_NE(allocateButtonExId(Ostrel_Any), nullptr);
    EXPECT_EQ(allocateButtonExId(Ostrel_Any), nullptr);
    rt::setMessageBoxHandler(recorder);
    // One thread was started for each box, so this also checks that exactly three boxes were
    // opened.
    EXPECT_EQ(boxThreads.size(), 3u);
    for (std::thread &t : boxThreads)
        t.join();
    boxThreads.clear();
    EXPECT_EQ(idsTakenWhileBoxOpen.load(), 3);
    // The allocations counted from 65535 down to 10001 and wrapped, so the counter is back at its
    // starting value.
    EXPECT_EQ(buttonExIdCounter, 65535) << "a failure changes no counter";
}
