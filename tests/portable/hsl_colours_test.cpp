// RGB and HSL conversions of the Graph's painters.
#include <gtest/gtest.h>
#include <cmath>
#include "graph/portable/hsl_colours.h"

TEST(HslColours, RgbToHslAndBack)
{
    struct Case {
        ColourTriple rgb;
        ColourTriple hsl;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0.5f}},           // full red
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},  // a grey
        {{0, 0, 1}, {240, 1, 0.5f}},         // blue
        {{0, 1, 0}, {120, 1, 0.5f}},
        {{0.5f, 1, 0.5f}, {120, 1, 0.75f}},  // lightness above 0.5: the second saturation formula
        {{1, 0, 0.5f}, {330, 1, 0.5f}},      // a negative hue gets 360 added
        {{200 / 255.f, 100 / 255.f, 50 / 255.f}, {20, 0.6f, 0.4902f}},
    };
    for (const Case &c : cases) {
        ColourTriple t = c.rgb;
        rgbToHSL(t);
        EXPECT_NEAR(t.a, c.hsl.a, 1e-3) << c.rgb.a << "," << c.rgb.b << "," << c.rgb.c;
        EXPECT_NEAR(t.b, c.hsl.b, 1e-4);
        EXPECT_NEAR(t.c, c.hsl.c, 1e-4);
        hslToRGB(t);
        EXPECT_NEAR(t.a, c.rgb.a, 1e-5);
        EXPECT_NEAR(t.b, c.rgb.b, 1e-5);
        EXPECT_NEAR(t.c, c.rgb.c, 1e-5);
    }
}

TEST(HslColours, DarkerShadeTruncates)
{
    // (200, 100, 50) with its lightness divided by 1.8 comes back as (111, 55, 27).
    ColourTriple t = {200 / 255.f, 100 / 255.f, 50 / 255.f};
    rgbToHSL(t);
    t.c /= 1.8f;
    hslToRGB(t);
    EXPECT_EQ(int(t.a * 255), 111);
    EXPECT_EQ(int(t.b * 255), 55);
    EXPECT_EQ(int(t.c * 255), 27);
}

TEST(HslColours, HueWrapsOnceAndTiesTakeTheLaterArgument)
{
    EXPECT_EQ(hueToChannel(0.2f, 0.8f, 360), hueToChannel(0.2f, 0.8f, 0));
    EXPECT_EQ(hueToChannel(0.2f, 0.8f, -120), hueToChannel(0.2f, 0.8f, 240));
    EXPECT_FLOAT_EQ(hueToChannel(0.2f, 0.8f, 30), 0.5f);   // rising edge
    EXPECT_FLOAT_EQ(hueToChannel(0.2f, 0.8f, 210), 0.5f);  // falling edge
    EXPECT_EQ(hueToChannel(0.2f, 0.8f, 100), 0.8f);
    EXPECT_EQ(hueToChannel(0.2f, 0.8f, 300), 0.2f);

    // +0 and -0 compare equal: the answer shows which argument was taken.
    EXPECT_TRUE(std::signbit(minimumOfThree(0.0f, 1.0f, -0.0f)));  // b > a: smaller of a and c, the later
    EXPECT_TRUE(std::signbit(minimumOfThree(1.0f, 0.0f, -0.0f)));  // else smaller of b and c, the later
    EXPECT_TRUE(std::signbit(maximumOfThree(0.0f, 0.0f, -0.0f)));  // b >= a: larger of b and c, the later
    EXPECT_FALSE(std::signbit(maximumOfThree(-0.0f, 0.0f, -1.0f)));
    EXPECT_EQ(minimumOfThree(3, 2, 1), 1);
    EXPECT_EQ(maximumOfThree(3, 2, 1), 3);
}
