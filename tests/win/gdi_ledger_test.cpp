// The object ledger of the test support: every kind of GDI object (and icons)
// moves its live count when made and when freed, a handle made through several
// detoured functions counts once, freeing what the ledger never saw changes
// nothing, the common controls' own objects are seen, and counting holds under
// several threads.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "gdi_ledger.h"

using namespace testsupport;

namespace {

// Environments are set up before the first test runs, so the ledger is already installed when a
// test takes its first snapshot.
struct LedgerInstalled : ::testing::Environment {
    void SetUp() override { GdiLedger::install(); }
};
// Registered during static initialisation, ahead of the test run. GoogleTest owns the environment
// and deletes it, so nothing here may.
const auto *installed = ::testing::AddGlobalTestEnvironment(new LedgerInstalled);

// Makes a 32 by 32 icon and leaves only that icon behind, so a caller's count rises by one Icon
// and no Bitmap.
HICON makeIcon()
{
    // One bit per pixel: 32 pixels take 4 bytes a row, over 32 rows. AND bits of 0 with XOR bits
    // of 1 make every pixel opaque white.
    BYTE andBits[32 * 4] = {};
    BYTE xorBits[32 * 4];
    memset(xorBits, 0xFF, sizeof xorBits);
    ICONINFO info = {TRUE, 0, 0, CreateBitmap(32, 32, 1, 1, andBits), CreateBitmap(32, 32, 1, 1, xorBits)};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they stay the caller's to delete whether or not
    // the icon was made.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return icon;
}

// One row of the table below. The free function must match the creator, and its result is checked
// as well as the counts.
struct MakeAndFree {
    const char *name;
    GdiKind kind;
    std::function<HANDLE()> make;
    std::function<BOOL(HANDLE)> free;
};

// Serves the kinds that DeleteObject frees; a DC and an icon have their own functions in the
// table.
BOOL deleteObject(HANDLE h)
{
    return DeleteObject(HGDIOBJ(h));
}

}  // namespace

TEST(GdiLedger, EveryCreatorIsWatched)
{
    // The environment has installed the ledger already, so this also checks that a repeated call
    // still answers true.
    EXPECT_TRUE(GdiLedger::install());
    std::string missing;
    // The names are joined so that a failure prints each function left unhooked, not merely that
    // there was one.
    for (const std::string &name : GdiLedger::unhooked())
        missing += name + " ";
    EXPECT_EQ(missing, "");
}

TEST(GdiLedger, EachKindCountsUpWhenMadeAndDownWhenFreed)
{
    // Taken before any snapshot and released after the last, so this DC never enters a difference.
    // The lambdas below hold it by reference and need it until then.
    HDC screen = GetDC(nullptr);
    LOGFONTW font = {};
    font.lfHeight = -12;
    wcscpy(font.lfFaceName, L"Tahoma");
    BITMAPINFO dib = {};
    // A negative height makes the rows run top-down.
    dib.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const MakeAndFree cases[] = {
        {"CreateCompatibleDC", GdiKind::Dc, [&] { return HANDLE(CreateCompatibleDC(screen)); },
         [](HANDLE h) { return DeleteDC(HDC(h)); }},
        {"CreateCompatibleBitmap", GdiKind::Bitmap, [&] { return HANDLE(CreateCompatibleBitmap(screen, 4, 4)); },
         deleteObject},
        {"CreateBitmap", GdiKind::Bitmap, [] { return HANDLE(CreateBitmap(4, 4, 1, 1, nullptr)); }, deleteObject},
        {"CreateDIBSection", GdiKind::Bitmap,
         [&] {
             // The pixel memory belongs to the bitmap and goes with it, so this pointer needs no
             // freeing.
             void *bits;
             return HANDLE(CreateDIBSection(screen, &dib, DIB_RGB_COLORS, &bits, nullptr, 0));
         },
         deleteObject},
        {"CreateFontIndirectW", GdiKind::Font, [&] { return HANDLE(CreateFontIndirectW(&font)); }, deleteObject},
        {"CreateFontW", GdiKind::Font,
         [] { return HANDLE(CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma")); }, deleteObject},
        {"CreateSolidBrush", GdiKind::Brush, [] { return HANDLE(CreateSolidBrush(RGB(1, 2, 3))); }, deleteObject},
        {"CreatePen", GdiKind::Pen, [] { return HANDLE(CreatePen(PS_SOLID, 1, 0)); }, deleteObject},
        {"CreateRectRgn", GdiKind::Region, [] { return HANDLE(CreateRectRgn(0, 0, 5, 5)); }, deleteObject},
        {"CreateRoundRectRgn", GdiKind::Region, [] { return HANDLE(CreateRoundRectRgn(0, 0, 9, 9, 3, 3)); },
         deleteObject},
        {"CreateIconIndirect", GdiKind::Icon, [] { return HANDLE(makeIcon()); },
         [](HANDLE h) { return DestroyIcon(HICON(h)); }},
    };
    for (const MakeAndFree &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh baseline for each row keeps one creator's counts out of the next one's.
        GdiCounts before = GdiLedger::snapshot();
        HANDLE made = c.make();
        ASSERT_NE(made, nullptr);
        GdiCounts held = GdiLedger::snapshot() - before;
        EXPECT_EQ(held[c.kind], 1) << held.describe();
        // The total catches what the line above cannot: a handle also counted under another kind.
        // For the icon row, makeIcon's two bitmaps are already deleted, leaving Icon 1 and total
        // 1.
        EXPECT_EQ(held.total(), 1) << "counted once, under its own kind only: " << held.describe();
        EXPECT_TRUE(c.free(made));
        GdiCounts after = GdiLedger::snapshot() - before;
        EXPECT_TRUE(after.zero()) << after.describe();
    }
    ReleaseDC(nullptr, screen);
}

TEST(GdiLedger, IconCopiesAndIconInfoBitmapsAreTheCallersToFree)
{
    HICON icon = makeIcon();
    GdiCounts before = GdiLedger::snapshot();

    // Without a delete-original flag the source icon survives. It was made before the snapshot, so
    // only the copy shows in the difference.
    HICON copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ((GdiLedger::snapshot() - before)[GdiKind::Icon], 1);

    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(copy, &info));
    GdiCounts held = GdiLedger::snapshot() - before;
    // GetIconInfo makes new bitmaps for the caller: a mask and a colour bitmap, or the mask alone
    // for a black and white icon.
    EXPECT_EQ(held[GdiKind::Bitmap], info.hbmColor ? 2 : 1) << held.describe();

    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DestroyIcon(copy);
    GdiCounts after = GdiLedger::snapshot() - before;
    EXPECT_TRUE(after.zero()) << after.describe();
    DestroyIcon(icon);
}

TEST(GdiLedger, FreeingWhatTheLedgerNeverSawChangesNothing)
{
    GdiCounts before = GdiLedger::snapshot();
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects survive any delete
    EXPECT_FALSE(DeleteObject(HGDIOBJ(uintptr_t(0x7FFF1234))));
    HBRUSH brush = CreateSolidBrush(0);
    DeleteObject(brush);
    // The brush went up one and down one. Counting this failed delete too would leave the
    // difference at -1.
    EXPECT_FALSE(DeleteObject(brush)) << "a second delete fails";
    GdiCounts after = GdiLedger::snapshot() - before;
    EXPECT_TRUE(after.zero()) << after.describe();
}

TEST(GdiLedger, SeesTheObjectsOfTheCommonControlsImageList)
{
    GdiCounts before = GdiLedger::snapshot();
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
    ASSERT_NE(list, nullptr);
    HICON icon = makeIcon();
    ImageList_ReplaceIcon(list, -1, icon);
    // The list keeps its own image of the icon, so destroying it here leaves only the list's
    // objects in the next snapshot.
    DestroyIcon(icon);
    GdiCounts held = GdiLedger::snapshot() - before;
    EXPECT_GT(held.total(), 0) << "the list keeps bitmaps and DCs: " << held.describe();
    ImageList_Destroy(list);
    GdiCounts after = GdiLedger::snapshot() - before;
    EXPECT_TRUE(after.zero()) << after.describe();
}

TEST(GdiLedger, CountsHoldWhileSeveralThreadsMakeAndFree)
{
    // Each worker churns through 300 brushes and 300 regions, then holds 25 pens, so 4 * 25 = 100
    // pens are alive at the middle snapshot.
    constexpr int threads = 4, rounds = 300, held = 25;
    GdiCounts before = GdiLedger::snapshot();
    // Both events are manual-reset: one SetEvent on the release event lets all four workers
    // through.
    HANDLE allHolding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    LONG holding = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                HBRUSH brush = CreateSolidBrush(RGB(i, 0, 0));
                HRGN region = CreateRectRgn(0, 0, i + 1, 1);
                DeleteObject(region);
                DeleteObject(brush);
            }
            std::vector<HPEN> pens;
            for (int i = 0; i < held; ++i)
                pens.push_back(CreatePen(PS_SOLID, 1, RGB(0, i, 0)));
            // InterlockedIncrement returns the new value, so exactly one worker, the last to
            // arrive, sees 4 and signals.
            if (InterlockedIncrement(&holding) == threads)
                SetEvent(allHolding);
            WaitForSingleObject(release, 30000);
            for (HPEN pen : pens)
                DeleteObject(pen);
        });
    ASSERT_EQ(WaitForSingleObject(allHolding, 30000), WAIT_OBJECT_0);
    GdiCounts middle = GdiLedger::snapshot() - before;
    EXPECT_EQ(middle[GdiKind::Pen], threads * held) << middle.describe();
    // Brushes and regions were all freed before the workers gathered, so an update lost between
    // threads would show here as a non-zero count.
    EXPECT_EQ(middle[GdiKind::Brush], 0);
    EXPECT_EQ(middle[GdiKind::Region], 0);
    SetEvent(release);
    // The workers use this function's locals by reference and free their pens after the release,
    // so the final snapshot and the closing of the events must wait for the joins.
    for (std::thread &w : workers)
        w.join();
    GdiCounts after = GdiLedger::snapshot() - before;
    EXPECT_TRUE(after.zero()) << after.describe();
    CloseHandle(allHolding);
    CloseHandle(release);
}
