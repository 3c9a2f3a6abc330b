// full_drive_test.cpp - every writer of the toolkit on a full drive: a layout,
// a TIFF and a skin save (folder and pack) fail as ordinary failures, leave
// the file that was there as it was, and leave no temporary behind. And a
// save to a read-only drive tells the system's reason.
//
// The drive is a small filesystem that the CTest fixture small_drive mounts
// (tests/support/small_drive.sh) at the Unix folder OSTREL_SMALL_DRIVE, read
// here through Wine's drive Z:. Each test writes its old files while there is
// room, fills the drive with one file and empties it again at the end. Where
// no filesystem could be mounted the tests skip and say why.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "rebar_fixtures.h"
#include "graph_fixtures.h"
#include "ostrel.h"
#include "runtime/files.h"
#include "testsupport.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/folder_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using filefixtures::readFile;
using graphfixtures::TestGraph;
using rebarfixtures::RebarWindow;

std::string narrow(const std::wstring &w)
{
    return std::string(w.begin(), w.end());
}

using folderfixtures::namesIn;
using folderfixtures::removeTree;

class FullDrive : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitialiseToolkit(); }

    void SetUp() override
    {
        const char *unixFolder = std::getenv("OSTREL_SMALL_DRIVE");
        if (!unixFolder || !*unixFolder)
            GTEST_SKIP() << "OSTREL_SMALL_DRIVE is not set: run through CTest, whose small_drive fixture mounts it";
        std::wstring drive = L"Z:" + std::wstring(unixFolder, unixFolder + std::strlen(unixFolder)) + L"\\";
        std::replace(drive.begin(), drive.end(), L'/', L'\\');
        if (!rt::fileExists(drive + L".ostrel-small-drive"))
            GTEST_SKIP() << "no small filesystem is mounted at " << unixFolder
                         << " (mounting needs root; see the output of CTest entry small_drive.mount)";
        root_ = drive + L"work\\";
        removeTree(root_);  // what an interrupted run left
        ASSERT_TRUE(rt::createFolder(root_));
    }

    void TearDown() override
    {
        if (!root_.empty())
            removeTree(root_);
    }

    // Fills the drive with one file, written until the system answers that
    // the disk is full; the drive is small, so a filler that grows past 64 MB
    // means it is not the small drive, and the test stops.
    void fill()
    {
        HANDLE filler = CreateFileW((root_ + L"filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(filler, INVALID_HANDLE_VALUE);
        static const char block[4096] = {};
        DWORD written = 0, error = 0;
        for (size_t total = 0; total < 64u * 1024 * 1024; total += written) {
            if (!WriteFile(filler, block, sizeof block, &written, nullptr) || written < sizeof block) {
                error = GetLastError();
                break;
            }
        }
        CloseHandle(filler);
        ASSERT_TRUE(error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) << "the drive did not fill: " << error;
        // Small writes fail too now.
        HANDLE probe = CreateFileW((root_ + L"probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            DWORD put = 0;
            BOOL wrote = WriteFile(probe, "x", 1, &put, nullptr);
            CloseHandle(probe);
            DeleteFileW((root_ + L"probe").c_str());
            ASSERT_FALSE(wrote && put == 1) << "a byte still fits";
        }
    }

    void writeOld(const std::wstring &path, const std::string &text)
    {
        ASSERT_TRUE(rt::writeWholeFile(path, text.data(), text.size())) << narrow(path);
    }

    std::wstring root_;
};

}  // namespace

TEST_F(FullDrive, TheSharedWriterFailsAndLeavesTheOldFile)
{
    const std::wstring target = root_ + L"data.bin";
    writeOld(target, "old data");
    fill();
    const std::vector<std::wstring> before = namesIn(root_);
    std::string larger(64 * 1024, 'n');
    EXPECT_EQ(rt::writeFileReplacing(target, larger.data(), larger.size()), rt::WriteResult::Failed);
    EXPECT_EQ(rt::writeFileReplacing(target, "new", 3), rt::WriteResult::Failed);
    EXPECT_EQ(readFile(target), "old data");
    EXPECT_EQ(namesIn(root_), before) << "no temporary left";
}

TEST_F(FullDrive, ALayoutSaveFailsAndLeavesTheOldLayout)
{
    RebarWindow host;
    for (int i = 0; i < 40; ++i)
        AddRebarBand(reinterpret_cast<INT_PTR>(host.child(20, 10)), L"", 60, 10, 0, nullptr, 0);
    const std::wstring target = root_ + L"bands.xml";
    writeOld(target, "old layout");
    fill();
    const std::vector<std::wstring> before = namesIn(root_);
    EXPECT_EQ(SaveRebarLayout(host.id(), target.c_str()), 0);
    EXPECT_EQ(readFile(target), "old layout");
    EXPECT_EQ(namesIn(root_), before) << "no temporary left";
    FreeRebar(host.id());
}

TEST_F(FullDrive, ATiffSaveFailsWithOneBoxNamingTheFileAndLeavesTheOldPicture)
{
    TestGraph graph(320, 240);
    AddGraphRectangle(graph.id(), 2, 8, 2, 8, 0xFFFF0000, 0, nullptr, 1);
    testsupport::pumpUntilIdle();
    const std::wstring target = root_ + L"chart.tiff";
    writeOld(target, "old picture");
    fill();
    const std::vector<std::wstring> before = namesIn(root_);
    {
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(SaveGraphAsTIFF(graph.id(), target.c_str(), 1), 0);
        // A full drive is told as every other failed save is: one box that
        // names the file, and not as a target that cannot be replaced.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        const std::wstring named = L"Error: Could not save \"" + target + L"\". ";
        const std::wstring &text = boxes.boxes()[0].text;
        EXPECT_EQ(text.compare(0, named.size(), named), 0);
        EXPECT_EQ(text.find(L"could not delete"), std::wstring::npos);
    }
    EXPECT_EQ(readFile(target), "old picture");
    EXPECT_EQ(namesIn(root_), before) << "no temporary left";
}

TEST_F(FullDrive, ASkinSaveFailsAndLeavesTheOldSkin)
{
    const INT_PTR skin = CreateSkin(L"fullskin");
    ASSERT_NE(skin, 0);
    // A document of several pages: writing it over the old one in place
    // would need more room than the old file gives back.
    for (int i = 0; i < 300; ++i)
        SetSkinProperty(skin, L"buttonex", L"normal", (L"property " + std::to_wstring(i)).c_str(), L"8;");
    ASSERT_TRUE(rt::createFolder(root_ + L"fullskin"));
    const std::wstring document = root_ + L"fullskin\\fullskin.skn", pack = root_ + L"fullskin.sknz";
    writeOld(document, "old skin");
    writeOld(pack, "old pack");
    fill();
    const std::vector<std::wstring> before = namesIn(root_), beforeInFolder = namesIn(root_ + L"fullskin\\");
    EXPECT_EQ(SaveSkin(skin, (root_ + L"fullskin").c_str(), 0), 0);
    EXPECT_EQ(SaveSkin(skin, (root_ + L"fullskin").c_str(), SKINSAVE_PACK), 0);
    EXPECT_EQ(readFile(document), "old skin");
    EXPECT_EQ(readFile(pack), "old pack");
    EXPECT_EQ(namesIn(root_), before) << "no temporary left";
    EXPECT_EQ(namesIn(root_ + L"fullskin\\"), beforeInFolder);
    FreeSkin(skin);
}

// A save to a read-only drive fails with the system's own reason for the
// refusal, not with what a look at the temporary's name answered afterwards
// ("File not found."): the shared writer keeps the creation's error, and the
// TIFF save's one box tells it.
TEST(ReadOnlyDrive, ASaveThereFailsWithTheSystemsReasonForTheRefusal)
{
    const char *unixFolder = std::getenv("OSTREL_READONLY_DRIVE");
    if (!unixFolder || !*unixFolder)
        GTEST_SKIP() << "OSTREL_READONLY_DRIVE is not set: run through CTest, whose small_drive fixture mounts it";
    std::wstring drive = L"Z:" + std::wstring(unixFolder, unixFolder + std::strlen(unixFolder)) + L"\\";
    std::replace(drive.begin(), drive.end(), L'/', L'\\');
    if (!rt::fileExists(drive + L".ostrel-small-drive"))
        GTEST_SKIP() << "no read-only filesystem is mounted at " << unixFolder;
    InitialiseToolkit();

    SetLastError(0);
    EXPECT_EQ(rt::writeFileReplacing(drive + L"data.bin", "new", 3), rt::WriteResult::Failed);
    const DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) << "the writer's error: " << error;

    TestGraph graph(320, 240);
    testsupport::pumpUntilIdle();
    const std::wstring target = drive + L"chart.tiff";
    testsupport::MessageBoxRecorder boxes;
    EXPECT_EQ(SaveGraphAsTIFF(graph.id(), target.c_str(), 1), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    wchar_t reason[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason, 511, nullptr);
    std::wstring expected = reason;
    while (!expected.empty() && (expected.back() == L'\n' || expected.back() == L'\r' || expected.back() == L' '))
        expected.pop_back();
    const std::wstring &text = boxes.boxes()[0].text;
    EXPECT_NE(text.find(L"Error: Could not save \"" + target + L"\"."), std::wstring::npos) << narrow(text);
    EXPECT_NE(text.find(expected), std::wstring::npos) << narrow(text);
    EXPECT_EQ(text.find(L"not found"), std::wstring::npos) << narrow(text);
    EXPECT_FALSE(rt::fileExists(target));
}
