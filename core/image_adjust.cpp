// image_adjust.cpp - new images made pixel by pixel from old ones: opacity,
// contrast, brightness, tint and greyscale (AdjustImage), recolouring by
// luminance (colouriseImage) and the disabled look of menu and toolbar images
// per UI style (createDisabledImage). All read their source through the pixel
// walk of image_convert.cpp.
//
// Arithmetic is done in single-precision floating point; every conversion to
// an integer rounds to the nearest integer, ties to even (lrintf in the
// default rounding mode).
#include "core/image_adjust.h"
#include "core/image_convert.h"
#include "core/colour.h"
#include "runtime/no_exceptions.h"
#include "ostrel.h"

#include <algorithm>
#include <cmath>

static int clampChannel(long value)
{
    return int(std::clamp(value, 0L, 255L));
}

// Alpha of a result pixel: the source's alpha (an icon's mask standing in where
// a 32-bit icon pixel has alpha 0) scaled by the opacity, or the opacity itself
// for a source without an alpha channel.
static int scaledAlpha(const WalkPixel &p, float opacity)
{
    if (!p.hasAlpha)
        return clampChannel(lrintf(opacity));
    int a = p.alpha;
    if (a == 0 && p.isIcon && p.hasMask)
        a = p.maskOpaque ? 255 : 0;
    float scaled = float(a) / 255.0f * opacity;
    return clampChannel(lrintf(scaled));
}

static float clampOpacity(float opacity)
{
    return std::clamp(opacity, 1.0f, 255.0f);
}

// Frees the source of a successful call that asked for it.
static HANDLE finishAdjusted(HANDLE result, HANDLE source, bool sourceIsIcon, int flags)
{
    if (result && (flags & ADJUSTIMAGE_FREESOURCE)) {
        if (sourceIsIcon)
            DestroyIcon(static_cast<HICON>(source));
        else
            DeleteObject(source);
    }
    return result;
}

// Blends c towards t by amount/256.
static int blendChannel(int c, int t, float amount)
{
    float v = (float(t) * amount + float(c) * (256.0f - amount)) / 256.0f;
    return clampChannel(lrintf(v));
}

// ---- AdjustImage ---------------------------------------------------------------

struct AdjustRule {
    float opacity, contrastFactor, brightness, tintAmount;
    int tintRed, tintGreen, tintBlue;
    bool greyscale;
};

static uint32_t adjustPixel(const WalkPixel &p, void *context)
{
    const AdjustRule &rule = *static_cast<const AdjustRule *>(context);
    int channel[3] = {p.red, p.green, p.blue};
    const int tint[3] = {rule.tintRed, rule.tintGreen, rule.tintBlue};
    if (rule.greyscale) {
        float y = 0.2989f * float(p.red) + 0.587f * float(p.green) + 0.114f * float(p.blue);
        channel[0] = channel[1] = channel[2] = clampChannel(lrintf(y));
    }
    for (int i = 0; i < 3; ++i) {
        int c = blendChannel(channel[i], tint[i], rule.tintAmount);
        c = clampChannel(lrintf((float(c) - 128.0f) * rule.contrastFactor + 128.0f));
        c = clampChannel(lrintf(float(c) + rule.brightness));
        channel[i] = c;
    }
    uint32_t alpha = uint32_t(scaledAlpha(p, rule.opacity));
    return alpha << 24 | uint32_t(channel[0]) << 16 | uint32_t(channel[1]) << 8 | uint32_t(channel[2]);
}

static AdjustRule adjustRule(float opacity, float contrast, float brightness, COLORREF tintColour, float tintAmount,
                             int flags)
{
    AdjustRule rule = {};
    rule.opacity = clampOpacity(opacity);
    // The contrast factor divides by 259 - contrast: held to the documented
    // range, a large contrast can neither divide by zero nor invert the image.
    contrast = std::clamp(contrast, -255.0f, 255.0f);
    rule.contrastFactor = ((contrast + 255.0f) * 259.0f) / (255.0f * (259.0f - contrast));
    rule.brightness = brightness;
    rule.tintAmount = std::clamp(tintAmount, 0.0f, 256.0f);
    rule.tintRed = GetRValue(tintColour);
    rule.tintGreen = GetGValue(tintColour);
    rule.tintBlue = GetBValue(tintColour);
    rule.greyscale = (flags & ADJUSTIMAGE_GREYSCALE) != 0;
    return rule;
}

HANDLE AdjustImage(HANDLE image, float opacity, float contrast, float brightness, COLORREF tintColour, float tintAmount,
                   int flags)
{
    AdjustRule rule = adjustRule(opacity, contrast, brightness, tintColour, tintAmount, flags);
    return rt::withoutExceptions(HANDLE(nullptr), [&] {
        bool wasIcon = false;
        HANDLE result = walkImagePixels(image, adjustPixel, &rule, (flags & ADJUSTIMAGE_ICON) != 0, &wasIcon);
        return finishAdjusted(result, image, wasIcon, flags);
    });
}

// ---- colouriseImage ---------------------------------------------------------------

struct ColouriseRule {
    HueColour hue;    // the tint's hue and saturation; level set per pixel
    float lightness;  // 2 x lightness - 1
    float opacity, amount;
    int secondRed, secondGreen, secondBlue;
};

static uint32_t colourisePixel(const WalkPixel &p, void *context)
{
    ColouriseRule rule = *static_cast<const ColouriseRule *>(context);
    double v = 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
    float luminance = float(lrint(v)) / 255.0f;
    float j = rule.lightness;
    rule.hue.level = j < 0.0f ? luminance * (j + 1.0f) : j + luminance * (1.0f - j);
    COLORREF c = COLORREF(convertHslToRgb(&rule.hue));
    int r = blendChannel(GetRValue(c), rule.secondRed, rule.amount);
    int g = blendChannel(GetGValue(c), rule.secondGreen, rule.amount);
    int b = blendChannel(GetBValue(c), rule.secondBlue, rule.amount);
    uint32_t alpha = uint32_t(scaledAlpha(p, rule.opacity));
    return alpha << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

static ColouriseRule colouriseRule(float opacity, COLORREF tintColour, float saturationOffset, float lightness,
                                   COLORREF secondColour, float amount)
{
    ColouriseRule rule = {};
    HueColour tint = {};
    convertRgbToHsv(int64_t(tintColour), &tint);
    rule.hue.hue = tint.hue;
    rule.hue.saturation = std::clamp(tint.saturation + saturationOffset, 0.0f, 1.0f);
    // Held to the documented ranges so that no level or channel leaves 0 to 255.
    rule.lightness = 2.0f * std::clamp(lightness, 0.0f, 1.0f) - 1.0f;
    rule.opacity = clampOpacity(opacity);
    rule.amount = std::clamp(amount, 0.0f, 256.0f);
    rule.secondRed = GetRValue(secondColour);
    rule.secondGreen = GetGValue(secondColour);
    rule.secondBlue = GetBValue(secondColour);
    return rule;
}

HANDLE colouriseImage(HANDLE image, float opacity, COLORREF tintColour, float saturationOffset, float lightness,
                      COLORREF secondColour, float amount, int flags)
{
    ColouriseRule rule = colouriseRule(opacity, tintColour, saturationOffset, lightness, secondColour, amount);
    bool wasIcon = false;
    HANDLE result = walkImagePixels(image, colourisePixel, &rule, (flags & ADJUSTIMAGE_ICON) != 0, &wasIcon);
    return finishAdjusted(result, image, wasIcon, flags);
}

// ---- createDisabledImage and applyDisabledLook --------------------------------------------

namespace {

// The rule of the disabled look of a UI style, with its palette colours read
// once.
struct DisabledLook {
    PixelRule rule = nullptr;
    AdjustRule adjust = {};
    ColouriseRule colourise = {};
    void *context() { return rule == colourisePixel ? static_cast<void *>(&colourise) : static_cast<void *>(&adjust); }
};

DisabledLook disabledLookOf(int uiStyle)
{
    DisabledLook look;
    if (uiStyle == UISTYLE_WHIDBEY) {
        look.rule = adjustPixel;
        look.adjust = adjustRule(80, 0, 0, 0, 0, 0);
    } else if (uiStyle == UISTYLE_OFFICE2003_MENU || uiStyle == UISTYLE_OFFICE2003) {
        COLORREF tint =
            COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2003, PALETTE_TOOLSTRIP_BACKGROUND_4, PALETTE_READ_COLORREF));
        look.rule = colourisePixel;
        look.colourise = colouriseRule(255, tint, 0, 0.64f, RGB(210, 210, 210), 110);
    } else if (uiStyle == UISTYLE_OFFICE2007) {
        COLORREF tint =
            COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2007, PALETTE_MENU_HELD_GRADIENT_2, PALETTE_READ_COLORREF));
        COLORREF second =
            COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2007, PALETTE_MENU_HELD_GRADIENT_1, PALETTE_READ_COLORREF));
        look.rule = colourisePixel;
        look.colourise = colouriseRule(190, tint, -0.1f, 0.49f, second, 80);
    } else {
        look.rule = adjustPixel;
        look.adjust = adjustRule(120, 0, 0, 0, 0, ADJUSTIMAGE_GREYSCALE);
    }
    return look;
}

}  // namespace

HICON createDisabledImage(HANDLE image, int uiStyle)
{
    DisabledLook look = disabledLookOf(uiStyle);
    return static_cast<HICON>(rt::withoutExceptions(
        HANDLE(nullptr), [&] { return walkImagePixels(image, look.rule, look.context(), true, nullptr); }));
}

HBITMAP createDisabledListImage(HIMAGELIST list, int index, int uiStyle)
{
    DisabledLook look = disabledLookOf(uiStyle);
    return walkImageListPixels(list, index, look.rule, look.context());
}

void applyDisabledLook(uint32_t *pixels, size_t count, int uiStyle)
{
    DisabledLook look = disabledLookOf(uiStyle);
    WalkPixel p = {};
    p.hasAlpha = true;
    p.maskOpaque = true;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = pixels[i];
        p.blue = uint8_t(v);
        p.green = uint8_t(v >> 8);
        p.red = uint8_t(v >> 16);
        p.alpha = uint8_t(v >> 24);
        pixels[i] = look.rule(p, look.context());
    }
}
