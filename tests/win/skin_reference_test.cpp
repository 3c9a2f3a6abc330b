// skin_reference_test.cpp - the example skins of the user's reference
// (docs/skins.md), taken from the reference itself: every "xml" block of it is
// a skin document, loaded with the images of docs/skins/ and checked pixel by
// pixel against what the text around it promises. An example without a check
// here, or a check whose example is gone, fails. The picture of the slice
// rectangle (docs/skins/slice.png) is drawn here, with the toolkit drawing its
// button: the committed picture must be what the toolkit draws now.
// OSTREL_WRITE_DOC_PICTURES=1 writes it anew instead.
// OSTREL_ALSO_CLASSIC: runs again with visual styles off.
#include "ostrel.h"
#include "testsupport.h"
#include "panel_fixtures.h"
#include "runtime/files.h"
#include "skin/skin_log.h"
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Registering must happen before the tests start to run, and a namespace-scope initializer does
// that; the pointer exists to give the call a place to stand. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may.
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

using panelfixtures::Screen;

// An unreadable file and an empty one both come back as an empty string, which the test takes as
// "not found". The last argument bounds the read at 16 MiB.
std::string readText(const std::wstring &path)
{
    std::vector<unsigned char> bytes;
    if (!rt::readWholeFile(path, bytes, 1u << 24))
        return std::string();
    std::string text(bytes.begin(), bytes.end());
    // Carriage returns must go, since exampleSkins searches for "```xml" followed directly by a
    // line feed; in a checkout with CRLF line ends it would otherwise find no example.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The repository's docs folder. The data folder is named from the support
// file's compile-time path, which a compiler cache may have made relative:
// then the folders above this program are searched for it.
std::wstring docsFolder()
{
    std::wstring folder = testsupport::testDataFolder(L"..\\..\\docs");
    // The loop climbs one folder per turn until skins.md is found or `up` is no longer than a
    // drive root such as "C:\", three characters. If nothing is found, the last folder tried is
    // returned, and the test then fails on the empty text.
    for (std::wstring up = testsupport::besideThisProgram(L"");
         GetFileAttributesW((folder + L"skins.md").c_str()) == INVALID_FILE_ATTRIBUTES && up.size() > 3;) {
        // `up` ends with a backslash, so the search starts at size - 2 to pass over it: "C:\a\b\"
        // has 7 characters, the search from index 5 finds the backslash at 4, and "C:\a\" remains.
        up = up.substr(0, up.find_last_of(L'\\', up.size() - 2) + 1);
        folder = up + L"docs\\";
    }
    return folder;
}

// The skin documents of the reference: each "```xml" block, by the id of its Name element.
std::map<std::string, std::string> exampleSkins(const std::string &reference, std::vector<std::string> &unnamed)
{
    // The text is walked once from fence to fence. Blocks without a complete Name id go to
    // `unnamed`, so that the caller can report them; if two blocks share an id, the later one
    // replaces the earlier.
    std::map<std::string, std::string> skins;
    const std::string open = "```xml\n", close = "```";
    for (size_t at = reference.find(open); at != std::string::npos; at = reference.find(open, at)) {
        at += open.size();
        const size_t end = reference.find(close, at);
        // A block that is not closed ends the search and is not added.
        if (end == std::string::npos)
            break;
        const std::string document = reference.substr(at, end - at);
        const size_t name = document.find("<Name id=\"");
        // The 10 here and below is the length of `<Name id="`, so the search for the closing quote
        // begins at the first character of the id. A missing element passes npos on, and one test
        // below covers both failures.
        const size_t nameEnd = name == std::string::npos ? name : document.find('"', name + 10);
        if (nameEnd == std::string::npos)
            unnamed.push_back(document);
        else
            skins[document.substr(name + 10, nameEnd - name - 10)] = document;
        // Going on behind the closing fence keeps its backticks from being read as the start of
        // the next block.
        at = end + close.size();
    }
    return skins;
}

// A colour within a few steps of the one the text names.
::testing::AssertionResult shows(const Screen &screen, int x, int y, uint32_t rgb, int tolerance = 4)
{
    // Coordinates are the window's, not the control's: with a button at (10, 10), its own pixel
    // (3, 3) is asked for, and reported on failure, as (13, 13).
    const uint32_t seen = screen.at(x, y);
    if (testsupport::rgbDistance(seen, rgb) <= tolerance)
        return ::testing::AssertionSuccess();
    char text[96];
    snprintf(text, sizeof text, "(%d, %d) shows %06x, not %06x", x, y, unsigned(seen), unsigned(rgb));
    return ::testing::AssertionFailure() << text;
}

// The pixels of a rectangle of what a window shows, 0x00RRGGBB.
std::vector<uint32_t> pixelsOf(const Screen &screen, int x, int y, int width, int height)
{
    // Pixels are stored row by row without gaps, so pixel (x, y) is at y * width + x. The code
    // that enlarges buttons into the pictures indexes on that.
    std::vector<uint32_t> out;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out.push_back(screen.at(x + column, y + row));
    return out;
}

// ---- PNG files of 0xAARRGGBB pixels ------------------------------------------------

bool readPng(const std::wstring &path, int &width, int &height, std::vector<uint32_t> &pixels)
{
    // Uses libpng's simplified interface in two steps: the first reads the header and gives the
    // size, the second decodes into a buffer made to fit. `width` and `height` may already be set
    // when decoding fails, so callers must go by the result.
    std::vector<unsigned char> file;
    if (!rt::readWholeFile(path, file, 1u << 24))
        return false;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    // The format has to be set after the header is read, because that call fills in the file's own
    // format; what stands here is what the decoder converts to.
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory order on this machine
    width = int(image.width);
    height = int(image.height);
    pixels.assign(size_t(width) * height, 0);
    // A row stride of 0 means rows packed without gaps, which matches the width * height buffer.
    // No background is needed as the alpha channel is kept, and no colour map as the format has
    // none.
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// Encodes in two passes, first for the size and then for the bytes, and touches the file only once
// the encoding has succeeded.
bool writePng(const std::wstring &path, int width, int height, const std::vector<uint32_t> &pixels)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes no bytes and only stores the needed size in `size`.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return false;
    std::vector<unsigned char> bytes(size);
    // On this call `size` goes in as the room in the buffer and comes out as the bytes written, so
    // that is the count to put in the file.
    return png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr) &&
           rt::writeWholeFile(path, bytes.data(), size);
}

// A picture of the reference drawn here against the committed file; with
// OSTREL_WRITE_DOC_PICTURES=1 the file is written anew instead.
void comparePicture(const std::wstring &path, int width, int height, const std::vector<uint32_t> &picture)
{
    // The file name is narrowed character by character for the messages, which suits the plain
    // ASCII names used here. Without a backslash, npos + 1 is 0 and the whole path is taken.
    const std::string name(path.begin() + path.find_last_of(L'\\') + 1, path.end());
    // A value beginning with '1' switches to writing. Nothing is compared in that mode, so such a
    // run says nothing about the old picture.
    if (const char *write = getenv("OSTREL_WRITE_DOC_PICTURES"); write && *write == '1') {
        ASSERT_TRUE(writePng(path, width, height, picture));
        return;
    }
    int committedWidth = 0, committedHeight = 0;
    std::vector<uint32_t> committed;
    ASSERT_TRUE(readPng(path, committedWidth, committedHeight, committed))
        << "docs/skins/" << name << " is missing: OSTREL_WRITE_DOC_PICTURES=1 draws it";
    // Both sizes are asserted before the pixels are compared, so the two vectors have the same
    // length and the same row width.
    ASSERT_EQ(committedWidth, width);
    ASSERT_EQ(committedHeight, height);
    EXPECT_EQ(testsupport::differingPixels(picture, committed, 2), 0)
        << "docs/skins/" << name << " is not what the toolkit draws now: "
        << "OSTREL_WRITE_DOC_PICTURES=1 draws it anew";
}

// ---- The checks of the examples, by skin name ----------------------------------------

struct Example {
    // The handle belongs to the test, which frees it after the check returns. A check frees the
    // controls it made with the skin, but not the skin.
    INT_PTR skin;
    std::wstring docs;  // the docs folder, for the picture
};

// The steps build on each other: the button must be hot before the hand is looked for, and the
// pointer must still be over it when it is disabled. The order cannot be changed freely.
void checkMinimal(const Example &example)
{
    panelfixtures::TopWindow top(200, 80);
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, 10, 10, 100, 28, L"OK", nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    {
        const Screen screen(top);
        EXPECT_TRUE(shows(screen, 13, 13, 0x3366CC)) << "blue";
        int white = 0;
        // The button covers x 10 to 109 and y 10 to 37, so this area of 30 x 16 pixels lies around
        // its centre. A distance of 40 also counts letter pixels that font smoothing has slightly
        // tinted.
        for (int y = 16; y < 32; ++y)
            for (int x = 45; x < 75; ++x)
                white += testsupport::rgbDistance(screen.at(x, y), 0xFFFFFF) <= 40;
        EXPECT_GT(white, 5) << "a white caption in the middle of the button";
    }
    // Under the pointer the button turns hot, and the pointer is a hand.
    HWND page = GetPanelExWindow(button, 0);
    testsupport::moveMouseTo(page, 50, 14);
    // The look changes as messages are handled, so a new Screen is taken at each poll. The wider
    // tolerance of 8 asks for a clear change from the blue, not a rounding difference.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !shows(Screen(top), 13, 13, 0x3366CC, 8); })) << "hot";
    // A second small move gives the button, now hot, a new occasion to set the pointer's shape;
    // the first move reached it while it was still in its normal state.
    testsupport::moveMouseTo(page, 52, 14);
    testsupport::pumpUntilIdle();
    // The system's own cursors are shared, so loading one again gives the same handle and
    // comparing handles is enough.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND)) << "a hand over the hot button";
    DisableButtonEx(button, 1);
    EXPECT_TRUE(shows(Screen(top), 13, 13, 0xA0A0A0)) << "disabled grey";
    // The pointer is already over the button, but its shape is chosen anew when the mouse moves,
    // so a move is needed after disabling.
    testsupport::moveMouseTo(page, 50, 14);
    testsupport::pumpUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "the arrow over the disabled button";
    testsupport::moveMouseTo(top, -40, -40);  // off the window: the next examples show no hot look
    testsupport::pumpUntilIdle();
    FreeButtonEx(button);
}

// The window gets a background of an unusual colour, so that a see-through button can be told from
// one that paints white or the system's face colour.
void checkClear(const Example &example)
{
    const uint32_t moccasin = 0xFFE4B5;
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0xE4, 0xB5));
    panelfixtures::TopWindow top(200, 80, nullptr, brush);
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, 10, 10, 100, 28, L"OK", nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    {
        const Screen screen(top);
        EXPECT_TRUE(shows(screen, 13, 13, moccasin)) << "the window shows through";
        EXPECT_TRUE(shows(screen, 106, 34, moccasin)) << "the window shows through";
        int navy = 0;
        for (int y = 16; y < 32; ++y)
            for (int x = 45; x < 75; ++x)
                navy += testsupport::rgbDistance(screen.at(x, y), 0x000080) <= 60;
        EXPECT_GT(navy, 5) << "a navy caption";
    }
    DisableButtonEx(button, 1);
    {
        const Screen screen(top);
        // A themed button face has a colour that depends on the system, so in general the check
        // can only ask that it differs from the window. With visual styles off the face is a known
        // system colour, and that one is checked exactly.
        EXPECT_GT(testsupport::rgbDistance(screen.at(60, 24), moccasin), 4) << "the default face, not the window";
        if (testsupport::classicRun()) {
            EXPECT_TRUE(shows(screen, 60, 24, panelfixtures::rgbOf(GetSysColor(COLOR_BTNFACE))));
        }
    }
    FreeButtonEx(button);
    DeleteObject(brush);
}

// A button of one fill on a white window, which shows `rgb` in its middle.
void checkFill(const Example &example, uint32_t rgb, const char *what)
{
    // The caption is empty so that no letter can lie on the probed pixel, which is the button's
    // own (20, 10).
    panelfixtures::TopWindow top(200, 80);
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, 10, 10, 100, 28, L"", nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    EXPECT_TRUE(shows(Screen(top), 30, 20, rgb, 3)) << what;
    FreeButtonEx(button);
}

// Blends each channel with white in whole numbers, the 127 rounding to the nearest. Red 0x55 is
// 85: (85 * 128 + 255 * 127 + 127) / 255 = 170, or 0xAA. Green gives 195 and blue 246, so #AAC3F6
// is expected.
void checkTranslucent(const Example &example)
{
    // 0.5 is an opacity of 128 of 255 over white.
    const auto over = [](uint32_t channel) { return (channel * 128 + 255 * 127 + 127) / 255; };
    checkFill(example, over(0x55) << 16 | over(0x88) << 8 | over(0xEE), "half way between #5588ee and white");
}

void checkSpill(const Example &example)
{
    checkFill(example, 0xFFFB2C, "the channels spill: yellow, not red");
}

// The nine regions of frame.png (docs/skins/), by row and column.
const uint32_t frameColours[3][3] = {
    {0xC82828, 0xE68C1E, 0xDCC828}, {0x28A03C, 0xC83CC8, 0x1E9696}, {0x2846C8, 0x783CB4, 0x464646}};

// The picture of the reference: frame.png eight times enlarged with its slice
// lines, and a 160 x 80 button drawn by the toolkit with the same skin, shown
// twice enlarged.
void checkSlicePicture(const Example &example)
{
    // The picture has the enlarged source on the left and the button on the right, with a double
    // margin between them. For a source 24 pixels wide the width is 12 + 192 + 24 + 320 + 12 =
    // 560.
    const int scale = 8, margin = 12, buttonWidth = 160, buttonHeight = 80, buttonScale = 2;
    int sourceWidth = 0, sourceHeight = 0;
    std::vector<uint32_t> source;
    ASSERT_TRUE(readPng(example.docs + L"skins\\frame.png", sourceWidth, sourceHeight, source));
    const int width = margin + sourceWidth * scale + 2 * margin + buttonWidth * buttonScale + margin;
    const int height = margin + sourceHeight * scale + margin;
    std::vector<uint32_t> picture(size_t(width) * height, 0xFFE4E4E4);  // light grey: the white fill shows
    // Drops points outside the picture and replaces the pixel instead of blending, so transparent
    // pixels of the source stay transparent in the picture.
    const auto put = [&](int x, int y, uint32_t argb) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            picture[size_t(y) * width + x] = argb;
    };
    // Integer division enlarges without smoothing: target columns 0 to 7 all read source column 0,
    // columns 8 to 15 read column 1.
    for (int y = 0; y < sourceHeight * scale; ++y)
        for (int x = 0; x < sourceWidth * scale; ++x)
            put(margin + x, margin + y, source[size_t(y / scale) * sourceWidth + x / scale]);
    // The slice lines at x 4 and 16, y 6 and 20 of the image, reaching past it.
    for (int at : {4, 16})
        for (int y = margin / 2; y < height - margin / 2; ++y)
            put(margin + at * scale, y, 0xFF000000);
    // A line is drawn on the first enlarged row of the pixel it stands before: for 6 that is y 12
    // + 6 * 8 = 60, so it marks the border between source rows 5 and 6. It starts and ends half a
    // margin outside the image.
    for (int at : {6, 20})
        for (int x = margin / 2; x < margin + sourceWidth * scale + margin / 2; ++x)
            put(x, margin + at * scale, 0xFF000000);

    panelfixtures::TopWindow top(buttonWidth + 20, buttonHeight + 20);
    const INT_PTR button = CreateButtonEx(top, Ostrel_Any, 10, 10, buttonWidth, buttonHeight, L"", nullptr, nullptr,
                                          nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    // The pixels are copied out before the button is freed, since the picture is put together
    // afterwards.
    const std::vector<uint32_t> drawn = pixelsOf(Screen(top), 10, 10, buttonWidth, buttonHeight);
    FreeButtonEx(button);
    const int buttonX = margin + sourceWidth * scale + 2 * margin, buttonY = (height - buttonHeight * buttonScale) / 2;
    // Screen pixels have zero in the top byte, which a PNG with alpha would show as fully
    // transparent; the 0xFF000000 makes them opaque.
    for (int y = 0; y < buttonHeight * buttonScale; ++y)
        for (int x = 0; x < buttonWidth * buttonScale; ++x)
            put(buttonX + x, buttonY + y, 0xFF000000 | drawn[size_t(y / buttonScale) * buttonWidth + x / buttonScale]);

    comparePicture(example.docs + L"skins\\slice.png", width, height, picture);
}

// The button is larger than the image, so the probes can tell corners that keep their size from
// edges that repeat. Afterwards the same skin is used to draw the picture.
void checkFrame(const Example &example)
{
    panelfixtures::TopWindow top(160, 100);
    const int x0 = 10, y0 = 10;
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, x0, y0, 120, 60, L"", nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    const Screen screen(top);
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char *what;
    };
    // Positions are relative to the button. The slices are 4 left, 6 top, 8 right and 4 bottom, so
    // in a 120 x 60 button the right column starts at 120 - 8 = 112 and the bottom row at 60 - 4 =
    // 56. First and last pixels of a region are probed to catch a slice that is off by one.
    const Probe probes[] = {
        {0, 0, frameColours[0][0], "red corner"},
        {3, 5, frameColours[0][0], "red corner, its last pixel"},
        {4, 0, frameColours[0][1], "orange edge, first tile"},
        {111, 5, frameColours[0][1], "orange edge, last tile"},
        {112, 0, frameColours[0][2], "yellow corner"},
        {119, 5, frameColours[0][2], "yellow corner, its last pixel"},
        {0, 6, frameColours[1][0], "green edge"},
        {3, 55, frameColours[1][0], "green edge, its end"},
        {112, 30, frameColours[1][2], "teal edge"},
        {119, 55, frameColours[1][2], "teal edge, its end"},
        {0, 56, frameColours[2][0], "blue corner"},
        {60, 59, frameColours[2][1], "purple edge"},
        {112, 56, frameColours[2][2], "dark grey corner"},
        {119, 59, frameColours[2][2], "dark grey corner, its last pixel"},
        {4, 6, 0xFFFFFF, "the fill inside, not the image's centre"},
        {60, 30, 0xFFFFFF, "the fill inside"},
        {111, 55, 0xFFFFFF, "the fill inside"},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(shows(screen, x0 + p.x, y0 + p.y, p.rgb)) << p.what;
    FreeButtonEx(button);
    checkSlicePicture(example);
}

// Runs the same probes twice, on a container page and directly on the window, because what shows
// at the cut corners depends on the parent.
void checkRounded(const Example &example)
{
    panelfixtures::TopWindow top(160, 100);
    const int w = 120, h = 60;
    // The button is made in `parent`, but the pixels are read from `top`, so (x0, y0) must mean
    // the same place in both. That holds because the panel is created at (0, 0) of the window.
    const auto cornersAndInside = [&](HWND parent, int x0, int y0, uint32_t corners) {
        const INT_PTR button =
            CreateButtonEx(parent, Ostrel_Any, x0, y0, w, h, L"", nullptr, nullptr, nullptr, nullptr, example.skin);
        ASSERT_NE(button, 0);
        const Screen screen(top);
        for (const POINT corner : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}}) {
            EXPECT_TRUE(shows(screen, x0 + corner.x, y0 + corner.y, corners)) << "a corner is cut away";
            EXPECT_FALSE(shows(screen, x0 + corner.x, y0 + corner.y, 0x3366CC, 60)) << "a corner is cut away";
        }
        // These bound the cut from the other side: two pixels in from a corner, and halfway along
        // the top and left edges, the fill must already be there.
        for (const POINT inside : {POINT{2, 2}, POINT{w - 3, 2}, POINT{60, 0}, POINT{0, 30}, POINT{60, 30}})
            EXPECT_TRUE(shows(screen, x0 + inside.x, y0 + inside.y, 0x3366CC)) << "inside the round corners";
        FreeButtonEx(button);
    };
    // On a container page the page shows at the corners.
    const panelfixtures::Fill white(0xFFFFFFFF);
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 0, 0, 160, 100, nullptr);
    ASSERT_NE(panel, 0);
    HWND page = AddPanelExPage(panel, white.value());
    ASSERT_NE(page, nullptr);
    // A trace lasts until the function ends, so a failure in the second run lists both traces; the
    // one added last tells which run it was.
    SCOPED_TRACE("on a container page");
    cornersAndInside(page, 10, 10, 0xFFFFFF);
    // The panel is as large as the window and must be gone before the second run puts a button
    // directly on the window at the same place.
    FreePanelEx(panel);
    // On a plain window nothing paints behind the cut corners.
    SCOPED_TRACE("on a plain window");
    cornersAndInside(top, 10, 10, 0x000000);
}

void checkSplitter(const Example &example)
{
    panelfixtures::TopWindow top(340, 180);
    // Makes a plain white child window. Its 10 x 10 size is only a start, as the splitter lays its
    // panes out. The two calls below may run in either order, which does not matter because the
    // panes are alike.
    const auto pane = [&] {
        return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 0, 0, 10, 10, top, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    };
    const INT_PTR splitter = CreateSplitterEx(top, Ostrel_Any, 10, 10, 300, 150, pane(), pane(), example.skin, 0);
    ASSERT_NE(splitter, 0);
    // The gripper's position is asked for and not assumed; it counts from the splitter's left
    // edge, hence the 10 added to it in the probes.
    const int gripper = int(GetSplitterExAttribute(splitter, SPLITTEREX_ATTR_POSITION));
    const Screen screen(top);
    // The first, middle and last row of the 150 pixels, so the gripper must reach over the whole
    // height.
    for (int y : {0, 75, 149})
        EXPECT_TRUE(shows(screen, 10 + gripper + 4, 10 + y, 0xCC3333)) << "the gripper at y " << y;
    // The two probes enclose the right edge: offset 7 is the eighth and last column of the
    // gripper, offset 8 must already be something else.
    EXPECT_TRUE(shows(screen, 10 + gripper + 7, 10 + 75, 0xCC3333)) << "8 pixels wide";
    EXPECT_FALSE(shows(screen, 10 + gripper + 8, 10 + 75, 0xCC3333)) << "8 pixels wide";
    EXPECT_TRUE(shows(screen, 10 + 1, 10 + 75, 0xE0E0E0)) << "the padding left of the first pane";
    EXPECT_TRUE(shows(screen, 10 + gripper - 2, 10 + 75, 0xE0E0E0)) << "the padding right of the first pane";
    EXPECT_TRUE(shows(screen, 10 + 150 / 2, 10 + 2, 0xE0E0E0)) << "the padding above the first pane";
    EXPECT_TRUE(shows(screen, 10 + 150 / 2, 10 + 75, 0xFFFFFF)) << "the first pane";
    FreeSplitterEx(splitter);
}

void checkExplorer(const Example &example)
{
    panelfixtures::TopWindow top(240, 220);
    const int x0 = 10, y0 = 10;
    const INT_PTR bar = CreateExplorerBar(top, Ostrel_Any, x0, y0, 200, 200, example.skin);
    ASSERT_NE(bar, 0);
    // The items below go into group 0, so the group has to exist before them.
    ASSERT_NE(AddExplorerBarGroup(bar, L"Group", 0), 0);
    ASSERT_NE(AddExplorerBarItem(bar, 0, -1, L"First"), 0);
    ASSERT_NE(AddExplorerBarItem(bar, 0, -1, L"Second"), 0);
    const Screen screen(top);
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char *what;
    };
    const uint32_t barColour = 0xDDE4EE, header = 0x2F5F9F, frame = 0x308050, band = 0xA0D0B0;
    // Positions are relative to the bar. The header takes rows 12 to 35 and the panel rows 36 to
    // 87, the last four being the band. Most probes use x 150, well to the right of the captions,
    // so that they meet bare background.
    const Probe probes[] = {
        {4, 4, barColour, "the bar above the group"},
        {4, 60, barColour, "the bar left of the group"},
        {8, 11, barColour, "the group padding above the header"},
        {150, 12, header, "the header's top row"},
        {150, 35, header, "the header's bottom row"},
        {191, 20, header, "the header's right column"},
        {192, 20, barColour, "the margin right of the header"},
        {8, 36, frame, "the panel's frame, top-left"},
        {9, 60, frame, "the panel's frame, left"},
        {191, 60, frame, "the panel's frame, right"},
        {150, 37, frame, "the panel's frame, top"},
        {150, 84, band, "the band, its top row"},
        {150, 87, band, "the band, its bottom row"},
        {150, 88, barColour, "the group padding below the panel"},
        {150, 38, 0xFFFFFF, "the panel above the first item"},
        {150, 50, 0xFFFFFF, "the first item shows the panel"},
        {150, 60, 0xFFFFFF, "between the items"},
        {150, 70, 0xFFFFFF, "the second item shows the panel"},
        {150, 83, 0xFFFFFF, "below the second item"},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(shows(screen, x0 + p.x, y0 + p.y, p.rgb)) << p.what;
    // The items' navy captions stand at the items' places: the first from
    // panel y 4 to 23, the second from 26 to 45, from x 8 of the panel.
    const auto navyIn = [&](int top, int bottom) {
        // Rows and columns are the panel's, whose top-left corner is at (8, 36) of the bar: panel
        // row 4 is bar row 40, or window row 50.
        int navy = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 8; x < 80; ++x)
                navy += testsupport::rgbDistance(screen.at(x0 + 8 + x, y0 + 36 + y), 0x000080) <= 80;
        return navy;
    };
    EXPECT_GT(navyIn(4, 23), 5) << "the first item's caption";
    EXPECT_GT(navyIn(26, 45), 5) << "the second item's caption";
    // Rows 24 and 25 are the gap between the items, 0 to 3 lie above the first and 46 to 47 below
    // the second; row 48 of the panel is where the band begins. A caption shifted up or down would
    // leave navy in one of them.
    EXPECT_EQ(navyIn(24, 25) + navyIn(0, 3) + navyIn(46, 47), 0) << "nothing outside the items";
    FreeExplorerBar(bar);
}

// The brightest pixel of an area: where the caption's letters cover the
// pixels wholly, for a caption lighter than what lies beneath it.
uint32_t brightestIn(const Screen &screen, int x0, int y0, int x1, int y1)
{
    uint32_t best = 0;
    // Starting below zero lets the first pixel win even if it is black. Of equally bright pixels
    // the first one found stays.
    int bestSum = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = screen.at(x, y);
            const int sum = int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
            if (sum > bestSum) {
                bestSum = sum;
                best = p;
            }
        }
    return best;
}

// Works out the blended colours first and then looks for them as the brightest caption pixel, in
// the normal and in the disabled state.
void checkCaption(const Example &example)
{
    panelfixtures::TopWindow top(200, 80);
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, 10, 10, 100, 28, L"Caption", nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    // An opacity of 0.8 (204 of 255) over #204080; disabled, 0.45 (115) over #606060.
    const auto over = [](uint32_t colour, uint32_t under, uint32_t alpha) {
        // Each channel is mixed separately and rounded to the nearest. Normal red: (32 * 51 + 230
        // * 204 + 127) / 255 = 190, or 0xBE; disabled red: (96 * 140 + 200 * 115 + 127) / 255 =
        // 143, or 0x8F.
        uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= (((under >> shift & 0xFF) * (255 - alpha) + (colour >> shift & 0xFF) * alpha + 127) / 255) << shift;
        return out;
    };
    const uint32_t normal = over(0xE6EEFA, 0x204080, 204), disabled = over(0xC8D7EB, 0x606060, 115);
    // These two lines test the arithmetic above against fixed figures, not the drawing, so a slip
    // in the formula is not mistaken for a fault of the toolkit.
    EXPECT_EQ(normal, 0xBECBE2u) << "the figure the reference gives";
    EXPECT_EQ(disabled, 0x8F969Fu) << "the figure the reference gives";
    {
        const Screen screen(top);
        EXPECT_TRUE(shows(screen, 12, 12, 0x204080));
        // An opaque caption would show #E6EEFA, whose red is 40 above the expected 0xBE, so a
        // tolerance of 3 separates the two clearly.
        EXPECT_TRUE(testsupport::rgbDistance(brightestIn(screen, 15, 12, 105, 36), normal) <= 3)
            << std::hex << brightestIn(screen, 15, 12, 105, 36) << ": the caption at 80 %";
    }
    DisableButtonEx(button, 1);
    {
        const Screen screen(top);
        EXPECT_TRUE(shows(screen, 12, 12, 0x606060));
        EXPECT_TRUE(testsupport::rgbDistance(brightestIn(screen, 15, 12, 105, 36), disabled) <= 3)
            << std::hex << brightestIn(screen, 15, 12, 105, 36) << ": the disabled caption at 45 %";
    }
    FreeButtonEx(button);
}

// White pixels (the caption's) in rows fromRow to toRow - 1 of a 120 x 60
// button whose top-left corner is at (x0, y0), between its columns 20 and 99.
int whiteIn(const Screen &screen, int x0, int y0, int fromRow, int toRow)
{
    // A distance of 40 lets slightly tinted letter pixels count. The outer columns are left out to
    // keep the sides of the frame away from the count.
    int white = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 20; x < 100; ++x)
            white += testsupport::rgbDistance(screen.at(x0 + x, y0 + y), 0xFFFFFF) <= 40;
    return white;
}

// The layers example: the gloss over the fill, the frame over the caption;
// with noclip, the caption over the frame.
void checkStacking(const Example &example, bool noclip)
{
    panelfixtures::TopWindow top(160, 100);
    const int x0 = 10, y0 = 10;
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, x0, y0, 120, 60, L"Layers", nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    const Screen screen(top);
    // Both samples are in column 6, left of the caption, so only their height differs. The sums
    // below run from 0 to 765, and the upper one must lead by more than 60.
    const uint32_t high = screen.at(x0 + 6, y0 + 22), low = screen.at(x0 + 6, y0 + 54);
    const auto sum = [](uint32_t p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); };
    EXPECT_GT(sum(high), sum(low) + 60) << std::hex << high << " over " << low << ": the gloss fades down";
    const uint32_t navy = 0x1A2C4E;
    EXPECT_TRUE(shows(screen, x0 + 10, y0 + 3, navy)) << "the frame's top edge";
    EXPECT_TRUE(shows(screen, x0 + 60, y0 + 58, navy)) << "the frame's bottom edge";
    // This has to hold in both variants: it shows that a caption is there at all, so that the zero
    // asked for below means "covered" and not "missing".
    EXPECT_GT(whiteIn(screen, x0, y0, 14, 24), 5) << "the caption below the frame's top edge";
    if (noclip)
        EXPECT_GT(whiteIn(screen, x0, y0, 0, 14), 5) << "the caption over the frame's top edge";
    else
        EXPECT_EQ(whiteIn(screen, x0, y0, 0, 14), 0) << "the frame over the caption";
    FreeButtonEx(button);
}

// The picture of the stacking order: the layers example built up one layer
// at a time by the toolkit, five buttons side by side, twice enlarged.
void checkLayersPicture(const Example &example)
{
    // With these numbers the picture is 12 + 5 * (240 + 12) = 1272 pixels wide and 2 * 12 + 120 =
    // 144 high.
    const int buttonWidth = 120, buttonHeight = 60, scale = 2, margin = 12, count = 5;
    struct Step {
        const wchar_t *property, *value;
    };
    // The order is the stacking order, and button n gets entries 0 to n. The last entry adds no
    // layer but lifts the caption over the frame. Moving an entry changes the picture and also
    // which button matches the example.
    const Step steps[] = {
        {L"background", L"#2f5f9f"},
        {L"overlay", L"gradient: vertical, rgba(255,255,255,0.6), rgba(255,255,255,0.05);"},
        {L"text", L"font: tahoma, 16, bold; colour: white;"},
        {L"border image", L"band-frame.png; left: 3; top: 14; right: 21; bottom: 21;"},
        {L"image", L"noclip: true"},
    };
    const int width = margin + count * (buttonWidth * scale + margin), height = 2 * margin + buttonHeight * scale;
    std::vector<uint32_t> picture(size_t(width) * height, 0xFFE4E4E4);
    panelfixtures::TopWindow top(buttonWidth + 20, buttonHeight + 20);
    for (int n = 0; n < count; ++n) {
        const INT_PTR skin = CreateSkin(L"layerSteps");
        SetSkinAutoUpdate(skin, 0);
        // Caption position and border mask are set for all five skins and are not steps, so
        // neighbouring buttons differ by the one entry added.
        SetSkinProperty(skin, L"buttonex", L"normal", L"text position", L"x: centre; y: 0;");
        SetSkinProperty(skin, L"buttonex", L"normal", L"border mask", L"-1");
        for (int i = 0; i <= n; ++i)
            ASSERT_EQ(SetSkinProperty(skin, L"buttonex", L"normal", steps[i].property, steps[i].value), 1);
        // Without a caption the first two show no text.
        const INT_PTR button = CreateButtonEx(top, Ostrel_Any, 10, 10, buttonWidth, buttonHeight,
                                              n >= 2 ? L"Layers" : L"", nullptr, nullptr, nullptr, nullptr, skin);
        ASSERT_NE(button, 0);
        const std::vector<uint32_t> drawn = pixelsOf(Screen(top), 10, 10, buttonWidth, buttonHeight);
        // The button goes before the skin it is drawn with, and both go before the next turn,
        // which uses the same place in the window.
        FreeButtonEx(button);
        FreeSkin(skin);
        // The left edge of button n in the picture: 12 for the first, 12 + 3 * 252 = 768 for the
        // fourth.
        const int left = margin + n * (buttonWidth * scale + margin);
        for (int y = 0; y < buttonHeight * scale; ++y)
            for (int x = 0; x < buttonWidth * scale; ++x)
                picture[size_t(margin + y) * width + left + x] =
                    0xFF000000 | drawn[size_t(y / scale) * buttonWidth + x / scale];
    }
    // The whole button of the picture is the example's own.
    const INT_PTR whole = CreateButtonEx(top, Ostrel_Any, 10, 10, buttonWidth, buttonHeight, L"Layers", nullptr,
                                         nullptr, nullptr, nullptr, example.skin);
    const std::vector<uint32_t> own = pixelsOf(Screen(top), 10, 10, buttonWidth, buttonHeight);
    FreeButtonEx(whole);
    // Compares the example's button with the picture's fourth (index 3), which has everything but
    // the noclip entry. Taking every second row and column undoes the enlargement, and the mask
    // removes the alpha that pixelsOf does not have.
    int unlike = 0;
    for (int y = 0; y < buttonHeight; ++y)
        for (int x = 0; x < buttonWidth; ++x)
            unlike += testsupport::rgbDistance(own[size_t(y) * buttonWidth + x],
                                               picture[size_t(margin + y * scale) * width + margin +
                                                       3 * (buttonWidth * scale + margin) + x * scale] &
                                                   0xFFFFFF) > 2;
    EXPECT_EQ(unlike, 0) << "the fourth button of the picture is the example";
    comparePicture(example.docs + L"skins\\layers.png", width, height, picture);
}

void checkLayers(const Example &example)
{
    checkStacking(example, false);
    checkLayersPicture(example);
}

void checkNoclip(const Example &example)
{
    checkStacking(example, true);
}

// Checks that the disabled look gives way not only to enabling but also to a new toggle state or a
// newly given skin, and that the button is still switched on afterwards.
void checkToggle(const Example &example)
{
    panelfixtures::TopWindow top(200, 80);
    const INT_PTR button = CreateToggleButtonEx(top, Ostrel_Any, 10, 10, 100, 28, L"", nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, example.skin);
    ASSERT_NE(button, 0);
    const uint32_t green = 0x3F8F3F, grey = 0xA0A0A0;
    struct Step {
        const char *what;
        std::function<void()> call;
        uint32_t shown;
    };
    // Each step starts from the state the one before left, so the repeated disabling is needed:
    // without it the green that follows would prove nothing.
    const Step steps[] = {
        {"switched on", [&] { SetButtonExToggleState(button, 1); }, green},
        {"disabled", [&] { DisableButtonEx(button, 1); }, grey},
        {"switched on again while disabled", [&] { SetButtonExToggleState(button, 1); }, green},
        {"disabled once more", [&] { DisableButtonEx(button, 1); }, grey},
        {"given the skin again", [&] { SetButtonExSkin(button, example.skin, L"", 0); }, green},
        {"disabled once more", [&] { DisableButtonEx(button, 1); }, grey},
        {"enabled", [&] { DisableButtonEx(button, 0); }, green},
    };
    for (const Step &step : steps) {
        step.call();
        EXPECT_TRUE(shows(Screen(top), 60, 24, step.shown)) << step.what;
    }
    FreeButtonEx(button);
}

void checkMyPanel(const Example &example)
{
    panelfixtures::TopWindow window(320, 80);
    // The reference's lines, as written there.
    const INT_PTR skin = example.skin;
    // The answers are COLORREFs, with red in the lowest byte: 0x4A2810 is red 0x10, green 0x28,
    // blue 0x4A.
    LONGLONG back = GetSkinItemColour(skin, L"mypanel", L"normal", L"look", L"background", 1);
    LONGLONG ink = GetSkinItemColour(skin, L"mypanel", L"normal", L"look", L"text", 1);
    // A gradient wants ARGB, so the channels are taken apart and put together in the other order,
    // giving 0xFF10284A. Passing `back` on directly would swap red and blue on the page.
    DWORD argb = (DWORD)MakeARGB(255, GetRValue(back), GetGValue(back), GetBValue(back));
    struct GradientFill *fill = CreateGradient(0, argb, argb); /* free it after the page */
    INT_PTR panel = CreatePanelEx(Ostrel_Any, window, 0, 0, 300, 60, NULL);
    HWND page = AddPanelExPage(panel, (INT_PTR)fill);
    INT_PTR text = CreateTextControl(page, Ostrel_Any, 10, 10, 0, 0, L"Ostrel", 0);
    // This call takes a COLORREF, so `ink` needs no conversion, unlike the page's colour.
    SetTextControlColours(text, (COLORREF)ink, 0);

    EXPECT_EQ(back, 0x4A2810) << "a COLORREF";
    EXPECT_EQ(ink, 0xFAEEE6) << "a COLORREF";
    ASSERT_NE(text, 0);
    const Screen screen(window);
    EXPECT_TRUE(shows(screen, 200, 40, 0x10284A)) << "the page";
    // The text is drawn as the system draws it (smoothed or not): its lightest
    // pixel is its colour, red and blue in their places.
    EXPECT_TRUE(testsupport::rgbDistance(brightestIn(screen, 10, 10, 80, 40), 0xE6EEFA) <= 8)
        << std::hex << brightestIn(screen, 10, 10, 80, 40) << ": the text";
    FreePanelEx(panel);
    FreeGradient(fill);
}

// The keys must equal the Name ids in the reference. A new example needs an entry here, or the
// test reports it as having no check.
const std::map<std::string, std::function<void(const Example &)>> checks = {
    {"caption", checkCaption}, {"layers", checkLayers},           {"noclip", checkNoclip},
    {"toggle", checkToggle},   {"mypanel", checkMyPanel},         {"minimal", checkMinimal},
    {"clear", checkClear},     {"translucent", checkTranslucent}, {"frame", checkFrame},
    {"rounded", checkRounded}, {"splitter", checkSplitter},       {"explorer", checkExplorer},
    {"spill", checkSpill},
};

}  // namespace

// Splits the reference into documents, lays them out with their images as a real skin folder, then
// loads each one, looks at its log and runs its check. A failed ASSERT inside a check leaves that
// check alone, so the remaining examples still run.
TEST(SkinReference, EveryExampleLoadsAndLooksAsTheReferenceSays)
{
    const std::wstring docs = docsFolder();
    const std::string reference = readText(docs + L"skins.md");
    ASSERT_FALSE(reference.empty()) << "docs/skins.md not found";
    std::vector<std::string> unnamed;
    const std::map<std::string, std::string> examples = exampleSkins(reference, unnamed);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(unnamed.empty()) << "an xml block of the reference is no skin with a Name: " << unnamed.front();
    // This direction finds checks whose example is gone; the loop over the examples below finds
    // examples without a check. Neither stops the test.
    for (const auto &check : checks)
        EXPECT_EQ(examples.count(check.first), 1u) << "the example \"" << check.first << "\" is gone";

    // The skin folder: the examples' documents and the images they name.
    const std::wstring folder =
        rt::tempFolder() + L"ostrel_skin_reference_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // The process id in the name keeps runs that overlap from writing into each other's folder.
    ASSERT_TRUE(rt::createFolder(folder));
    // An example that names a further image needs it added here, because the skins are loaded from
    // this folder and not from docs.
    for (const wchar_t *image : {L"frame.png", L"round-mask.png", L"group-frame.png", L"band-frame.png"}) {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(rt::readWholeFile(docs + L"skins\\" + image, bytes, 1u << 20));
        ASSERT_TRUE(rt::writeWholeFile(folder + image, bytes.data(), bytes.size()));
    }
    ASSERT_EQ(SetSkinFolder(folder.c_str()), 1);
    for (const auto &[name, document] : examples) {
        SCOPED_TRACE("the example \"" + name + "\"");
        const auto check = checks.find(name);
        EXPECT_NE(check, checks.end()) << "no check reads this example";
        const std::wstring wideName(name.begin(), name.end());
        // LoadSkin is given only the name, so the file must be called after the id and stand in
        // the folder set above.
        ASSERT_TRUE(rt::writeWholeFile(folder + wideName + L".skn", document.data(), document.size()));
        // The examples are written as the reference says: the log finds nothing in
        // them but the one component that only the program reads.
        std::vector<std::wstring> logged;
        // The lambda captures nothing and so converts to a plain function pointer; the list
        // reaches it through the void pointer.
        setSkinLogSink([](const std::wstring &line,
                          void *lines) { static_cast<std::vector<std::wstring> *>(lines)->push_back(line); },
                       &logged);
        const INT_PTR skin = LoadSkin(wideName.c_str());
        // The sink must be removed before this turn ends, as it points at the local `logged`.
        // Removing it right after loading also keeps messages from the check itself out of the
        // list.
        setSkinLogSink(nullptr, nullptr);
        ASSERT_GT(skin, 0) << "LoadSkin answers " << skin;
        if (name == "mypanel") {
            const std::wstring line = L"\\mypanel.skn(5): mypanel / normal / look: no control reads the component "
                                      L"\"mypanel\" unless a program names it";
            ASSERT_EQ(logged.size(), 1u);
            // Only the end of the line is compared, since it begins with a folder that differs
            // from run to run. The min keeps substr within range when the logged line is shorter
            // than the expected one.
            EXPECT_EQ(logged[0].substr(logged[0].size() - std::min(logged[0].size(), line.size())), line);
        } else {
            EXPECT_TRUE(logged.empty()) << std::string(logged.front().begin(), logged.front().end());
        }
        // An example without a check has been reported above; here it is only kept from calling
        // through the end iterator.
        if (check != checks.end())
            check->second({skin, docs});
        // Comes after the check, which has used the skin for its controls.
        FreeSkin(skin);
    }
}
