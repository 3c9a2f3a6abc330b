// builtin_skins_test.cpp - the eleven built-in skins: built once, saved as the
// golden documents, glyph and gripper pixels, the embedded explorer-bar images
// against their description, scheme variants, and createDefaultSkin's rules.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off (classic glyphs).
#include "core/system_access.h"
#include "core/toolkit.h"
#include "ostrel.h"
#include "core/colour.h"
#include "skin/builtin_skins.h"
#include "skin/portable/skin_names.h"
#include "skin/skin_tree.h"
#include "testsupport.h"
#include "tests/support/file_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

using filefixtures::readFile;
using testsupport::bitmapPixels;

namespace {

// Alpha 0 with white colour bits. The pixel checks compare all 32 bits, so a see-through pixel
// that holds black, 0x00000000, does not count as this one.
const uint32_t TRANSPARENT_WHITE = 0x00FFFFFFu;

// Packs alpha, red, green and blue from the top byte down, the reverse of a COLORREF's colour
// order: (101, 147, 207) gives 0xFF6593CF. Each part must lie in 0 to 255, or it spills into the
// channel above.
uint32_t opaque(int r, int g, int b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

std::wstring dataFolder()
{
    return testsupport::testDataFolder(L"builtin_skins");
}

// The system's temp path ends in a backslash, so the name follows it directly. The process id
// keeps test runs at the same time apart, and the closing backslash lets callers append a file
// name as it is.
std::wstring makeTempFolder(const wchar_t *name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: an empty one is found at every
// position.
void replaceAll(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
}

// Cuts each wide character down to one char, so only ASCII text comes through unchanged.
std::string narrow(const std::wstring &w)
{
    return std::string(w.begin(), w.end());
}

// Decimal parts in the order red, green, blue, as the golden documents need them: RGB(0, 51, 153)
// gives "0,51,153".
std::string rgbParts(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// The face, size and colour sysXBarSkin takes from the system, found the way a
// user of the toolkit would: theme font and colour, or the menu font in black.
void systemXBarLook(std::string &face, int &size, COLORREF &colour)
{
    LOGFONTW lf = {};
    // Black unless the theme supplies a colour; the menu font branch leaves it so.
    colour = 0;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    bool themed = false;
    // The function pointer is tested before the call, and any result but S_OK falls through to the
    // menu font.
    if (visualStylesActive && getThemeFontProc && getThemeFontProc(explorerBarTheme, screen, 1, 1, 210, &lf) == S_OK) {
        themed = true;
        getThemeColorProc(explorerBarTheme, 5, 1, 3803, &colour);
    } else {
        GetObjectW(menuFont, sizeof lf, &lf);
    }
    // A positive lfHeight is the height of the whole character cell, a negative one that of the
    // characters alone. The internal leading is taken off so that both kinds measure the same
    // thing: a cell of 16 with a leading of 3 gives 13.
    if (!themed && lf.lfHeight > 0) {
        HGDIOBJ old = SelectObject(screen, menuFont);
        TEXTMETRICW tm;
        GetTextMetricsW(screen, &tm);
        lf.lfHeight = tm.tmHeight - tm.tmInternalLeading;
        // The earlier font goes back into the screen's device context before that is released.
        SelectObject(screen, old);
    }
    ReleaseDC(nullptr, screen);
    face = narrow(lowerSkinText(lf.lfFaceName));
    // Pixels to points, with the sign dropped: a height of -11 at 96 dpi is 8.25 and gives 8.
    // Under the default rounding mode a half goes to the even number, so -10, which is 7.5 points,
    // gives 8 as well.
    size = int(std::nearbyint(std::abs(lf.lfHeight) * 72.0 / dpi));
}

// The request is the spelling handed to createDefaultSkin, the display name the one the finished
// skin must carry. The global is held by address because its value changes when the skin is built.
struct BuiltinCase {
    const wchar_t *request, *display;
    INT_PTR *global;
};
// The tests dereference the global of each entry, so the array's length must match the list: a
// shorter list would leave null pointers at its end.
const BuiltinCase builtins[11] = {
    {L"imagebuttonskin", L"imageButtonSkin", &imageButtonSkin},
    {L"sysbuttonskin", L"sysButtonSkin", &sysButtonSkin},
    {L"systogglebuttonskin", L"sysToggleButtonSkin", &sysToggleButtonSkin},
    {L"sysstickybuttonskin", L"sysStickyButtonSkin", &sysStickyButtonSkin},
    {L"sysRadioButtonSkin", L"sysRadioButtonSkin", &sysRadioButtonSkin},
    {L"syscheckbuttonskin", L"sysCheckButtonSkin", &sysCheckButtonSkin},
    {L"sysxbarskin", L"sysXBarSkin", &sysXBarSkin},
    {L"office2007xbarskin", L"office2007XBarSkin", &office2007XBarSkin},
    {L"syssplitterskin", L"sysSplitterSkin", &sysSplitterSkin},
    {L"syssplitter2skin", L"sysSplitter2Skin", &sysSplitter2Skin},
    {L"office2007splitterskin", L"office2007SplitterSkin", &office2007SplitterSkin},
};

// Gives the name check a colour parser that takes a std::wstring.
int64_t colourOfText(const std::wstring &text)
{
    return parseColourValue(std::wstring_view(text));
}

// Counts the matches instead of stopping at the first, so that a skin built twice shows up as 2.
int skinsNamed(const wchar_t *name)
{
    int n = 0;
    for (const Skin &s : skinList)
        n += s.name == name;
    return n;
}

// The toolkit is initialised once for the whole suite, and skins built by one test are still there
// in the next. Tests after the first therefore request the skins they need themselves and do not
// count on an empty list.
class BuiltinSkins : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitialiseToolkit(); }
};

}  // namespace

// Runs first: the mends and edge cases of createDefaultSkin need skins not yet built.
TEST_F(BuiltinSkins, CreateDefaultSkinRules)
{
    // A skin of the built-in name made by the application: the global takes it.
    const INT_PTR own = CreateSkin(L"sysCheckButtonSkin");
    // The request differs from the skin's name only in case, and must still find the application's
    // skin and not build a second one.
    createDefaultSkin(L"syscheckbuttonskin");
    EXPECT_EQ(own, sysCheckButtonSkin);
    EXPECT_EQ(1, skinsNamed(L"sysCheckButtonSkin"));
    // Freed here so that the later tests get the real built-in skin under this name and not this
    // empty one.
    FreeSkin(own);

    // Unknown names build nothing but still decode the embedded images.
    const size_t before = skinList.count();
    createDefaultSkin(L"noSuchSkin");
    EXPECT_EQ(before, skinList.count());
    EXPECT_EQ(1, defaultSkinImagesLoaded);
    // The loading flag must be back at 0 after a request that built nothing, too.
    EXPECT_EQ(0, skinLoading);

    // Spaces around the name: nothing while no skin exists, the skin once it does.
    createDefaultSkin(L" sysbuttonskin ");
    EXPECT_EQ(0, sysButtonSkin);
    EXPECT_EQ(before, skinList.count());
    // The same name without the spaces and in capitals builds the skin, which keeps the built-in
    // spelling of its name.
    createDefaultSkin(L"SYSBUTTONSKIN");
    ASSERT_NE(0, sysButtonSkin);
    EXPECT_EQ(std::wstring(L"sysButtonSkin"), GetSkinName(sysButtonSkin));
    createDefaultSkin(L" sysbuttonskin ");
    // One more than before: the padded request above neither failed on the existing skin nor added
    // a second.
    EXPECT_EQ(before + 1, skinList.count());

    // After the application freed it, a new request builds a new one.
    const INT_PTR first = sysButtonSkin;
    FreeSkin(first);
    createDefaultSkin(L"sysButtonSkin");
    // Asks for a live skin, not for a handle that differs from the freed one.
    EXPECT_TRUE(IsSkin(sysButtonSkin));
    EXPECT_EQ(1, skinsNamed(L"sysButtonSkin"));
}

// Each skin is requested twice, looked up by name, saved, and its file compared as text with the
// golden document, once the placeholders there hold this system's font and colours.
TEST_F(BuiltinSkins, EachBuiltOnceAndSavedAsGolden)
{
    const std::wstring folder = makeTempFolder(L"ostrel_builtin_");
    // Must come before the saving: the documents are read back from below this folder, each in a
    // subfolder with the skin's name.
    ASSERT_EQ(1, SetSkinFolder(folder.c_str()));
    std::string face;
    int size = 0;
    COLORREF c = 0;
    systemXBarLook(face, size, c);

    for (const BuiltinCase &b : builtins) {
        createDefaultSkin(b.request);
        // Copied before the second request, so that a rebuilt skin shows as a changed handle.
        const INT_PTR built = *b.global;
        createDefaultSkin(b.request);
        EXPECT_EQ(built, *b.global) << narrow(b.display);
        EXPECT_EQ(1, skinsNamed(b.display)) << narrow(b.display);
        EXPECT_EQ(built, FindSkin(b.display)) << narrow(b.display);

        EXPECT_EQ(1, SaveSkin(built, L"", 0)) << narrow(b.display);
        const std::string saved = readFile(folder + b.display + L"\\" + b.display + L".skn");
        std::string golden = readFile(dataFolder() + b.display + L".skn");
        // Without this stop an empty golden text would only show up as a long mismatch; the
        // message names the folder that was searched.
        ASSERT_FALSE(golden.empty()) << narrow(dataFolder());
        // The golden documents leave open what depends on the system: face, size, base colour, and
        // the hot and pressed colours derived from it. The two derived colours come from the
        // toolkit's own functions, whose results ExplorerBarTextColours checks against fixed
        // numbers.
        replaceAll(golden, "@f@", face);
        replaceAll(golden, "@s@", std::to_string(size));
        replaceAll(golden, "@c@", rgbParts(c));
        replaceAll(golden, "@h@", rgbParts(explorerBarHotColour(c)));
        replaceAll(golden, "@p@", rgbParts(explorerBarPressedColour(c)));
        EXPECT_EQ(golden, saved) << narrow(b.display);
    }
}

// Every name the built-in skins write is one their controls read: the debug
// log's check of a document's names finds nothing in them.
TEST_F(BuiltinSkins, EveryNameIsOneTheControlsRead)
{
    for (const BuiltinCase &b : builtins) {
        createDefaultSkin(b.request);
        const Skin *skin = walkToSkin(*b.global);
        ASSERT_NE(skin, nullptr);
        // A new checker for each skin, so nothing it may remember passes from one document to the
        // next.
        SkinNameCheck names;
        for (const SkinComponent &component : skin->components)
            for (const SkinState &state : component.states)
                for (const SkinProperty &property : state.properties)
                    for (const std::wstring &finding :
                         names.check(component.name, state.name, property.name, property.value, colourOfText))
                        ADD_FAILURE() << std::string(b.display, b.display + wcslen(b.display)) << ": "
                                      << std::string(finding.begin(), finding.end());
    }
}

TEST_F(BuiltinSkins, ExplorerBarTextColours)
{
    struct Case {
        COLORREF c, hot, pressed;
    };
    // The pressed values are nine tenths of the base, rounded to the nearest: 51 gives 46 and 153
    // gives 138. Black therefore stays black when pressed, while its hot colour is lifted to 49 in
    // each channel.
    const Case cases[] = {
        {RGB(0, 51, 153), RGB(49, 102, 209), RGB(0, 46, 138)},
        {RGB(0, 0, 0), RGB(49, 49, 49), RGB(0, 0, 0)},
        {RGB(200, 0, 0), RGB(255, 49, 49), RGB(180, 0, 0)},  // 200 * 1.3 = 260, held at 255
    };
    for (const Case &k : cases) {
        EXPECT_EQ(k.hot, explorerBarHotColour(k.c)) << rgbParts(k.c);
        EXPECT_EQ(k.pressed, explorerBarPressedColour(k.c)) << rgbParts(k.c);
    }
}

TEST_F(BuiltinSkins, SchemeVariantsResolve)
{
    createDefaultSkin(L"office2007xbarskin");
    createDefaultSkin(L"office2007splitterskin");
    // The blue scheme's quiet header. It is expected below for the olive header and for the
    // disabled state of the silver one, so a request for either must fall back to the blue look
    // and not come back empty.
    const wchar_t *const blueQuiet = L"gradient: #d6e8ff, #d6e8ff, 0.5, #e2eeff;";
    struct Case {
        INT_PTR *skin;
        const wchar_t *component, *state, *property, *value;
    };
    const Case cases[] = {
        {&office2007XBarSkin, L"explorerbar group header:silver", L"normal", L"background",
         L"gradient: #d5dbe7, #d5dbe7, 0.5, #f3f5f5;"},
        {&office2007XBarSkin, L"explorerbar group header:olive", L"normal", L"background", blueQuiet},
        {&office2007XBarSkin, L"explorerbar group header:silver", L"disabled", L"background", blueQuiet},
        {&office2007XBarSkin, L"explorerbar group header:silver", L"normal", L"text",
         L"font: segoe ui, 8, bold; colour: #15428b;"},
        {&office2007XBarSkin, L"explorerbar group header:grey", L"hot", L"text",
         L"font: segoe ui, 8, bold; colour: black;"},
        {&office2007SplitterSkin, L"splitterex:grey", L"normal", L"background",
         L"gradient: vertical, rgb(83,83,83), rgb(10,10,10);"},
        {&office2007SplitterSkin, L"splitterex:olive", L"hot vertical", L"gripper background",
         L"gradient: vertical, rgb(227,239,255), rgb(182,214,255), 0.25, rgb(227,239,255), 0.75, rgb(182,214,255);"},
    };
    // The expected value is made a std::wstring so that the texts are compared and not their
    // addresses.
    for (const Case &k : cases)
        EXPECT_EQ(std::wstring(k.value), GetSkinProperty(*k.skin, k.component, k.state, k.property))
            << narrow(k.component) << " " << narrow(k.state);
    // The variants hold the images of their own set.
    EXPECT_EQ(uint64_t(uintptr_t(defaultSkinImages[5])),
              getSkinPropertyObject(office2007XBarSkin, L"explorerbar group header:silver", L"normal", L"border image"));
    // The images lie in sets of four, with the header frame second in each. Index 9 is 2 * 4 + 1,
    // the header frame of set 2, as 5 is 1 * 4 + 1, that of set 1.
    EXPECT_EQ(uint64_t(uintptr_t(defaultSkinImages[9])),
              getSkinPropertyObject(office2007XBarSkin, L"explorerbar group header:grey", L"normal", L"border image"));
}

// Each set holds four images in a fixed order: bar frame, header frame, expand glyph, collapse
// glyph. The test works out every pixel from a few colours and rules and compares it with the
// decoded image.
TEST_F(BuiltinSkins, EmbeddedImagesMatchTheirDescription)
{
    loadDefaultSkinImages();
    // f is the edge of the bar and the sides of the header, t the header's top row, b its bottom
    // row and g the strokes of the glyphs. Only the last set has a t that differs from f.
    struct Set {
        uint32_t f, t, b, g;
    };
    const Set sets[3] = {
        {opaque(101, 147, 207), opaque(101, 147, 207), opaque(173, 209, 255), opaque(86, 125, 177)},
        {opaque(111, 112, 116), opaque(111, 112, 116), opaque(197, 199, 199), opaque(101, 104, 112)},
        {opaque(76, 83, 92), opaque(167, 173, 182), opaque(199, 203, 209), opaque(49, 52, 49)},
    };
    // For each of the 11 rows, the columns that carry a stroke, counted from 0 to 8 around the
    // middle column 4. The expand glyph is two chevrons pointing down; the collapse glyph below
    // has them pointing up.
    const std::vector<std::vector<int>> expandRows = {
        {}, {}, {1, 2, 6, 7}, {2, 3, 5, 6}, {3, 4, 5}, {4}, {1, 2, 6, 7}, {2, 3, 5, 6}, {3, 4, 5}, {4}, {}};
    const std::vector<std::vector<int>> collapseRows = {
        {}, {4}, {3, 4, 5}, {2, 3, 5, 6}, {1, 2, 6, 7}, {4}, {3, 4, 5}, {2, 3, 5, 6}, {1, 2, 6, 7}, {}, {}};
    const uint32_t white = 0xFFFFFFFFu;
    for (int s = 0; s < 3; ++s) {
        const Set &k = sets[s];
        int w = 0, h = 0;
        std::vector<uint32_t> bar = bitmapPixels(defaultSkinImages[s * 4], &w, &h);
        ASSERT_EQ(100, w);
        ASSERT_EQ(100, h);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                // The order decides the corners: the sides are asked before the bottom row, so (0,
                // 99) has the frame colour while (50, 99) is white.
                const uint32_t want = y == 0 || x == 0 || x == 99 ? k.f : y == 99 ? white : TRANSPARENT_WHITE;
                ASSERT_EQ(want, bar[y * 100 + x]) << "bar frame set " << s << " at " << x << "," << y;
            }
        std::vector<uint32_t> header = bitmapPixels(defaultSkinImages[s * 4 + 1], &w, &h);
        ASSERT_EQ(166, w);
        ASSERT_EQ(20, h);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 166; ++x) {
                // The sides win over the rows, so (0, 19) is f and not b. The white line at x = 1
                // comes last and reaches only rows 2 to 18; there is no such line on the right, so
                // (164, 10) stays transparent.
                uint32_t want = TRANSPARENT_WHITE;
                if (x == 0 || x == 165)
                    want = k.f;
                else if (y == 0)
                    want = k.t;
                else if (y == 1)
                    want = white;
                else if (y == 19)
                    want = k.b;
                else if (x == 1)
                    want = white;
                ASSERT_EQ(want, header[y * 166 + x]) << "header frame set " << s << " at " << x << "," << y;
            }
        for (int glyph = 0; glyph < 2; ++glyph) {
            const auto &rows = glyph == 0 ? expandRows : collapseRows;
            // Index s * 4 + 2 is the expand glyph and s * 4 + 3 the collapse glyph; for set 2
            // these are 10 and 11.
            std::vector<uint32_t> px = bitmapPixels(defaultSkinImages[s * 4 + 2 + glyph], &w, &h);
            ASSERT_EQ(9, w);
            ASSERT_EQ(11, h);
            // The bounds come first because the neighbour search asks for positions from -1 up to
            // 9 across and 11 down, which would read outside the rows.
            auto on = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= 9 || y >= 11)
                    return false;
                for (int v : rows[y])
                    if (v == x)
                        return true;
                return false;
            };
            int haloSum = 0, haloCount = 0;
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 9; ++x) {
                    const uint32_t p = px[y * 9 + x];
                    // True when the pixel or one of its eight neighbours is a stroke. A stroke
                    // counts as touching itself, so the stroke test below has to come before the
                    // halo test.
                    bool touches = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            touches = touches || on(x + dx, y + dy);
                    if (on(x, y)) {
                        EXPECT_EQ(k.g, p) << "glyph " << glyph << " set " << s << " at " << x << "," << y;
                    } else if (touches) {
                        // The halo around the strokes is white at partial alpha. Its exact alpha
                        // varies from pixel to pixel, so each is held to a range and the average
                        // to a narrower one.
                        EXPECT_EQ(0xFFFFFFu, p & 0xFFFFFFu);
                        EXPECT_GE(p >> 24, 66u);
                        EXPECT_LE(p >> 24, 120u);
                        haloSum += int(p >> 24);
                        ++haloCount;
                    } else {
                        EXPECT_EQ(TRANSPARENT_WHITE, p) << "glyph " << glyph << " set " << s << " at " << x << "," << y;
                    }
                }
            // Guards the division below against a glyph without a halo.
            ASSERT_GT(haloCount, 0);
            EXPECT_NEAR(73.0, double(haloSum) / haloCount, 3.0);
        }
    }
}

TEST_F(BuiltinSkins, GlyphPixels)
{
    createDefaultSkin(L"sysradiobuttonskin");
    createDefaultSkin(L"syscheckbuttonskin");
    struct Case {
        HBITMAP image;
        bool radio;
        UINT flags;
    };
    const Case cases[] = {
        {radioGlyphImages[0], true, 0x4},
        {radioGlyphImages[6], true, 0x604},
        {checkGlyphImages[4], false, 0x400},
        {checkGlyphImages[9], false, 0x608},
    };
    for (const Case &k : cases) {
        int w = 0, h = 0;
        const std::vector<uint32_t> px = bitmapPixels(k.image, &w, &h);
        ASSERT_EQ(16, w);
        ASSERT_EQ(16, h);
        // What a theme draws differs between systems, so only loose checks are possible here; the
        // exact comparison below is for the classic look.
        if (visualStylesActive) {
            // The theme draws the glyph; something of it is visible and the corner is not.
            int visible = 0;
            for (uint32_t p : px)
                visible += (p >> 24) != 0;
            EXPECT_GT(visible, 20) << k.flags;
            EXPECT_EQ(0u, px[0] >> 24) << k.flags;
            continue;
        }
        // Classic: the frame control's pixels, opaque; the key colour around them
        // transparent white, all of it reached from (0,0).
        testsupport::Dib reference(16, 16);
        // Green serves as the key colour: whatever the frame control leaves untouched can be told
        // from what it painted.
        reference.fill(0x0000FF00u);
        // The rectangle leaves at least one pixel free on every side, so the flood from (0, 0) can
        // run all the way round the control.
        RECT r = k.radio ? RECT{1, 1, 15, 15} : RECT{1, 1, 14, 14};
        DrawFrameControl(reference.dc(), &r, DFC_BUTTON, k.flags);
        // GDI may still hold the drawing in its batch; it must be finished before the pixels are
        // read directly.
        GdiFlush();
        std::vector<bool> outside(256, false);
        // Pixels are numbered y * 16 + x, so 0 is the top left corner and 35 is (3, 2).
        std::vector<int> stack = {0};
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            // A pixel can be pushed several times; the mark makes later visits end here, which
            // also ends the loop. The top byte is masked off because only the colour matters.
            if (outside[i] || (reference.pixel(i % 16, i / 16) & 0xFFFFFF) != 0x00FF00)
                continue;
            outside[i] = true;
            const int x = i % 16, y = i / 16;
            if (x > 0)
                stack.push_back(i - 1);
            if (x < 15)
                stack.push_back(i + 1);
            if (y > 0)
                stack.push_back(i - 16);
            if (y < 15)
                stack.push_back(i + 16);
        }
        for (int i = 0; i < 256; ++i) {
            // Green enclosed by the control is not reached by the flood and must stay opaque. The
            // alpha is set by hand, since GDI drawing does not supply it.
            const uint32_t want = outside[i] ? TRANSPARENT_WHITE : (reference.pixel(i % 16, i / 16) | 0xFF000000u);
            ASSERT_EQ(want, px[i]) << "flags " << k.flags << " at " << i % 16 << "," << i / 16;
        }
    }
}

TEST_F(BuiltinSkins, ExplorerBarHeaderGlyphs)
{
    createDefaultSkin(L"sysxbarskin");
    int w = 0, h = 0;
    const std::vector<uint32_t> disabled = bitmapPixels(explorerBarGlyphImages[3], &w, &h);
    ASSERT_EQ(19, w);
    if (visualStylesActive) {
        EXPECT_EQ(0u, disabled[0] >> 24);
        return;
    }
    // In the classic look the disabled header has no glyph at all.
    for (uint32_t p : disabled)
        EXPECT_EQ(TRANSPARENT_WHITE, p);
    // "normal": the black set's collapse glyph at (5,4), nothing else.
    const std::vector<uint32_t> normal = bitmapPixels(explorerBarGlyphImages[0], &w, &h);
    // Index 11 is 2 * 4 + 3, the collapse glyph of the last set.
    const std::vector<uint32_t> glyph = bitmapPixels(defaultSkinImages[11]);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x) {
            // A 9 x 11 glyph centred in 19 x 19 starts at ((19 - 9) / 2, (19 - 11) / 2) = (5, 4).
            // Pixel (9, 5) is thus compared with glyph[1 * 9 + 4]. The halo is part of the
            // comparison.
            const bool inGlyph = x >= 5 && x < 14 && y >= 4 && y < 15;
            const uint32_t want = inGlyph ? glyph[(y - 4) * 9 + (x - 5)] : TRANSPARENT_WHITE;
            ASSERT_EQ(want, normal[y * 19 + x]) << x << "," << y;
        }
    // "hot": a raised frame, opaque except where the flood from (0,0) reached.
    const std::vector<uint32_t> hot = bitmapPixels(explorerBarGlyphImages[1], &w, &h);
    EXPECT_EQ(TRANSPARENT_WHITE, hot[0]);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(opaque(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)), hot[1 * 19 + 1]);
}

TEST_F(BuiltinSkins, SplitterImages)
{
    createDefaultSkin(L"syssplitter2skin");
    createDefaultSkin(L"office2007splitterskin");
    auto sys = [](int index) {
        const COLORREF c = GetSysColor(index);
        return opaque(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    int w = 0, h = 0;
    const std::vector<uint32_t> frame = bitmapPixels(gripperFrameImage, &w, &h);
    ASSERT_EQ(100, w);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            uint32_t want = TRANSPARENT_WHITE;
            // The light edge stops at 97, so the corners (98, 1) and (1, 98) belong to the dark
            // edge below. The outermost ring of pixels stays transparent.
            if ((y == 1 && x >= 1 && x <= 97) || (x == 1 && y >= 2 && y <= 97))
                want = sys(COLOR_BTNHIGHLIGHT);
            if ((y == 98 && x >= 1 && x <= 98) || (x == 98 && y >= 1 && y <= 97))
                want = sys(COLOR_3DDKSHADOW);
            ASSERT_EQ(want, frame[y * 100 + x]) << x << "," << y;
        }

    // The order of the sets differs from that of the embedded images: the second frame colour here
    // is the third set's there, and the other way round.
    const uint32_t frames[3] = {opaque(101, 147, 207), opaque(76, 83, 92), opaque(111, 112, 116)};
    const uint32_t dots[3] = {opaque(101, 147, 207), opaque(124, 124, 124), opaque(124, 124, 124)};
    const uint32_t centres[3] = {opaque(173, 209, 255), opaque(204, 204, 204), opaque(204, 204, 204)};
    const uint32_t light = opaque(249, 249, 251);
    for (int s = 0; s < 3; ++s) {
        const std::vector<uint32_t> f = bitmapPixels(office2007GripperImages[s * 3], &w, &h);
        EXPECT_EQ(frames[s], f[0]);
        // Unlike the embedded bar frame, whose bottom row is white, this frame has its own colour
        // along the bottom.
        EXPECT_EQ(frames[s], f[99 * 100 + 50]);
        EXPECT_EQ(0xFFFFFFFFu, f[1 * 100 + 50]);
        // The inside is all zero, not the transparent white of the other images, and the gaps
        // between the dots below are too.
        EXPECT_EQ(0u, f[50 * 100 + 50]);
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            // Each set holds the frame, then the horizontal row, then the vertical one: 2 -
            // horizontal picks offset 1 for the 19 pixel wide image and 2 for the 3 pixel wide
            // one.
            const std::vector<uint32_t> row = bitmapPixels(office2007GripperImages[s * 3 + 2 - horizontal], &w, &h);
            ASSERT_EQ(horizontal ? 19 : 3, w);
            for (int along = 0; along < 19; ++along)
                for (int across = 0; across < 3; ++across) {
                    const int x = horizontal ? along : across, y = horizontal ? across : along;
                    // Position inside the 3 x 3 cell of the dot (long side in steps of 4).
                    const int cellAlong = along % 4, cx = horizontal ? cellAlong : across,
                              cy = horizontal ? across : cellAlong;
                    uint32_t want = 0;
                    // Every fourth pixel along the row is a gap, so 19 pixels hold five dots of 3
                    // with four gaps, the dots starting at 0, 4, 8, 12 and 16.
                    if (cellAlong < 3) {
                        // Three pixels at the upper left take the dot colour, the middle its
                        // centre colour and three at the lower right the light one. The corners
                        // (2, 0) and (0, 2) match no case and stay 0, which rounds the dot off.
                        if ((cx == 0 && cy == 0) || (cx == 1 && cy == 0) || (cx == 0 && cy == 1))
                            want = dots[s];
                        else if (cx == 1 && cy == 1)
                            want = centres[s];
                        else if ((cx == 2 && cy == 1) || (cx == 1 && cy == 2) || (cx == 2 && cy == 2))
                            want = light;
                    }
                    ASSERT_EQ(want, row[y * w + x]) << "set " << s << " at " << x << "," << y;
                }
        }
    }
}
