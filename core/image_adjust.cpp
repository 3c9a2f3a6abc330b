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

HANDLE AdjustImage(HANDLE image, float opacity, float contrast, float brightness,
                   COLORREF tintColour, float tintAmount, int flags)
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
    bool wasIcon = false;
    HANDLE result = walkImagePixels(image, adjustPixel, &rule, (flags & ADJUSTIMAGE_ICON) != 0, &wasIcon);
    return finishAdjusted(result, image, wasIcon, flags);
}
