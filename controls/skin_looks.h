// skin_looks.h - what the skinned controls share in reading a skin: the reads
// of one state of one component, the position and fill rules of a page layer,
// and the page look (two layers and a border) that SplitterEx and ExplorerBar
// read from a skin and put on a page.
#pragma once
#include "ostrel.h"
#include "skin/skin_tree.h"
#include "skin/style_language.h"
#include "core/portable/colour_text.h"
#include <cstdint>
#include <string>

// The reads of one state of one component.
struct StateReader {
    INT_PTR skin;
    const std::wstring &component;
    std::wstring state;

    std::wstring item(const wchar_t *property, const wchar_t *item) const
    {
        return readSkinPropertyItem(skin, component, state, property, item);
    }
    int64_t number(const wchar_t *property, const wchar_t *itemName) const
    {
        return readTextInteger(item(property, itemName));
    }
    std::wstring text(const wchar_t *property) const { return readSkinPropertyText(skin, component, state, property); }
    uint64_t object(const wchar_t *property) const { return getSkinPropertyObject(skin, component, state, property); }
};

// Whether an item text holds "%" (a percentage).
bool hasPercent(const std::wstring &t);

// One layer's position items ("background position", "overlay position")
// into its flags and x, y. Flags accumulate; later numbers overwrite.
void readLayerPosition(const StateReader &read, const wchar_t *property, int64_t &flags, int64_t &x, int64_t &y);

// A layer's fill ("background" or "overlay"): a gradient the property holds, a
// one-colour fill, or the value as a number. `absent` is the fill of a
// "gradient" item without a fill object; `empty` that of an empty value.
int64_t readLayerFill(const StateReader &read, const wchar_t *property, int64_t absent, int64_t empty);

// ---- Page looks -------------------------------------------------------------------

// The look of one page: two layers and a nine-part border.
struct PageLook {
    int64_t background = -1;      // first layer: -1 none, a background code, or a GradientFill address
    int64_t backgroundFlags = 0;  // PANELEXPAGE_ position flags of its image
    int64_t backgroundX = 0, backgroundY = 0;
    int64_t overlay = -1;  // second layer, as background
    int64_t overlayFlags = 0;
    int64_t overlayX = 0, overlayY = 0;
    HANDLE backgroundImage = nullptr;  // blankImage when the skin names none
    HANDLE overlayImage = nullptr;
    HANDLE borderImage = nullptr;  // 0 none
    int32_t borderInsets[4] = {};  // left, top, right, bottom: the slice; all 0 = none given
    int64_t borderMask = 0;        // mask image, or a mask code (-1 none, 0 from the image)
};

// The border insets carried from look to look within one skin application:
// a look whose border gives no four positive items works with the last ones read.
struct BorderInsetsCarry {
    int32_t insets[4] = {};  // left, top, right, bottom
    bool set = false;
};

// Reads a page look from the properties named prefix + "background",
// "background image", ... of one state. Fills of a "gradient" item without a
// fill object: `overlayAbsent` for the overlay (the background takes -1).
// The insets found go into `carry`; look.borderInsets is left to the caller.
void readPageLook(const StateReader &read, const wchar_t *prefix, PageLook &look, BorderInsetsCarry &carry,
                  int64_t overlayAbsent);

// The images a page was last handed, per layer: the page builds an image list
// from every image it is given (milliseconds under Wine), so the same image
// again is handed over as "keep".
struct PageImageCache {
    HANDLE image[2] = {};
    bool masked[2] = {};
};

// Puts the look on page 0 of the container (both layers and the border; no
// redraw). slice: the border's centre rectangle, or 0 to let the page find it.
void applyPageLook(INT_PTR container, const PageLook &look, const RECT *slice, PageImageCache *cache);

// One more holder of both fills of the look (serials into `serials`), and the
// drop of such holds: a stored look keeps what it names alive.
void holdPageLookFills(const PageLook &look, uint64_t serials[2]);
void dropPageLookFills(const PageLook &look, uint64_t serials[2]);
// The same for the skin objects the look names (its two layer images, its
// border image and mask; skin/skin_objects.h): holds into `held`.
enum { PAGE_LOOK_OBJECTS = 4 };
void holdPageLookObjects(const PageLook &look, SkinObjectShare *held[PAGE_LOOK_OBJECTS]);
void dropPageLookObjects(SkinObjectShare *held[PAGE_LOOK_OBJECTS]);
