// graph_text.cpp - the Graph's texts: measuring and drawing them (plain and
// turned), fitting a value into a width, and the caches of measured boxes and
// drawn pictures that keep a pan or zoom from measuring and drawing the same
// labels again.
#include "graph/graph_canvas.h"
#include "runtime/selected_object.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace graphdraw;

// ---- Text caches ------------------------------------------------------------------------------
//
// Every frame of a pan or zoom draws the same few dozen tick labels at new
// places; under Wine a GDI+ measure is slow and a drawn text slower.
// Two caches, for contexts over a DIB's pixels only (one resolution;
// printers and metafiles draw as before), keyed by what decides the result:
// - Measured boxes, by text and the font's description.
// - Pictures of drawn texts, by text, font, colour, the fraction of the
//   position and the one colour the text is drawn over. A text is drawn from
//   a picture only when every pixel under it (within the clip) has that one
//   colour: the picture is GDI+'s own drawing of the text over that colour,
//   at the same fraction of a pixel, so the pixels are those GDI+ would make
//   there. A picture is made the second time its key is asked for, so texts
//   drawn once (heat-map values, captions) cost no more than before.

namespace {

template <typename T>
void hashBytes(size_t &h, const T &value)
{
    const auto *p = reinterpret_cast<const unsigned char *>(&value);
    for (size_t i = 0; i < sizeof(T); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
}

size_t hashText(const std::wstring &text, const LOGFONTW &font)
{
    size_t h = 14695981039346656037ull;
    for (wchar_t c : text)
        hashBytes(h, c);
    hashBytes(h, font);
    return h;
}

bool sameFont(const LOGFONTW &a, const LOGFONTW &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct MeasuredText {
    std::wstring text;
    LOGFONTW font;
    GpRectF box;  // measured with the layout at (0, 0)
};

struct TextPicture {
    std::wstring text;
    LOGFONTW font;
    DWORD colour;
    uint32_t background;
    float fractionX, fractionY;
    float boxWidth, boxHeight;
    int width, height;  // the picture: the box's whole pixels and a margin
    std::vector<uint32_t> pixels;
};

// Bounded: emptied when full, as a pan or zoom asks for few texts many times.
const size_t textCacheLimit = 2048;
std::unordered_multimap<size_t, MeasuredText> measuredTexts;
std::unordered_multimap<size_t, TextPicture> textPictures;
std::unordered_set<size_t> picturesAskedFor;

bool measureInto(Canvas &canvas, std::wstring_view text, GpFont *font, const GpRectF &layout, GpRectF &box)
{
    box = {};
    if (!font)
        return false;
    if (gp.GdipMeasureString(canvas.graphics(), text.data(), INT(text.size()), font, &layout, nullptr, &box, nullptr,
                             nullptr) != GpOk) {
        box = {};
        return false;
    }
    return true;
}

// Where a measured text is drawn: at its box's corner with no width or
// height. GDI+ breaks a text into lines where it does not fit the layout box
// it is drawn into, and under Wine some texts do not fit the very box their
// measuring gave ("10" at 8 points, "0.05" at 10): drawn into it they lost
// digits. A layout of no size draws the one line whole, where the box would
// have put it.
GpRectF unbounded(const GpRectF &box)
{
    return GpRectF{box.X, box.Y, 0, 0};
}

// The box of the text with its layout at (0, 0), from the cache where it applies.
bool measureAtOrigin(Canvas &canvas, std::wstring_view text, const GraphFont *graphFont, GpRectF &box)
{
    LOGFONTW lf;
    if (!canvas.overPixels() || !canvas.logFont(graphFont, lf))
        return measureInto(canvas, text, canvas.font(graphFont), GpRectF{0, 0, 0, 0}, box);
    std::wstring key(text);
    size_t h = hashText(key, lf);
    auto range = measuredTexts.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.text == key && sameFont(it->second.font, lf)) {
            box = it->second.box;
            return true;
        }
    if (!measureInto(canvas, text, canvas.font(graphFont), GpRectF{0, 0, 0, 0}, box))
        return false;
    if (measuredTexts.size() >= textCacheLimit)
        measuredTexts.clear();
    measuredTexts.emplace(h, MeasuredText{std::move(key), lf, box});
    return true;
}

// The one 32-bit value of every pixel of the logical rectangle that the clip
// shows; false when they differ or the rectangle leaves the pixels. visible
// false: the clip shows none of it.
bool uniformUnder(Canvas &canvas, const RECT &area, uint32_t &value, bool &visible)
{
    GraphPaintSlot &slot = canvas.slot();
    visible = true;
    RECT clip;
    int kind = GetClipBox(canvas.dc(), &clip);
    if (kind == ERROR)
        return false;
    RECT shown;
    if (kind == NULLREGION || !IntersectRect(&shown, &area, &clip)) {
        visible = false;
        return true;
    }
    OffsetRect(&shown, slot.origin.x, slot.origin.y);
    if (shown.left < 0 || shown.top < 0 || shown.right > slot.width || shown.bottom > slot.height)
        return false;
    value = reinterpret_cast<const uint32_t *>(slot.topRow + ptrdiff_t(shown.top) * slot.rowStep)[shown.left];
    for (LONG y = shown.top; y < shown.bottom; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(slot.topRow + ptrdiff_t(y) * slot.rowStep);
        for (LONG x = shown.left; x < shown.right; ++x)
            if (row[x] != value)
                return false;
    }
    return true;
}

// GDI+'s drawing of the text over the background, with the layout box at
// (left, top) of the picture.
bool paintPicture(TextPicture &picture, std::wstring_view text, GpFont *font, GpBrush *brush, float left, float top)
{
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), picture.background);
    GpBitmap *bitmap = nullptr;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateBitmapFromScan0(picture.width, picture.height, picture.width * 4, GpPixelFormat32bppRGB,
                                     reinterpret_cast<BYTE *>(picture.pixels.data()), &bitmap) != GpOk ||
        !bitmap)
        return false;
    bool drawn = false;
    if (gp.GdipGetImageGraphicsContext(bitmap, &graphics) == GpOk && graphics) {
        // The modes drawGraphText sets on the shared graphics.
        gp.GdipSetCompositingQuality(graphics, smoothModes.compositing);
        gp.GdipSetPixelOffsetMode(graphics, smoothModes.pixelOffset);
        gp.GdipSetSmoothingMode(graphics, smoothModes.smoothing);
        GpRectF at = {left, top, 0, 0};  // see unbounded()
        drawn = gp.GdipDrawString(graphics, text.data(), INT(text.size()), font, &at, nullptr, brush) == GpOk;
        gp.GdipDeleteGraphics(graphics);
    }
    gp.GdipDisposeImage(bitmap);
    return drawn;
}

// Draws the text of the measured box from a picture. False when it must be
// drawn by GDI+ on the spot (the background is not one colour, or no picture
// is kept for it yet).
bool drawFromPicture(Canvas &canvas, std::wstring_view text, DWORD colour, const GraphFont *graphFont,
                     const GpRectF &box, GpBrush *brush)
{
    LOGFONTW lf;
    if (!canvas.overPixels() || !canvas.logFont(graphFont, lf))
        return false;
    const int margin = 2;
    double left = std::floor(double(box.X)) - margin, top = std::floor(double(box.Y)) - margin;
    double right = std::ceil(double(box.X) + double(box.Width)) + margin;
    double bottom = std::ceil(double(box.Y) + double(box.Height)) + margin;
    if (!(std::fabs(left) < 1.0e7 && std::fabs(top) < 1.0e7 && right - left <= 4096 && bottom - top <= 4096))
        return false;
    RECT area = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
    uint32_t background = 0;
    bool visible = true;
    if (!uniformUnder(canvas, area, background, visible))
        return false;
    if (!visible)
        return true;  // clipped away whole: GDI+ would change nothing either

    TextPicture key;
    key.text = std::wstring(text);
    key.font = lf;
    key.colour = colour;
    key.background = background;
    key.fractionX = box.X - float(left);
    key.fractionY = box.Y - float(top);
    key.boxWidth = box.Width;
    key.boxHeight = box.Height;
    key.width = int(right - left);
    key.height = int(bottom - top);
    size_t h = hashText(key.text, lf);
    hashBytes(h, colour);
    hashBytes(h, background);
    hashBytes(h, key.fractionX);
    hashBytes(h, key.fractionY);
    const TextPicture *picture = nullptr;
    auto range = textPictures.equal_range(h);
    for (auto it = range.first; it != range.second && !picture; ++it) {
        const TextPicture &p = it->second;
        if (p.text == key.text && sameFont(p.font, lf) && p.colour == colour && p.background == background &&
            p.fractionX == key.fractionX && p.fractionY == key.fractionY && p.boxWidth == key.boxWidth &&
            p.boxHeight == key.boxHeight && p.width == key.width && p.height == key.height)
            picture = &p;
    }
    if (!picture) {
        if (picturesAskedFor.insert(h).second) {
            if (picturesAskedFor.size() > 4 * textCacheLimit)
                picturesAskedFor.clear();
            return false;
        }
        if (!paintPicture(key, text, canvas.font(graphFont), brush, key.fractionX, key.fractionY))
            return false;
        if (textPictures.size() >= textCacheLimit)
            textPictures.clear();
        picture = &textPictures.emplace(h, std::move(key))->second;
    }
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), picture->width, -picture->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(canvas.dc(), area.left, area.top, picture->width, picture->height, 0, 0, picture->width,
                  picture->height, picture->pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    return true;
}

// Texts longer than can be shown are cut before they are measured or drawn:
// GDI+ lays out and draws every character of a text, wherever it lies (a
// title of 64K characters cost seconds per paint), while a line of text can
// show no more than fills the largest extent it may be drawn over: the
// screen, or the page of the quality level in use. A text is cut after its
// first character that reaches beyond that extent (measured with GDI, a
// prefix of growing length at a time); one that fits is used whole, and so
// is every text short enough that the test costs more than it saves.
std::wstring_view shownText(Canvas &canvas, const wchar_t *text, const GraphFont *font)
{
    std::wstring_view whole(text ? text : L"");
    const size_t shortText = 256;
    if (whole.size() <= shortText)
        return whole;
    const QualityLevel &level = currentGraphQuality();
    int extent = int(std::max({level.pageWidth, level.pageHeight, int64_t(canvas.screenExtent())}));
    HFONT handle = getGraphFontHandle(font);
    SelectedObject selected(canvas.dc(), handle);
    size_t cut = whole.size();
    for (size_t prefix = 2 * shortText;; prefix *= 2) {
        size_t tried = std::min(prefix, whole.size());
        INT fit = 0;
        SIZE size = {};
        if (!GetTextExtentExPointW(canvas.dc(), whole.data(), int(tried), extent, &fit, nullptr, &size))
            break;
        if (size_t(fit) < tried) {
            cut = size_t(fit) + 1;
            // Never between the two halves of a surrogate pair.
            if (cut < whole.size() && IS_HIGH_SURROGATE(whole[cut - 1]))
                ++cut;
            break;
        }
        if (tried == whole.size())
            break;
    }
    return whole.substr(0, cut);
}

// Whether a text of the box (placed) can touch what the context shows: its
// glyphs stand out of the measured box (italics, smoothing) by less than its
// height.
bool mayShow(const Canvas &canvas, const GpRectF &box)
{
    const RECT &shown = canvas.slot().shown;
    double reach = std::fabs(double(box.Height)) + 2;
    return double(box.X) + box.Width + reach >= shown.left && double(box.X) - reach <= shown.right &&
           double(box.Y) + box.Height + reach >= shown.top && double(box.Y) - reach <= shown.bottom;
}

// A text reaching far beyond what shows, cut to the characters that can
// show. GDI+ makes and draws every glyph of a text whole, wherever it lies:
// with large fonts a tick label a few dozen characters long reaching
// thousands of pixels beyond the frame cost most of a second, and a paint
// draws dozens. Only when more than hiddenGlyphArea of the text's box lies
// beyond what shows (so never a text of an ordinary size) are the
// characters wholly beyond it, by more than the text's height, left out: the
// rest is drawn where it lies in the whole text, after the advances of the
// characters left out (GDI's, by which GDI+ lays a line out). False: draw
// the text whole.
const double hiddenGlyphArea = 262144;

bool cutToShown(Canvas &canvas, std::wstring_view text, const GraphFont *font, const GpRectF &box, float x,
                std::wstring_view &part, float &partX)
{
    const RECT &shown = canvas.slot().shown;
    double reach = std::fabs(double(box.Height)) + 2;
    double hiddenWidth =
        std::max(0.0, double(shown.left) - box.X) + std::max(0.0, double(box.X) + box.Width - double(shown.right));
    if (!graphDrawingShortcuts || text.size() < 2 || !(hiddenWidth * box.Height > hiddenGlyphArea) ||
        text.size() > size_t(INT_MAX))
        return false;
    static std::vector<INT> ends;  // ends[i]: the advance of the first i + 1 characters
    ends.assign(text.size(), 0);
    {
        SelectedObject selected(canvas.dc(), getGraphFontHandle(font));
        INT fit = 0;
        SIZE size = {};
        if (!GetTextExtentExPointW(canvas.dc(), text.data(), INT(text.size()), INT_MAX, &fit, ends.data(), &size) ||
            size_t(fit) != text.size())
            return false;
    }
    // Character i spans [origin + start(i), origin + ends[i]] along the line.
    const double origin = box.X;
    auto start = [&](size_t i) { return i == 0 ? 0.0 : double(ends[i - 1]); };
    size_t first = 0, last = text.size() - 1;
    while (first < last && origin + ends[first] < shown.left - reach)
        ++first;
    while (last > first && origin + start(last) > shown.right + reach)
        --last;
    // Never between the two halves of a surrogate pair.
    if (first > 0 && IS_LOW_SURROGATE(text[first]))
        --first;
    if (last + 1 < text.size() && IS_HIGH_SURROGATE(text[last]))
        ++last;
    if (first == 0 && last + 1 == text.size())
        return false;
    part = text.substr(first, last - first + 1);
    // Where the whole text's first character would begin, moved on by the
    // advances left out; the part's own lead before its first glyph taken off.
    GpRectF whole = {}, cut = {};
    if (!measureAtOrigin(canvas, text, font, whole) || !measureAtOrigin(canvas, part, font, cut))
        return false;
    partX = float(double(x) + whole.X - cut.X + start(first));
    return true;
}

}  // namespace

int measureGraphText(HDC dc, const wchar_t *text, int64_t *width, int64_t *height, const GraphFont *font)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    // Measuring does not depend on the rendering modes: leave them as they are.
    Canvas canvas(dc, nullptr);
    if (!canvas)
        return 1;
    GpRectF box;
    if (measureAtOrigin(canvas, shownText(canvas, text, font), font, box)) {
        if (width)
            *width = nearestGraphInt(double(box.Width) - box.X);
        if (height)
            *height = nearestGraphInt(double(box.Height) - box.Y);
    }
    return 1;
}

int drawGraphText(HDC dc, float x, float y, const wchar_t *text, DWORD colour, const GraphFont *font, GpPath *clip)
{
    if (!text || !*text)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    GpFont *gpFont = canvas.font(font);
    Brush brush(colour);
    GpRectF box;
    std::wstring_view shown = shownText(canvas, text, font);
    if (!brush.brush || !gpFont || !finite({x, y}) || !measureAtOrigin(canvas, shown, font, box))
        return 0;
    box.X += x;
    box.Y += y;
    // A text wholly beyond what the context shows changes nothing.
    if (!mayShow(canvas, box))
        return 0;
    std::wstring_view part;
    float partX = x;
    if (cutToShown(canvas, shown, font, box, x, part, partX) && measureAtOrigin(canvas, part, font, box)) {
        shown = part;
        box.X += partX;
        box.Y += y;
    }
    if (!clip && drawFromPicture(canvas, shown, colour, font, box, brush.brush))
        return 0;
    UINT state = 0;
    if (clip) {
        state = canvas.save();
        gp.GdipSetClipPath(canvas.graphics(), clip, GpCombineModeIntersect);
    }
    GpRectF at = unbounded(box);
    gp.GdipDrawString(canvas.graphics(), shown.data(), INT(shown.size()), gpFont, &at, nullptr, brush.brush);
    if (clip)
        canvas.restore(state);
    return 0;
}

int drawGraphRotatedText(HDC dc, float x, float y, const wchar_t *text, DWORD colour, const GraphFont *font,
                         int64_t angle)
{
    if (!text || !*text)
        return 0;
    Canvas canvas(dc, &smoothModes);
    if (!canvas)
        return 0;
    GpFont *gpFont = canvas.font(font);
    Brush brush(colour);
    GpRectF box;
    std::wstring_view shown = shownText(canvas, text, font);
    if (!brush.brush || !gpFont || !finite({x, y}) || !measureAtOrigin(canvas, shown, font, box))
        return 0;
    // Turned any way about (x, y), the text stays within half its width and
    // height of it.
    double reach = (double(box.Width) + box.Height) / 2;
    if (!mayShow(canvas, GpRectF{float(x - reach), float(y - reach), float(2 * reach), float(2 * reach)}))
        return 0;
    UINT state = canvas.save();
    GpGraphics *g = canvas.graphics();
    // Turn about the origin, then move to (x, y): prepended in reverse order,
    // so that the graphics' own translation to device pixels still comes last.
    gp.GdipTranslateWorldTransform(g, x, y, GpMatrixOrderPrepend);
    gp.GdipRotateWorldTransform(g, REAL(angle % 360), GpMatrixOrderPrepend);
    GpRectF centred = unbounded(GpRectF{-box.Width / 2, -box.Height / 2, box.Width, box.Height});
    gp.GdipDrawString(g, shown.data(), INT(shown.size()), gpFont, &centred, nullptr, brush.brush);
    canvas.restore(state);
    return 0;
}

namespace {

struct MeasureContext {
    HDC dc;
    const GraphFont *font;
};

int64_t measureInFont(const std::wstring &text, void *context)
{
    auto *c = static_cast<MeasureContext *>(context);
    int64_t width = 0;
    measureGraphText(c->dc, text.c_str(), &width, nullptr, c->font);
    return width;
}

}  // namespace

std::wstring formatGraphValue(HDC dc, double value, int64_t width, const GraphFont *font)
{
    Canvas canvas(dc, nullptr);  // every try measured with one graphics
    MeasureContext context = {dc, font};
    return fitGraphValueText(value, width, measureInFont, &context);
}
