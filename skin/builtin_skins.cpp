// builtin_skins.cpp - createDefaultSkin, the six built-in button skins with
// their radio and check glyphs, the embedded explorer-bar images, and the image
// drawing shared by the built-in skins (builtin_explorerbar.cpp and
// builtin_splitter.cpp build the other five skins).
//
// Sections:
//   1. Drawing on 32-bit images
//   2. System look (visual styles and the theme parts the glyphs use)
//   3. Embedded images
//   4. Button skins and glyphs
//   5. createDefaultSkin
#include "skin/builtin_skins.h"

#include "core/image_derivatives.h"
#include "core/system_access.h"
#include "skin/portable/skin_names.h"
#include "skin/skin_log.h"
#include "skin/skin_tree.h"

#include <string>

INT_PTR imageButtonSkin, sysButtonSkin, sysToggleButtonSkin, sysStickyButtonSkin, sysRadioButtonSkin,
    sysCheckButtonSkin, sysXBarSkin, office2007XBarSkin, sysSplitterSkin, sysSplitter2Skin, office2007SplitterSkin;

int defaultSkinImagesLoaded;
rt::Image *defaultSkinImageData[12];
HBITMAP defaultSkinImages[12];
HBITMAP radioGlyphImages[7];
HBITMAP checkGlyphImages[10];

// ---- 1. Drawing on 32-bit images ---------------------------------------------

bool startSkinImageDrawing(rt::Image *image)
{
    if (!rt::startDrawing(image))
        return false;
    rt::setDrawMode(rt::DrawMode::AllChannels);
    return true;
}

void setSkinImageProperty(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *property,
                          HBITMAP image)
{
    setSkinPropertyObject(skin, component, state, property, uint64_t(reinterpret_cast<uintptr_t>(image)));
}

ImagePainter::ImagePainter(const rt::Image *image) : dc(CreateCompatibleDC(nullptr)), bitmap(dc, rt::imageBitmap(image))
{
    // Without a DC the picture stays blank: the skin being built is incomplete.
    if (!dc)
        rt::noteSystemRefusal();
}

ImagePainter::~ImagePainter()
{
    GdiFlush();
    bitmap.restore();
    DeleteDC(dc);
}

// ---- 2. System look -------------------------------------------------------------
// The theme handles and flags are those the toolkit start opened (core/system_access).

void drawSystemThemePart(HTHEME theme, HDC dc, int part, int state, const RECT &rect)
{
    if (drawThemeBackgroundProc && theme)
        drawThemeBackgroundProc(theme, dc, part, state, &rect, nullptr);
}

// ---- 3. Embedded images ------------------------------------------------------------

void loadDefaultSkinImages()
{
    if (defaultSkinImagesLoaded)
        return;
    // An image the system refused (its GDI table full) is decoded again at the next call.
    bool all = true;
    for (int i = 0; i < 12; ++i) {
        if (defaultSkinImageData[i])
            continue;
        const EmbeddedImage &png = explorerBarPngImages[i];
        defaultSkinImageData[i] = rt::decodeImage(png.data, png.size, rt::ImageStraightAlpha);
        defaultSkinImages[i] = rt::imageBitmap(defaultSkinImageData[i]);
        // Kept until the process ends, never drawn on again: what is made from them is shared.
        if (defaultSkinImages[i])
            markSteadyImage(defaultSkinImages[i]);
        all = all && defaultSkinImages[i];
    }
    defaultSkinImagesLoaded = all ? 1 : 0;
}

// ---- 4. Button skins and glyphs ---------------------------------------------------------

// Theme state and classic DrawFrameControl flags of each glyph, in state order.
struct GlyphLook {
    int themeState;
    UINT classicFlags;
};
static const GlyphLook radioGlyphLooks[7] = {{0, 0x4},   {2, 0x4},   {3, 0x204}, {4, 0x104},
                                             {5, 0x404}, {6, 0x404}, {7, 0x604}};
static const GlyphLook checkGlyphLooks[10] = {{0, 0x0},   {2, 0x0},   {3, 0x200}, {4, 0x100},  {5, 0x400},
                                              {6, 0x400}, {7, 0x600}, {9, 0x408}, {10, 0x408}, {11, 0x608}};

// True when any pixel of the drawing target has a non-zero alpha.
static bool anyAlpha(int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rt::pixel(x, y) >> 24)
                return true;
    return false;
}

// Draws on the green key colour, makes every pixel opaque, then turns the key
// around the glyph (reached from (0,0)) into transparent white. The image is
// the drawing target, in the all-channels mode.
template <class Draw>
static void drawOnKeyColour(HDC dc, Draw draw)
{
    rt::fillRect(0, 0, 16, 16, rt::rgba(0, 255, 0, 0));
    draw(dc);
    GdiFlush();
    rt::setDrawMode(rt::DrawMode::AlphaOnly);
    rt::fillRect(0, 0, 16, 16, rt::rgba(0, 0, 0, 255));
    rt::setDrawMode(rt::DrawMode::AllChannels);
    if (rt::pixel(0, 0) == rt::rgba(0, 255, 0, 255))
        rt::floodFill(0, 0, rt::rgba(255, 255, 255, 0));
}

// One 16 x 16 glyph: the theme's radio or check part, or the classic frame control
// made opaque with the key colour around it turned transparent.
static HBITMAP drawButtonGlyph(bool radio, const GlyphLook &look)
{
    rt::Image *image = rt::createImage(16, 16);
    if (!startSkinImageDrawing(image))
        return nullptr;
    rt::fillRect(0, 0, 16, 16, radio ? rt::rgba(0x7D, 0x7D, 0x7D, 0) : rt::rgba(255, 255, 255, 0));
    {
        ImagePainter painter(image);
        if (visualStylesActive) {
            const RECT r = {0, 0, 16, 16};
            auto themePart = [&](HDC dc) { drawSystemThemePart(buttonTheme, dc, radio ? 2 : 3, look.themeState, r); };
            themePart(painter.dc);
            GdiFlush();
            // A theme whose part has no alpha of its own leaves every pixel at
            // alpha 0, an invisible glyph: give it the classic alpha fix.
            if (!anyAlpha(16, 16))
                drawOnKeyColour(painter.dc, themePart);
        } else {
            RECT r = radio ? RECT{1, 1, 15, 15} : RECT{1, 1, 14, 14};
            drawOnKeyColour(painter.dc, [&](HDC dc) { DrawFrameControl(dc, &r, DFC_BUTTON, look.classicFlags); });
        }
    }
    rt::stopDrawing();
    markSteadyImage(rt::imageBitmap(image));
    return rt::imageBitmap(image);
}

static void setText(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *property,
                    const wchar_t *value)
{
    SetSkinProperty(skin, component, state, property, value);
}

static INT_PTR buildImageButtonSkin()
{
    INT_PTR skin = imageButtonSkin = CreateSkin(L"imageButtonSkin");
    for (int s = 0; s < 4; ++s) {
        setText(skin, L"imagebuttonex", buttonExStateNames[s], L"background", L"-1;");
        setText(skin, L"imagebuttonex", buttonExStateNames[s], L"image position", L"x: 50%; y: 50%;");
    }
    return skin;
}

// The three push-button skins differ in component and in the backgrounds of their states.
static INT_PTR buildPushButtonSkin(INT_PTR &global, const wchar_t *name, const wchar_t *component,
                                   const wchar_t *const backgrounds[7])
{
    INT_PTR skin = global = CreateSkin(name);
    for (int s = 0; s < 7; ++s) {
        setText(skin, component, buttonExStateNames[s], L"background", backgrounds[s]);
        setText(skin, component, buttonExStateNames[s], L"image position", L"x: 50%; y: 50%;");
        setText(skin, component, buttonExStateNames[s], L"image padding", L"top: 2; left: 6; bottom: 2; right: 4;");
        setText(skin, component, buttonExStateNames[s], L"text position", L"x: 50%; y: 50%;");
        setText(skin, component, buttonExStateNames[s], L"text padding", L"top: 2; left: 2; bottom: 2; right: 6;");
    }
    return skin;
}

static const wchar_t *const plainBackgrounds[7] = {L"8;", L"9;", L"10;", L"11;", L"8;", L"9;", L"10;"};
static const wchar_t *const stickyBackgrounds[7] = {L"8;", L"9;", L"10;", L"11;", L"10;", L"10;", L"10;"};

// Radio and check skins: the state's glyph, then the same five texts in every state.
static INT_PTR buildGlyphButtonSkin(bool radio)
{
    const int count = radio ? 7 : 10;
    HBITMAP *images = radio ? radioGlyphImages : checkGlyphImages;
    // Glyphs drawn by an earlier build are kept (the skins only name them):
    // only those the system refused then are drawn again.
    for (int s = 0; s < count; ++s)
        if (!images[s])
            images[s] = drawButtonGlyph(radio, radio ? radioGlyphLooks[s] : checkGlyphLooks[s]);
    const wchar_t *component = radio ? L"radiobuttonex" : L"checkbuttonex";
    INT_PTR skin = CreateSkin(radio ? L"sysRadioButtonSkin" : L"sysCheckButtonSkin");
    (radio ? sysRadioButtonSkin : sysCheckButtonSkin) = skin;
    for (int s = 0; s < count; ++s) {
        setSkinImageProperty(skin, component, buttonExStateNames[s], L"image", images[s]);
        setText(skin, component, buttonExStateNames[s], L"background", L"-1;");
        setText(skin, component, buttonExStateNames[s], L"image position", L"x: 0; y: centre;");
        setText(skin, component, buttonExStateNames[s], L"image padding", L"top: 2; left: 0; bottom: 2; right: 4;");
        setText(skin, component, buttonExStateNames[s], L"text position", L"x: 0; y: centre;");
        setText(skin, component, buttonExStateNames[s], L"text padding", L"top: 2; left: 2; bottom: 2; right: 6;");
    }
    return skin;
}

// ---- 5. createDefaultSkin ---------------------------------------------------------------------

// The eleven skins in the order their request names are compared.
struct BuiltinSkin {
    const wchar_t *requestName;
    INT_PTR *global;
    INT_PTR (*build)();
};
static const BuiltinSkin builtinSkins[11] = {
    {L"imagebuttonskin", &imageButtonSkin, buildImageButtonSkin},
    {L"sysbuttonskin", &sysButtonSkin,
     [] { return buildPushButtonSkin(sysButtonSkin, L"sysButtonSkin", L"buttonex", plainBackgrounds); }},
    {L"systogglebuttonskin", &sysToggleButtonSkin,
     [] {
         return buildPushButtonSkin(sysToggleButtonSkin, L"sysToggleButtonSkin", L"togglebuttonex", plainBackgrounds);
     }},
    {L"sysstickybuttonskin", &sysStickyButtonSkin,
     [] {
         return buildPushButtonSkin(sysStickyButtonSkin, L"sysStickyButtonSkin", L"togglebuttonex", stickyBackgrounds);
     }},
    {L"sysradiobuttonskin", &sysRadioButtonSkin, [] { return buildGlyphButtonSkin(true); }},
    {L"syscheckbuttonskin", &sysCheckButtonSkin, [] { return buildGlyphButtonSkin(false); }},
    {L"sysxbarskin", &sysXBarSkin, buildSysXBarSkin},
    {L"office2007xbarskin", &office2007XBarSkin, buildOffice2007XBarSkin},
    {L"syssplitterskin", &sysSplitterSkin, buildSysSplitterSkin},
    {L"syssplitter2skin", &sysSplitter2Skin, buildSysSplitter2Skin},
    {L"office2007splitterskin", &office2007SplitterSkin, buildOffice2007SplitterSkin},
};

int createDefaultSkin(const wchar_t *name)
{
    // Held while the skin is looked for and built: skinLoading is 1 meanwhile,
    // so nothing is broadcast, and two threads never build the same skin twice.
    SkinTreeLock lock;
    loadDefaultSkinImages();
    const std::wstring lower = lowerSkinText(name ? name : L"");

    if (INT_PTR existing = FindSkin(lower.c_str())) {
        // A skin of that name exists (built before, or loaded from a file): the
        // asking control reads the kind's global, so point it at that skin
        // rather than leave it at 0 or at a skin the application freed.
        const std::wstring key = trimSkinSpaces(lower);
        for (const BuiltinSkin &b : builtinSkins)
            if (key == b.requestName && !IsSkin(*b.global))
                *b.global = existing;
        return 0;
    }

    skinLoading = 1;
    for (const BuiltinSkin &b : builtinSkins) {
        if (lower == b.requestName) {
            // A skin built while the system refused some of its images or
            // fonts (its GDI table full) would lack them for the process's
            // life: it is not kept, and the next control that asks for it
            // has it built again. The control asking now answers failure.
            const long refusedBefore = rt::systemRefusals();
            b.build();
            if (rt::systemRefusals() != refusedBefore) {
                if (IsSkin(*b.global))
                    FreeSkin(*b.global);
                *b.global = 0;
                logSkinProblem(std::wstring(L"built-in skin \"") + b.requestName +
                               L"\": the system refused some of its images or fonts; it is built again when next "
                               L"asked for");
            }
            break;
        }
    }
    skinLoading = 0;
    return 0;
}
