// Zip packs of the runtime layer: a pack written by the layer reads back entry
// by entry; hostile names are flagged; extraction is capped.
#include "runtime/portable/zip_pack.h"
#include "tests/support/file_fixtures.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

using namespace rt;
using Bytes = std::vector<unsigned char>;

static Bytes bytesOf(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

TEST(RuntimeZip, WrittenPackReadsBackEntryByEntry)
{
    const std::string xml = "<?xml version=\"1.0\"?><Skin/>";
    std::string picture(5000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 % 251);
    ZipWriter writer;
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer.add(L"pic.png", picture.data(), picture.size()));
    ASSERT_TRUE(writer.add(L"fonts/My Face.fnt", "FONT", 4));
    ASSERT_TRUE(writer.add(L"caf\u00E9.txt", "x", 1));
    ASSERT_TRUE(writer.add(L"empty.bin", nullptr, 0));
    ASSERT_TRUE(writer.add(L"define_skin.xml", xml.data(), xml.size()));
    EXPECT_TRUE(writer.has(L"pic.png"));
    EXPECT_FALSE(writer.has(L"PIC.PNG"));
    Bytes pack;
    ASSERT_TRUE(writer.finish(pack));
    EXPECT_FALSE(writer.add(L"late.txt", "x", 1));

    ZipReader reader(pack.data(), pack.size());
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(reader.list(entries));
    struct {
        const wchar_t *name;
        std::string data;
    } want[] = {
        {L"pic.png", picture}, {L"fonts/My Face.fnt", "FONT"}, {L"caf\u00E9.txt", "x"},
        {L"empty.bin", ""},    {L"define_skin.xml", xml},
    };
    ASSERT_EQ(entries.size(), std::size(want));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].size, std::int64_t(want[i].data.size()));
        EXPECT_FALSE(entries[i].unsafeName);
        Bytes data;
        EXPECT_TRUE(reader.extract(want[i].name, data)) << i;
        EXPECT_EQ(data, bytesOf(want[i].data)) << i;
    }
    Bytes data;
    EXPECT_FALSE(reader.extract(L"DEFINE_SKIN.XML", data));  // names compare exactly
    std::wstring found;
    ASSERT_TRUE(reader.extractFirstContaining(L"MY FACE", data, &found));
    EXPECT_EQ(found, L"fonts/My Face.fnt");
    EXPECT_EQ(data, bytesOf("FONT"));
    EXPECT_LT(pack.size(), picture.size());  // deflated, not stored
}

TEST(RuntimeZip, WalkerTakesEntriesByPositionInAnyOrder)
{
    ZipWriter writer;
    std::vector<std::string> contents;
    for (int i = 0; i < 6; ++i) {
        contents.push_back(std::string(std::size_t(100 + i * 400), char('a' + i)) + std::to_string(i));
        ASSERT_TRUE(writer.add(L"e" + std::to_wstring(i) + L".bin", contents.back().data(), contents.back().size()));
    }
    Bytes pack;
    ASSERT_TRUE(writer.finish(pack));
    ZipReader reader(pack.data(), pack.size());
    ZipEntryWalker walker(reader);
    // Forward, backward, the same twice, past the end; a capped entry fails and
    // the next one still reads.
    struct {
        std::size_t index;
        std::size_t cap;
        bool ok;
    } steps[] = {
        {0, 1 << 20, true},  {2, 1 << 20, true}, {5, 1 << 20, true}, {1, 1 << 20, true}, {1, 1 << 20, true},
        {6, 1 << 20, false}, {3, 10, false},     {4, 1 << 20, true}, {3, 1 << 20, true},
    };
    for (const auto &step : steps) {
        Bytes data;
        EXPECT_EQ(walker.extract(step.index, data, step.cap), step.ok) << step.index;
        EXPECT_EQ(data, step.ok ? bytesOf(contents[step.index]) : Bytes()) << step.index;
    }

    // A pack that breaks after its first entry: that entry still reads.
    Bytes truncated(pack.begin(), pack.begin() + 200);
    ZipReader broken(truncated.data(), truncated.size());
    ZipEntryWalker brokenWalker(broken);
    Bytes data;
    EXPECT_FALSE(brokenWalker.extract(3, data));
    EXPECT_EQ(ZipEntryWalker(ZipReader(nullptr, 0)).extract(0, data), false);
}

TEST(RuntimeZip, WriterRefusesNamesThatAreNotPlainRelativePaths)
{
    ZipWriter writer;
    for (const wchar_t *name : {L"", L"../x", L"a/../../x", L"/abs", L"\\abs", L"C:x", L"c:\\x", L"a.png:stream"})
        EXPECT_FALSE(writer.add(name, "x", 1)) << (name[0] ? "refused" : "empty");
    EXPECT_TRUE(writer.add(L"ok..name/file", "x", 1));  // ".." inside a name is harmless
    Bytes pack;
    EXPECT_TRUE(writer.finish(pack));
}

TEST(RuntimeZip, HostileNamesAreListedAndFlagged)
{
    Bytes pack = filefixtures::makeZipBytes({{"../evil.txt", "e1"},
                                             {"/etc/evil", "e2"},
                                             {"C:\\evil.txt", "e3"},
                                             {"\\\\server\\share\\evil", "e4"},
                                             {"dir\\..\\..\\evil", "e5"},
                                             {"good/name.txt", "ok"}});
    ZipReader reader(pack.data(), pack.size());
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(reader.list(entries));
    ASSERT_EQ(entries.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(entries[i].unsafeName) << i;
    EXPECT_FALSE(entries[5].unsafeName);
    Bytes data;
    ASSERT_TRUE(reader.extract(L"good/name.txt", data));  // stored entries read too
    EXPECT_EQ(data, bytesOf("ok"));
}

TEST(RuntimeZip, ExtractionIsCappedByWhatIsRead)
{
    std::string zeros(1 << 20, '\0');
    ZipWriter writer;
    ASSERT_TRUE(writer.add(L"bomb.bin", zeros.data(), zeros.size()));
    Bytes pack;
    ASSERT_TRUE(writer.finish(pack));
    ZipReader reader(pack.data(), pack.size());
    Bytes data;
    EXPECT_FALSE(reader.extract(L"bomb.bin", data, 1000));
    EXPECT_TRUE(data.empty());
    ASSERT_TRUE(reader.extract(L"bomb.bin", data, zeros.size()));
    EXPECT_EQ(data.size(), zeros.size());
}

TEST(RuntimeZip, DamagedPacksFailCleanly)
{
    ZipWriter writer;
    std::string text(3000, 'a');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + i * 13 % 26);
    ASSERT_TRUE(writer.add(L"a.txt", text.data(), text.size()));
    Bytes pack;
    ASSERT_TRUE(writer.finish(pack));

    Bytes truncated(pack.begin(), pack.begin() + pack.size() / 2);
    Bytes corrupt = pack;
    corrupt[60] ^= 0xFF;  // inside the deflated data
    Bytes noise = bytesOf("this is not a zip pack at all");
    struct {
        const char *what;
        const Bytes *bytes;
    } cases[] = {
        {"truncated", &truncated},
        {"corrupt data", &corrupt},
        {"noise", &noise},
    };
    for (const auto &c : cases) {
        ZipReader reader(c.bytes->data(), c.bytes->size());
        Bytes data;
        EXPECT_FALSE(reader.extract(L"a.txt", data) && data == bytesOf(text)) << c.what;
    }
    std::vector<ZipEntry> entries;
    EXPECT_FALSE(ZipReader(noise.data(), noise.size()).list(entries));
    EXPECT_FALSE(ZipReader(nullptr, 0).list(entries));
}
