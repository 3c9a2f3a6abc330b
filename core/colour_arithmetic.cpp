// colour_arithmetic.cpp - HSL to RGB, RGB to HSV, darkening and blending of
// COLORREF values, and the public channel packers.
//
// All routines read red, green and blue at the COLORREF positions, ignore the
// top byte and return a COLORREF packed like MakeRGB. The float routines work
// in 32-bit floats throughout (every intermediate is a float), so results do
// not depend on the compiler keeping wider intermediates.
#include "core/colour.h"

INT64 MakeARGB(int alpha, int red, int green, int blue)
{
    return packARGB(alpha, red, green, blue);
}

INT64 MakeRGB(int red, int green, int blue)
{
    return packRGB(red, green, blue);
}

namespace {

int channelOf(int64_t colour, int shift)
{
    return int((uint64_t(colour) >> shift) & 0xff);
}

// One channel of the HSL conversion for the argument t.
float hslChannel(float p, float q, float t)
{
    const float twoThirds = 2.0f / 3.0f;
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (twoThirds - t) * 6.0f;
    return p;
}

// Truncation toward zero; a value outside the int range (only from arguments
// far outside their documented ranges) reads as 0 instead of being undefined.
int truncateToInt(float v)
{
    if (!(v > -2147483520.0f && v < 2147483520.0f))
        return 0;
    return int(v);
}

// A channel in 0..1 as a byte, truncated (0.5 gives 127, not 128).
int truncateChannel(float c)
{
    return truncateToInt(c * 255.0f);
}

}  // namespace

int64_t convertHslToRgb(const HueColour *colour)
{
    float l = colour->level, s = colour->saturation;
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = l;
    } else {
        const float third = 1.0f / 3.0f;
        // L + (S - L*S) rather than (L + S) - L*S: in float the latter leaves
        // q just under 1 for L = 1 and some S (1.3f - 0.3f), and lightness 1
        // must give white whatever the saturation.
        float q = l < 0.5f ? l * (1.0f + s) : l + (s - l * s);
        float p = 2.0f * l - q;
        float h = colour->hue / 360.0f;
        r = hslChannel(p, q, h + third);
        g = hslChannel(p, q, h);
        b = hslChannel(p, q, h - third);
    }
    return packRGB(truncateChannel(r), truncateChannel(g), truncateChannel(b));
}

int convertRgbToHsv(int64_t colour, HueColour *out)
{
    float r = float(channelOf(colour, 0)) / 255.0f;
    float g = float(channelOf(colour, 8)) / 255.0f;
    float b = float(channelOf(colour, 16)) / 255.0f;
    float v = r > g ? (r > b ? r : b) : (g > b ? g : b);
    float m = r < g ? (r < b ? r : b) : (g < b ? g : b);
    float delta = v - m;
    float s = v == 0.0f ? 0.0f : delta / v;
    float h = 0.0f;
    if (s != 0.0f) {
        if (r == v)
            h = 60.0f * (g - b) / delta;
        else if (g == v)
            h = 120.0f + 60.0f * (b - r) / delta;
        else
            h = 240.0f + 60.0f * (r - g) / delta;
        if (h < 0.0f)
            h += 360.0f;
    }
    out->hue = h;
    out->saturation = s;
    out->level = v;
    return 0;
}

int darkenChannel(int factor, int channel)
{
    return channel - truncateToInt(float(channel) * float(factor) / 255.0f);
}

int64_t darkenColour(int factor, int64_t colour)
{
    return packRGB(darkenChannel(factor, channelOf(colour, 0)), darkenChannel(factor, channelOf(colour, 8)),
                   darkenChannel(factor, channelOf(colour, 16)));
}

int64_t blendColours(int64_t colour1, int64_t colour2, int weight)
{
    // 64-bit products: a weight far outside 0..256 must not overflow.
    auto mix = [&](int shift) {
        int64_t a = channelOf(colour1, shift), b = channelOf(colour2, shift);
        return int32_t((b * weight + a * (256 - int64_t(weight))) / 256);
    };
    return packRGB(mix(0), mix(8), mix(16));
}

INT64 mixColours(INT64 colour1, INT64 colour2, int weight)
{
    return blendColours(colour1, colour2, weight);
}
