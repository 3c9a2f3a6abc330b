// graph_fonts.cpp - see graph_fonts.h.
#include "graph/graph_fonts.h"
#include "graph/graph_support.h"
#include "core/small_routines.h"
#include <algorithm>

// Makes, shares and frees the GDI fonts that the Graph draws with. createGraphFont turns a flag
// word into a style, creates one handle per quality level and appends the record to this list,
// whose element address then identifies the font. createDefaultGraphFonts must run before the
// default pointers are of use, and getGraphFontHandle picks a handle by the current quality level.
// The handles are raw, so they are deleted explicitly before a record leaves the list.
rt::CursorList<GraphFont> graphFontList;

GraphFont *graphDefaultFont = nullptr;
GraphFont *graphTitleFont = nullptr;
GraphFont *graphAxisTitleFont = nullptr;
GraphFont *graphAxisLabelFont = nullptr;
GraphFont *graphCaptionFont = nullptr;
GraphFont *graphSeriesFont = nullptr;
GraphFont *graphHeatMapFont = nullptr;
GraphFont *graphBarLabelFont = nullptr;
GraphFont *graphBarValueFont = nullptr;
GraphFont *graphMarkerLineFont = nullptr;
GraphFont *graphLegendFont = nullptr;

namespace {

struct FontStyle {
    DWORD quality = DEFAULT_QUALITY;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int64_t flags = 0;  // what is stored
};

// Each recognised low bit is cleared once read, so the later comparisons see only what remains.
// 702, for example, sets bold, leaves 2, which sets italic, and stores 0.
FontStyle decodeFlags(int64_t f)
{
    FontStyle style;
    // Only the first matching quality bit is consumed: 0x30000 gives antialiased and leaves
    // 0x20000 in the stored flags.
    if (f & 0x10000) {
        style.quality = ANTIALIASED_QUALITY;
        f &= ~int64_t(0x10000);
    } else if (f & 0x20000) {
        style.quality = NONANTIALIASED_QUALITY;
        f &= ~int64_t(0x20000);
    } else if (f & 0x40000) {
        style.quality = CLEARTYPE_QUALITY;
        f &= ~int64_t(0x40000);
    } else if (f & 0x80000) {
        f &= ~int64_t(0x80000);
    }
    if (f >= 700 && f <= 708) {
        style.bold = true;
        f &= ~int64_t(700);
    }
    if (f & 1) {
        style.bold = true;
        f &= ~int64_t(1);
    }
    if (f & 2) {
        style.italic = true;
        f &= ~int64_t(2);
    }
    if (f & 4) {
        style.underline = true;
        f &= ~int64_t(4);
    }
    if (f & 8) {
        style.strikeOut = true;
        f &= ~int64_t(8);
    }
    // 400 is 0x190 and contains the 0x100 bit, so without this reset a plain weight of 400 would
    // turn bold below.
    if (f == 400)
        f = 0;
    // These two bits are read but not cleared, so they stay in the stored flags.
    if (f & 0x100)
        style.bold = true;
    if (f & 0x200)
        style.italic = true;
    style.flags = f;
    return style;
}

}  // namespace

GraphFont *createGraphFont(const wchar_t *face, int32_t size, int64_t flags)
{
    FontStyle style = decodeFlags(flags);
    GraphFont font = {};
    font.faceName = face ? face : L"";
    font.size = size;
    font.flags = style.flags;
    // Realised no larger than the largest size (four inches, half a page):
    // each glyph of a text is drawn whole however little of it shows, and a
    // title of 20,000 points took seconds a paint.
    const int32_t drawn = std::clamp(size, -largestGraphFontSize, largestGraphFontSize);
    for (int level = 0; level < 4; ++level) {
        // A negative height asks GDI for character height rather than cell height. At 96 dots per
        // inch, 8 points give 8 * 96 / 72, rounded to 11, hence -11.
        int height = -MulDiv(drawn, int(qualityLevelArray[level].dotsPerInch), 72);
        font.handles[level] = CreateFontW(height, 0, 0, 0, style.bold ? FW_BOLD : FW_DONTCARE, style.italic,
                                          style.underline, style.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                          CLIP_DEFAULT_PRECIS, style.quality, VARIABLE_PITCH, font.faceName.c_str());
        // The record is not in the list yet, so a failure only has to delete the handles of the
        // lower levels.
        if (!font.handles[level]) {
            for (int made = 0; made < level; ++made)
                deleteGdiObject(font.handles[made]);
            return nullptr;
        }
    }
    rt::CursorKeeper<GraphFont> keep(graphFontList);
    return &graphFontList.append(std::move(font));
}

void createDefaultGraphFonts()
{
    // Clearing the list invalidates every GraphFont pointer handed out before, not just the
    // defaults.
    for (GraphFont &font : graphFontList)
        for (HFONT handle : font.handles)
            if (handle)
                deleteGdiObject(handle);
    graphFontList.clear();
    struct {
        GraphFont **global;
        int32_t size;
        int64_t flags;
    } defaults[] = {
        {&graphDefaultFont, 8, 0},     {&graphTitleFont, 16, 1},    {&graphAxisTitleFont, 10, 0},
        {&graphAxisLabelFont, 8, 0},   {&graphCaptionFont, 26, 1},  {&graphSeriesFont, 12, 1},
        {&graphHeatMapFont, 6, 0},     {&graphBarLabelFont, 16, 1}, {&graphBarValueFont, 8, 1},
        {&graphMarkerLineFont, 12, 1}, {&graphLegendFont, 10, 0},
    };
    // A default that cannot be created leaves its pointer null.
    for (const auto &d : defaults)
        *d.global = createGraphFont(L"Arial", d.size, d.flags);
}

int freeGraphFont(GraphFont *font)
{
    if (!font)
        return 0;
    rt::CursorKeeper<GraphFont> keep(graphFontList);
    // The pointer is looked up before its handles are read, and the lookup moves the cursor that
    // the keeper above restores.
    if (!graphFontList.select(font))
        return 0;
    for (HFONT handle : font->handles)
        if (handle)
            deleteGdiObject(handle);
    graphFontList.deleteCurrent();
    return 1;
}

// Compares addresses, not contents: a separately created Arial of size 8 is not a default.
bool isDefaultGraphFont(const GraphFont *font)
{
    for (const GraphFont *shared :
         {graphDefaultFont, graphTitleFont, graphAxisTitleFont, graphAxisLabelFont, graphCaptionFont, graphSeriesFont,
          graphHeatMapFont, graphBarLabelFont, graphBarValueFont, graphMarkerLineFont, graphLegendFont})
        if (font == shared)
            return true;
    return false;
}

HFONT getGraphFontHandle(const GraphFont *font)
{
    if (!font)
        font = graphDefaultFont;
    // The default itself may be null, and the level indexes an array of four. The returned handle
    // still belongs to the font, so callers must not delete it.
    if (!font || currentQualityLevel < 0 || currentQualityLevel > 3)
        return nullptr;
    return font->handles[currentQualityLevel];
}
