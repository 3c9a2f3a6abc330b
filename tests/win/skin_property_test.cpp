// skin_property_test.cpp - SetSkinProperty and SetSkinPropertyItem: icons, PNG
// images and raw data from a temporary skin folder, the skin's subfolder and its
// ".sknz" pack; hostile names from a skin being loaded; gradients and fonts made
// from values; copies and frees of skins holding every kind of object; the
// current directory kept.
#include "skin/portable/skin_document.h"
#include "skin/skin_log.h"
#include "skin/skin_objects.h"
#include "skin/skin_property.h"
#include "core/colour.h"
#include "core/gradient.h"
#include "runtime/files.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include "runtime/portable/crc32.h"
#include "runtime/strings.h"
#include "runtime/zip.h"
#include "gdi_ledger.h"
#include "face_registrations.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void putBig32(Bytes &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(v >> shift));
}
void putLittle(Bytes &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

// A 2 x 2 RGBA PNG of one colour (0xRRGGBBAA), with a stored (uncompressed) zlib stream.
Bytes makePng(uint32_t rgba)
{
    Bytes raw;
    for (int y = 0; y < 2; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < 2; ++x)
            putBig32(raw, rgba);
    }
    Bytes z = {0x78, 0x01, 0x01};
    putLittle(z, uint32_t(raw.size()), 2);
    putLittle(z, uint32_t(~raw.size()) & 0xFFFF, 2);
    z.insert(z.end(), raw.begin(), raw.end());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, (b << 16) | a);

    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char *type, const Bytes &data) {
        putBig32(png, uint32_t(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        putBig32(png, rt::crc32(body.data(), body.size()));
    };
    Bytes header;
    putBig32(header, 2);
    putBig32(header, 2);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

// A 16 x 16 32-bit ".ico" file of one opaque colour (0xRRGGBB).
Bytes makeIco(uint32_t rgb)
{
    Bytes image;
    putLittle(image, 40, 4);
    putLittle(image, 16, 4);
    putLittle(image, 32, 4);  // colour and mask rows
    putLittle(image, 1, 2);
    putLittle(image, 32, 2);
    for (int i = 0; i < 6; ++i)
        putLittle(image, 0, 4);
    for (int i = 0; i < 16 * 16; ++i)
        putLittle(image, 0xFF000000u | rgb, 4);
    for (int i = 0; i < 16; ++i)
        putLittle(image, 0, 4);  // AND mask: all opaque
    Bytes ico;
    putLittle(ico, 0, 2);
    putLittle(ico, 1, 2);
    putLittle(ico, 1, 2);
    ico.insert(ico.end(), {16, 16, 0, 0});
    putLittle(ico, 1, 2);
    putLittle(ico, 32, 2);
    putLittle(ico, uint32_t(image.size()), 4);
    putLittle(ico, 22, 4);
    ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

const Bytes rawEight = {1, 2, 3, 4, 5, 6, 7, 8};  // tag 8, like a gradient's tag

// A temporary folder laid out as:
//   root\outside.png root\x.bin root\evil\pic2.png           (outside the skin folder)
//   root\skins\pic.png icon.ico data.bin Mixed.PNG             (the skin folder)
//              rgba(1,2,3,0.5).png 12.png
//   root\skins\myskin\sub.png Inner.PNG                        (the skin's subfolder)
//   root\skins\myskin.sknz: packicon.ico packpic.png packdata.bin Upper.png
class SkinFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = rt::tempFolder() + L"ostrel_skin_" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(rt::createFolder(root));
        ASSERT_TRUE(rt::createFolder(root + L"\\skins"));
        ASSERT_TRUE(rt::createFolder(root + L"\\skins\\myskin"));
        ASSERT_TRUE(rt::createFolder(root + L"\\evil"));
        Bytes png = makePng(0x20406080), ico = makeIco(0x112233);
        write(L"outside.png", png);
        write(L"x.bin", rawEight);
        write(L"evil\\pic2.png", png);
        write(L"skins\\pic.png", png);
        write(L"skins\\icon.ico", ico);
        write(L"skins\\data.bin", rawEight);
        write(L"skins\\myskin\\sub.png", png);
        write(L"skins\\Mixed.PNG", png);
        write(L"skins\\rgba(1,2,3,0.5).png", png);  // named like a colour, and a file
        write(L"skins\\12.png", png);
        write(L"skins\\myskin\\Inner.PNG", png);
        Bytes packData(1000, 0x5A);
        rt::ZipFileWriter pack;
        ASSERT_TRUE(pack.create(root + L"\\skins\\myskin.sknz"));
        pack.addMemory(L"packicon.ico", ico.data(), ico.size());
        pack.addMemory(L"packpic.png", png.data(), png.size());
        pack.addMemory(L"packdata.bin", packData.data(), packData.size());
        pack.addMemory(L"Upper.png", png.data(), png.size());
        ASSERT_TRUE(pack.finish());
    }
    static void write(const wchar_t *name, const Bytes &data)
    {
        ASSERT_TRUE(rt::writeWholeFile(root + L"\\" + name, data.data(), data.size()));
    }
    void SetUp() override
    {
        skinFolder = root + L"\\skins";
        startDirectory = rt::currentDirectory();
    }
    void TearDown() override
    {
        for (INT_PTR skin : made)
            FreeSkin(skin);
        skinFolder.clear();
        skinLoading = 0;
        colourSchemeName = savedScheme;
        EXPECT_EQ(rt::currentDirectory(), startDirectory);
    }
    INT_PTR make(const wchar_t *name)
    {
        INT_PTR skin = CreateSkin(name);
        SetSkinAutoUpdate(skin, 0);
        made.push_back(skin);
        return skin;
    }
    SkinProperty *property(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *name)
    {
        SkinListCursorGuard keep;
        IsSkin(skin);
        return findSkinProperty(component, state, name) ? currentSkinProperty() : nullptr;
    }
    static std::wstring root;
    std::wstring startDirectory;
    std::vector<INT_PTR> made;
    std::wstring savedScheme = colourSchemeName;
};
std::wstring SkinFiles::root;

SIZE iconSize(HICON icon)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {0, 0};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

// Each value is set by the application and, as the one property of
// "myskin.skn", by LoadSkin (which keeps the folder listed, the pack read and
// the sizes found for the whole load): both give the same object.
TEST_F(SkinFiles, FilesLoadFromTheFolderTheSubfolderAndThePack)
{
    struct Case {
        const wchar_t *value;
        int result;
        int64_t kind;
        int64_t tag;
        int size;
    };
    const Case cases[] = {
        {L"pic.png", 1, SKINPROP_IMAGE, 0, 2},
        {L"mixed.png", 1, SKINPROP_IMAGE, 0, 2},    // "Mixed.PNG": names match without regard to case
        {L"sub.png", 1, SKINPROP_IMAGE, 0, 2},      // <skin name>\sub.png
        {L"inner.png", 1, SKINPROP_IMAGE, 0, 2},    // <skin name>\Inner.PNG
        {L"packpic.png", 1, SKINPROP_IMAGE, 0, 2},  // decoded from the pack
        {L"icon.ico", 1, SKINPROP_ICON, 0, 16},
        {L"ICON.ICO; width: 32; height: 32", 1, SKINPROP_ICON, 0, 32},
        {L"packicon.ico; width: 24; height: 24", 1, SKINPROP_ICON, 0, 24},  // made from memory
        {L"data.bin", 1, SKINPROP_OBJECT, 8, 0},
        {L"packdata.bin", 1, SKINPROP_OBJECT, 1000, 0},  // sized by what was read
        {L"Upper.png", -1, SKINPROP_TEXT, 0, 0},         // lower-cased: the entry is not found
        {L"missing.png", -1, SKINPROP_TEXT, 0, 0},
        {L"1.5", 1, SKINPROP_TEXT, 0, 0},  // a number names no file
        // A colour written whole names no file, though it holds a ".".
        {L"rgba(85,136,238,0.5)", 1, SKINPROP_TEXT, 0, 0},
        {L"rgba(85,136,238,0.5); x: 1", 1, SKINPROP_TEXT, 0, 0},
        // Names that hold a colour or begin as a number are still files.
        {L"rgba(1,2,3,0.5).png", 1, SKINPROP_IMAGE, 0, 2},
        {L"12.png", 1, SKINPROP_IMAGE, 0, 2},
    };
    INT_PTR skin = make(L"myskin");
    const std::wstring document = root + L"\\skins\\myskin.skn";
    int n = 0;
    for (const Case &c : cases) {
        std::wstring name = L"p" + std::to_wstring(n++);
        EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", name.c_str(), c.value), c.result) << c.value;

        const std::string xml =
            skindoc::writeSkinDocument({L"myskin", L"", L"", L"", L"", {{L"c", {{L"normal", {{name, c.value}}}}}}});
        ASSERT_TRUE(rt::writeWholeFile(document, xml.data(), xml.size()));
        const INT_PTR loaded = LoadSkin(L"myskin");
        rt::deleteFile(document);
        if (c.result < 0) {
            EXPECT_EQ(loaded, -2) << c.value;
        } else {
            ASSERT_GT(loaded, 0) << c.value;
            made.push_back(loaded);
            SkinProperty *fromFile = property(loaded, L"c", L"normal", name.c_str());
            ASSERT_NE(fromFile, nullptr);
            EXPECT_EQ(fromFile->kind, c.kind) << c.value;
            EXPECT_EQ(fromFile->tag, c.tag) << c.value;
            EXPECT_EQ(fromFile->object != 0, c.kind != SKINPROP_TEXT) << c.value;
        }

        SkinProperty *p = property(skin, L"c", L"normal", name.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value, rt::lowerCase(c.value));  // the text is stored in every case
        EXPECT_EQ(p->kind, c.kind) << c.value;
        EXPECT_EQ(p->tag, c.tag) << c.value;
        uint64_t object = getSkinPropertyObject(skin, L"c", L"normal", name.c_str());
        if (c.kind == SKINPROP_TEXT) {
            EXPECT_EQ(object, 0u) << c.value;
        } else if (c.kind == SKINPROP_ICON) {
            SIZE size = iconSize(reinterpret_cast<HICON>(object));
            EXPECT_EQ(size.cx, c.size) << c.value;
            EXPECT_EQ(size.cy, c.size) << c.value;
        } else if (c.kind == SKINPROP_IMAGE) {
            BITMAP bitmap{};
            ASSERT_TRUE(GetObjectW(reinterpret_cast<HBITMAP>(object), sizeof bitmap, &bitmap)) << c.value;
            EXPECT_EQ(bitmap.bmWidth, c.size);
        } else {
            ASSERT_NE(object, 0u);
            const unsigned char *bytes = reinterpret_cast<const unsigned char *>(object);
            EXPECT_EQ(bytes[0], c.tag == 8 ? 1 : 0x5A) << c.value;
            EXPECT_EQ(bytes[c.tag - 1], c.tag == 8 ? 8 : 0x5A) << c.value;
        }
    }
}

// The size an icon value asks for is bounded: a file holds icons of at most
// 256 x 256 pixels, and a larger size (4096 cost half a gigabyte and seconds,
// 16384 never returned) or a negative one is not handed to the system. Each
// size out of bounds gets a line of the skin log.
TEST_F(SkinFiles, IconSizesAreBounded)
{
    struct Case {
        const wchar_t *value;
        int width, height;      // of the icon made
        const wchar_t *logged;  // part of the log line; nullptr: no line
    };
    const Case cases[] = {
        {L"icon.ico", 16, 16, nullptr},  // the icon's own size
        {L"icon.ico; width: 48; height: 24", 48, 24, nullptr},
        {L"icon.ico; width: 256; height: 256", 256, 256, nullptr},
        {L"icon.ico; width: 257; height: 16", 256, 16, L"item \"width\": 257 is larger than an icon, 256 is used"},
        {L"icon.ico; width: 4096; height: 4096", 256, 256, L"4096 is larger than an icon"},
        {L"icon.ico; width: 16384; height: 16384", 256, 256, L"16384 is larger than an icon"},
        {L"icon.ico; width: 99999999999; height: 32", 256, 32, L"99999999999 is larger than an icon"},
        {L"icon.ico; width: -16384; height: 32", 16, 32, L"-16384 is no size: the icon's own size is used"},
        {L"packicon.ico; width: 4096; height: 4096", 256, 256, L"4096 is larger than an icon"},  // from memory
    };
    struct Log {
        std::vector<std::wstring> lines;
    } log;
    setSkinLogSink([](const std::wstring &line, void *context) { static_cast<Log *>(context)->lines.push_back(line); },
                   &log);
    INT_PTR skin = make(L"myskin");
    for (const Case &c : cases) {
        log.lines.clear();
        ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"image", c.value), 1) << testing::PrintToString(c.value);
        const SIZE size = iconSize(reinterpret_cast<HICON>(getSkinPropertyObject(skin, L"c", L"normal", L"image")));
        EXPECT_EQ(size.cx, c.width) << testing::PrintToString(c.value);
        EXPECT_EQ(size.cy, c.height) << testing::PrintToString(c.value);
        if (!c.logged) {
            EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
            continue;
        }
        ASSERT_FALSE(log.lines.empty());
        for (const std::wstring &line : log.lines)
            EXPECT_EQ(line.find(L"skin \"myskin\": c / normal / image: item "), 0u) << testing::PrintToString(line);
        EXPECT_NE(log.lines[0].find(c.logged), std::wstring::npos) << testing::PrintToString(log.lines);
    }
    setSkinLogSink(nullptr, nullptr);
}

// Sizes answered from a folder's listing equal the system's, whatever the case
// of the name, for short names, for names the system rewrites, and in a folder
// whose names are not all ASCII (where a name not listed is looked up).
TEST_F(SkinFiles, FileSizesFromTheListingAnswerAsTheSystem)
{
    const std::wstring folders[] = {root + L"\\sizes\\", root + L"\\sizes\u00E9\\"};
    for (const std::wstring &folder : folders) {
        ASSERT_TRUE(rt::createFolder(folder));
        ASSERT_TRUE(rt::createFolder(folder + L"Sub"));
        write((folder.substr(root.size() + 1) + L"Mixed.PNG").c_str(), Bytes(5, 1));
        write((folder.substr(root.size() + 1) + L"a long file name.data").c_str(), Bytes(7, 1));
        write((folder.substr(root.size() + 1) + L"Sub\\Inner.bin").c_str(), Bytes(3, 1));
    }
    write(L"sizes\u00E9\\caf\u00E9.png", Bytes(9, 1));
    for (const std::wstring &folder : folders) {
        wchar_t shortPath[MAX_PATH] = {};
        GetShortPathNameW((folder + L"a long file name.data").c_str(), shortPath, MAX_PATH);
        const std::wstring shortName = rt::pathFilePart(shortPath);
        const std::wstring queries[] = {
            L"mixed.png",
            L"MIXED.png",
            L"Mixed.PNG",
            L"mixed.png.",
            L"missing.png",
            L"sub",
            L"SUB\\inner.BIN",
            L"sub\\missing.bin",
            L"nosub\\inner.bin",
            L"a long file name.data",
            shortName,
            L"caf\u00E9.png",
            L"CAF\u00C9.PNG",
            L"cafe.png",
            L"sub\\..\\mixed.png",
            L"..\\skins\\pic.png",
            L".",
            L"",
        };
        SkinFileSizes sizes(folder);
        for (int pass = 0; pass < 2; ++pass)  // the second pass answers from what was remembered
            for (const std::wstring &query : queries)
                EXPECT_EQ(sizes.size(query), rt::fileSize(folder + query)) << rt::toUtf8(folder + query);
    }
}

TEST_F(SkinFiles, HostileNamesFromASkinFileLoadNothing)
{
    std::wstring outside = root + L"\\outside.png";
    std::wstring drive = outside.substr(0, 2);
    std::wstring noDrive = outside.substr(2);
    const std::wstring values[] = {
        outside,  // absolute
        noDrive,  // rooted
        L"sub.d\\..\\..\\outside.png",
        L"a.b\\..\\..\\x.bin",
        L"\\\\?\\" + outside,  // device path
        L"\\\\.\\" + outside,
        L"\\\\localhost\\" + drive.substr(0, 1) + L"$" + noDrive,  // UNC
    };
    INT_PTR skin = make(L"myskin");
    for (const std::wstring &value : values) {
        skinLoading = 1;
        EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", L"p", value.c_str()), -1) << value;
        skinLoading = 0;
        SkinProperty *p = property(skin, L"c", L"normal", L"p");
        EXPECT_EQ(p->kind, SKINPROP_TEXT) << value;
        EXPECT_EQ(p->object, 0u) << value;
    }
    // A skin whose own name climbs out of the folder finds nothing through it either.
    INT_PTR evil = make(L"..\\evil");
    skinLoading = 1;
    EXPECT_EQ(SetSkinProperty(evil, L"c", L"normal", L"p", L"pic2.png"), -1);
    skinLoading = 0;
    // The application itself may name any file.
    EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", L"p", outside.c_str()), 1);
    EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", L"q", L"a.b\\..\\..\\x.bin"), 1);
    EXPECT_EQ(SetSkinProperty(evil, L"c", L"normal", L"p", L"pic2.png"), 1);
}

TEST_F(SkinFiles, GradientsFromValues)
{
    struct Case {
        const wchar_t *value;
        int kind;  // -1: no gradient
        std::vector<float> positions;
        std::vector<uint32_t> colours;
    };
    const Case cases[] = {
        {L"gradient: vertical, rgb(227,239,255), rgb(182,214,255), 0.25, rgb(227,239,255), 0.75, rgb(182,214,255);",
         1,
         {0.0f, 0.25f, 0.75f, 1.0f},
         {0xFFE3EFFF, 0xFFE3EFFF, 0xFFB6D6FF, 0xFFB6D6FF}},
        {L"gradient: #dde0e3, #dde0e3, 0.5, #f0f1f2;", 0, {0.0f, 0.5f, 1.0f}, {0xFFDDE0E3, 0xFFF0F1F2, 0xFFDDE0E3}},
        {L"gradient: ellipse, red;", 3, {0.0f, 1.0f}, {0xFFFF0000, 0xFF000000}},  // second colour: opaque black
        {L"gradient: rgba(1,2,3,0.5), white", 0, {0.0f, 1.0f}, {0x80010203, 0xFFFFFFFF}},
        {L"gradient: red;", -1, {}, {}},  // one parameter: no gradient
        // Stops in any order; of two at one position the later one counts.
        {L"gradient: #000001, #000002, 0.75, #000003, 0.25, #000004, 0.75, #000005, 2, #000006;",
         0,
         {0.0f, 0.25f, 0.75f, 1.0f},
         {0xFF000001, 0xFF000004, 0xFF000005, 0xFF000002}},
    };
    INT_PTR skin = make(L"gradients");
    int n = 0;
    for (const Case &c : cases) {
        std::wstring name = L"bg" + std::to_wstring(n++);
        EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", name.c_str(), c.value), 1);
        auto *g = reinterpret_cast<struct GradientFill *>(getSkinPropertyObject(skin, L"c", L"normal", name.c_str()));
        if (c.kind < 0) {
            EXPECT_EQ(g, nullptr) << c.value;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.value;
        EXPECT_EQ(getSkinPropertyTag(skin, L"c", L"normal", name.c_str()), SKINPROP_TAG_GRADIENT);
        EXPECT_EQ(g->kind, c.kind) << c.value;
        EXPECT_EQ(g->positions, c.positions) << c.value;
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(uint32_t(GetGradientColour(g, c.positions[i])), c.colours[i]) << c.value << " stop " << i;
    }
}

TEST_F(SkinFiles, FontsFromValues)
{
    INT_PTR skin = make(L"fonts");
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, 96);
    struct Case {
        const wchar_t *value;
        LONG height;
        LONG weight;
        BYTE italic, underline, strike;
    };
    const Case cases[] = {
        {L"font: Arial, 8", -11, 400, 0, 0, 0},
        {L"font: Arial, 12, bold, italic, bold", -16, 700, 1, 0, 0},
        {L"font: Arial, 9, underlined, striked, other", -12, 400, 0, 1, 1},
        {L"gradient: red, blue; font: Arial, 10, strikeout", -13, 400, 0, 0, 1},  // the font wins, tag 0
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", L"font", c.value), 1);
        uint64_t object = getSkinPropertyObject(skin, L"c", L"normal", L"font");
        ASSERT_TRUE(rt::isFont(reinterpret_cast<void *>(object))) << c.value;
        EXPECT_EQ(getSkinPropertyTag(skin, L"c", L"normal", L"font"), 0);
        LOGFONTW font{};
        ASSERT_TRUE(GetObjectW(rt::fontHandle(reinterpret_cast<void *>(object)), sizeof font, &font));
        EXPECT_EQ(font.lfHeight, c.height) << c.value;
        EXPECT_EQ(font.lfWeight, c.weight) << c.value;
        EXPECT_EQ(font.lfItalic, c.italic) << c.value;
        EXPECT_EQ(font.lfUnderline, c.underline) << c.value;
        EXPECT_EQ(font.lfStrikeOut, c.strike) << c.value;
        EXPECT_STREQ(font.lfFaceName, L"arial");
    }
    // Only one parameter: no font.
    SetSkinProperty(skin, L"c", L"normal", L"other", L"font: arial");
    EXPECT_EQ(getSkinPropertyObject(skin, L"c", L"normal", L"other"), 0u);
}

// A skin file whose font and gradient items hold tens of thousands of
// parameters loads, and every parameter is read: the last style word of the
// font, every stop of the gradient. The load runs on a thread of its own so
// that a reading that is not linear fails here instead of stalling the run.
TEST_F(SkinFiles, LongItemsLoadWholeAndFillsAreBounded)
{
    const int words = 60000, stops = 30000;
    std::string font = "font: arial, 9", gradient = "gradient: vertical, #102030, #405060";
    for (int n = 0; n < words; ++n)
        font += n + 1 < words ? ", other" : ", italic";
    for (int n = 1; n <= stops; ++n)
        gradient += ", 0." + std::to_string(100000 + n).substr(1) + ", #708090";
    const std::string document = "<Skin><Component id=\"c\"><State id=\"normal\"><Property id=\"font\">" + font +
                                 ";</Property><Property id=\"fill\">" + gradient +
                                 ";</Property></State></Component></Skin>";
    write(L"skins\\longitems.skn", Bytes(document.begin(), document.end()));

    struct Load {
        INT_PTR skin = 0;
    } load;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void *context) -> DWORD {
            static_cast<Load *>(context)->skin = LoadSkin(L"longitems");
            return 0;
        },
        &load, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0) {
        // The load holds the skin lock, which every later test would wait on.
        ADD_FAILURE() << "the load did not end within a minute";
        fflush(stdout);
        ExitProcess(1);
    }
    CloseHandle(thread);
    ASSERT_GT(load.skin, 0);
    made.push_back(load.skin);

    void *object = reinterpret_cast<void *>(getSkinPropertyObject(load.skin, L"c", L"normal", L"font"));
    ASSERT_TRUE(rt::isFont(object));
    LOGFONTW logFont{};
    ASSERT_TRUE(GetObjectW(rt::fontHandle(object), sizeof logFont, &logFont));
    EXPECT_EQ(logFont.lfItalic, 1) << "the last word of the item was read";
    auto *fill = reinterpret_cast<struct GradientFill *>(getSkinPropertyObject(load.skin, L"c", L"normal", L"fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->stopCount, stops + 2);
    EXPECT_EQ(uint32_t(GetGradientColour(fill, 0.3f)), 0xFF708090u);

    // A fill takes at most 32,768 stops from one value: placing each stop
    // among the others costs the square of their number.
    std::wstring many = L"gradient: #102030, #405060";
    for (int n = 1; n <= 32768 + 100; ++n)
        many += L", 0." + std::to_wstring(1000000 + n).substr(1) + L", #708090";
    const INT_PTR skin = make(L"manystops");
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"fill", many.c_str()), 1);
    fill = reinterpret_cast<struct GradientFill *>(getSkinPropertyObject(skin, L"c", L"normal", L"fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->stopCount, 32768 + 2);
}

TEST_F(SkinFiles, ObjectIsMadeFromTheValueJustStored)
{
    INT_PTR skin = make(L"variant");
    colourSchemeName = L"blue";
    SetSkinProperty(skin, L"c:blue", L"normal", L"bg", L"gradient: red, blue");
    SetSkinProperty(skin, L"c", L"normal", L"bg", L"gradient: white, black");
    SkinProperty *plain = property(skin, L"c", L"normal", L"bg");
    ASSERT_NE(plain, nullptr);
    auto *g = reinterpret_cast<struct GradientFill *>(plain->object);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(uint32_t(GetGradientColour(g, 0.0f)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(GetGradientColour(g, 1.0f)), 0xFF000000u);
}

TEST_F(SkinFiles, SettingOneItem)
{
    INT_PTR skin = make(L"items");
    SetSkinPropertyItem(skin, L"Splitter : Blue", L"Normal", L"P", L"Gradient", L"red, white");
    SetSkinPropertyItem(skin, L"splitter:blue", L"normal", L"p", L"x", L"1");
    Skin *record = reinterpret_cast<Skin *>(skin);
    ASSERT_EQ(record->components.count(), 1u);  // no stray node for the spaced name
    EXPECT_EQ(record->components.begin()->name, L"splitter:blue");
    EXPECT_STREQ(GetSkinProperty(skin, L"splitter:blue", L"normal", L"p"), L"gradient: red, white;x: 1;");
    // The value was interpreted: the item's gradient is the object.
    EXPECT_EQ(getSkinPropertyTag(skin, L"splitter:blue", L"normal", L"p"), SKINPROP_TAG_GRADIENT);
    SetSkinPropertyItem(skin, L"splitter:blue", L"normal", L"p", L"gradient", L"black, white");
    EXPECT_STREQ(GetSkinProperty(skin, L"splitter:blue", L"normal", L"p"), L"gradient: black, white;x: 1;");
}

TEST_F(SkinFiles, PlainValueLeavesThePreviousObject)
{
    INT_PTR skin = make(L"myskin");
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"p", L"pic.png"), 1);
    uint64_t image = getSkinPropertyObject(skin, L"c", L"normal", L"p");
    EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", L"p", L"red"), 1);
    SkinProperty *p = property(skin, L"c", L"normal", L"p");
    EXPECT_EQ(p->kind, SKINPROP_IMAGE);
    EXPECT_EQ(getSkinPropertyObject(skin, L"c", L"normal", L"p"), image);
}

TEST_F(SkinFiles, CopiesAndFreesWithEveryKindOfObject)
{
    INT_PTR source = make(L"myskin");
    const wchar_t *values[] = {L"gradient: red, blue", L"font: arial, 8", L"pic.png", L"icon.ico", L"data.bin",
                               L"packdata.bin"};
    std::vector<std::wstring> names;
    for (const wchar_t *value : values) {
        names.push_back(L"p" + std::to_wstring(names.size()));
        ASSERT_EQ(SetSkinProperty(source, L"c", L"normal", names.back().c_str(), value), 1) << value;
    }
    INT_PTR copy = CopySkin(source);
    INT_PTR properties = make(L"properties");
    ASSERT_EQ(CopySkinProperties(source, properties), 1);
    IsSkin(source);
    ASSERT_EQ(CopySkinComponent(source, L"c", L"d"), 1);

    std::vector<uint64_t> objects;
    for (const std::wstring &name : names)
        objects.push_back(getSkinPropertyObject(source, L"c", L"normal", name.c_str()));
    // The source goes first: every copy still holds live objects.
    made.erase(made.begin());
    ASSERT_EQ(FreeSkin(source), 1);
    for (INT_PTR holder : {copy, properties}) {
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(getSkinPropertyObject(holder, L"c", L"normal", names[i].c_str()), objects[i]);
        auto *g = reinterpret_cast<struct GradientFill *>(getSkinPropertyObject(holder, L"c", L"normal", L"p0"));
        EXPECT_EQ(uint32_t(GetGradientColour(g, 0.0f)), 0xFFFF0000u);
        EXPECT_TRUE(rt::isFont(reinterpret_cast<void *>(objects[1])));
        BITMAP bitmap{};
        EXPECT_TRUE(GetObjectW(reinterpret_cast<HBITMAP>(objects[2]), sizeof bitmap, &bitmap));
        EXPECT_EQ(iconSize(reinterpret_cast<HICON>(objects[3])).cx, 16);
        EXPECT_EQ(std::memcmp(reinterpret_cast<void *>(objects[4]), rawEight.data(), 8), 0);
    }
    ASSERT_EQ(FreeSkin(copy), 1);
    EXPECT_TRUE(rt::isFont(reinterpret_cast<void *>(objects[1])));  // "properties" still holds it
    made.erase(std::find(made.begin(), made.end(), properties));
    ASSERT_EQ(FreeSkin(properties), 1);
    // The last holder released them.
    EXPECT_FALSE(rt::isFont(reinterpret_cast<void *>(objects[1])));
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(objects[3]), &info));
}

TEST_F(SkinFiles, OnlyFillsAreReadAsFills)
{
    INT_PTR skin = make(L"myskin");
    struct Case {
        const wchar_t *value;
        int64_t tag;
        bool fill;
    };
    const Case cases[] = {
        {L"data.bin", 8, false},  // raw data of 8 bytes: the gradient's tag, not a fill
        {L"gradient: red, blue", SKINPROP_TAG_GRADIENT, true},
        {L"font: arial, 8", 0, false},
        {L"pic.png", 0, false},
        {L"red", 0, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::wstring name = L"p" + std::to_wstring(n++);
        ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", name.c_str(), c.value), 1) << c.value;
        EXPECT_EQ(getSkinPropertyTag(skin, L"c", L"normal", name.c_str()), c.tag) << c.value;
        struct GradientFill *fill = getSkinPropertyFill(skin, L"c", L"normal", name.c_str());
        uint64_t object = getSkinPropertyObject(skin, L"c", L"normal", name.c_str());
        EXPECT_EQ(fill != nullptr, c.fill) << c.value;
        if (c.fill) {
            EXPECT_EQ(reinterpret_cast<uint64_t>(fill), object);
        }
    }
    // Tagging the raw block as a gradient does not make it one.
    setSkinPropertyTag(skin, L"c", L"normal", L"p0", SKINPROP_TAG_GRADIENT);
    EXPECT_EQ(getSkinPropertyFill(skin, L"c", L"normal", L"p0"), nullptr);
    // A fill a control made from a single colour, stored and tagged by the control.
    struct GradientFill *own = CreateGradient(0, 0xFF102030, 0xFF102030);
    setSkinPropertyObject(skin, L"c", L"hot", L"background", reinterpret_cast<uint64_t>(own));
    EXPECT_EQ(getSkinPropertyFill(skin, L"c", L"hot", L"background"), nullptr) << "not tagged yet";
    setSkinPropertyTag(skin, L"c", L"hot", L"background", SKINPROP_TAG_GRADIENT);
    EXPECT_EQ(getSkinPropertyFill(skin, L"c", L"hot", L"background"), own);
    EXPECT_EQ(getSkinPropertyFill(skin, L"c", L"missing", L"background"), nullptr);
    EXPECT_EQ(getSkinPropertyFill(0, L"c", L"hot", L"background"), nullptr);
}

TEST_F(SkinFiles, ReplacedObjectsGoUnlessAControlShowsThem)
{
    ASSERT_TRUE(testsupport::GdiLedger::install());
    INT_PTR skin = CreateSkin(L"myskin");
    SetSkinAutoUpdate(skin, 0);
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"font", L"font: arial, 8"), 1);
    void *first = reinterpret_cast<void *>(getSkinPropertyObject(skin, L"c", L"normal", L"font"));
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"image", L"pic.png"), 1);
    SkinProperty *image = property(skin, L"c", L"normal", L"image");
    void *firstImage = reinterpret_cast<void *>(image->object);
    ASSERT_TRUE(rt::isImage(firstImage));
    const size_t fontsBefore = rt::liveFontCount();
    const testsupport::GdiCounts before = testsupport::GdiLedger::snapshot();
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"font", L"font: arial, 8"), 1);
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"image", L"pic.png"), 1);
    // Nothing showed them: each replaced font and image went at once. Asked before any
    // later font is made, since the heap may hand a freed font's address to a new one.
    EXPECT_FALSE(rt::isFont(first));
    EXPECT_FALSE(rt::isImage(firstImage));
    for (int i = 1; i < 1000; ++i)
        ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"font", L"font: arial, 8"), 1);
    EXPECT_EQ(rt::liveFontCount(), fontsBefore);
    const testsupport::GdiCounts change = testsupport::GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << "1000 fonts set: " << change.describe();

    // A control that shows a font holds it: it outlives its replacement until the control lets it go.
    const uint64_t shown = getSkinPropertyObject(skin, L"c", L"normal", L"font");
    SkinObjectHold hold = holdSkinObject(shown);
    ASSERT_NE(hold, nullptr);
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"font", L"font: arial, 9"), 1);
    EXPECT_TRUE(rt::isFont(reinterpret_cast<void *>(shown)));
    dropSkinObject(hold);
    EXPECT_FALSE(rt::isFont(reinterpret_cast<void *>(shown)));
    EXPECT_EQ(holdSkinObject(12345), nullptr) << "a number is no object";

    // A copy shares the current objects; freeing the source keeps them for the copy.
    INT_PTR copy = CopySkin(skin);
    void *current = reinterpret_cast<void *>(getSkinPropertyObject(copy, L"c", L"normal", L"font"));
    ASSERT_EQ(FreeSkin(skin), 1);
    EXPECT_TRUE(rt::isFont(current));
    EXPECT_EQ(rt::liveFontCount(), fontsBefore);
    ASSERT_EQ(FreeSkin(copy), 1);
    EXPECT_EQ(rt::liveFontCount(), fontsBefore - 1) << "every font went with its skin";
}

TEST_F(SkinFiles, ReplacedFillsGoWithTheirLastHolder)
{
    INT_PTR skin = CreateSkin(L"fillskin");
    SetSkinAutoUpdate(skin, 0);
    const wchar_t *value = L"gradient: vertical, red, blue;";
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"background", value), 1);
    const void *first = getSkinPropertyFill(skin, L"c", L"normal", L"background");
    const uint64_t firstSerial = gradientFillSerial(first);
    const size_t live = liveGradientFillCount();
    // Replaced while nobody holds it: freed at once, so changes do not pile fills up.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"background", value), 1);
    EXPECT_NE(gradientFillSerial(first), firstSerial);
    EXPECT_EQ(liveGradientFillCount(), live);
    // Replaced while a look holds it: it lives until the look lets it go.
    const void *held = getSkinPropertyFill(skin, L"c", L"normal", L"background");
    const uint64_t heldSerial = holdGradientFill(held);
    ASSERT_EQ(SetSkinProperty(skin, L"c", L"normal", L"background", value), 1);
    EXPECT_EQ(gradientFillSerial(held), heldSerial);
    dropGradientFill(held, heldSerial);
    EXPECT_EQ(gradientFillSerial(held), 0u);
    // FreeSkin lets its own fills go the same way.
    const void *current = getSkinPropertyFill(skin, L"c", L"normal", L"background");
    const uint64_t currentSerial = holdGradientFill(current);
    ASSERT_EQ(FreeSkin(skin), 1);
    EXPECT_EQ(gradientFillSerial(current), currentSerial);
    dropGradientFill(current, currentSerial);
    EXPECT_EQ(gradientFillSerial(current), 0u);
}

namespace {
using facecount::countFaceRegistrations;
using facecount::fileFaceAdds;
using facecount::memoryFaceAdds;
}  // namespace

TEST_F(SkinFiles, PrivateFacesAreRegisteredOncePerPackOrFileAndFace)
{
    ASSERT_TRUE(countFaceRegistrations());
    // A real face, carried in a pack and beside a skin as a ".fnt" file.
    wchar_t fonts[MAX_PATH];
    GetWindowsDirectoryW(fonts, MAX_PATH);
    Bytes face;
    ASSERT_TRUE(rt::readWholeFile(std::wstring(fonts) + L"\\Fonts\\tahoma.ttf", face, 16u << 20));
    rt::ZipFileWriter pack;
    ASSERT_TRUE(pack.create(root + L"\\skins\\facepack.sknz"));
    pack.addMemory(L"probeface.ttf", face.data(), face.size());
    ASSERT_TRUE(pack.finish());
    ASSERT_TRUE(rt::createFolder(root + L"\\skins\\facefile"));
    write(L"skins\\facefile\\probeface.fnt", face);

    memoryFaceAdds = fileFaceAdds = 0;
    // Several properties, several skins of the same pack (a skin loaded twice), other faces beside.
    for (const wchar_t *name : {L"facepack", L"facepack", L"facefile", L"facefile"}) {
        INT_PTR skin = make(name);
        for (const wchar_t *property : {L"a", L"b"}) {
            EXPECT_EQ(SetSkinProperty(skin, L"c", L"normal", property, L"font: probeface, 8"), 1);
            EXPECT_EQ(SetSkinProperty(skin, L"c", property, L"other", L"font: probefacex, 9, bold"), 1);
        }
    }
    EXPECT_EQ(memoryFaceAdds.load(), 1);
    EXPECT_EQ(fileFaceAdds.load(), 1);
}

// Names in the skin folder resolve as the system resolves them with that
// folder current: relative names, climbs, the folder's own drive, another
// drive, a rooted name and full paths; a rooted name on a network folder goes
// to its share.
TEST_F(SkinFiles, NamesResolveInTheSkinFolderAsWithItCurrent)
{
    const std::wstring folder = root + L"\\skins\\";
    const std::wstring drive = folder.substr(0, 1), other = towupper(folder[0]) == L'Z' ? L"Y" : L"Z";
    const std::wstring names[] = {
        L"pic.png",          L"myskin\\Inner.PNG", L"sub\\..\\pic.png",  L"..\\skins\\pic.png",         L"\\rooted.png",
        drive + L":pic.png", other + L":pic.png",  L"C:\\full\\pic.png", L"\\\\server\\share\\pic.png", L"",
    };
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    for (const std::wstring &name : names) {
        const std::wstring withFolderCurrent = fullSkinPath(name.empty() ? L"." : name);
        std::wstring resolved = fullSkinPath(pathInFolder(folder, name));
        if (name.empty() && resolved.back() == L'\\')
            resolved.pop_back();
        EXPECT_EQ(resolved, withFolderCurrent) << rt::toUtf8(name);
    }
    SetCurrentDirectoryW(startDirectory.c_str());
    EXPECT_EQ(pathInFolder(L"\\\\server\\share\\skins\\", L"\\x.png"), L"\\\\server\\share\\x.png");
    EXPECT_EQ(pathInFolder(L"", L"x.png"), L"x.png") << "no skin folder: the current directory";
    EXPECT_EQ(inSkinFolder(L"x.png"), folder + L"x.png");
}

TEST_F(SkinFiles, CurrentDirectoryIsKeptOnEveryPath)
{
    INT_PTR skin = make(L"myskin");
    const wchar_t *values[] = {L"pic.png", L"missing.png", L"font: arial, 8", L"packicon.ico", L"plain"};
    for (const wchar_t *value : values) {
        SetSkinProperty(skin, L"c", L"normal", L"p", value);
        EXPECT_EQ(rt::currentDirectory(), startDirectory) << value;
    }
}

}  // namespace
