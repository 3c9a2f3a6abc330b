// skin_load_bounds_test.cpp - what a skin file may make a load cost, and what a
// load keeps from the other threads: small hostile packs (one picture of 33
// million pixels; one picture named by many values; hundreds of font values
// naming one font file; more font files than a skin may register) are bounded
// by counts (pictures shared, pixels refused, faces registered), each refusal
// with a line of the log naming the file, line and property; a thread's skin
// reads go on while another thread's load is held inside its file reading;
// and a value that names a file through a link out of the skin folder is
// refused.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "ostrel.h"
#include "runtime/threads.h"
#include "skin/skin_files.h"
#include "skin/skin_log.h"
#include "skin/skin_objects.h"
#include "skin/skin_tree.h"
#include "face_registrations.h"
#include "testsupport.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/folder_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using filefixtures::makeZip;

std::string narrow(const std::wstring &w)
{
    return std::string(w.begin(), w.end());
}

void writeFile(const std::wstring &path, const std::string &data)
{
    FILE *f = _wfopen(path.c_str(), L"wb");
    ASSERT_TRUE(f != nullptr) << narrow(path);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

void appendPngBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), size);
}
void flushNothing(png_structp) {}

// A PNG of one grey, 1 bit a pixel and deflated as hard as zlib can: a picture
// of tens of millions of pixels in a few kilobytes, as a hostile pack has it.
std::string solidPng(int width, int height)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width + 7) / 8, 0xFF);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string skinDocument(const std::string &properties)
{
    return "<?xml version=\"1.0\"?>\n<Skin>\n<Component id=\"buttonex\">\n<State id=\"normal\">\n" + properties +
           "</State>\n</Component>\n</Skin>\n";
}

std::string property(const std::string &name, const std::string &value)
{
    return "<Property id=\"" + name + "\">" + value + "</Property>\n";
}

// The lines of the skin log while it lives.
struct SkinLogLines {
    std::vector<std::wstring> lines;
    rt::Mutex lock;  // loads on other threads write too
    SkinLogLines()
    {
        setSkinLogSink(
            [](const std::wstring &line, void *context) {
                auto *self = static_cast<SkinLogLines *>(context);
                rt::MutexLock hold(self->lock);
                self->lines.push_back(line);
            },
            this);
    }
    ~SkinLogLines() { setSkinLogSink(nullptr, nullptr); }
    // The lines that hold every one of the texts.
    int count(std::initializer_list<std::wstring> texts)
    {
        rt::MutexLock hold(lock);
        int found = 0;
        for (const std::wstring &line : lines) {
            bool all = true;
            for (const std::wstring &text : texts)
                all = all && line.find(text) != std::wstring::npos;
            found += all ? 1 : 0;
        }
        return found;
    }
};

class SkinLoadBounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitialiseToolkit(); }

    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder of its own each run: private faces stay registered for the
        // process by their file's path, and a repeated test names new files.
        static int runs = 0;
        root_ = std::wstring(temp) + L"ostrel_skinbounds_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++runs) + L"_" + std::wstring(info->name(), info->name() + strlen(info->name())) +
                L"\\";
        folderfixtures::removeTree(root_);
        CreateDirectoryW(root_.c_str(), nullptr);
        folder_ = root_ + L"skins\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
        ASSERT_EQ(1, SetSkinFolder(folder_.c_str()));
    }
    void TearDown() override { folderfixtures::removeTree(root_); }

    std::wstring root_, folder_;
};

using facecount::countFaceRegistrations;
using facecount::fileFaceAdds;
using facecount::memoryFaceAdds;

std::string windowsFont(const wchar_t *file)
{
    wchar_t fonts[MAX_PATH];
    GetWindowsDirectoryW(fonts, MAX_PATH);
    return filefixtures::readFile(std::wstring(fonts) + L"\\Fonts\\" + file);
}

}  // namespace

// A pack of a few kilobytes: a picture of 5,792 x 5,792 pixels (the most the
// decoder takes at all), one of 2,048 x 2,048 named by eight values, and a
// small one after them. The eight share one decoded picture, which takes all
// the pixels a skin may ask for, so the small one and the huge one are
// refused without being decoded: the skin loads, they draw nothing, and the
// log says why. Three buttons then show the skin.
TEST_F(SkinLoadBounds, PicturesAreDecodedOncePerFileWithinTheSkinsPixels)
{
    const std::string huge = solidPng(5792, 5792), edge = solidPng(2048, 2048), small = solidPng(4, 4);
    ASSERT_FALSE(huge.empty());
    std::string properties;
    for (int i = 0; i < 8; ++i)
        properties += property("image " + std::to_string(i), "edge.png");
    properties += property("overlay image", "small.png") + property("background image", "huge.png");
    const std::string pack = makeZip(
        {{"huge.png", huge}, {"edge.png", edge}, {"small.png", small}, {"define_skin.xml", skinDocument(properties)}});
    EXPECT_LT(pack.size(), 64u * 1024u) << "a small pack";
    writeFile(folder_ + L"pictures.sknz", pack);

    SkinLogLines log;
    const size_t objectsBefore = liveSkinObjectCount();
    const INT_PTR skin = LoadSkin(L"pictures");
    ASSERT_GT(skin, 0);
    const uint64_t shared = getSkinPropertyObject(skin, L"buttonex", L"normal", L"image 0");
    EXPECT_NE(shared, 0u);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(getSkinPropertyObject(skin, L"buttonex", L"normal", (L"image " + std::to_wstring(i)).c_str()), shared)
            << "value " << i << " shares the one decoded picture";
    EXPECT_EQ(liveSkinObjectCount(), objectsBefore + 1) << "one object made for the eight values";
    EXPECT_EQ(getSkinPropertyObject(skin, L"buttonex", L"normal", L"overlay image"), 0u);
    EXPECT_EQ(getSkinPropertyObject(skin, L"buttonex", L"normal", L"background image"), 0u);
    // File, line, property and what was refused.
    EXPECT_EQ(log.count({L"pictures.sknz", L"(13): buttonex / normal / overlay image", L"\"small.png\" has 16 pixels",
                         L"refused"}),
              1);
    EXPECT_EQ(
        log.count({L"(14): buttonex / normal / background image", L"\"huge.png\" has 33547264 pixels", L"refused"}), 1);

    HWND parent = testsupport::createTestWindow(400, 200);
    INT_PTR buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = CreateButtonEx(parent, Ostrel_Any, 10 + 120 * i, 10, 110, 60, L"Bounded", 0, 0, 0, 0, skin);
        EXPECT_NE(buttons[i], 0);
    }
    ShowWindow(parent, SW_SHOW);
    UpdateWindow(parent);
    testsupport::pumpUntilIdle();
    for (INT_PTR button : buttons)
        FreeButtonEx(button);
    DestroyWindow(parent);
    EXPECT_EQ(FreeSkin(skin), 1);
    EXPECT_EQ(liveSkinObjectCount(), objectsBefore);
}

// Hundreds of font values whose faces are all found in one entry of the pack
// register that font file once; a skin that names more font files than it may
// register gets the first of them, and a line of the log for the rest.
TEST_F(SkinLoadBounds, FontFilesAreRegisteredOnceAndBounded)
{
    ASSERT_TRUE(countFaceRegistrations());
    const std::string tahoma = windowsFont(L"tahoma.ttf");
    ASSERT_FALSE(tahoma.empty());
    // Every face is a piece of the entry's name, and so finds that entry.
    const std::string entry = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string properties;
    int faces = 0;
    for (size_t from = 0; from < entry.size() && faces < 400; ++from)
        for (size_t length = 2; from + length <= entry.size() && faces < 400; ++length, ++faces)
            properties +=
                property("text " + std::to_string(faces), "font: " + entry.substr(from, length) + ", 9; colour: red;");
    ASSERT_EQ(faces, 400);
    writeFile(folder_ + L"faces.sknz",
              makeZip({{entry + ".ttf", tahoma}, {"define_skin.xml", skinDocument(properties)}}));
    memoryFaceAdds = fileFaceAdds = 0;
    const INT_PTR skin = LoadSkin(L"faces");
    ASSERT_GT(skin, 0);
    EXPECT_EQ(memoryFaceAdds.load(), 1) << "one font file, registered once for its 400 faces";
    EXPECT_NE(getSkinPropertyObject(skin, L"buttonex", L"normal", L"text 399"), 0u) << "every value has its font";
    EXPECT_EQ(FreeSkin(skin), 1);

    // 24 font files (of a few bytes: the registrations are counted, not
    // their fonts) beside a skin's document, one face each.
    CreateDirectoryW((folder_ + L"manyfaces").c_str(), nullptr);
    properties.clear();
    for (int i = 0; i < 24; ++i) {
        const std::string face = "boundface" + std::to_string(i);
        writeFile(folder_ + L"manyfaces\\" + std::wstring(face.begin(), face.end()) + L".fnt", "not a font " + face);
        properties += property("text " + std::to_string(i), "font: " + face + ", 9;");
    }
    writeFile(folder_ + L"manyfaces\\manyfaces.skn", skinDocument(properties));
    SkinLogLines log;
    memoryFaceAdds = fileFaceAdds = 0;
    const INT_PTR many = LoadSkin(L"manyfaces");
    ASSERT_GT(many, 0);
    EXPECT_EQ(fileFaceAdds.load(), 16);
    EXPECT_EQ(log.count({L"manyfaces.skn(", L"buttonex / normal / text 16", L"\"boundface16\" is refused"}), 1);
    EXPECT_EQ(log.count({L"is refused: a skin registers at most 16 font files"}), 8);
    EXPECT_EQ(FreeSkin(many), 1);
}

// A load held inside its file reading (by the seam, on another thread)
// keeps no skin function of this thread waiting: the skins are read and
// changed meanwhile, and the loaded skin appears only once its load is done.
TEST_F(SkinLoadBounds, SkinCallsGoOnWhileAnotherThreadsLoadReadsItsFiles)
{
    writeFile(folder_ + L"slow.png", solidPng(64, 64));
    writeFile(folder_ + L"slow.skn",
              skinDocument(property("image", "slow.png") + property("text", "font: tahoma, 9;")));
    const INT_PTR other = CreateSkin(L"other skin");
    ASSERT_EQ(SetSkinProperty(other, L"buttonex", L"normal", L"background", L"#102030"), 1);

    struct Held {
        HANDLE reached = rt::createEvent(true), release = rt::createEvent(true);
    };
    static Held *held;
    Held gate;
    held = &gate;
    skinDocumentReadSeam = [](const std::wstring &) {
        rt::setEvent(held->reached);
        rt::waitEvent(held->release, 60000);
    };
    std::atomic<INT_PTR> loaded{0};
    std::thread loader([&] { loaded = LoadSkin(L"slow"); });
    ASSERT_TRUE(rt::waitEvent(gate.reached, 30000)) << "the load reached its reading";

    // What this thread does while the load is held: a generous time-out only
    // guards against a wait that never ends (it would hang the program).
    std::atomic<bool> done{false};
    std::wstring name, value;
    INT_PTR found = -1, copy = 0;
    std::thread reader([&] {
        name = GetSkinName(other);
        value = GetSkinProperty(other, L"buttonex", L"normal", L"background");
        found = FindSkin(L"slow");
        SetSkinProperty(other, L"buttonex", L"hot", L"background", L"#405060");
        copy = CopySkin(other);
        FreeSkin(copy);
        done = true;
    });
    const bool finished = testsupport::waitUntil([&] { return done.load(); }, 30000);
    EXPECT_TRUE(finished) << "skin calls waited for another thread's load";
    rt::setEvent(gate.release);
    reader.join();
    loader.join();
    skinDocumentReadSeam = nullptr;

    EXPECT_EQ(name, L"other skin");
    EXPECT_EQ(value, std::to_wstring(RGB(0x10, 0x20, 0x30)));
    EXPECT_EQ(found, 0) << "no half-made skin is seen";
    EXPECT_NE(copy, 0);
    ASSERT_GT(loaded.load(), 0);
    EXPECT_EQ(FindSkin(L"slow"), loaded.load());
    EXPECT_NE(getSkinPropertyObject(loaded, L"buttonex", L"normal", L"image"), 0u);
    FreeSkin(loaded);
    FreeSkin(other);
    rt::closeHandle(gate.reached);
    rt::closeHandle(gate.release);
}

// A link in the skin folder (or a folder link) that leads out of it is not
// followed: the value that names it counts as naming no file that may be
// used (the load stops with -2, as for a name outside the folder), with a
// line of the log; a link that stays inside the folder is followed.
TEST_F(SkinLoadBounds, LinksOutOfTheSkinFolderAreRefused)
{
    const std::wstring outside = root_ + L"outside\\";
    CreateDirectoryW(outside.c_str(), nullptr);
    const std::string png = solidPng(8, 8);
    writeFile(outside + L"secret.png", png);
    writeFile(folder_ + L"inside.png", png);
    if (!folderfixtures::makeSymbolicLink(folder_ + L"out.png", outside + L"secret.png", false) ||
        !folderfixtures::makeSymbolicLink(folder_ + L"linked", outside, true) ||
        !folderfixtures::makeSymbolicLink(folder_ + L"in.png", folder_ + L"inside.png", false))
        GTEST_SKIP() << "symbolic links cannot be made here";

    struct Case {
        const wchar_t *skin;
        const char *value;
        INT_PTR result;  // 1: a skin whose image is drawn
        const wchar_t *logged;
    };
    const Case cases[] = {
        {L"filelink", "out.png", -2, L"\"out.png\" is reached through a link that leads out of the skin folder"},
        // "linked\secret.png": the skin's own folder in the skin folder is a link.
        {L"linked", "secret.png", -2, L"\"secret.png\" is reached through a link"},
        {L"inlink", "in.png", 1, nullptr},
    };
    for (const Case &c : cases) {
        writeFile(folder_ + c.skin + L".skn", skinDocument(property("image", c.value)));
        SkinLogLines log;
        const INT_PTR result = LoadSkin(c.skin);
        if (c.result == 1) {
            ASSERT_GT(result, 0) << narrow(c.skin);
            EXPECT_NE(getSkinPropertyObject(result, L"buttonex", L"normal", L"image"), 0u) << narrow(c.skin);
            FreeSkin(result);
        } else {
            EXPECT_EQ(result, c.result) << narrow(c.skin);
            EXPECT_EQ(log.count({c.logged}), 1) << narrow(c.skin);
        }
    }
    // Values set in code may name any file, links included.
    const INT_PTR coded = CreateSkin(L"coded");
    EXPECT_EQ(SetSkinProperty(coded, L"buttonex", L"normal", L"image", L"out.png"), 1);
    FreeSkin(coded);
}
