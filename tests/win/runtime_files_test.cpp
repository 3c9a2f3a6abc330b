// Files, folders, the current directory, and XML documents and zip packs as
// files, of the runtime layer, and the one writer every file goes through.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "runtime/files.h"
#include "runtime/xml.h"
#include "runtime/zip.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/folder_fixtures.h"
#include "tests/support/temporary_names.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rt;
using Bytes = std::vector<unsigned char>;

// A fresh folder under the temporary folder, removed with its files afterwards.
class Scratch : public ::testing::Test {
protected:
    // Gets a unique name by letting createTempFile make a file, then deletes that file and builds
    // the folder's name from the same path. The ASSERT on the folder stops a test from running
    // without its own place to write.
    void SetUp() override
    {
        std::wstring file = createTempFile();
        ASSERT_FALSE(file.empty());
        deleteFile(file);
        root = file + L".d\\";
        ASSERT_TRUE(createFolder(root));
    }
    void TearDown() override { folderfixtures::removeTree(root); }

    // Ends in a backslash, so tests append a file name to it directly. Its parts before that come
    // from the temporary file's full path, so names built on it are absolute and do not depend on
    // the current directory.
    std::wstring root;
};

using RuntimeFiles = Scratch;

TEST_F(RuntimeFiles, SizesTellMissingFoldersAndFilesApart)
{
    ASSERT_TRUE(writeWholeFile(root + L"five.bin", "12345", 5));
    // A null pointer is allowed when the length is 0: the call must leave an empty file behind,
    // not fail.
    ASSERT_TRUE(writeWholeFile(root + L"empty.bin", nullptr, 0));
    ASSERT_TRUE(createFolder(root + L"sub"));
    // The size alone separates the cases: 0 or more for a file, -1 for nothing there and -2 for a
    // folder. An empty file must therefore give 0 and still count as existing.
    struct {
        const wchar_t *name;
        std::int64_t size;
        bool file, folder;
    } cases[] = {
        {L"five.bin", 5, true, false},
        {L"empty.bin", 0, true, false},
        {L"sub", -2, false, true},
        {L"missing", -1, false, false},
    };
    for (const auto &c : cases) {
        std::wstring path = root + c.name;
        EXPECT_EQ(fileSize(path), c.size);
        EXPECT_EQ(fileExists(path), c.file);
        EXPECT_EQ(folderExists(path), c.folder);
    }
    EXPECT_EQ(fileSize(L""), -1);
    EXPECT_TRUE(createFolder(root + L"sub"));        // already there
    EXPECT_FALSE(createFolder(root + L"five.bin"));  // a file of that name
    EXPECT_FALSE(createFolder(root + L"no\\such\\parent"));
}

TEST_F(RuntimeFiles, WholeFilesReadWriteCopyAndCap)
{
    // The bytes i * 31 run through all 256 values, because 31 is odd. Zeros, carriage returns and
    // line feeds are thus among the data, and a text-mode read or write would show up as a
    // difference.
    Bytes data(70000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 31);
    std::wstring a = root + L"\u00E9t\u00E9.bin", b = root + L"copy.bin";
    ASSERT_TRUE(writeWholeFile(a, data.data(), data.size()));
    Bytes back;
    ASSERT_TRUE(readWholeFile(a, back));
    EXPECT_EQ(back, data);
    // back still holds the 70000 bytes of the read before, so finding it empty afterwards proves
    // that a refused read clears the caller's buffer and leaves no stale data in it.
    EXPECT_FALSE(readWholeFile(a, back, 100));  // larger than the cap
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(readWholeFile(root + L"missing", back));

    // The target is given other, shorter contents first, so the next reads can tell a refused copy
    // (3 bytes, "old") from a completed one (70000 bytes).
    ASSERT_TRUE(writeWholeFile(b, "old", 3));
    EXPECT_FALSE(copyFile(a, b, false));  // kept
    ASSERT_TRUE(readWholeFile(b, back));
    EXPECT_EQ(back, Bytes({'o', 'l', 'd'}));
    EXPECT_TRUE(copyFile(a, b));
    ASSERT_TRUE(readWholeFile(b, back));
    EXPECT_EQ(back, data);

    // The writer does not create missing parent folders; the write fails instead.
    EXPECT_FALSE(writeWholeFile(root + L"no\\such\\folder.bin", "x", 1));
    EXPECT_TRUE(deleteFile(b));
    EXPECT_FALSE(fileExists(b));
}

TEST_F(RuntimeFiles, TemporaryFilesAreUniqueAndInTheTemporaryFolder)
{
    std::wstring folder = tempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    std::wstring one = createTempFile(), two = createTempFile();
    EXPECT_NE(one, two);
    EXPECT_EQ(one.compare(0, folder.size(), folder), 0);
    // The file already exists, with 0 bytes, when createTempFile returns; a bare name would give
    // -1 here. The caller has to delete it.
    EXPECT_EQ(fileSize(one), 0);
    deleteFile(one);
    deleteFile(two);
}

// ---- Writing files ----------------------------------------------------------------

namespace {

// Returns a marker instead of failing the test when the file cannot be read. The marker matches
// none of the expected texts, so the comparison at the call site fails and shows which file was
// meant.
std::string contents(const std::wstring &path)
{
    Bytes bytes;
    if (!readWholeFile(path, bytes))
        return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

using folderfixtures::namesIn;

}  // namespace

TEST_F(RuntimeFiles, NothingPlantedWhereATemporaryMayGoIsOpenedOrWrittenThrough)
{
    const std::wstring target = root + L"layout.xml", victim = root + L"victim.txt";
    ASSERT_TRUE(writeWholeFile(target, "old", 3));
    ASSERT_TRUE(writeWholeFile(victim, "victim", 6));
    // The first name drawn holds a hard link to another file, the second a
    // folder; the third is free.
    const std::wstring link = temporaryNameBeside(target, 0x1111), folder = temporaryNameBeside(target, 0x2222);
    EXPECT_EQ(link.compare(0, root.size(), root), 0) << "beside the target";
    EXPECT_EQ(link.find(L"layout"), std::wstring::npos) << "the name owes nothing to the target's";
    EXPECT_NE(link, folder);
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(createFolder(folder));
    // Taken after the planting and with the target already there. A replaced target keeps its
    // name, so the list must be the same after the write, and one leftover temporary would change
    // it.
    const std::vector<std::wstring> planted = namesIn(root);
    {
        // The draws are fixed for this block only. 0x1111 meets the hard link and 0x2222 the
        // folder, so the writer must move on twice and succeed with 0x3333, which makes three
        // draws.
        KnownTemporaryNames draws({0x1111, 0x2222, 0x3333});
        EXPECT_EQ(writeFileReplacing(target, "new", 3), WriteResult::Written);
        EXPECT_EQ(draws.drawn(), 3);
    }
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(contents(victim), "victim");
    // The link and the victim are one file under two names. Had the writer opened the taken name
    // and written to it, both would now read "new".
    EXPECT_EQ(contents(link), "victim");
    EXPECT_TRUE(folderExists(folder));
    EXPECT_EQ(namesIn(root), planted) << "no temporary left";

    // Every name drawn is taken: the write gives up after a few draws and
    // touches nothing.
    {
        // Both listed names are still occupied from above. More than two draws shows that the
        // writer keeps trying past the list, and the Failed result shows that it stops in the end.
        KnownTemporaryNames draws({0x1111, 0x2222});
        EXPECT_EQ(writeFileReplacing(target, "newer", 5), WriteResult::Failed);
        EXPECT_GT(draws.drawn(), 2);
    }
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(contents(victim), "victim");
    EXPECT_EQ(namesIn(root), planted);

    // A target that is itself a link to another file is replaced as a name:
    // the other file keeps its contents.
    const std::wstring shared = root + L"shared.txt";
    // After this call shared.txt and victim.txt are the same file. Writing in place would change
    // both; replacing the name detaches shared.txt and leaves the victim's contents alone.
    ASSERT_TRUE(CreateHardLinkW(shared.c_str(), victim.c_str(), nullptr));
    EXPECT_EQ(writeFileReplacing(shared, "mine", 4), WriteResult::Written);
    EXPECT_EQ(contents(shared), "mine");
    EXPECT_EQ(contents(victim), "victim");

    // A file name of 249 characters: the temporary's name does not grow with it.
    const std::wstring longName = root + std::wstring(245, L'n') + L".xml";
    EXPECT_EQ(writeFileReplacing(longName, "long", 4), WriteResult::Written);
    EXPECT_EQ(contents(longName), "long");
}

TEST_F(RuntimeFiles, ATargetTheSystemWouldNotDeleteIsNeverReplaced)
{
    const std::wstring readOnly = root + L"readonly.xml", folder = root + L"folder.xml", held = root + L"held.xml";
    ASSERT_TRUE(writeWholeFile(readOnly, "old", 3));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(createFolder(folder));
    ASSERT_TRUE(writeWholeFile(held, "old", 3));
    // Open elsewhere without sharing its deletion.
    HANDLE open =
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const std::vector<std::wstring> before = namesIn(root);
    for (const std::wstring &target : {readOnly, folder, held}) {
        SCOPED_TRACE(std::string(target.begin(), target.end()));
        // The state is asked for first and then tried out: what writeTargetAt calls Refused must
        // also stop writeFileReplacing and writeWholeFile.
        EXPECT_EQ(writeTargetAt(target), WriteTarget::Refused);
        EXPECT_EQ(writeFileReplacing(target, "new", 3), WriteResult::TargetRefused);
        EXPECT_FALSE(writeWholeFile(target, "new", 3));
    }
    // Closing the handle is what turns this file from Refused into Replaceable further down; the
    // other two targets stay as they are.
    CloseHandle(open);
    EXPECT_EQ(contents(readOnly), "old");
    EXPECT_EQ(contents(held), "old");
    EXPECT_TRUE(folderExists(folder));
    EXPECT_EQ(namesIn(root), before) << "no temporary left";
    // Windows does not delete a file while it is read-only, so the attribute goes before the
    // fixture clears the folder.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(writeTargetAt(root + L"absent.xml"), WriteTarget::Absent);
    EXPECT_EQ(writeTargetAt(held), WriteTarget::Replaceable);
    EXPECT_EQ(writeFileReplacing(held, "new", 3), WriteResult::Written);
    // A missing parent folder gives Failed, not TargetRefused: there is no target that could
    // refuse.
    EXPECT_EQ(writeFileReplacing(root + L"no\\such\\folder.xml", "x", 1), WriteResult::Failed);

    // The raw and device forms of a path, in either separator.
    const std::wstring drive = root.substr(0, 2);
    for (const std::wstring &raw : {L"\\\\?/" + drive + L"\\x.xml", L"\\??\\" + drive + L"\\x.xml",
                                    L"//?/" + drive + L"/x.xml", L"\\\\.\\" + drive, std::wstring(L"NUL")}) {
        EXPECT_EQ(writeFileReplacing(raw, "x", 1), WriteResult::NotAFilePath) << std::string(raw.begin(), raw.end());
    }
}

// Leaves in three ways: an early return when the folder cannot be entered, an exception, and a
// normal return. The guard is a local object, so its destructor runs on each of them.
static bool failHalfway(const std::wstring &folder, bool doThrow)
{
    CurrentDirectoryGuard guard;
    if (!guard.enter(folder))
        return false;
    if (doThrow)
        throw std::runtime_error("fault");
    return true;
}

TEST_F(RuntimeFiles, CurrentDirectoryComesBackOnEveryPath)
{
    ASSERT_TRUE(createFolder(root + L"inner"));
    const std::wstring before = currentDirectory();
    struct {
        const char *what;
        std::wstring folder;
        bool doThrow;
    } cases[] = {
        {"success", root + L"inner", false},
        {"missing folder", root + L"missing", false},
        {"exception", root + L"inner", true},
    };
    for (const auto &c : cases) {
        // The exception is caught inside the loop, so the guard in failHalfway has been destroyed
        // by unwinding before the directory is compared.
        try {
            failHalfway(c.folder, c.doThrow);
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(currentDirectory(), before) << c.what;
    }
    {
        CurrentDirectoryGuard outer;
        ASSERT_TRUE(outer.enter(root));
        {
            CurrentDirectoryGuard nested;  // a nested switch keeps its own saved folder
            // The relative name resolves against the folder the outer guard has just entered, so
            // the two switches must happen in this order.
            ASSERT_TRUE(nested.enter(L"inner"));
            ASSERT_TRUE(writeWholeFile(L"here.txt", "x", 1));  // relative names resolve inside
            EXPECT_TRUE(fileExists(root + L"inner\\here.txt"));
        }
        // Leaving the inner block goes back to the outer guard's folder, not to the first one.
        // currentDirectory gives the path without a closing backslash, hence the one added here.
        EXPECT_EQ(currentDirectory() + L"\\", root);
    }
    EXPECT_EQ(currentDirectory(), before);
}

// ---- XML documents and zip packs as files ------------------------------------------

TEST_F(RuntimeFiles, XmlFilesRoundTrip)
{
    XmlDocument doc;
    doc.root.name = L"Skin";
    doc.root.addElement(L"Name").setAttribute(L"id", L"x");
    std::wstring path = root + L"x.skn";
    ASSERT_TRUE(saveXmlFile(path, doc));
    Bytes bytes;
    ASSERT_TRUE(readWholeFile(path, bytes));
    // The exact bytes are compared, so the declaration, the CRLF line ends, the indent of three
    // spaces and the short form of an element without children are all fixed by this test.
    const std::string want =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Skin>\r\n   <Name id=\"x\"/>\r\n</Skin>\r\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
    XmlDocument back;
    // A missing file and a broken one both load as Malformed; only this flag tells the caller
    // which it was.
    bool exists = false;
    EXPECT_EQ(loadXmlFile(path, back, &exists), XmlParseResult::Ok);
    EXPECT_TRUE(exists);
    EXPECT_EQ(back.root.name, L"Skin");
    EXPECT_EQ(loadXmlFile(root + L"missing.skn", back, &exists), XmlParseResult::Malformed);
    EXPECT_FALSE(exists);
    // The document's root was given no name here, so there is nothing valid to write and saving
    // fails.
    EXPECT_FALSE(saveXmlFile(root + L"empty.skn", XmlDocument()));
}

TEST_F(RuntimeFiles, PackFilesRoundTrip)
{
    ASSERT_TRUE(writeWholeFile(root + L"pic.png", "PNGDATA", 7));
    ZipFileWriter writer;
    EXPECT_FALSE(writer.addMemory(L"early.txt", "x", 1));  // nothing before create
    ASSERT_TRUE(writer.create(root + L"skin.sknz"));
    EXPECT_FALSE(fileExists(root + L"skin.sknz")) << "written whole by finish()";
    ASSERT_TRUE(writer.addFile(L"pic.png", root + L"pic.png"));
    // A source file that cannot be read adds no entry and does not spoil the writer: the finished
    // pack lists just the two good ones, in the order they were added.
    EXPECT_FALSE(writer.addFile(L"gone.png", root + L"gone.png"));
    ASSERT_TRUE(writer.addMemory(L"define_skin.xml", "<Skin/>", 7));
    EXPECT_TRUE(writer.has(L"pic.png"));
    ASSERT_TRUE(writer.finish());

    ZipFile pack;
    ASSERT_TRUE(pack.open(root + L"skin.sknz"));
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(pack.list(entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, L"pic.png");
    EXPECT_EQ(entries[1].name, L"define_skin.xml");
    Bytes data;
    ASSERT_TRUE(pack.extract(L"pic.png", data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "PNGDATA");
    // A failed open also drops the pack opened before, so the list call after it fails instead of
    // repeating the old entries.
    EXPECT_FALSE(pack.open(root + L"missing.sknz"));
    EXPECT_FALSE(pack.list(entries));

    ZipFileWriter unwritable;
    // The missing folder is reported by create already, before entries are gathered, although the
    // pack itself is written by finish.
    EXPECT_FALSE(unwritable.create(root + L"no\\such\\pack.sknz"));

    // A pack that cannot replace the one there leaves it whole.
    ZipFileWriter again;
    ASSERT_TRUE(again.create(root + L"skin.sknz"));
    ASSERT_TRUE(again.addMemory(L"define_skin.xml", "<Skin/>", 7));
    // Set only after create has succeeded, so the refusal meets finish. The new pack has one entry
    // and the old one two, so a count of 2 afterwards proves that the old file survived.
    ASSERT_TRUE(SetFileAttributesW((root + L"skin.sknz").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(again.finish());
    ASSERT_TRUE(pack.open(root + L"skin.sknz"));
    ASSERT_TRUE(pack.list(entries));
    EXPECT_EQ(entries.size(), 2u);
    SetFileAttributesW((root + L"skin.sknz").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RuntimeFiles, HostileEntryNamesNeverTouchTheDisk)
{
    // The pack lies one folder below root, so names that climb one level would land in root, where
    // the test looks for them. "sub/../../evil5.txt" goes into sub, back to work and then up to
    // root.
    ASSERT_TRUE(createFolder(root + L"work"));
    const std::wstring drive = root.substr(0, 2);  // "C:"
    std::string driveName = std::string(1, char(drive[0])) + ":\\evil3.txt";
    Bytes bytes = filefixtures::makeZipBytes({{"../evil1.txt", "evil"},
                                              {"..\\evil2.txt", "evil"},
                                              {driveName, "evil"},
                                              {"/evil4.txt", "evil"},
                                              {"sub/../../evil5.txt", "evil"}});
    ASSERT_TRUE(writeWholeFile(root + L"work\\hostile.sknz", bytes.data(), bytes.size()));

    // Relative entry names would resolve from this folder. The guard ends with the test body,
    // before TearDown, which matters because Windows does not remove a folder that is a process's
    // current directory.
    CurrentDirectoryGuard guard;
    ASSERT_TRUE(guard.enter(root + L"work"));
    ZipFile pack;
    ASSERT_TRUE(pack.open(L"hostile.sknz"));
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(pack.list(entries));
    ASSERT_EQ(entries.size(), 5u);
    for (const ZipEntry &e : entries) {
        // The flag only marks the entry: its data can still be read by name, and what to do with
        // the name is left to the caller.
        EXPECT_TRUE(e.unsafeName);
        Bytes data;
        EXPECT_TRUE(pack.extract(e.name, data));  // into memory only
        EXPECT_EQ(std::string(data.begin(), data.end()), "evil");
    }
    for (const wchar_t *name : {L"evil1.txt", L"evil2.txt", L"evil5.txt"})
        EXPECT_FALSE(fileExists(root + name));
    EXPECT_FALSE(fileExists(drive + L"\\evil3.txt"));
    EXPECT_FALSE(fileExists(drive + L"\\evil4.txt"));
}
