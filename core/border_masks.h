// border_masks.h - border masks: the mask derived from a border image, the
// region of a mask piece and the composed shape of a holder at a given size.
#pragma once
#include <windows.h>
#include <cstdint>

struct ImageSet;

// A 32-bit top-down DIB section of the same size (owned by the caller) whose
// pixels are opaque white where the border image is cut away and transparent
// black where the content stays; null for a handle that is neither a bitmap
// nor an icon of positive size.
HBITMAP createEdgeMaskImage(HANDLE image);
// The region of every pixel of a bitmap whose 32-bit value differs from key,
// rows 0 to H - 2 (the bottom row is left out); null for absurd sizes.
HRGN createRegionFromBitmap(HBITMAP image, uint32_t key);
// The set's shape for the rectangle's size, origin at its top-left corner; the
// set keeps the region (callers borrow it). Null when the set has no mask.
HRGN getBorderMaskRegion(ImageSet *set, int left, int top, int right, int bottom);

// The region of the pixels of rect (in a top-down buffer of the given row
// width) whose value differs from key, relative to rect's top-left corner;
// built from runs of each row.
HRGN regionFromPixels(const uint32_t *pixels, int width, const RECT &rect, uint32_t key);
