// TextControl: the reduction of hyperlink markup, hover and click on links by
// real pointer input (posted to the parent with the link's number), leave
// tracking that survives a control destroyed mid-request, fitting the window
// to the text, each setter's effect and the -1 defaults, failed creations
// giving their IDs back, and create/free cycles that leave no object behind.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>
#include "control_fixtures.h"
#include "gdi_ledger.h"
#include "controls/text_control.h"
#include "core/control_ids.h"
#include "controls/control_lifecycle.h"

using namespace testsupport;
using namespace panelfixtures;
using namespace controlfixtures;

OSTREL_ALSO_CLASSIC

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

TextControl *record(INT_PTR control)
{
    return getTextControl(control);
}

// The size of a plain text in a font, as the control measures it.
SIZE textSize(const wchar_t *text, HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r = {0, 0, 0, 0};
    formattedTextLineSpacing = 0;
    drawFormattedText(dc, text, &r, nullptr, FORMATTEXT_MEASURE, HWND(-1));
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right, r.bottom};
}

// The box of the pixels that differ from the background in an area of a window.
RECT inkBox(HWND window, const RECT &area, uint32_t background)
{
    Screen screen(window);
    RECT box = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (rgbDistance(screen.at(x, y), background) > 60) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// Puts the defaults back as they are at start (the font stays as made).
void resetDefaults()
{
    SetTextControlColours(-1, 0, 0);
    SetTextControlPadding(-1, 0, 0, 0, 0);
    SetTextControlLineSpacing(-1, 0);
    SetTextControlBackground(-1, 0);
}

}  // namespace

// ---- Link reduction ------------------------------------------------------------------------

TEST(TextControlLinks, MarkupIsReducedToWhatIsShown)
{
    struct Case {
        const wchar_t *text;
        bool painting;
        int hot;
        const wchar_t *expected;
    };
    const Case cases[] = {
        {L"no links here", false, -1, L"no links here"},
        {L"see \\l7manual|manual (opens)\\l.", false, -1, L"see \\l7manual\\l."},
        {L"see \\l7manual|manual (opens)\\l.", true, -1, L"see \\l7manual\\l."},
        {L"see \\l7manual|manual (opens)\\l.", true, 0, L"see \\l7manual (opens)\\l."},
        {L"\\l1a|b|c\\l \\l2d|e\\l", true, 0, L"\\l1b\\l \\l2d\\l"},
        {L"\\l1a|b|c\\l \\l2d|e\\l", true, 1, L"\\l1a\\l \\l2e\\l"},
        {L"\\l1same\\l", true, 0, L"\\l1same\\l"},
        {L"\\l007x\\l and \\lno number\\l", false, -1, L"\\l7x\\l and \\l0no number\\l"},
        {L"\\L3upper opens\\l!", false, -1, L"\\l3upper opens\\l!"},
        // A closing code only counts in lower case: the link runs to the end.
        {L"a \\L3upper\\L closes nothing", false, -1, L"a \\l3\\l"},
        {L"start \\l4 never closed", false, -1, L"start \\l4\\l"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reduceHyperlinks(c.text, c.painting, c.hot), c.expected) << c.text << " hot " << c.hot;
}

// ---- Hover and click, by input ------------------------------------------------------------------

TEST(TextControlLinks, ThePointerOnALinkReportsHoverAndClick)
{
    NotifiedWindow w;
    w.pointerAway();
    INT_PTR control = CreateTextControl(w.top, Ostrel_Any, 20, 20, 0, 0, L"see \\l7here\\l or \\l12there|THERE\\l.", 0);
    ASSERT_NE(control, 0);
    pumpUntilIdle();
    TextControl *t = record(control);
    ASSERT_EQ(t->links.size(), 2u) << "recorded by the first paint";
    const HyperlinkArea first = t->links[0], second = t->links[1];
    EXPECT_EQ(first.linkId, 7);
    EXPECT_EQ(second.linkId, 12);
    HWND page = GetPanelExWindow(control, 0);
    const int oldWidth = second.right - second.left;

    moveMouseTo(page, (first.left + first.right) / 2, (first.top + first.bottom) / 2);
    pumpUntilIdle();
    moveMouseTo(page, (first.left + first.right) / 2 + 1, (first.top + first.bottom) / 2);  // within the same link
    pumpUntilIdle();
    EXPECT_EQ(GetCursor(), handCursor);
    clickAt(page, first.left, first.top);  // the edges count
    pumpUntilIdle();
    moveMouseTo(page, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    pumpUntilIdle();
    EXPECT_EQ(t->hotLinkId, 12);
    EXPECT_GT(t->links[1].right - t->links[1].left, oldWidth) << "the hot text is shown and recorded";
    moveMouseTo(page, 0, 0);  // inside the control, off every link
    pumpUntilIdle();
    clickAt(page, 0, 0);  // a press off every link reports nothing
    pumpUntilIdle();
    w.pointerAway();  // leaving with no link hot posts nothing more
    EXPECT_TRUE(pumpUntil([&] { return t->leaveTracking == 0; }));

    const std::vector<WPARAM> hovers = {7, 12, WPARAM(-1)};
    EXPECT_EQ(w.received(WM_HYPERLINKHOVER), hovers);
    EXPECT_EQ(w.received(WM_HYPERLINKCLICK), std::vector<WPARAM>{7});

    // Leaving while a link is hot clears it.
    moveMouseTo(page, (first.left + first.right) / 2, (first.top + first.bottom) / 2);
    pumpUntilIdle();
    w.pointerAway();
    EXPECT_TRUE(pumpUntil([&] { return w.received(WM_HYPERLINKHOVER).size() == 5; }));
    const std::vector<WPARAM> more = {7, 12, WPARAM(-1), 7, WPARAM(-1)};
    EXPECT_EQ(w.received(WM_HYPERLINKHOVER), more);
    EXPECT_EQ(t->hotIndex, -1);
    FreeTextControl(control);
}

TEST(TextControlLinks, AControlWithoutLinksIgnoresThePointer)
{
    NotifiedWindow w;
    w.pointerAway();
    INT_PTR control = CreateTextControl(w.top, Ostrel_Any, 20, 20, 0, 0, L"plain \\btext", 0);
    HWND page = GetPanelExWindow(control, 0);
    moveMouseTo(page, 3, 3);
    pumpUntilIdle();
    clickAt(page, 3, 3);
    w.pointerAway();
    pumpUntilIdle();
    EXPECT_TRUE(w.recorder.messages().empty());
    EXPECT_EQ(record(control)->leaveTracking, 0) << "no leave tracking asked for";
    FreeTextControl(control);
}

TEST(TextControlLinks, AControlGoneMidRequestLeavesTheOthersTracking)
{
    NotifiedWindow w;
    w.pointerAway();
    INT_PTR a = CreateTextControl(w.top, Ostrel_Any, 20, 20, 0, 0, L"\\l1first\\l", 0);
    INT_PTR b = CreateTextControl(w.top, Ostrel_Any, 20, 80, 0, 0, L"\\l2second\\l", 0);
    pumpUntilIdle();
    const HyperlinkArea la = record(a)->links.at(0), lb = record(b)->links.at(0);
    // Onto a's link, then a goes while its leave request is outstanding.
    moveMouseTo(GetPanelExWindow(a, 0), (la.left + la.right) / 2, (la.top + la.bottom) / 2);
    pumpUntilIdle();
    ASSERT_EQ(record(a)->leaveTracking, 1);
    FreeTextControl(a);
    pumpUntilIdle();
    // b still sees the pointer leave: its link does not stay hot.
    moveMouseTo(GetPanelExWindow(b, 0), (lb.left + lb.right) / 2, (lb.top + lb.bottom) / 2);
    pumpUntilIdle();
    EXPECT_EQ(record(b)->hotLinkId, 2);
    w.pointerAway();
    EXPECT_TRUE(pumpUntil([&] { return record(b)->hotLinkId == -1; })) << "the link stuck";
    const std::vector<WPARAM> hovers = {1, 2, WPARAM(-1)};
    EXPECT_EQ(w.received(WM_HYPERLINKHOVER), hovers);
    FreeTextControl(b);
}

// ---- Fitting -------------------------------------------------------------------------------------

TEST(TextControlSize, AFittedControlMatchesItsDrawnText)
{
    resetDefaults();
    SetTextControlPadding(-1, 3, 4, 5, 6);
    TopWindow top;
    INT_PTR control = CreateTextControl(top, Ostrel_Any, 10, 10, 0, 0, L"Fitted text", 0);
    SetTextControlPadding(-1, 0, 0, 0, 0);
    ASSERT_NE(control, 0);
    const SIZE text = textSize(L"Fitted text", record(control)->font);
    EXPECT_EQ(GetTextControlWidth(control), text.cx + 3 + 5);
    EXPECT_EQ(GetTextControlHeight(control), text.cy + 4 + 6);
    // The ink lies inside the padded box and reaches near its right edge.
    const RECT ink = inkBox(top, RECT{10, 10, 10 + text.cx + 8, 10 + text.cy + 10}, 0xFFFFFF);
    EXPECT_GE(ink.left, 10 + 3);
    EXPECT_LE(ink.right, 10 + 3 + text.cx);
    EXPECT_GE(ink.right, 10 + 3 + text.cx - 4);
    EXPECT_GE(ink.top, 10 + 4);

    // A hot text longer than the normal one does not enter the fit; the measure counts it.
    ASSERT_EQ(SetTextControlText(control, L"\\l1Fitted text|Fitted text, longer\\l"), 1);
    EXPECT_EQ(GetTextControlWidth(control), text.cx + 3 + 5);
    LONGLONG width = -5, height = -5;
    ASSERT_EQ(MeasureTextControlText(control, L"\\l1Fitted text|Fitted text, longer\\l", &width, &height), 1);
    EXPECT_GT(width, text.cx + 8);
    EXPECT_EQ(MeasureTextControlText(12345, L"x", &width, &height), 0);

    // Sizes: both fixed keep the window; one fixed side gets no padding.
    struct Case {
        int width, height;
        int expectWidth, expectHeight;
    };
    const Case cases[] = {{200, 0, 200, text.cy + 10}, {0, 0, text.cx + 8, text.cy + 10}, {90, 40, 90, 40}};
    for (const Case &c : cases) {
        ASSERT_EQ(SetTextControlText(control, L"Fitted text"), 1);
        ASSERT_EQ(SetTextControlSize(control, c.width, c.height), 1);
        EXPECT_EQ(GetTextControlWidth(control), c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(GetTextControlHeight(control), c.expectHeight) << c.width << "x" << c.height;
    }
    // With both sides fixed, new text and padding keep the size.
    ASSERT_EQ(SetTextControlText(control, L"A much longer text than before"), 1);
    ASSERT_EQ(SetTextControlPadding(control, 20, 20, 20, 20), 1);
    EXPECT_EQ(GetTextControlWidth(control), 90);
    EXPECT_EQ(GetTextControlHeight(control), 40);
    FreeTextControl(control);
}

// ---- Painting by flags ----------------------------------------------------------------------------

TEST(TextControlPaint, FlagsPlaceAndDrawTheText)
{
    resetDefaults();
    TopWindow top;
    const int W = 120, pad = 4;
    const wchar_t *shortText = L"Text", *wideText = L"Wide wide wide wide wide wide wide text";
    INT_PTR probe = CreateTextControl(top, Ostrel_Any, 0, 0, 0, 0, L"", 0);
    const HFONT font = record(probe)->font;
    FreeTextControl(probe);
    const SIZE narrow = textSize(shortText, font);
    ASSERT_LT(narrow.cx, W / 2);
    ASSERT_GT(textSize(wideText, font).cx, W);
    const int tall = 2 * pad + narrow.cy + 30;  // room to centre vertically
    struct Case {
        const char *name;
        UINT32 flags;
        const wchar_t *text;
        int height;
        int boxLeft, boxTop;  // where the text box starts
    };
    const Case cases[] = {
        {"left, top", 0, shortText, tall, pad, pad},
        {"centred", TEXTCONTROL_CENTRE, shortText, tall, pad + ((W - 2 * pad) / 2 - narrow.cx / 2), pad},
        {"right", TEXTCONTROL_RIGHT, shortText, tall, W - pad - narrow.cx, pad},
        {"right is ignored with centre", TEXTCONTROL_CENTRE | TEXTCONTROL_RIGHT, shortText, tall,
         pad + ((W - 2 * pad) / 2 - narrow.cx / 2), pad},
        {"centred but wider than the room: from the left padding", TEXTCONTROL_CENTRE, wideText, tall, pad, pad},
        {"right but wider than the room: from the left padding", TEXTCONTROL_RIGHT, wideText, tall, pad, pad},
        {"centred vertically", TEXTCONTROL_VCENTRE, shortText, tall, pad, pad + ((tall - 2 * pad) / 2 - narrow.cy / 2)},
        {"centred vertically but taller than the room: from the top padding", TEXTCONTROL_VCENTRE, shortText, narrow.cy,
         pad, pad},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        INT_PTR control = CreateTextControl(top, Ostrel_Any, 10, 10, W, c.height, c.text, c.flags);
        ASSERT_NE(control, 0);
        SetTextControlPadding(control, pad, pad, pad, pad);
        const RECT ink = inkBox(top, RECT{10, 10, 10 + W, 10 + c.height}, 0xFFFFFF);
        ASSERT_LT(ink.left, ink.right) << "nothing drawn";
        // Glyphs start at or a little after the box's corner.
        EXPECT_GE(ink.left, 10 + c.boxLeft);
        EXPECT_LE(ink.left, 10 + c.boxLeft + 3);
        EXPECT_GE(ink.top, 10 + c.boxTop);
        EXPECT_LE(ink.top, 10 + c.boxTop + narrow.cy / 2);
        FreeTextControl(control);
    }

    // An end ellipsis keeps a wide text out of the right padding.
    INT_PTR ellipsis = CreateTextControl(top, Ostrel_Any, 10, 10, W, tall, wideText, TEXTCONTROL_ENDELLIPSIS);
    SetTextControlPadding(ellipsis, pad, pad, 20, pad);
    const RECT cut = inkBox(top, RECT{10, 10, 10 + W, 10 + tall}, 0xFFFFFF);
    EXPECT_LE(cut.right, 10 + W - 20);
    FreeTextControl(ellipsis);

    // A colour code colours the text after it only, and nothing when colour
    // codes are off (measuring must not leave its colour behind).
    SetTextControlColours(-1, RGB(0, 0, 0), 0);
    for (UINT32 flags : {UINT32(0), UINT32(TEXTCONTROL_NOCOLOURCODES)}) {
        INT_PTR coloured = CreateTextControl(top, Ostrel_Any, 10, 10, W, tall, L"\\bMMM\\cFF0000MMM", flags);
        const RECT box = inkBox(top, RECT{10, 10, 10 + W, 10 + tall}, 0xFFFFFF);
        ASSERT_LT(box.left, box.right);
        Screen screen(top);
        auto redIn = [&](LONG left, LONG right) {
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = left; x < right; ++x)
                    if (closeTo(screen.at(x, y), 0xFF0000, 40))
                        return true;
            return false;
        };
        const LONG third = (box.right - box.left) / 3;
        EXPECT_FALSE(redIn(box.left, box.left + third)) << "before the code, flags " << flags;
        EXPECT_EQ(redIn(box.right - third, box.right), flags == 0) << "after the code, flags " << flags;
        FreeTextControl(coloured);
    }
    INT_PTR marked = CreateTextControl(top, Ostrel_Any, 10, 10, 0, 0, L"\\l1link\\l", 0);
    INT_PTR plain = CreateTextControl(top, Ostrel_Any, 10, 60, 0, 0, L"\\l1link\\l", TEXTCONTROL_NOMARKUP);
    pumpUntilIdle();
    EXPECT_EQ(record(marked)->links.size(), 1u);
    EXPECT_TRUE(record(plain)->links.empty());
    const RECT markedInk = inkBox(top, RECT{10, 10, 10 + W, 55}, 0xFFFFFF);
    const RECT plainInk = inkBox(top, RECT{10, 60, 10 + W + 100, 110}, 0xFFFFFF);
    EXPECT_GT(plainInk.right - plainInk.left, markedInk.right - markedInk.left) << "the codes show as characters";
    FreeTextControl(marked);
    FreeTextControl(plain);
    resetDefaults();
}

// A status line's bold run is the control's own face in bold, as a person
// sees it: the screen shows, ink for ink, the line drawn with the control's
// font and that font with the bold weight alone changed; a bold made of the
// font's text metrics asks for a fixed-pitch face and another width.
TEST(TextControlPaint, ABoldRunIsTheControlsFaceInBold)
{
    resetDefaults();
    TopWindow top;
    const wchar_t *lead = L"Lines: ", *run = L"1234 of 5678", *tail = L"shown";
    INT_PTR control = CreateTextControl(top, Ostrel_Any, 10, 10, 0, 0, L"Lines: \\b1234 of 5678\\b shown", 0);
    ASSERT_NE(control, 0);
    LOGFONTW face = {};
    ASSERT_NE(GetObjectW(record(control)->font, sizeof face, &face), 0);
    if (record(control)->antiAliased)
        face.lfQuality = ANTIALIASED_QUALITY;
    HFONT plain = CreateFontIndirectW(&face);
    face.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&face);

    // The line as the face and its bold draw it, black on white, each glyph
    // at the advance the face measures it with.
    Dib reference(300, 40);
    reference.fill(0xFFFFFFFF);
    SetBkMode(reference.dc(), TRANSPARENT);
    SetTextColor(reference.dc(), RGB(0, 0, 0));
    LONG x = 0;
    int height = 0;
    for (const auto &[text, font] : {std::pair{lead, plain}, std::pair{run, bold}, std::pair{tail, plain}}) {
        HGDIOBJ old = SelectObject(reference.dc(), font);
        const int n = int(wcslen(text));
        std::vector<INT> advances(static_cast<size_t>(n));
        SIZE size = {};
        GetTextExtentExPointW(reference.dc(), text, n, 0, nullptr, advances.data(), &size);
        for (int i = n - 1; i > 0; --i)
            advances[size_t(i)] -= advances[size_t(i - 1)];
        ExtTextOutW(reference.dc(), x, 0, 0, nullptr, text, UINT(n), advances.data());
        x += size.cx;
        height = std::max(height, int(size.cy));
        SelectObject(reference.dc(), old);
    }
    GdiFlush();
    const auto inked = [](uint32_t pixel) { return rgbDistance(pixel, 0xFFFFFF) > 96; };
    int referenceInk = 0;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < x; ++i)
            referenceInk += inked(reference.pixel(i, y));
    ASSERT_GT(referenceInk, 50);

    // What the screen shows there, within a pixel of the place.
    pumpUntilIdle();
    int width = 0;
    const std::vector<uint32_t> shown = screenOfClient(top, &width);
    const int rows = width ? int(shown.size()) / width : 0;
    const auto shownInked = [&](int sx, int sy) {
        return sx >= 0 && sy >= 0 && sx < width && sy < rows && inked(shown[size_t(sy) * width + sx]);
    };
    int fewest = INT_MAX;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int differing = 0;
            for (int y = -2; y < height + 2; ++y)
                for (int i = -2; i < x + 2; ++i) {
                    const bool expected = i >= 0 && y >= 0 && i < x && y < height && inked(reference.pixel(i, y));
                    differing += expected != shownInked(10 + i + dx, 10 + y + dy);
                }
            fewest = std::min(fewest, differing);
        }
    EXPECT_LE(fewest, referenceInk / 20) << "pixels of the line differ from the face and its bold, of " << referenceInk
                                         << " inked";
    FreeTextControl(control);
    DeleteObject(plain);
    DeleteObject(bold);
}

// The gaps between the words of a line, as the screen shows them: runs of
// three or more columns without ink within the rows [top, bottom) of a
// window's client area, between the first and the last inked column.
std::vector<int> wordGaps(HWND window, int top, int bottom)
{
    int width = 0;
    const std::vector<uint32_t> shown = screenOfClient(window, &width);
    const uint32_t background = shown.empty() ? 0 : shown[0];
    std::vector<bool> inked(size_t(std::max(width, 0)), false);
    for (int y = top; y < bottom && size_t(y + 1) * width <= shown.size(); ++y)
        for (int x = 0; x < width; ++x)
            if (rgbDistance(shown[size_t(y) * width + x], background) > 60)
                inked[size_t(x)] = true;
    std::vector<int> gaps;
    int blank = -1;  // blank columns since the last inked one; -1 before the first
    for (int x = 0; x < width; ++x) {
        if (!inked[size_t(x)]) {
            if (blank >= 0)
                ++blank;
            continue;
        }
        if (blank >= 3)
            gaps.push_back(blank);
        blank = 0;
    }
    return gaps;
}

// A styled word stands as far from its neighbours as a plain word does: the
// gaps between the words of a line with bold, italic and underlined runs are
// those of the same words without codes, within the slant of an italic. A
// run is placed where the one before it was measured to end, so the run
// before must be drawn at the advances it was measured with.
TEST(TextControlPaint, StyledWordsStandAsFarApartAsPlainWords)
{
    resetDefaults();
    const struct {
        const wchar_t *styled, *plain;
    } cases[] = {
        {L"then press \\iNext\\i.", L"then press Next."},
        {L"then press \\bNext\\b.", L"then press Next."},
        {L"then press \\uNext\\u.", L"then press Next."},
        {L"a \\bbold\\b and \\iitalic\\i, \\uunder\\u and \\b\\iboth\\i\\b.", L"a bold and italic, under and both."},
    };
    for (const auto &c : cases) {
        TopWindow top;
        const INT_PTR styled = CreateTextControl(top, Ostrel_Any, 10, 10, 0, 0, c.styled, 0);
        const INT_PTR plain = CreateTextControl(top, Ostrel_Any, 10, 50, 0, 0, c.plain, 0);
        ASSERT_NE(styled, 0);
        ASSERT_NE(plain, 0);
        pumpUntilIdle();
        const int height = int(GetTextControlHeight(styled));
        const std::vector<int> shown = wordGaps(top, 10, 10 + height), expected = wordGaps(top, 50, 50 + height);
        EXPECT_EQ(shown.size(), expected.size()) << "words apart in " << testing::PrintToString(c.styled);
        for (size_t i = 0; i < std::min(shown.size(), expected.size()); ++i)
            EXPECT_NEAR(shown[i], expected[i], 2) << "gap " << i << " in " << testing::PrintToString(c.styled);
        FreeTextControl(styled);
        FreeTextControl(plain);
    }
}

// ---- Setters and defaults --------------------------------------------------------------------------

TEST(TextControlSetters, EachSetterTakesEffect)
{
    resetDefaults();
    TopWindow top;
    INT_PTR control = CreateTextControl(top, Ostrel_Any, 10, 10, 120, 40, L"Set", 0);
    ASSERT_NE(control, 0);
    HWND window = GetPanelExWindow(control, -1);
    EXPECT_EQ(GetTextControlHandle(int32_t(control)), window);
    EXPECT_EQ(GetTextControlHandle(int32_t(reinterpret_cast<INT_PTR>(window))), nullptr) << "a window is no ID";

    // Colours with the fill flag: the area takes the background colour, the ink the text colour.
    ASSERT_EQ(SetTextControlColours(control, RGB(0, 0, 255), RGB(255, 255, 0)), 1);
    ASSERT_EQ(SetTextControlFlags(control, TEXTCONTROL_FILLBACKGROUND), 1);
    EXPECT_EQ(GetTextControlFlags(control), UINT32(TEXTCONTROL_FILLBACKGROUND));
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(top, 10 + 118, 10 + 38), 0xFFFF00, 3));
    RECT ink = inkBox(top, RECT{10, 10, 130, 50}, 0xFFFF00);
    ASSERT_LT(ink.left, ink.right);
    const uint32_t inkColour = Screen(top).at((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
    EXPECT_LT(rgbDistance(inkColour, 0x0000FF), rgbDistance(inkColour, 0xFFFF00));

    // Alignment: centred text starts further right than left-aligned text.
    const LONG leftStart = ink.left;
    SetTextControlFlags(control, TEXTCONTROL_FILLBACKGROUND | TEXTCONTROL_CENTRE | TEXTCONTROL_VCENTRE);
    ink = inkBox(top, RECT{10, 10, 130, 50}, 0xFFFF00);
    EXPECT_GT(ink.left, leftStart + 20);
    EXPECT_GT(ink.top, 10 + 5);

    // The background value goes to the page; it shows only with the background flag.
    Fill green(0xFF00C000);
    SetTextControlFlags(control, 0);
    ASSERT_EQ(SetTextControlBackground(control, green.value()), 1);
    EXPECT_EQ(record(control)->backgroundValue, green.value());
    ASSERT_EQ(SetTextControlFlags(control, TEXTCONTROL_BACKGROUND), 1);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(top, 10 + 118, 10 + 38), 0x00C000, 3));
    SetTextControlFlags(control, 0);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(top, 10 + 118, 10 + 38), 0xFFFFFF, 3)) << "no flag: the page background is removed";
    // A number that is no live fill shows nothing.
    SetTextControlBackground(control, 0x1234568);
    SetTextControlFlags(control, TEXTCONTROL_BACKGROUND);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(top, 10 + 118, 10 + 38), 0xFFFFFF, 3));

    // Line spacing adds to every line of a text with line breaks.
    SetTextControlSize(control, 0, 0);
    SetTextControlText(control, L"one\\|two");
    const int plainHeight = GetTextControlHeight(control);
    EXPECT_EQ(SetTextControlLineSpacing(control, 7), 1);
    EXPECT_EQ(GetTextControlHeight(control), plainHeight + 7);

    // A larger font makes a larger fit.
    const int smallWidth = GetTextControlWidth(control);
    HFONT big = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    EXPECT_EQ(SetTextControlFont(control, big, 1), 1);
    EXPECT_EQ(record(control)->antiAliased, 1);
    EXPECT_GT(GetTextControlWidth(control), smallWidth);
    EXPECT_STREQ(GetTextControlText(control), L"one\\|two");

    // After freeing, every function fails for the same ID and window.
    const INT_PTR windowValue = reinterpret_cast<INT_PTR>(window);
    EXPECT_EQ(FreeTextControl(control), 1);
    for (INT_PTR gone : {control, windowValue}) {
        EXPECT_EQ(SetTextControlText(gone, L"x"), 0);
        EXPECT_EQ(SetTextControlColours(gone, 0, 0), 0);
        EXPECT_EQ(SetTextControlFont(gone, big, 0), 0);
        EXPECT_EQ(SetTextControlSize(gone, 1, 1), 0);
        EXPECT_EQ(GetTextControlFlags(gone), 0u);
        EXPECT_STREQ(GetTextControlText(gone), L"");
        EXPECT_EQ(GetTextControlWidth(gone), 0);
        EXPECT_EQ(FreeTextControl(gone), 0);
    }
    EXPECT_EQ(GetTextControlHandle(int32_t(control)), nullptr);
    DeleteObject(big);
}

TEST(TextControlSetters, MinusOneSetsTheDefaultsOfLaterControls)
{
    resetDefaults();
    TopWindow top;
    INT_PTR before = CreateTextControl(top, Ostrel_Any, 0, 0, 0, 0, L"before", 0);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    Fill fill(0xFF102030);
    const HFONT oldDefault = record(before)->font;
    EXPECT_EQ(SetTextControlColours(-1, RGB(1, 2, 3), RGB(4, 5, 6)), 1);
    EXPECT_EQ(SetTextControlPadding(-1, 1, 2, 3, 4), 1);
    EXPECT_EQ(SetTextControlLineSpacing(-1, 5), 0);
    EXPECT_EQ(SetTextControlBackground(-1, fill.value()), 1);
    EXPECT_EQ(SetTextControlFont(-1, nullptr, 1), 0) << "font 0: only the anti-aliased default";
    EXPECT_EQ(SetTextControlFont(-1, font, 1), 1);
    INT_PTR after = CreateTextControl(top, Ostrel_Any, 0, 50, 0, 0, L"after", TEXTCONTROL_BACKGROUND);

    TextControl *b = record(before), *a = record(after);
    EXPECT_EQ(b->textColour, 0u) << "existing controls stay";
    EXPECT_EQ(b->paddingLeft, 0);
    EXPECT_EQ(b->font, oldDefault);
    EXPECT_EQ(a->textColour, RGB(1, 2, 3));
    EXPECT_EQ(a->backgroundColour, RGB(4, 5, 6));
    EXPECT_EQ(a->paddingLeft, 1);
    EXPECT_EQ(a->paddingTop, 2);
    EXPECT_EQ(a->paddingRight, 3);
    EXPECT_EQ(a->paddingBottom, 4);
    EXPECT_EQ(a->lineSpacing, 5);
    EXPECT_EQ(a->backgroundValue, fill.value());
    // The default keeps a handle's 32 significant bits and widens them with
    // their sign: the same font, whichever handle values the run has reached.
    EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(a->font)), uint32_t(reinterpret_cast<uintptr_t>(font)));
    EXPECT_EQ(a->antiAliased, 1);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(top, 1, 50 + GetTextControlHeight(after) - 1), 0x102030, 3))
        << "the default background is the page's";
    FreeTextControl(before);
    FreeTextControl(after);
    SetTextControlFont(-1, oldDefault, 0);
    resetDefaults();
    DeleteObject(font);
}

// ---- Failed creations and leaks -------------------------------------------------------------------

TEST(TextControlResources, AFailedCreationGivesItsIdBack)
{
    TopWindow top;
    static const wchar_t *refused;
    struct Refuse {
        HHOOK hook;
        explicit Refuse(const wchar_t *name)
        {
            refused = name;
            hook = SetWindowsHookExW(WH_CBT, proc, nullptr, GetCurrentThreadId());
        }
        ~Refuse() { UnhookWindowsHookEx(hook); }
        static LRESULT CALLBACK proc(int code, WPARAM wParam, LPARAM lParam)
        {
            if (code == HCBT_CREATEWND) {
                const wchar_t *name = reinterpret_cast<CBT_CREATEWNDW *>(lParam)->lpcs->lpszClass;
                if (!IS_INTRESOURCE(name) && lstrcmpiW(name, refused) == 0)
                    return 1;
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        }
    };
    for (const wchar_t *className : {L"Ostrel_PanelEx", L"Ostrel_PanelExPage"}) {
        const size_t ids = dynamicControlIdMap.size();
        {
            Refuse refuse(className);
            EXPECT_EQ(CreateTextControl(top, 9, 0, 0, 0, 0, L"x", 0), 0);
            EXPECT_EQ(CreateTextControl(top, Ostrel_Any, 0, 0, 0, 0, L"x", 0), 0);
        }
        EXPECT_EQ(dynamicControlIdMap.size(), ids) << className;
        INT_PTR nine = CreateTextControl(top, 9, 0, 0, 0, 0, L"x", 0);
        EXPECT_NE(nine, 0) << "ID 9 is free again";
        FreeTextControl(nine);
    }
}

TEST(TextControlResources, CreateFreeCyclesAreFlat)
{
    ASSERT_TRUE(GdiLedger::install());
    resetDefaults();
    TopWindow top;
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    auto cycle = [&] {
        INT_PTR made[3] = {
            CreateTextControl(top, Ostrel_Any, 0, 0, 0, 0, L"\\bsee\\n \\l3link|hot link\\l", TEXTCONTROL_CENTRE),
            CreateTextControl(top, Ostrel_Any, 0, 30, 100, 20, L"fill", TEXTCONTROL_FILLBACKGROUND),
            CreateTextControl(top, Ostrel_Any, 0, 60, 0, 0, L"one\\|two", TEXTCONTROL_NOMARKUP),
        };
        SetTextControlFont(made[0], font, 1);
        SetTextControlText(made[1], L"other \\cFF0000text");
        pumpUntilIdle(10);
        for (INT_PTR control : made)
            EXPECT_EQ(FreeTextControl(control), 1);
        pumpUntilIdle(10);
    };
    cycle();  // the first control makes the default font, which lasts
    const size_t ids = dynamicControlIdMap.size();
    GdiCounts before = GdiLedger::snapshot();
    const int cycles = cycleCount("OSTREL_CONTROL_CYCLES", 20);
    for (int i = 0; i < cycles; ++i)
        cycle();
    GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
    EXPECT_EQ(dynamicControlIdMap.size(), ids);
    DeleteObject(font);
}
