// builtin_explorerbar.cpp - the two built-in explorer-bar skins: sysXBarSkin,
// which follows the system (theme glyphs, font and text colour, or classic
// drawing and the menu font), and office2007XBarSkin, a fixed look in colour
// variants built on the twelve embedded images.
#include "skin/builtin_skins.h"

#include "core/system_access.h"
#include "core/toolkit.h"
#include "runtime/selected_object.h"
#include "skin/skin_tree.h"

#include <cmath>
#include <cstdlib>
#include <string>

// Builds two explorer-bar skins by storing texts and bitmaps for each component and state, through
// setText and setSkinImageProperty. The system skin draws its header glyphs first, then reads a
// font and base colour and works out the hot and pressed colours from that base; the Office skin
// uses fixed texts and the embedded images. Those images must be loaded before either builder
// runs, as createDefaultSkin does while it holds the skin lock. The glyph bitmaps here outlive a
// skin: a later build reuses each slot that is filled. Both builders set their skin's global
// before filling in properties.
HBITMAP explorerBarGlyphImages[7];

namespace {

// Indexes into defaultSkinImages: set (blue 0, silver 1, black 2) * 4 + image.
enum { BAR_FRAME = 0, HEADER_FRAME = 1, EXPAND_GLYPH = 2, COLLAPSE_GLYPH = 3 };
// No range check: set must be 0 to 2 and image 0 to 3, which gives slots 0 to 11. Set 1 with
// EXPAND_GLYPH is 1 * 4 + 2 = 6.
HBITMAP embedded(int set, int image)
{
    return defaultSkinImages[set * 4 + image];
}
// Same slot as embedded(), but as the rt::Image that rt::drawImage needs rather than the bitmap
// handle a skin property takes.
const rt::Image *embeddedImage(int set, int image)
{
    return defaultSkinImageData[set * 4 + image];
}

// The position in this array is the state number used throughout: headerGlyphs,
// explorerBarGlyphImages and isHotOrPressed depend on this order.
const wchar_t *const headerStates[7] = {L"normal",   L"hot",          L"pressed",         L"disabled",
                                        L"selected", L"selected hot", L"selected pressed"};
const wchar_t *const itemStates[4] = {L"normal", L"hot", L"pressed", L"disabled"};

const wchar_t *const BAR = L"explorerbar";
const wchar_t *const HEADER = L"explorerbar group header";
const wchar_t *const ITEM = L"explorerbar group item";

// The component is a std::wstring so that callers can append a variant suffix such as ":black" to
// the base name.
void setText(INT_PTR skin, const std::wstring &component, const wchar_t *state, const wchar_t *property,
             const std::wstring &value)
{
    SetSkinProperty(skin, component.c_str(), state, property, value.c_str());
}

// States 5 and 6 are the selected forms of 1 and 2 and exist for headers only. The result also
// serves as the 0 or 1 column index into headerGradients.
bool isHotOrPressed(int state)
{
    return state == 1 || state == 2 || state == 5 || state == 6;
}

// ---- sysXBarSkin ----------------------------------------------------------------

// The seven header glyphs: theme part and state, and the classic drawing.
enum ClassicGlyph { GLYPH_NO_FRAME, GLYPH_RAISED, GLYPH_SUNKEN, GLYPH_NOTHING };
// part and state are used only when the theme draws the glyph; classic and expand only when it is
// drawn without the theme.
struct HeaderGlyph {
    int part, state;
    ClassicGlyph classic;
    bool expand;
};
// One row for each entry of headerStates. The first four rows show the collapse glyph, the three
// selected ones the expand glyph. The disabled row, GLYPH_NOTHING, leaves the image transparent in
// classic drawing.
const HeaderGlyph headerGlyphs[7] = {{6, 1, GLYPH_NO_FRAME, false}, {6, 2, GLYPH_RAISED, false},
                                     {6, 3, GLYPH_SUNKEN, false},   {6, 0, GLYPH_NOTHING, false},
                                     {7, 1, GLYPH_NO_FRAME, true},  {7, 2, GLYPH_RAISED, true},
                                     {7, 3, GLYPH_SUNKEN, true}};

// Old themes have no alpha: white is the key, everything else opaque.
uint32_t whiteKeyFilter(int, int, uint32_t, uint32_t target)
{
    // The old alpha is ignored: 0x00123456 becomes 0xFF123456, while white of whatever alpha
    // becomes transparent, even inside the glyph.
    return (target & 0x00FFFFFFu) == 0x00FFFFFFu ? rt::rgba(255, 255, 255, 0) : target | 0xFF000000u;
}

// Returns null when drawing cannot start; the slot in explorerBarGlyphImages then stays empty and
// the next build tries again.
HBITMAP drawHeaderGlyph(const HeaderGlyph &g)
{
    const int size = 19;
    rt::Image *image = rt::createImage(size, size);
    if (!startSkinImageDrawing(image))
        return nullptr;
    rt::fillRect(0, 0, size, size, rt::rgba(255, 255, 255, 0));
    // A visual style without the explorer-bar class (Wine's) would draw
    // nothing here: the glyph is then drawn as with visual styles off.
    const bool themed = visualStylesActive && explorerBarTheme && drawThemeBackgroundProc;
    {
        // The painter lives in its own block so that its destructor flushes GDI and releases the
        // bitmap before the pixel work below.
        ImagePainter painter(image);
        if (themed) {
            drawSystemThemePart(explorerBarTheme, painter.dc, g.part, g.state, RECT{0, 0, size, size});
            GdiFlush();
        } else if (g.classic != GLYPH_NOTHING) {
            // The black set's glyph, centred in (1,1)-(18,18): x = 17/2 - 9/2 + 1, y = 17/2 - 11/2 + 1.
            const rt::Image *glyph = embeddedImage(2, g.expand ? EXPAND_GLYPH : COLLAPSE_GLYPH);
            // Integer division makes this 8 - 4 + 1 = 5 and 8 - 5 + 1 = 4, so a 9 by 11 glyph
            // covers x 5 to 13 and y 4 to 14.
            const int gx = (18 - 1) / 2 - 9 / 2 + 1, gy = (18 - 1) / 2 - 11 / 2 + 1;
            if (g.classic == GLYPH_NO_FRAME) {
                // Transparent green serves as a key colour around the glyph; the flood fill from
                // (0,0) later turns it into transparent white.
                rt::fillRect(0, 0, size, size, rt::rgba(0, 255, 0, 0));
            } else {
                // The edge stops one pixel short of the image on each side. That outer ring of
                // face colour is what the flood fill clears, with the edge lines as its border
                // while their colours differ from the face.
                RECT all = {0, 0, size, size}, edge = {1, 1, 18, 18};
                FillRect(painter.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
                DrawEdge(painter.dc, &edge, g.classic == GLYPH_RAISED ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
                // GDI may hold calls back in a batch; without the flush the face and edge could
                // land after the alpha fix and undo it.
                GdiFlush();
                // GDI does not maintain alpha, so the face and edge would be invisible. Only the
                // alpha is set to 255 here, then all channels are enabled again for the glyph.
                rt::setDrawMode(rt::DrawMode::AlphaOnly);
                rt::fillRect(0, 0, size, size, rt::rgba(0, 0, 0, 255));
                rt::setDrawMode(rt::DrawMode::AllChannels);
            }
            rt::drawImage(glyph, gx, gy);
        }
    }
    rt::floodFill(0, 0, rt::rgba(255, 255, 255, 0));
    // Must follow the flood fill: the cleared surroundings are white by now, so the filter keeps
    // them transparent. The fill colour 0 has no effect, since whiteKeyFilter looks only at the
    // target pixel.
    if (themed && windowsVersion <= 60) {
        rt::setDrawMode(rt::DrawMode::CustomFilter);
        rt::setDrawFilter(whiteKeyFilter);
        rt::fillRect(0, 0, size, size, 0);
    }
    rt::stopDrawing();
    // The image is not freed, because the returned bitmap belongs to it and stays in use by the
    // skins.
    return rt::imageBitmap(image);
}

// Face F, point size S and base colour C of the bar's texts.
struct XBarTextLook {
    std::wstring face;
    // In points, not pixels; stays 0 when no font could be read.
    int size = 0;
    COLORREF colour = 0;
};

// Under the default rounding mode ties go to the even number: 8.5 gives 8 and 9.5 gives 10.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

int screenDpiY()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The fallback keeps the point size calculations from dividing by zero.
    return dpi > 0 ? dpi : 96;
}

// Leaves the face empty and the size 0 when there is no menu font or it cannot be queried. The
// colour is never set here, so it stays black.
XBarTextLook menuFontLook()
{
    XBarTextLook look;
    LOGFONTW lf = {};
    HFONT font = menuFont;
    if (font && GetObjectW(font, sizeof lf, &lf)) {
        look.face = lf.lfFaceName;
        int height = lf.lfHeight;
        if (height > 0) {
            // A cell height: take the character height the font really has.
            HDC dc = CreateCompatibleDC(nullptr);
            {
                // Deselects the font at the end of this block, before the DC is deleted.
                SelectedObject selected(dc, font);
                TEXTMETRICW tm = {};
                if (GetTextMetricsW(dc, &tm))
                    height = tm.tmHeight - tm.tmInternalLeading;
            }
            DeleteDC(dc);
        }
        // A negative lfHeight is already a character height, so only its sign is dropped: -12 at
        // 96 dpi gives 12 * 72 / 96 = 9 points.
        look.size = roundHalfEven(std::abs(height) * 72.0 / screenDpiY());
    }
    return look;
}

// With visual styles the theme's font and normal text colour; when the theme
// gives no font, and without visual styles, the menu font in black.
XBarTextLook readXBarTextLook()
{
    if (!visualStylesActive)
        return menuFontLook();
    // The one-pixel image exists only to supply a DC for the theme font query. It is freed before
    // the result is tested, so both ways out release it.
    rt::Image *probe = rt::createImage(1, 1);
    LOGFONTW lf = {};
    // Stays a failure when the DC, the theme function or the theme handle is missing, which leads
    // to the menu font.
    HRESULT result = E_FAIL;
    if (HDC dc = rt::imageDC(probe); dc && getThemeFontProc && explorerBarTheme)
        result = getThemeFontProc(explorerBarTheme, dc, 1, 1, 210, &lf);
    rt::freeImage(probe);
    if (result != S_OK)
        return menuFontLook();
    XBarTextLook look;
    COLORREF c = 0;
    // A theme that gives a font but no colour keeps its font, with the text in black.
    if (getThemeColorProc && getThemeColorProc(explorerBarTheme, 5, 1, 3803, &c) == S_OK)
        look.colour = c;
    look.face = lf.lfFaceName;
    look.size = roundHalfEven(std::abs(lf.lfHeight) * 72.0 / screenDpiY());
    return look;
}

// Needed for the brightening: a channel of 200 times 1.3 is 260 and would not fit in a byte.
int clampChannel(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

// H: each channel times 1.3 (clamped to 255), then blended with white at weight 50.
COLORREF explorerBarHotColour(COLORREF c)
{
    // A channel of 100 is scaled to 130 and becomes (12750 + 26780) / 256 = 154. Black becomes 49,
    // so it still changes visibly when hot. The weights 50 and 206 add up to 256, so the blend
    // cannot exceed 255.
    auto ch = [](int v) {
        const int scaled = clampChannel(int(std::nearbyint(float(v) * 1.29999995f)));
        return (255 * 50 + scaled * 206) / 256;
    };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// P: each channel times 0.9.
COLORREF explorerBarPressedColour(COLORREF c)
{
    // 200 becomes 180, but black stays black: unlike the hot colour, this one shows no change on
    // black text.
    auto ch = [](int v) { return clampChannel(int(std::nearbyint(float(v) * 0.89999998f))); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

namespace {

std::wstring rgbText(COLORREF c)
{
    return L"rgb(" + std::to_wstring(GetRValue(c)) + L"," + std::to_wstring(GetGValue(c)) + L"," +
           std::to_wstring(GetBValue(c)) + L")";
}

// The style text brings its own separators. When it ends in "colour: ", the caller must append the
// colour, as with rgbText.
std::wstring fontText(const XBarTextLook &look, const wchar_t *style)
{
    return L"font: " + look.face + L", " + std::to_wstring(look.size) + style;
}

}  // namespace

INT_PTR buildSysXBarSkin()
{
    // Glyphs of an earlier build are kept; those the system refused then are drawn again.
    for (int i = 0; i < 7; ++i)
        if (!explorerBarGlyphImages[i])
            explorerBarGlyphImages[i] = drawHeaderGlyph(headerGlyphs[i]);

    // The global is set at once because createDefaultSkin uses it, not the return value, to free a
    // skin whose build met a system refusal.
    INT_PTR skin = sysXBarSkin = CreateSkin(L"sysXBarSkin");
    const wchar_t *normal = L"normal";
    setText(skin, BAR, normal, L"background", L"1;");
    setText(skin, BAR, normal, L"group background", L"3;");
    setText(skin, BAR, normal, L"margin", L"top: 12; left: 12; bottom: 12; right: 12;");
    setText(skin, BAR, normal, L"group margin", L"top: 10; left: 12; bottom: 10; right: 12;");
    setText(skin, BAR, normal, L"group padding", L"bottom: 15;");
    setText(skin, BAR, normal, L"item padding", L"bottom: 2;");
    setText(skin, BAR, normal, L"header height", L"25;");
    setText(skin, BAR, normal, L"item height", L"22;");

    // Tells whether the theme module is loaded, not whether visual styles are on. With styles off
    // but the module loaded, the other states still get texts, based on the menu font in black.
    const bool uxTheme = uxThemeModule != nullptr;
    // Filled in the pass for state 0 and reused by the later states, so "normal" has to come first
    // in both loops.
    XBarTextLook look;
    for (int s = 0; s < 7; ++s) {
        const wchar_t *state = headerStates[s];
        setText(skin, HEADER, state, L"background", L"4;");
        setSkinImageProperty(skin, HEADER, state, L"background image", explorerBarGlyphImages[s]);
        setText(skin, HEADER, state, L"background position", L"right: 4; top: 50%; masked: true;");
        setText(skin, HEADER, state, L"image", L"noclip: true;");
        setText(skin, HEADER, state, L"image position", s == 0 ? L"x: 0; y: centre;" : L"x: 0%; y: 50%;");
        setText(skin, HEADER, state, L"image padding", L"top: 2; left: 0; bottom: 2; right: 4;");
        setText(skin, HEADER, state, L"text position", s == 0 ? L"x: 12; y: centre;" : L"x: 12; y: 50%;");
        setText(skin, HEADER, state, L"text padding", L"top: 2; left: 2; bottom: 2; right: 6;");
        if (isHotOrPressed(s))
            setText(skin, HEADER, state, L"cursor", L"hand;");
        if (s == 0) {
            look = readXBarTextLook();
            setText(skin, HEADER, state, L"text", fontText(look, L", bold; colour: ") + rgbText(look.colour));
        } else if (uxTheme && s != 3) {
            // Plain selected keeps the base colour; hot, pressed and their selected forms all take
            // the hot colour. The pressed colour is used for items only.
            const COLORREF c = s == 4 ? look.colour : explorerBarHotColour(look.colour);
            setText(skin, HEADER, state, L"text", fontText(look, L", bold; colour: ") + rgbText(c));
        }
    }

    for (int s = 0; s < 4; ++s) {
        const wchar_t *state = itemStates[s];
        const wchar_t *position = s == 0 ? L"x: 0; y: centre;" : L"x: 0; y: 50%;";
        setText(skin, ITEM, state, L"background", L"-1;");
        setText(skin, ITEM, state, L"image position", position);
        setText(skin, ITEM, state, L"image padding", L"top: 2; left: 0; bottom: 2; right: 4;");
        setText(skin, ITEM, state, L"text position", position);
        setText(skin, ITEM, state, L"text padding", L"top: 2; left: 2; bottom: 2; right: 6;");
        if (s == 1 || s == 2)
            setText(skin, ITEM, state, L"cursor", L"hand;");
        if (s == 0) {
            // Replaces the headers' look with a fresh reading, which the remaining item states
            // then share.
            look = readXBarTextLook();
            setText(skin, ITEM, state, L"text", fontText(look, L"; colour: ") + rgbText(look.colour));
        } else if (uxTheme) {
            // The disabled state gets a font without a colour; the hot and pressed states are
            // underlined and have their colour appended below.
            std::wstring text = fontText(look, s == 3 ? L"" : L", underline; colour: ");
            if (s == 1)
                text += rgbText(explorerBarHotColour(look.colour));
            if (s == 2)
                text += rgbText(explorerBarPressedColour(look.colour));
            setText(skin, ITEM, state, L"text", text);
        }
    }
    return skin;
}

// ---- office2007XBarSkin ------------------------------------------------------------

namespace {

// The plain component and its four scheme variants, with the image set of each.
struct Variant {
    const wchar_t *suffix;
    int set;
};
// The plain entry must stay first, because the disabled header state uses only the first entry.
// Black and grey share image set 2, plain and blue share set 0.
const Variant variants[5] = {{L"", 0}, {L":blue", 0}, {L":silver", 1}, {L":black", 2}, {L":grey", 2}};

// Header gradients by image set; [0] the quiet states, [1] hot and pressed.
const wchar_t *const headerGradients[3][2] = {
    {L"gradient: #d6e8ff, #d6e8ff, 0.5, #e2eeff;", L"gradient: #e3efff, #e3efff, 0.5, #fefeff;"},
    {L"gradient: #d5dbe7, #d5dbe7, 0.5, #f3f5f5;", L"gradient: #e7eaee, #e7eaee, 0.5, #fefefe;"},
    {L"gradient: #dde0e3, #dde0e3, 0.5, #f0f1f2;", L"gradient: #e8eaec, #e8eaec, 0.5, #fefefe;"},
};

}  // namespace

// Asks the system for no font or colour: the texts are constants, and the bitmaps come from the
// embedded sets, one set for each variant.
INT_PTR buildOffice2007XBarSkin()
{
    INT_PTR skin = office2007XBarSkin = CreateSkin(L"office2007XBarSkin");
    const wchar_t *normal = L"normal";
    setText(skin, BAR, normal, L"background", L"white;");
    setText(skin, BAR, normal, L"group background", L"white;");
    for (const Variant &v : variants)
        setSkinImageProperty(skin, (std::wstring(BAR) + v.suffix).c_str(), normal, L"border image",
                             embedded(v.set, BAR_FRAME));
    setText(skin, BAR, normal, L"border mask", L"-1;");
    setText(skin, BAR, normal, L"group border mask", L"-1;");
    setText(skin, BAR, normal, L"group margin", L"top: 10; left: 12; bottom: 10; right: 12;");
    setText(skin, BAR, normal, L"item padding", L"bottom: 2;");
    setText(skin, BAR, normal, L"header height", L"20;");
    setText(skin, BAR, normal, L"item height", L"22;");

    for (int s = 0; s < 7; ++s) {
        const wchar_t *state = headerStates[s];
        const int shown = s == 3 ? 1 : 5;  // "disabled" gets the plain component only
        // States 4 to 6 show the expand glyph and the others the collapse glyph, the same split as
        // in headerGlyphs.
        const bool selected = s >= 4;
        for (int v = 0; v < shown; ++v)
            setText(skin, HEADER + std::wstring(variants[v].suffix), state, L"background",
                    headerGradients[variants[v].set][isHotOrPressed(s)]);
        for (int v = 0; v < shown; ++v)
            setSkinImageProperty(skin, (HEADER + std::wstring(variants[v].suffix)).c_str(), state, L"border image",
                                 embedded(variants[v].set, HEADER_FRAME));
        setText(skin, HEADER, state, L"border mask", L"-1;");
        for (int v = 0; v < shown; ++v)
            setSkinImageProperty(skin, (HEADER + std::wstring(variants[v].suffix)).c_str(), state, L"background image",
                                 embedded(variants[v].set, selected ? EXPAND_GLYPH : COLLAPSE_GLYPH));
        setText(skin, HEADER, state, L"background position", L"right: 7; top: centre;");
        setText(skin, HEADER, state, L"image position", s == 0 ? L"x: 0; y: centre;" : L"x: 0%; y: 50%;");
        setText(skin, HEADER, state, L"image padding", L"top: 2; left: 2; bottom: 2; right: 0;");
        setText(skin, HEADER, state, L"text position", s == 0 ? L"x: 0; y: centre;" : L"x: 0; y: 50%;");
        setText(skin, HEADER, state, L"text padding", L"top: 2; left: 9; bottom: 2; right: 20;");
        if (isHotOrPressed(s))
            setText(skin, HEADER, state, L"cursor", L"hand;");
        setText(skin, HEADER, state, L"text", L"font: Segoe UI, 8, bold; colour: #15428b;");
        // Black and grey replace the blue text colour set above. Disabled is left out, in line
        // with its having the plain component only.
        if (s != 3) {
            setText(skin, HEADER + std::wstring(L":black"), state, L"text", L"font: Segoe UI, 8, bold; colour: black;");
            setText(skin, HEADER + std::wstring(L":grey"), state, L"text", L"font: Segoe UI, 8, bold; colour: black;");
        }
    }

    for (int s = 0; s < 4; ++s) {
        const wchar_t *state = itemStates[s];
        const wchar_t *position = s == 0 ? L"x: 0; y: centre;" : L"x: 0; y: 50%;";
        const bool hotOrPressed = s == 1 || s == 2;
        setText(skin, ITEM, state, L"background", L"-1;");
        setText(skin, ITEM, state, L"image position", position);
        setText(skin, ITEM, state, L"image padding", L"top: 2; left: 0; bottom: 2; right: 4;");
        setText(skin, ITEM, state, L"text position", position);
        setText(skin, ITEM, state, L"text padding", L"top: 2; left: 2; bottom: 2; right: 6;");
        // The colour is the same in all four states; only the underline and the hand cursor mark
        // hot and pressed.
        setText(skin, ITEM, state, L"text",
                hotOrPressed ? L"font: Segoe UI, 8, underline; colour: #003db2;"
                             : L"font: Segoe UI, 8; colour: #003db2;");
        if (hotOrPressed)
            setText(skin, ITEM, state, L"cursor", L"hand;");
    }
    return skin;
}
