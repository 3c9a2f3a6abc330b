// border_images.h - nine-part border images: image sets that hold the cut
// pieces of a holder's border image and border mask (cached per source bitmap,
// validated by a CRC-32 of its pixels), the slice-rectangle detection and the
// drawing of the pieces around a rectangle. Masks and regions: border_masks.h.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// Rectangle of a border image's centre, in source pixels: left is the width of
// the left column, top the height of the top row, right the x where the right
// column starts, bottom the y where the bottom row starts.
struct SliceRect {
    int32_t left, top, right, bottom;
};

// Order of the eight pieces in a piece or mask set.
enum BorderPieceIndex {
    PIECE_TOPLEFT,
    PIECE_TOPRIGHT,
    PIECE_BOTTOMLEFT,
    PIECE_BOTTOMRIGHT,
    PIECE_TOP,
    PIECE_LEFT,
    PIECE_RIGHT,
    PIECE_BOTTOM,
    PIECE_COUNT
};

// A run of rows (corners, top and bottom edges) or columns (left and right
// edges) of a piece whose pixels are all opaque, all clear, or neither: what
// drawing copies, skips or blends.
enum PieceBandKind : uint8_t { BAND_CLEAR, BAND_OPAQUE, BAND_MIXED };
struct PieceBand {
    int32_t from, to;  // rows or columns from..to-1 across the piece
    PieceBandKind kind;
};

// One cut piece.
struct BorderPiece {
    HANDLE handle = nullptr;          // image list of the piece (piece set) or region of its cut-away pixels (mask set)
    HBITMAP stretchBitmap = nullptr;  // premultiplied 32-bit copy of the piece, what drawing blends (piece set only)
    int32_t width = 0, height = 0;    // the piece's size in pixels
    // Piece set only, edges: the piece repeated along the edge into one strip
    // (premultiplied), so that a tiled edge takes a few calls rather than one
    // per tile; null when the piece is long enough on its own.
    HBITMAP tileStrip = nullptr;
    int32_t stripLength = 0;       // the strip's length along the edge: a whole number of tiles
    std::vector<PieceBand> bands;  // piece set only: across the piece, in order, covering it
    bool sameAlongEdge = false;    // piece set only: each row (column) one colour along the edge
};

// The cut of one border image.
struct BorderPieceSet {
    int64_t checksum = 0;  // CRC-32 of the source's pixel memory when cut
    SliceRect sliceRect = {};
    BorderPiece pieces[PIECE_COUNT];
};

// The cut of one border mask, with the shape last composed from it.
struct BorderMaskSet {
    int64_t checksum = 0;
    SliceRect sliceRect = {};
    HRGN shapeRegion = nullptr;  // composed by getBorderMaskRegion; owned here
    int64_t shapeWidth = 0, shapeHeight = 0;
    BorderPiece pieces[PIECE_COUNT];
};

struct ImageDerivative;

// The border image and mask of one holder; its address is its handle.
// Cuts of a steady image (core/image_derivatives.h) are the image's own,
// shared by every set that shows them: the set holds those its keys name and
// lets each go when its key moves on. Cuts of any other bitmap are the set's
// own, kept under their keys until the set is released.
struct ImageSet {
    std::wstring imageKey;  // key of the piece set to draw; empty: none
    std::wstring maskKey;   // key of the mask set that shapes the holder; empty: none
    std::unordered_map<std::wstring, BorderPieceSet> pieceSets;
    std::unordered_map<std::wstring, BorderMaskSet> maskSets;
    std::unordered_map<std::wstring, ImageDerivative *> sharedPieces;  // held, under the key they are shown by
    std::unordered_map<std::wstring, ImageDerivative *> sharedMasks;
    int32_t stretchEdges[4] = {0, 0, 0, 0};  // left, top, right, bottom: 1 stretches, 0 tiles
};

// The piece set or mask set a set shows under a key (shared or its own); null when none.
const BorderPieceSet *borderPiecesOf(const ImageSet *set, const std::wstring &key);
BorderMaskSet *borderMaskOf(ImageSet *set, const std::wstring &key);

// Every image set (addresses stay put), and holders per set address (decimal text).
extern std::list<ImageSet> imageSetList;
extern std::unordered_map<std::wstring, int64_t> imageSetRefMap;

// A new empty set with one holder, or null.
ImageSet *createImageSet();
// Cuts or reuses the pieces of image and mask (a bitmap or one of the
// BORDERMASK_ values of ostrel.h) and points the set's keys at them.
// sliceRect and stretchEdges (four values) may be null. Returns 1 or 0.
int prepareBorderImage(ImageSet *set, HBITMAP image, INT_PTR mask, const SliceRect *sliceRect,
                       const int32_t *stretchEdges);
// Finds the slice rectangle of a framed bitmap or icon; 1 when written.
int detectBorderInsets(HANDLE image, SliceRect *sliceRect);
// CRC-32 (the zlib one) of a memory block, 0 to 4294967295.
int64_t checksumMemoryBlock(const void *address, uint32_t length);
// Drops one holder; at the last one frees every piece and removes the set. Returns 0.
int releaseImageSet(ImageSet *set);
// As releaseImageSet but keeps the emptied record; returns the number of piece
// and mask sets freed, or 0.
int releaseImageSetCounted(ImageSet *set);
// Least power of two not below n (0 for 0).
int64_t roundUpToPowerOfTwo(int64_t n);

// Paints the set's border image around the rectangle: corners once, edges
// tiled or stretched, centre untouched. 1 when drawn, 0 without a border image.
int drawBorderImage(HDC dc, const ImageSet *set, int left, int top, int right, int bottom);

// ---- Shared with the mask unit (border_masks.cpp) ----

// A probe that walks from the middle of one side of an image towards its centre.
struct EdgeProbe {
    int x = 0, y = 0;  // current pixel
    int bestLuminance = 255, bestAlpha = 0;
    int bestX = 0, bestY = 0;  // best position (one step inward of the best pixel)
    bool matched = false;
};
enum { PROBE_TOP, PROBE_LEFT, PROBE_BOTTOM, PROBE_RIGHT };

// Luminance 0.2989 R + 0.587 G + 0.114 B of 0xAARRGGBB, single precision, rounded half to even.
int pixelLuminance(uint32_t pixel);
// Puts the four probes at the middles of the sides: (W/2,0), (0,H/2), (W/2,H-1), (W-1,H/2).
void startEdgeProbes(int width, int height, EdgeProbe probes[4]);
// One step towards the centre for each probe that can; false when the right
// probe could not step, which ends a pass after the current round.
bool stepEdgeProbes(int width, int height, EdgeProbe probes[4]);
// Sets the probe's best position one step inward of its current pixel.
void markBestInward(EdgeProbe &probe, int which);
// The pixel at (x, y) of a top-down buffer, the position held inside the image.
uint32_t probePixel(const std::vector<uint32_t> &pixels, int width, int height, int x, int y);
// The 32-bit pixels of a bitmap or an icon's colour bitmap, top row first.
bool readImagePixels(HANDLE image, int *width, int *height, bool *hasAlpha, std::vector<uint32_t> &pixels);
// Rectangle of one piece (BorderPieceIndex) in the source for a slice rectangle;
// empty pieces come out with zero width or height.
void pieceRect(const SliceRect &slice, int width, int height, int piece, RECT *rect);
