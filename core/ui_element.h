// ui_element.h - gradient surfaces of the Office UI styles through blit caches.
//
// drawUIStyleElement paints the element of a colour role once into a cached
// bitmap per role and Office style (or per size class in list mode) and copies
// the cache to the target; freeBlitCaches (colour.h) releases the caches.
#pragma once
#include "ostrel.h"

// Size rules (flags of drawUIStyleElement).
enum : int {
    BLIT_MATCH_WIDTH = 0x100,    // width must match; the cache may be higher
    BLIT_MATCH_HEIGHT = 0x1000,  // height must match; the cache may be wider
    BLIT_MATCH_SIZE = 0x1100,    // both must match
    BLIT_CACHE_LIST = 0x10000,   // one cache per size class instead of one per role
};

// style: 6 or UISTYLE_OFFICE2003, or UISTYLE_OFFICE2007 (others paint nothing);
// role: colour role 0 to 55. Returns 0.
int drawUIStyleElement(HDC dc, int style, int role, const RECT *rect, int flags);
