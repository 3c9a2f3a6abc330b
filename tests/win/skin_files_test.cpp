// skin_files_test.cpp - skin folders and packs: round trips with an image, raw
// data and a private font, the written document byte for byte, the reading
// rules, hostile packs and folders, SaveSkin's refusals, the current directory,
// SaveSkin over targets it may not replace, and the common font faces.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "ostrel.h"
#include "runtime/portable/zip_pack.h"
#include "skin/builtin_skins.h"
#include "skin/skin_files.h"
#include "skin/skin_log.h"
#include "skin/skin_property.h"
#include "skin/skin_tree.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/folder_fixtures.h"
#include "tests/support/temporary_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

using filefixtures::makeZip;

// Gives each caption of a case in SaveWritesEachFaceOnceFromItsRegularStyle a state of its own, by
// index. A case may therefore list at most four styles.
const wchar_t *const stateNames[] = {L"normal", L"hot", L"pressed", L"disabled"};
using filefixtures::readFile;

// Cuts each wide character to one byte, which keeps ASCII text as it is and nothing beyond it. It
// serves failure messages and the paths put into test documents.
std::string narrow(const std::wstring &w)
{
    return std::string(w.begin(), w.end());
}

// Binary mode keeps the bytes as given, so a "\r\n" in the data is not translated. A failed ASSERT
// leaves this helper but not the calling test, which runs on with the failure recorded.
void writeFile(const std::wstring &path, const std::string &data)
{
    FILE *f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f != nullptr) << narrow(path);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// True for a folder as well as for a file; the tests ask about both.
bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring currentDirectory()
{
    wchar_t buffer[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

using folderfixtures::namesIn;

// A valid PNG out of the toolkit's own embedded images, so the tests need no picture file beside
// them. The size is passed along because the data holds zero bytes.
std::string pngBytes()
{
    const EmbeddedImage &png = explorerBarPngImages[2];
    return std::string(reinterpret_cast<const char *>(png.data), png.size);
}

// Wraps the given property elements into the state "normal" of "buttonex". The text goes in as it
// stands, so a caller must escape it, or leave it broken on purpose. The root name can be changed
// to test which roots are accepted.
std::string skinXml(const std::string &properties, const char *root = "Skin")
{
    return std::string("<?xml version=\"1.0\"?><") + root +
           "><Name id=\"x\"/><Component id=\"buttonex\">"
           "<State id=\"normal\">" +
           properties + "</State></Component></" + root + ">";
}

// Compared before and after a load, this shows whether a failed load left a skin behind.
int skinCount()
{
    return int(skinList.count());
}

using folderfixtures::removeTree;

// Gives each test a skin folder of its own in the temporary directory and checks at the end that
// the current directory is what it was at the start. Tests may fill the folder freely and list it
// to prove that nothing else was written.
class SkinFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitialiseToolkit(); }

    // Builds the path from the process ID and the test's name: ReadingRules in process 1234 works
    // in ostrel_skinfiles_1234\ReadingRules\. The paths end in a backslash, so file names are
    // simply appended. The shared parent lies outside the skin folder and gives the hostile cases
    // something to aim at.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        parent_ = std::wstring(temp) + L"ostrel_skinfiles_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(parent_.c_str(), nullptr);
        folder_ = parent_ + std::wstring(info->name(), info->name() + strlen(info->name())) + L"\\";
        // Several tests compare the complete listing of the folder, so a leftover file would fail
        // them.
        removeTree(folder_);  // what an earlier run with the same process ID left
        CreateDirectoryW(folder_.c_str(), nullptr);
        ASSERT_EQ(1, SetSkinFolder(folder_.c_str()));
        // Taken after the skin folder is set, so the later comparisons cover what the test itself
        // does.
        start_ = currentDirectory();
    }

    void TearDown() override { EXPECT_EQ(start_, currentDirectory()) << "current directory not put back"; }

    std::wstring parent_, folder_, start_;
};

// The skin of the round trips: an image, raw data, a private font, a gradient,
// header texts and a scheme variant.
INT_PTR makeDemoSkin(const std::wstring &folder)
{
    // The folder must be the current skin folder, because the values below name the files without
    // a path.
    writeFile(folder + L"pic.png", pngBytes());
    // The length is given as 12, three control bytes and nine letters and blanks. The last escape
    // ends at the "r", which is no hexadecimal digit.
    writeFile(folder + L"data.bin", std::string("\x01\x02\x03raw bytes", 12));
    const INT_PTR skin = CreateSkin(L"demo");
    // Author and address are set on the record directly. Their "&", "<" and ">" must come out
    // escaped in the saved document.
    Skin *record = walkToSkin(skin);
    record->author = L"Ostrel & co";
    record->url = L"http://example.invalid/<skins>";
    EXPECT_EQ(1, SetSkinProperty(skin, L"buttonex", L"normal", L"image", L"pic.png; width: 16;"));
    EXPECT_EQ(1, SetSkinProperty(skin, L"buttonex", L"normal", L"text", L"font: Marlett, 10, bold; colour: red;"));
    EXPECT_EQ(1, SetSkinProperty(skin, L"buttonex", L"hot", L"raw", L"data.bin"));
    // Names pic.png a second time, in another state, so that the saves have a repeated file to
    // write once.
    EXPECT_EQ(1, SetSkinProperty(skin, L"buttonex", L"hot", L"background image", L"pic.png"));
    EXPECT_EQ(
        1, SetSkinProperty(skin, L"buttonex:blue", L"normal", L"background", L"gradient: vertical, #ff0000, #00ff00;"));
    return skin;
}

// What SaveSkin must write for the demo skin, compared byte for byte. The name is that of the save
// target, "saved", not the "demo" the skin was created with. Components, states and properties
// stand in the order they were set, the face name is in lower case, and every line ends in CR LF.
const char *const demoDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<Skin>\r\n"
    "   <Name id=\"saved\"/>\r\n"
    "   <Author id=\"Ostrel &amp; co\"/>\r\n"
    "   <URL id=\"http://example.invalid/&lt;skins&gt;\"/>\r\n"
    "   <Component id=\"buttonex\">\r\n"
    "      <State id=\"normal\">\r\n"
    "         <Property id=\"image\">pic.png; width: 16;</Property>\r\n"
    "         <Property id=\"text\">font: marlett, 10, bold; colour: red;</Property>\r\n"
    "      </State>\r\n"
    "      <State id=\"hot\">\r\n"
    "         <Property id=\"raw\">data.bin</Property>\r\n"
    "         <Property id=\"background image\">pic.png</Property>\r\n"
    "      </State>\r\n"
    "   </Component>\r\n"
    "   <Component id=\"buttonex:blue\">\r\n"
    "      <State id=\"normal\">\r\n"
    "         <Property id=\"background\">gradient: vertical, #ff0000, #00ff00;</Property>\r\n"
    "      </State>\r\n"
    "   </Component>\r\n"
    "</Skin>\r\n";

// Checks that a loaded skin gives the same texts and the same tags as the original. Equal text
// alone would not show that the named file was found, so each value of the loaded skin must also
// have an object behind it.
void expectSameAnswers(INT_PTR original, INT_PTR loaded)
{
    struct Probe {
        const wchar_t *component, *state, *property;
    };
    const Probe probes[] = {{L"buttonex", L"normal", L"image"},
                            {L"buttonex", L"normal", L"text"},
                            {L"buttonex", L"hot", L"raw"},
                            {L"buttonex", L"hot", L"background image"},
                            {L"buttonex:blue", L"normal", L"background"}};
    for (const Probe &p : probes) {
        // Copied into a string before the second call, so the comparison does not depend on how
        // long the returned text stays valid.
        const std::wstring before = GetSkinProperty(original, p.component, p.state, p.property);
        EXPECT_EQ(before, std::wstring(GetSkinProperty(loaded, p.component, p.state, p.property)))
            << narrow(p.property);
        EXPECT_NE(0u, getSkinPropertyObject(loaded, p.component, p.state, p.property)) << narrow(p.property);
        EXPECT_EQ(getSkinPropertyTag(original, p.component, p.state, p.property),
                  getSkinPropertyTag(loaded, p.component, p.state, p.property))
            << narrow(p.property);
    }
}

// The font file behind a face, as GDI gives it.
std::string faceFileData(const wchar_t *face, int weight = FW_BOLD, bool italic = false)
{
    // The weight defaults to bold because the demo skin names Marlett in bold, and the saved file
    // is compared with the face GDI picks for that value.
    HFONT font = CreateFontW(-13, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // Table 0 at offset 0 stands for the whole font file. The first call, without a buffer,
    // returns its size and the second fills the string.
    std::string data(GetFontData(dc, 0, 0, nullptr, 0), '\0');
    GetFontData(dc, 0, 0, &data[0], DWORD(data.size()));
    // The former font goes back into the device context, so the new one is selected nowhere when
    // it is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return data;
}

}  // namespace

TEST_F(SkinFiles, RoundTripThroughFolderAndPack)
{
    const INT_PTR skin = makeDemoSkin(folder_);

    ASSERT_EQ(1, SaveSkin(skin, L"saved", 0));
    // The name "saved" becomes a folder holding saved.skn, with the files the values name copied
    // beside it.
    EXPECT_EQ(demoDocument, readFile(folder_ + L"saved\\saved.skn"));
    EXPECT_EQ(pngBytes(), readFile(folder_ + L"saved\\pic.png"));
    EXPECT_EQ(readFile(folder_ + L"data.bin"), readFile(folder_ + L"saved\\data.bin"));
    const std::string font = readFile(folder_ + L"saved\\marlett.fnt");
    ASSERT_GT(font.size(), 12u);
    // Built with an explicit length of 4, since a plain literal would end at its first zero byte.
    EXPECT_EQ(std::string("\x00\x01\x00\x00", 4), font.substr(0, 4));  // a TrueType font file
    EXPECT_EQ(faceFileData(L"Marlett"), font) << "the file is the face the value names";

    const INT_PTR fromFolder = LoadSkin(L"saved");
    // LoadSkin returns a positive handle on success and 0 or a negative number on failure, so the
    // check is for more than 0.
    ASSERT_GT(fromFolder, 0);
    EXPECT_EQ(std::wstring(L"saved"), GetSkinName(fromFolder));
    expectSameAnswers(skin, fromFolder);

    ASSERT_EQ(1, SaveSkin(skin, L"packed", SKINSAVE_PACK));
    // The pack form leaves no folder of that name behind.
    EXPECT_FALSE(exists(folder_ + L"packed"));
    const std::string pack = readFile(folder_ + L"packed.sknz");
    std::vector<rt::ZipEntry> entries;
    ASSERT_TRUE(rt::ZipReader(pack.data(), pack.size()).list(entries));
    std::vector<std::wstring> names;
    for (const rt::ZipEntry &e : entries)
        names.push_back(e.name);
    // Each file once, the document last.
    EXPECT_EQ((std::vector<std::wstring>{L"pic.png", L"marlett.fnt", L"data.bin", L"define_skin.xml"}), names);

    // Loaded from the pack, with the loose files gone: everything comes from the pack.
    DeleteFileW((folder_ + L"pic.png").c_str());
    DeleteFileW((folder_ + L"data.bin").c_str());
    const INT_PTR fromPack = LoadSkin(L"packed.sknz");
    ASSERT_GT(fromPack, 0);
    expectSameAnswers(skin, fromPack);

    // Saving a pack-loaded skin onto its own pack keeps its files.
    ASSERT_EQ(1, SaveSkin(fromPack, L"", SKINSAVE_PACK));
    const INT_PTR again = LoadSkin(L"packed");
    ASSERT_GT(again, 0);
    expectSameAnswers(skin, again);
    for (INT_PTR s : {skin, fromFolder, fromPack, again})
        FreeSkin(s);
}

// A face installed as one file per style is written once per save, the
// same file in both forms: the regular style's where the skin uses it, else
// the file of the first value that names the face.
TEST_F(SkinFiles, SaveWritesEachFaceOnceFromItsRegularStyle)
{
    const wchar_t *face = L"DejaVu Sans";
    // The regular, bold and italic files of the face, to tell later which of them a save has
    // written.
    const std::string regular = faceFileData(face, FW_NORMAL), bold = faceFileData(face, FW_BOLD),
                      italic = faceFileData(face, FW_NORMAL, true);
    // If GDI answers with the same file for two styles, or with none, the cases below could not
    // tell which style was saved, so the test is skipped.
    if (regular.empty() || regular == italic || regular == bold)
        GTEST_SKIP() << "DejaVu Sans is not installed as one file per style here";
    struct Case {
        const char *what;
        std::vector<const wchar_t *> styles;  // of the captions, in skin order
        const std::string *written;
    };
    // In the first case the captions run bold, regular, italic in "normal", "hot" and "pressed".
    // The regular file must be written although bold comes first. The last case has no regular
    // caption, so the file of its first value, bold, is expected.
    const Case cases[] = {
        {"regular between bold and italic", {L"bold", L"", L"italic"}, &regular},
        {"regular last", {L"italic", L"bold", L""}, &regular},
        {"regular, then underlined (the same file)", {L"", L"underline"}, &regular},
        {"no regular: the first value's", {L"bold", L"italic"}, &bold},
    };
    for (const Case &c : cases) {
        const INT_PTR skin = CreateSkin(L"faces");
        for (size_t i = 0; i < c.styles.size(); ++i) {
            // For the style "bold" this gives "font: DejaVu Sans, 9, bold; colour: red;". An empty
            // style leaves out its comma too, since an empty item would be a different value.
            const std::wstring value = std::wstring(L"font: ") + face + L", 9" +
                                       (*c.styles[i] ? std::wstring(L", ") + c.styles[i] : L"") + L"; colour: red;";
            ASSERT_EQ(1, SetSkinProperty(skin, L"buttonex", stateNames[i], L"text", value.c_str())) << c.what;
        }
        // Every case saves to the same two targets, so from the second case on a save must also
        // replace the font file of the one before.
        ASSERT_EQ(1, SaveSkin(skin, L"folder", 0)) << c.what;
        // Compared inside EXPECT_TRUE, so a failure prints the case and not two whole font files.
        EXPECT_TRUE(readFile(folder_ + L"folder\\dejavu sans.fnt") == *c.written) << c.what << ": folder form";
        ASSERT_EQ(1, SaveSkin(skin, L"packed", SKINSAVE_PACK)) << c.what;
        const std::string pack = readFile(folder_ + L"packed.sknz");
        std::vector<rt::ZipEntry> entries;
        ASSERT_TRUE(rt::ZipReader(pack.data(), pack.size()).list(entries)) << c.what;
        // Three captions with one face still give two entries. The ASSERT also guards the access
        // to the first entry below.
        ASSERT_EQ(2u, entries.size()) << c.what << ": the face once, and the document";
        EXPECT_EQ(std::wstring(L"dejavu sans.fnt"), entries[0].name) << c.what;
        std::vector<unsigned char> entry;
        ASSERT_TRUE(rt::ZipReader(pack.data(), pack.size()).extract(L"dejavu sans.fnt", entry, 64u << 20)) << c.what;
        EXPECT_TRUE(std::string(entry.begin(), entry.end()) == *c.written) << c.what << ": pack form";
        FreeSkin(skin);
    }
}

// A loaded skin keeps its header: saved again, in either form, the document
// carries the author, date, version and address it was loaded with; "Name"
// is the saved file's, which is the name the skin is loaded under.
TEST_F(SkinFiles, SaveKeepsTheHeaderOfALoadedSkin)
{
    // The header's name, "Dark Blue", differs from the file's name on purpose, so the checks can
    // tell which of them a save writes.
    writeFile(folder_ + L"blue.skn", "<?xml version=\"1.0\"?>\r\n<Skin>\r\n<Name id=\"Dark Blue\"/>\r\n"
                                     "<Author id=\"A. Author &amp; co\"/>\r\n<Date id=\"2024-05-01\"/>\r\n"
                                     "<Version id=\"1.2\"/>\r\n<URL id=\"http://example.invalid/blue\"/>\r\n"
                                     "<Component id=\"buttonex\"><State id=\"normal\">"
                                     "<Property id=\"background\">#10284a</Property></State></Component>\r\n</Skin>");
    const INT_PTR skin = LoadSkin(L"blue");
    ASSERT_GT(skin, 0);
    // The four header lines as a save lays them out, with "&" still escaped once and not twice.
    const std::string header = "   <Author id=\"A. Author &amp; co\"/>\r\n"
                               "   <Date id=\"2024-05-01\"/>\r\n"
                               "   <Version id=\"1.2\"/>\r\n"
                               "   <URL id=\"http://example.invalid/blue\"/>\r\n";
    ASSERT_EQ(1, SaveSkin(skin, L"copy", 0));
    const std::string saved = readFile(folder_ + L"copy\\copy.skn");
    // Name and header are searched for as one text, so they must follow each other directly, in
    // this order and under the new name "copy".
    EXPECT_NE(saved.find("   <Name id=\"copy\"/>\r\n" + header), std::string::npos) << saved;

    ASSERT_EQ(1, SaveSkin(skin, L"packed", SKINSAVE_PACK));
    const std::string pack = readFile(folder_ + L"packed.sknz");
    std::vector<unsigned char> document;
    ASSERT_TRUE(rt::ZipReader(pack.data(), pack.size()).extract(L"define_skin.xml", document, 1u << 20));
    EXPECT_NE(std::string(document.begin(), document.end()).find("   <Name id=\"packed\"/>\r\n" + header),
              std::string::npos);

    // Loaded from what was saved and saved again: the same document.
    const INT_PTR again = LoadSkin(L"copy");
    ASSERT_GT(again, 0);
    // The empty target means the skin's own name, "copy", so this save replaces the document that
    // was just loaded.
    ASSERT_EQ(1, SaveSkin(again, L"", 0));
    // Saving is stable: reading a saved document and writing it again changes no byte.
    EXPECT_EQ(saved, readFile(folder_ + L"copy\\copy.skn"));
    FreeSkin(skin);
    FreeSkin(again);
}

TEST_F(SkinFiles, ReadingRules)
{
    struct Case {
        const char *what;
        std::wstring file;
        std::string content;
        const wchar_t *load;
        // The number 1 stands for any valid handle, which must be greater than 0. Other numbers
        // are the exact return value expected.
        INT_PTR result;
    };
    // The id has a capital and the value is surrounded by line breaks, a tab and blanks. It must
    // still be found as "background" and read as exactly "8;".
    const std::string one = "<Property id=\"Background\">\r\n\t  8;\r\n  </Property>";
    // The failures differ in their answer: 0 where no skin document could be used, -1 for a
    // foreign node among the properties, and -2 for a value naming a file that is not there. A
    // pack's document entry must match in case, while the root element and the extension need not.
    const Case cases[] = {
        {"plain", L"plain.skn", skinXml(one), L"plain", 1},
        {"root in capitals", L"upper.skn", skinXml(one, "SKIN"), L"upper.SKN", 1},
        {"two words: first word names the skin", L"two.skn", skinXml(one), L"two.words", 1},
        {"folder form", L"inner\\inner.skn", skinXml(one), L"inner", 1},
        {"other root", L"theme.skn", skinXml(one, "Theme"), L"theme", 0},
        {"no properties", L"empty.skn", "<Skin><Component id=\"c\"><State id=\"s\"/></Component></Skin>", L"empty", 0},
        {"comment between properties", L"comment.skn", skinXml(one + "<!-- x -->" + one), L"comment", -1},
        {"missing file", L"missing.skn", skinXml("<Property id=\"image\">gone.png</Property>"), L"missing", -2},
        {"pack", L"packed.sknz", makeZip({{"define_skin.xml", skinXml(one)}}), L"packed", 1},
        {"pack entry in other case", L"cased.sknz", makeZip({{"Define_Skin.xml", skinXml(one)}}), L"cased", 0},
        {"nothing there", L"", "", L"nothing", 0},
        {"empty name", L"", "", L"", 0},
    };
    // The folder has to exist before the loop writes inner\inner.skn, since writeFile creates no
    // folders.
    CreateDirectoryW((folder_ + L"inner").c_str(), nullptr);
    for (const Case &c : cases) {
        // The files of earlier cases stay in the folder, so each case that writes one uses a base
        // name of its own. An empty name writes nothing.
        if (!c.file.empty())
            writeFile(folder_ + c.file, c.content);
        const int before = skinCount();
        const INT_PTR result = LoadSkin(c.load);
        if (c.result == 1) {
            ASSERT_GT(result, 0) << c.what;
            EXPECT_EQ(std::wstring(L"8;"), GetSkinProperty(result, L"buttonex", L"normal", L"background")) << c.what;
            EXPECT_EQ(before + 1, skinCount()) << c.what;
            FreeSkin(result);
        } else {
            EXPECT_EQ(c.result, result) << c.what;
            // A load that stops halfway must also take back the skin it had begun.
            EXPECT_EQ(before, skinCount()) << c.what << ": a failed load leaves no skin";
        }
        EXPECT_EQ(start_, currentDirectory()) << c.what;
    }
    // Loaded once more because the loop has freed its skin: the handle must carry the name "two",
    // without the second word.
    const INT_PTR two = LoadSkin(L"two.words");
    EXPECT_EQ(std::wstring(L"two"), GetSkinName(two));
    FreeSkin(two);
}

// LoadSkin answers as before, and its debug log says what it could not read:
// the file, the line and the property of each value, or why the document is
// no skin.
TEST_F(SkinFiles, DebugLogNamesFileLineAndProperty)
{
    struct Log {
        std::vector<std::wstring> lines;
    } log;
    // The sink is a plain function, so the lambda captures nothing and gets the list to fill
    // through its context pointer.
    setSkinLogSink([](const std::wstring &line, void *context) { static_cast<Log *>(context)->lines.push_back(line); },
                   &log);
    // The property stands on line 4.
    auto property = [](const std::string &component, const std::string &state, const std::string &name,
                       const std::string &value) {
        return "<Skin>\r\n<Component id=\"" + component + "\">\r\n<State id=\"" + state + "\">\r\n<Property id=\"" +
               name + "\">" + value + "</Property>\r\n</State></Component></Skin>";
    };
    // The component is written "ButtonEx" on purpose; the log is expected to name it in lower
    // case.
    auto document = [&](const std::string &value) { return property("ButtonEx", "normal", "text", value); };
    // A frame sliced on line 4, and a mask on line 5 that gives no rectangle of its own.
    auto framed = [](const std::string &mask) {
        // The frame has the rectangle 6, 6 to 18, 18 and the mask none, so the mask is cut with
        // the frame's. That fits an image of 24 x 24 but not one of 16 x 16, whose edge lies at
        // 16.
        return "<Skin>\r\n<Component id=\"buttonex\">\r\n<State id=\"normal\">\r\n<Property id=\"border image\">"
               "frame24.bmp; left: 6; top: 6; right: 18; bottom: 18;</Property>\r\n<Property id=\"border mask\">" +
               mask + "</Property>\r\n</State></Component></Skin>";
    };
    struct Case {
        const char *what;
        const wchar_t *file;
        std::string content;
        INT_PTR result;                   // 1: a skin
        // All the texts of a case must stand in the same line, so a message put together from two
        // lines does not pass.
        std::vector<std::wstring> parts;  // texts one line of the log holds (none: no line)
    };
    // Most slips still load and are merely reported; the result is 0 or -2 or -1 where the load
    // stops. In p5 the rectangle ends at 30 on an image 24 wide and is reported, in p8 it ends at
    // 18 and the log stays empty. The name sub/../../outside.bmp goes down one folder and up two,
    // so it ends above the skin folder and is refused, while sub/../frame24.bmp ends inside it and
    // loads.
    const Case cases[] = {
        {"a value read whole", L"clean.skn", document("font: arial, 8, bold; colour: #102030;"), 1, {}},
        {"a colour with a syntax error",
         L"colour.skn",
         document("colour: rgb(255,zz,0;"),
         1,
         {L"colour.skn(4): buttonex / normal / text: ", L"\"rgb(255,zz,0\" is no colour"}},
        {"an empty font", L"font.skn", document("font: ;;;"), 1, {L"font.skn(4): ", L"needs a face and a size"}},
        {"malformed XML",
         L"broken.skn",
         "<Skin>\r\n<Component id=\"c\">\r\n</Skin>",
         0,
         {L"broken.skn: not well-formed XML", L"line 3"}},
        {"an end tag left open at its line's end",
         L"open.skn",
         "<Skin>\r\n<Component id=\"buttonex\">\r\n<State id=\"normal\">\r\n<Property id=\"text\">8</Property\r\n"
         "</State></Component></Skin>",
         0,
         {L"open.skn: not well-formed XML", L"at line 4"}},
        {"a 0-byte PNG",
         L"zero.skn",
         document("empty.png"),
         -2,
         {L"zero.skn(4): buttonex / normal / text: the file \"empty.png\" is missing, empty"}},
        {"a foreign node",
         L"foreign.skn",
         "<Skin>\r\n<Component id=\"c\">\r\n<State id=\"s\">\r\n<Property id=\"a\">8</Property>\r\n<!-- x "
         "-->\r\n</State></Component></Skin>",
         -1,
         {L"foreign.skn: line 5: only Component, State and Property elements"}},
        {"no document", L"", "", 0, {L"LoadSkin \"nothing\": no skin document could be read"}},
        {"a whole value written as a colour", L"hash.skn", document("#12345"), 1, {L"\"#12345\" is no colour"}},
        {"a colour item that is no colour",
         L"word.skn",
         document("font: arial, 8; colour: notacolour;"),
         1,
         {L"word.skn(4): buttonex / normal / text: ", L"item \"colour\": \"notacolour\" is no colour and no number"}},
        {"a colour with an opacity fraction", L"rgba.skn", document("rgba(85,136,238,0.5)"), 1, {}},
        {"a PNG cut after 60 bytes",
         L"cut.skn",
         document("cut.png"),
         1,
         {L"cut.skn(4): buttonex / normal / text: the file \"cut.png\" is named as an image, but no icon or image "
          L"loader reads it"}},
        {"a text file named .png",
         L"text.skn",
         document("text.png"),
         1,
         {L"text.skn(4): ", L"the file \"text.png\" is named as an image"}},
        {"a pack holding its document in a folder",
         L"sub.sknz",
         makeZip({{"sub/define_skin.xml", document("8")}, {"sub/pic.png", pngBytes()}}),
         0,
         {L"LoadSkin \"sub\": ", L"sub.sknz: the pack holds no entry \"define_skin.xml\" at its top",
          L"it holds \"sub/define_skin.xml\""}},
        {"a pack without a document",
         L"nodoc.sknz",
         makeZip({{"pic.png", pngBytes()}}),
         0,
         {L"nodoc.sknz: the pack holds no entry \"define_skin.xml\"", L"its entries: \"pic.png\""}},
        // Slips that load all the same, each with its line.
        {"a property misspelt",
         L"p1.skn",
         property("buttonex", "normal", "backgound", "#3366cc"),
         1,
         {L"p1.skn(4): buttonex / normal / backgound: a button reads no property \"backgound\" (did you mean "
          L"\"background\"?)"}},
        {"a state misspelt",
         L"p2.skn",
         property("buttonex", "presed", "background", "#224499"),
         1,
         {L"p2.skn(4): buttonex / presed / background: a button reads no state \"presed\" (did you mean "
          L"\"pressed\"?)"}},
        {"a component misspelt",
         L"p3.skn",
         property("buttonx", "normal", "background", "#3366cc"),
         1,
         {L"p3.skn(4): buttonx / normal / background: no control reads the component \"buttonx\" unless a program "
          L"names it (did you mean \"buttonex\"?)"}},
        {"an item misspelt",
         L"p4.skn",
         document("font: tahoma, 9; colur: white;"),
         1,
         {L"p4.skn(4): buttonex / normal / text: a button reads no item \"colur\" of \"text\" (did you mean "
          L"\"colour\"?)"}},
        {"a slice rectangle larger than its image",
         L"p5.skn",
         property("buttonex", "normal", "border image", "frame24.bmp; left: 6; top: 6; right: 30; bottom: 30;"),
         1,
         {L"p5.skn(4): buttonex / normal / border image: the slice rectangle left 6, top 6, right 30, bottom 30 does "
          L"not fit the 24 x 24 image \"frame24.bmp\""}},
        {"a gradient of a kind and one colour",
         L"p6.skn",
         property("buttonex", "normal", "background", "gradient: vertical, #10284a;"),
         1,
         {L"p6.skn(4): buttonex / normal / background: item \"gradient\" needs two colours after its kind"}},
        {"a colour with a field that is no number",
         L"p7.skn",
         property("buttonex", "normal", "background", "rgb(39,80,zz)"),
         1,
         {L"p7.skn(4): buttonex / normal / background: \"rgb(39,80,zz)\": \"zz\" is no number: it reads as 0"}},
        {"a \"..\" that climbs out of the skin folder before the extension's dot",
         L"climb.skn",
         document("sub/../../outside.bmp"),
         -2,
         {L"climb.skn(4): buttonex / normal / text: the file \"sub/../../outside.bmp\" is missing, empty or outside "
          L"the skin folder: the load stops (-2)"}},
        {"a \"..\" that stays inside the skin folder", L"inside.skn", document("sub/../frame24.bmp"), 1, {}},
        {"a slice rectangle that fits",
         L"p8.skn",
         property("buttonex", "normal", "border image", "frame24.bmp; left: 6; top: 6; right: 18; bottom: 18;"),
         1,
         {}},
        {"a mask borrowing its frame's slice rectangle, too large for it",
         L"b1.skn",
         framed("mask16.bmp"),
         1,
         {L"b1.skn(5): buttonex / normal / border mask: the slice rectangle left 6, top 6, right 18, bottom 18 (the "
          L"border image's, line 4) does not fit the 16 x 16 image \"mask16.bmp\"",
          L"no mask is cut from it"}},
        {"a mask borrowing its frame's slice rectangle, which fits", L"b2.skn", framed("frame24.bmp"), 1, {}},
        {"a face neither installed nor carried",
         L"f1.skn",
         document("font: Papyrus Nonexistent, 9; colour: white;"),
         1,
         {L"f1.skn(4): buttonex / normal / text: the face \"papyrus nonexistent\" is neither installed nor carried by "
          L"the skin"}},
        {"a bare \"&\" item",
         L"f2.skn",
         document("font: tahoma, 9; &amp;; colour: white;"),
         1,
         {L"f2.skn(4): buttonex / normal / text: a button reads no item \"&\" of \"text\""}},
        {"a \",\" typed for \";\" runs the colour into the font",
         L"f3.skn",
         document("font: tahoma, 9, bold, colour: white;"),
         1,
         {L"f3.skn(4): buttonex / normal / text: item \"font\": \"colour\" is no style word", L"typed for"}},
    };
    // The sizes of both bitmaps matter, since the log is expected to quote them as 24 x 24 and 16
    // x 16.
    writeFile(folder_ + L"frame24.bmp", filefixtures::bmpFile(24, 24, 6, 0x1e3c78, 0xffffff));
    writeFile(folder_ + L"mask16.bmp", filefixtures::bmpFile(16, 16, 4, 0xffffff, 0));
    writeFile(folder_ + L"empty.png", "");
    // The first 60 bytes still begin with the PNG signature, so the file looks like an image at
    // its start but cannot be read as one. Unlike the empty file, it does not stop the load.
    writeFile(folder_ + L"cut.png", pngBytes().substr(0, 60));
    writeFile(folder_ + L"text.png", "This is a text file, not a picture.\r\n");
    for (const Case &c : cases) {
        const std::wstring file = c.file;
        if (!file.empty())
            writeFile(folder_ + file, c.content);
        log.lines.clear();
        // Cuts the name at its first dot, so "colour.skn" is loaded as "colour" and the packs are
        // found without their extension. The case without a file asks for "nothing", which no case
        // writes.
        const INT_PTR result = LoadSkin(file.empty() ? L"nothing" : file.substr(0, file.find(L'.')).c_str());
        if (c.result == 1) {
            EXPECT_GT(result, 0) << c.what;
            // Freed before the log is examined, so a line written while freeing would also count
            // against a case that expects none.
            FreeSkin(result);
        } else {
            EXPECT_EQ(result, c.result) << c.what;
        }
        if (c.parts.empty()) {
            // The text after the assertion is evaluated only when it fails, that is when the log
            // has a line, so front() is not called on an empty list.
            EXPECT_TRUE(log.lines.empty()) << c.what << ": " << narrow(log.lines.front());
            continue;
        }
        // The log may hold further lines as well. It is enough that one of them contains all the
        // parts.
        const bool found = std::any_of(log.lines.begin(), log.lines.end(), [&](const std::wstring &line) {
            return std::all_of(c.parts.begin(), c.parts.end(),
                               [&](const std::wstring &part) { return line.find(part) != std::wstring::npos; });
        });
        EXPECT_TRUE(found) << c.what << ": " << (log.lines.empty() ? "nothing logged" : narrow(log.lines.front()));
    }
    // The sink still points at the local list, so it has to be taken off before the test returns.
    setSkinLogSink(nullptr, nullptr);
}

TEST_F(SkinFiles, HostilePacksAndFolders)
{
    const std::string one = "<Property id=\"background\">8;</Property>";
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE Skin [<!ENTITY l0 \"ha\">";
    // Each entity consists of ten references to the one before: l1 is 10 times "ha", l2 is 100
    // times, and l9 would be a thousand million times, about two thousand million characters. The
    // document must be refused and not expanded.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs +=
        "]><Skin><Component id=\"c\"><State id=\"s\"><Property id=\"p\">&l9;</Property></State></Component></Skin>";
    const std::string good = makeZip({{"a.png", pngBytes()}, {"define_skin.xml", skinXml(one)}});
    // A stored entry whose local header declares 2 GB.
    std::string declared2GB;
    // Appends a number with its low byte first, as the ZIP format stores it: 0x04034b50 becomes
    // the bytes 50 4B 03 04.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            declared2GB += char((v >> (8 * i)) & 0xFF);
    };
    // The local header field by field: signature, version needed, flags, method 0 for stored,
    // time, date and checksum.
    put(0x04034b50, 4), put(10, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 4);
    // Compressed and full size are both declared as 2 GB, followed by the name's length, 15 for
    // "define_skin.xml", and no extra field. The real content is far shorter, and no central
    // directory follows.
    put(0x80000000u, 4), put(0x80000000u, 4), put(15, 2), put(0, 2);
    declared2GB += "define_skin.xml" + skinXml(one);

    // Files outside the skin folder that a hostile skin must never reach.
    const std::wstring outside = parent_ + L"outside.png";
    // A valid image, so that a load reaching it would succeed and show up in the result instead of
    // failing for another reason.
    writeFile(outside, pngBytes());

    // Result 1: the skin loads, with the value as plain text and no object; -2:
    // refused. A name whose ".." climbs out of the folder is refused, though by
    // the rule of values a name that begins with "." names no file.
    struct Case {
        const char *what;
        std::string pack;
        INT_PTR result;
    };
    // Two kinds of refusal: -2 when a value names a file outside the skin folder, and 0 when the
    // pack yields no document at all. Entries with an absolute or network path do not count as the
    // document, although their last part has the right name.
    const Case cases[] = {
        {"zip-slip entry named in a value",
         makeZip({{"../escape.png", pngBytes()},
                  {"define_skin.xml", skinXml("<Property id=\"image\">../escape.png</Property>")}}),
         -2},
        {"parent folder named in a value",
         makeZip({{"define_skin.xml", skinXml("<Property id=\"image\">..\\outside.png</Property>")}}), -2},
        {"absolute name in a value",
         makeZip({{"define_skin.xml", skinXml("<Property id=\"image\">" + narrow(outside) + "</Property>")}}), -2},
        {"absolute and UNC entry names",
         makeZip({{"C:\\define_skin.xml", skinXml(one)},
                  {"\\\\server\\share\\define_skin.xml", skinXml(one)},
                  {"/define_skin.xml", skinXml(one)}}),
         0},
        {"billion laughs", makeZip({{"define_skin.xml", laughs}}), 0},
        {"2 GB declared entry", declared2GB, 0},
        {"truncated archive", good.substr(0, good.size() / 2), 0},
        {"no document entry", makeZip({{"a.png", pngBytes()}, {"skin.xml", skinXml(one)}}), 0},
    };
    // Listed before the loop and compared after it, so an entry unpacked as "../escape.png" would
    // be noticed as a new name in the parent folder.
    const std::vector<std::wstring> parentBefore = namesIn(parent_);
    for (const Case &c : cases) {
        // Every case writes over the same pack, which keeps the listing of the folder at one name.
        writeFile(folder_ + L"hostile.sknz", c.pack);
        const int before = skinCount();
        const INT_PTR result = LoadSkin(L"hostile");
        if (c.result == 1) {
            ASSERT_GT(result, 0) << c.what;
            EXPECT_EQ(0u, getSkinPropertyObject(result, L"buttonex", L"normal", L"image")) << c.what;
            FreeSkin(result);
        } else {
            EXPECT_EQ(c.result, result) << c.what;
        }
        EXPECT_EQ(before, skinCount()) << c.what;
        EXPECT_EQ(start_, currentDirectory()) << c.what;
        // Reading a pack must unpack nothing beside it.
        EXPECT_EQ((std::vector<std::wstring>{L"hostile.sknz"}), namesIn(folder_)) << c.what;
    }
    EXPECT_EQ(parentBefore, namesIn(parent_)) << "nothing written outside the skin folder";

    // An absolute name in a skin folder document.
    writeFile(folder_ + L"loose.skn", skinXml("<Property id=\"image\">" + narrow(outside) + "</Property>"));
    // The same refusal applies to a loose document, not just to one inside a pack.
    EXPECT_EQ(-2, LoadSkin(L"loose"));
}

TEST_F(SkinFiles, SaveSkinRefusals)
{
    // The folder stands beside the skin folder, under the same parent, so its file is real and
    // readable but outside.
    const std::wstring other = parent_ + L"elsewhere\\";
    CreateDirectoryW(other.c_str(), nullptr);
    writeFile(other + L"far.png", pngBytes());
    const INT_PTR skin = CreateSkin(L"refused");
    // Application code may name any file; saving copies only what lies inside the skin folder.
    ASSERT_EQ(1, SetSkinProperty(skin, L"buttonex", L"normal", L"image", (other + L"far.png").c_str()));
    // The save reports failure yet still writes outer\outer.skn, which the check on the document
    // below reads. A caller must not take the presence of that file for success.
    EXPECT_EQ(0, SaveSkin(skin, L"outer", 0)) << "a skipped file is a failure";
    EXPECT_FALSE(exists(folder_ + L"outer\\far.png"));
    // The document does not carry the outside path.
    EXPECT_NE(std::string::npos, readFile(folder_ + L"outer\\outer.skn").find(">far.png</Property>"));
    EXPECT_EQ(0, SaveSkin(skin, L"outerpack", SKINSAVE_PACK));

    const INT_PTR plain = CreateSkin(L"plainskin");
    SetSkinProperty(plain, L"buttonex", L"normal", L"background", L"8;");
    // A file with the target's base name: fail instead of writing into the current directory.
    writeFile(folder_ + L"taken", "x");
    EXPECT_EQ(0, SaveSkin(plain, L"taken", 0));
    // With no folder to go into, the document must not land directly in the skin folder either.
    EXPECT_FALSE(exists(folder_ + L"taken.skn"));

    // Each refusal says why in the skin log, naming the target.
    struct Log {
        std::vector<std::wstring> lines;
    } log;
    setSkinLogSink([](const std::wstring &line, void *context) { static_cast<Log *>(context)->lines.push_back(line); },
                   &log);
    struct Case {
        const wchar_t *target;
        int result;
        // The first text must stand at the start of the line, the others anywhere in it, because
        // the full path of the temporary folder comes between them.
        std::vector<std::wstring> logged;  // texts the one line of the log holds; none: no line
    };
    // An extension on the target is dropped, so "ok.skn" is saved as ok\ok.skn. A target may lie
    // in a subfolder that exists, as "sub" does once it is created below, but a missing one is not
    // created. A trailing backslash leaves no file name and is refused.
    const Case cases[] = {
        {L"bad:name", 0, {L"SaveSkin \"bad:name\": the target is no usable file name"}},
        {L"bad\"name", 0, {L"SaveSkin \"bad\"name\": the target is no usable file name"}},
        {L"folder\\", 0, {L"SaveSkin \"folder\\\": the target is no usable file name"}},
        {L"ok.skn", 1, {}},
        {L"sub\\inner", 1, {}},
        {L"nosuchdir\\x", 0, {L"SaveSkin \"nosuchdir\\x\": the target folder \"", L"\\nosuchdir\\\" does not exist"}},
        {L"out\\copy", 0, {L"SaveSkin \"out\\copy\": the target folder \"", L"\\out\\\" does not exist"}},
        {L"taken", 0, {L"SaveSkin \"taken\": a file \"", L"\\taken\" stands where the skin's folder would go"}},
    };
    CreateDirectoryW((folder_ + L"sub").c_str(), nullptr);
    for (const Case &c : cases) {
        log.lines.clear();
        EXPECT_EQ(c.result, SaveSkin(plain, c.target, 0)) << narrow(c.target);
        EXPECT_EQ(start_, currentDirectory()) << narrow(c.target);
        if (c.logged.empty()) {
            EXPECT_TRUE(log.lines.empty()) << narrow(c.target) << ": " << narrow(log.lines.front());
            continue;
        }
        // One refusal gives one line, not one for each step that failed. The ASSERT also keeps the
        // access to the first line valid.
        ASSERT_EQ(1u, log.lines.size()) << narrow(c.target);
        EXPECT_EQ(0u, log.lines[0].find(c.logged[0])) << narrow(log.lines[0]);
        for (const std::wstring &part : c.logged)
            EXPECT_NE(std::wstring::npos, log.lines[0].find(part)) << narrow(log.lines[0]);
    }
    log.lines.clear();
    // The same failing save as above, now with the log attached: the line must name the file and
    // the component, state and property that refer to it.
    EXPECT_EQ(0, SaveSkin(skin, L"outer", 0));
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ(0u, log.lines[0].find(L"SaveSkin \"outer\": the file \""));
    EXPECT_NE(std::wstring::npos,
              log.lines[0].find(L"far.png\" of buttonex / normal / image is not inside the skin folder"))
        << narrow(log.lines[0]);
    log.lines.clear();
    EXPECT_EQ(0, SaveSkin(0, L"x", 0));
    EXPECT_EQ(1u, log.lines.size()) << "no such skin";
    setSkinLogSink(nullptr, nullptr);
    EXPECT_TRUE(exists(folder_ + L"ok\\ok.skn"));
    EXPECT_TRUE(exists(folder_ + L"sub\\inner\\inner.skn"));

    // A skin whose name is a path is not saved under that name.
    const INT_PTR pathName = CreateSkin(L"..\\escaped");
    SetSkinProperty(pathName, L"buttonex", L"normal", L"background", L"8;");
    EXPECT_EQ(0, SaveSkin(pathName, L"", 0));
    EXPECT_FALSE(exists(parent_ + L"escaped"));
    EXPECT_EQ(0, SaveSkin(0, L"x", 0));
    for (INT_PTR s : {skin, plain, pathName})
        FreeSkin(s);
}

// A saved document that cannot replace the one there (read-only, open
// elsewhere) fails the save and stays as it was, whatever the system's rename
// would do; nothing planted where a temporary may go is written through.
TEST_F(SkinFiles, SaveSkinReplacesOnlyWhatMayBeReplaced)
{
    const INT_PTR skin = CreateSkin(L"kept");
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"8;");
    ASSERT_EQ(1, SaveSkin(skin, L"kept", 0));
    ASSERT_EQ(1, SaveSkin(skin, L"kept", SKINSAVE_PACK));
    const std::wstring document = folder_ + L"kept\\kept.skn", pack = folder_ + L"kept.sknz";
    const std::string savedDocument = readFile(document), savedPack = readFile(pack);
    // The value changes from 8 to 9 after the copies are read, so a document that was replaced
    // against the rule would differ from them.
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"9;");

    for (const std::wstring &file : {document, pack})
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(0, SaveSkin(skin, L"kept", 0));
    EXPECT_EQ(0, SaveSkin(skin, L"kept", SKINSAVE_PACK));
    EXPECT_EQ(savedDocument, readFile(document));
    EXPECT_EQ(savedPack, readFile(pack));
    // Writable again, so that the next failure is due to the open handle alone and the later save
    // can succeed.
    for (const std::wstring &file : {document, pack})
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    // The handle shares reading but neither writing nor deleting, so the document cannot be
    // replaced while it is open.
    HANDLE held = CreateFileW(document.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(0, SaveSkin(skin, L"kept", 0));
    CloseHandle(held);
    EXPECT_EQ(savedDocument, readFile(document));
    // The failed saves must also have cleared away their temporary files.
    EXPECT_EQ((std::vector<std::wstring>{L"kept.skn"}), namesIn(folder_ + L"kept\\"));

    // A hard link to another file at the first name drawn, a folder at the second.
    const std::wstring victim = folder_ + L"victim.txt";
    writeFile(victim, "another file");
    // The link and victim.txt are the same file under two names, so writing into the link would
    // change the victim's text.
    ASSERT_TRUE(CreateHardLinkW(rt::temporaryNameBeside(document, 1).c_str(), victim.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(rt::temporaryNameBeside(document, 2).c_str(), nullptr));
    {
        // While this object lives, the names drawn are those for 1, 2 and 3. The first two are
        // taken, by the link and the folder, so the save has to pass over them and succeed with
        // the third.
        KnownTemporaryNames names({1, 2, 3});
        EXPECT_EQ(1, SaveSkin(skin, L"kept", 0));
    }
    EXPECT_EQ("another file", readFile(victim));
    // The new value has arrived, so the save did replace the document and did not merely report
    // success.
    EXPECT_NE(std::string::npos, readFile(document).find(">9;</Property>"));

    // The raw namespace in either spelling is refused before anything is written.
    for (const wchar_t *prefix : {L"\\\\?\\", L"\\\\?/", L"\\??\\"}) {
        EXPECT_EQ(0, SaveSkin(skin, (prefix + folder_ + L"raw").c_str(), 0)) << narrow(prefix);
        EXPECT_EQ(start_, currentDirectory());
    }
    EXPECT_FALSE(exists(folder_ + L"raw"));
    FreeSkin(skin);
}

// A load that finds the skin folder current already (named in another case, or
// as a folder relative to it) resolves the same files and leaves the directory.
TEST_F(SkinFiles, LoadsWhenTheSkinFolderIsCurrentAlready)
{
    const std::string document = skinXml("<Property id=\"image\">pic.png</Property>");
    writeFile(folder_ + L"pic.png", pngBytes());
    writeFile(folder_ + L"loose.skn", document);
    // The pack holds the document alone, so its image has to be found as a loose file in the skin
    // folder.
    writeFile(folder_ + L"packed.sknz", makeZip({{"define_skin.xml", document}}));
    CreateDirectoryW((folder_ + L"inner").c_str(), nullptr);
    writeFile(folder_ + L"inner\\inner.skn", skinXml("<Property id=\"image\">inner.png</Property>"));
    writeFile(folder_ + L"inner\\inner.png", pngBytes());
    // File names on Windows ignore case, so the path in capitals names the same folder although
    // the two strings differ.
    std::wstring upper = folder_;
    for (wchar_t &c : upper)
        c = towupper(c);
    struct Case {
        const wchar_t *folder;
        bool enterFirst;
    };
    // The folder is current under the same spelling, in capitals and as ".", and in the last case
    // not current at all. The "." names the right folder only because the directory is entered
    // first. The table points into folder_ and upper, so neither string may change while the loop
    // runs.
    const Case cases[] = {{folder_.c_str(), true}, {upper.c_str(), true}, {L".", true}, {folder_.c_str(), false}};
    for (const Case &c : cases) {
        if (c.enterFirst) {
            ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
        }
        ASSERT_EQ(1, SetSkinFolder(c.folder));
        const std::wstring before = currentDirectory();
        // One name for each form: a loose document, a pack and a folder. The image of "inner" lies
        // in its own folder and not in the skin folder.
        for (const wchar_t *name : {L"loose", L"packed", L"inner"}) {
            const INT_PTR skin = LoadSkin(name);
            ASSERT_GT(skin, 0) << narrow(name);
            EXPECT_NE(0u, getSkinPropertyObject(skin, L"buttonex", L"normal", L"image")) << narrow(name);
            FreeSkin(skin);
            EXPECT_EQ(before, currentDirectory()) << narrow(name);
        }
        // Back to the directory of the start, which the next case and the check in TearDown rely
        // on.
        SetCurrentDirectoryW(start_.c_str());
    }
    SetSkinFolder(folder_.c_str());
}

TEST_F(SkinFiles, SetSkinFolder)
{
    EXPECT_EQ(0, SetSkinFolder(L""));
    // A refused folder must leave the one in force untouched, as the next check shows.
    EXPECT_EQ(0, SetSkinFolder((folder_ + L"nothere").c_str()));
    EXPECT_EQ(folder_, skinFolder);
    const std::wstring noSlash = folder_.substr(0, folder_.size() - 1);
    // A path without its final backslash is accepted and stored with one, so names can be appended
    // to skinFolder directly.
    EXPECT_EQ(1, SetSkinFolder(noSlash.c_str()));
    EXPECT_EQ(folder_, skinFolder);
}

TEST(SkinFilesFonts, CommonFaces)
{
    // Case and surrounding blanks do not matter, and part of a face's name is enough, as "ar" and
    // "new" show. "arial.bold" counts as common but ".arial", with nothing before its dot, does
    // not, nor does an empty or blank name.
    const struct {
        const wchar_t *face;
        int common;
    } cases[] = {
        {L"Arial", 1},      {L"COURIER NEW", 1}, {L"ar", 1},       {L"sans", 1}, {L"new", 1}, {L" tahoma ", 1},
        {L"arial.bold", 1}, {L"marlett", 0},     {L"segoe ui", 0}, {L"", 0},     {L"   ", 0}, {L".arial", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.common, isCommonFontFace(c.face)) << narrow(c.face);
}
