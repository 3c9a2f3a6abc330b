// hsl_colours.h - conversions between RGB and HSL (hue, saturation, lightness)
// for the Graph's painters: darker shades of a bar's colour come from a lower
// lightness, and heat-map value texts turn black or white by the lightness of
// their cell. The classic model: red, green, blue, saturation and lightness from
// 0 to 1, hue in degrees from 0 up to 360.
//
// Callers turn an 8-bit channel c into c / 255 before rgbToHSL, and a result v
// into the truncated integer of v * 255 after hslToRGB.
#pragma once

// Three values converted in place: red, green, blue before rgbToHSL and after
// hslToRGB; hue, saturation, lightness after rgbToHSL and before hslToRGB.
struct ColourTriple {
    float a, b, c;
};

ColourTriple &rgbToHSL(ColourTriple &triple);
ColourTriple &hslToRGB(ColourTriple &triple);
// One RGB channel for a hue in degrees; a hue of 360 up to 720 (or -360 up to
// 0) is brought into range once, as hslToRGB's shifted hues need.
float hueToChannel(float m1, float m2, float hue);
// On a tie the later argument is the answer.
float minimumOfThree(float a, float b, float c);
float maximumOfThree(float a, float b, float c);
