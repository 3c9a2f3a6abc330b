// hsl_colours.cpp - see hsl_colours.h.
#include "graph/portable/hsl_colours.h"

// Converts a colour triple in place between RGB and HSL by way of its largest and smallest
// channel: rgbToHSL finds the two, hslToRGB rebuilds them as m2 and m1 and has hueToChannel place
// each channel between them.
float minimumOfThree(float a, float b, float c)
{
    if (b > a)
        return c <= a ? c : a;
    return c <= b ? c : b;
}

float maximumOfThree(float a, float b, float c)
{
    if (b >= a)
        return c >= b ? c : b;
    return c >= a ? c : a;
}

ColourTriple &rgbToHSL(ColourTriple &triple)
{
    float r = triple.a, g = triple.b, b = triple.c;
    float mx = maximumOfThree(r, g, b);
    float mn = minimumOfThree(r, g, b);
    float d = mx - mn;
    // Greys leave here because the hue below divides by d; for black and white the saturation's
    // divisor would be 0 too.
    if (d == 0) {
        triple = {0, 0, mx};
        return triple;
    }
    float lightness = (mx + mn) / 2;
    float saturation = lightness <= 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
    float hue;
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    hue *= 60;
    // Negative only when red is largest and blue exceeds green: 1, 0, 0.5 gives -30, stored as
    // 330.
    if (hue < 0)
        hue += 360;
    triple = {hue, saturation, lightness};
    return triple;
}

float hueToChannel(float m1, float m2, float hue)
{
    if (hue >= 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

ColourTriple &hslToRGB(ColourTriple &triple)
{
    float hue = triple.a, saturation = triple.b, lightness = triple.c;
    float m2 = lightness <= 0.5f ? lightness * (saturation + 1) : lightness + saturation - lightness * saturation;
    float m1 = 2 * lightness - m2;
    if (saturation == 0) {
        triple = {lightness, lightness, lightness};
        return triple;
    }
    // Hue 0, saturation 1, lightness 0.5 make m1 0 and m2 1; hues 120, 0 and -120 (taken as 240)
    // then give 1, 0, 0.
    triple = {hueToChannel(m1, m2, hue + 120), hueToChannel(m1, m2, hue), hueToChannel(m1, m2, hue - 120)};
    return triple;
}
