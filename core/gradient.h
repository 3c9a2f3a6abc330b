// gradient.h - the GradientFill record and its painting through GDI+.
//
// The public functions (CreateGradient ... FreeGradient) are declared in
// ostrel_drawing.h; this header gives the toolkit the record's layout and
// fillGradientRect, which page backgrounds and skins paint with.
#pragma once
#include "ostrel.h"
#include <cstdint>
#include <vector>

// One multi-stop gradient. Invariants: at least two stops, stop 0 at position 0,
// the last at 1, positions ascending and unique; colours and positions have
// stopCount elements. (wingdi.h has a function GradientFill: write the tag.)
struct GradientFill {
    int32_t kind;                 // 0 horizontal, 1 vertical, 2 four-corner path, 3 elliptic path
    uint8_t partlyTransparent;    // 1 when some stop's alpha is not 255
    std::vector<DWORD> colours;       // ARGB stop colours
    std::vector<float> positions;     // stop positions, 0 to 1
    int32_t stopCount;
};

// Fills rect (logical units of dc) with the gradient through GDI+. Returns 1, or
// 0 when dc or gradient is 0. Paints nothing while GDI+ is not available.
int fillGradientRect(HDC dc, const struct GradientFill *gradient, const RECT *rect);
