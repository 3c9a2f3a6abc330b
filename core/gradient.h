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
    int32_t kind;                  // 0 horizontal, 1 vertical, 2 four-corner path, 3 elliptic path
    uint8_t partlyTransparent;     // 1 when some stop's alpha is not 255
    std::vector<DWORD> colours;    // ARGB stop colours
    std::vector<float> positions;  // stop positions, 0 to 1
    int32_t stopCount;
    uint64_t changeCount = 0;  // raised by every change of the stops, so pictures made from it can tell
};

// The live fills. Every GradientFill the toolkit makes (CreateGradient, and so
// every "gradient:" value of the style language) is registered here until
// FreeGradient frees it; this is the one rule of fill lifetime. A holder that
// draws a fill keeps the fill's serial beside its address and draws it only
// while gradientFillSerial still answers that serial: a freed fill, or a new
// fill made at a freed one's address, is then never drawn in its place.
//
// The serial of the live fill at an address; 0 when the address holds none.
uint64_t gradientFillSerial(const void *address);
// The fill at the address when it is live and has that serial, else 0.
const struct GradientFill *liveGradientFill(const void *address, uint64_t serial);

// Holders. A look table or a page layer that keeps a fill to draw later holds
// it; the owner that made or stored the fill (a skin property) lets it go with
// releaseGradientFillWhenUnused, and the fill is freed when the last holder
// drops it. So a fill a skin replaces lives exactly as long as some button
// look or page still shows it. FreeGradient is the application's own call and
// frees at once: holders then find the serial gone and draw nothing.
//
// One more holder of the live fill at the address; returns its serial, or 0
// (nothing held) when the address holds no live fill. Any number may be given.
uint64_t holdGradientFill(const void *address);
// One holder less of the fill that had this serial; a fill its owner let go is
// freed with its last holder. A serial no longer live does nothing.
void dropGradientFill(const void *address, uint64_t serial);
// The owner lets the fill go: freed now when nobody holds it (1), else when its
// last holder drops it (2); 0 when the address holds no live fill.
int releaseGradientFillWhenUnused(const void *address);
// The owner takes a fill it let go back (it is stored again): it is no longer
// freed with its last holder. Nothing for a fill not let go.
void keepGradientFill(const void *address);
// Holders of the live fill at the address (0 for none, or no live fill).
long gradientFillHolders(const void *address);
// How many fills are live, for leak checks of heap fills (the GDI ledger does
// not see them).
size_t liveGradientFillCount();

// Fills rect (logical units of dc) with the gradient through GDI+. Returns 1, or
// 0 when dc or gradient is 0. Paints nothing while GDI+ is not available.
int fillGradientRect(HDC dc, const struct GradientFill *gradient, const RECT *rect);
