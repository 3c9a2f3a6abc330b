// colour.h - the toolkit's colours inside the library: colour text, colour
// arithmetic, the three UI-style palettes with their brush and blit caches, the
// colour mode and the scheme names.
//
// Palette rows are indexed by colour role 0 to 55 (row 56 stays zero). A cell
// holds a COLORREF when its top byte is 0 and an ARGB value otherwise. Direct
// roles are stored and returned as they are; converted roles are stored as
// opaque ARGB and read back as COLORREF.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "ostrel.h"
#include "core/portable/colour_text.h"
#include "runtime/cursor_list.h"

// ---- Colour text ----------------------------------------------------------------

// The colour value of a colour text, -1 when it is no colour (system colours
// through GetSysColor, "getuicolour" through GetUIColour).
int64_t parseColourValue(const wchar_t *text);
int64_t parseColourValue(std::wstring_view text);

// ---- Colour arithmetic (COLORREF channels; top bytes of inputs ignored) -----------

struct HueColour {
    float hue;         // degrees, 0 up to but excluding 360
    float saturation;  // 0 to 1
    float level;       // lightness (convertHslToRgb) or value (convertRgbToHsv), 0 to 1
};

// HSL to a COLORREF in 32-bit float arithmetic; channels truncated, not rounded.
int64_t convertHslToRgb(const HueColour *colour);
// A colour to hue, saturation and value; returns 0.
int convertRgbToHsv(int64_t colour, HueColour *out);
// channel - trunc(channel * factor / 255); factor 0 keeps, 255 gives 0.
int darkenChannel(int factor, int channel);
int64_t darkenColour(int factor, int64_t colour);
// (c2 * weight + c1 * (256 - weight)) / 256 per channel; nothing clamped.
int64_t blendColours(int64_t colour1, int64_t colour2, int weight);

// ---- UI styles and palettes -------------------------------------------------------

// The Office 2003 look as menu records store it; the palette readers and
// drawUIStyleElement accept it beside UISTYLE_OFFICE2003.
enum { UISTYLE_OFFICE2003_MENU = 6 };

// The tests of an Office look, by which codes the record at hand stores. Menu
// records store Office 2003 as UISTYLE_OFFICE2003_MENU, and one that was handed
// UISTYLE_OFFICE2003 itself draws the system looks; toolbars and rebars store
// the public codes; the palettes and measures accept either.

// Office 2003 by either of its codes.
inline bool isOffice2003UIStyle(int64_t style)
{
    return style == UISTYLE_OFFICE2003_MENU || style == UISTYLE_OFFICE2003;
}

// An Office look as a menu record stores it.
inline bool isOfficeMenuStyle(int64_t style)
{
    return style == UISTYLE_OFFICE2003_MENU || style == UISTYLE_OFFICE2007;
}

// An Office look by the public codes, as a toolbar stores it.
inline bool isOfficeBarStyle(int64_t style)
{
    return style == UISTYLE_OFFICE2003 || style == UISTYLE_OFFICE2007;
}

// An Office look by any code.
inline bool isOfficeUIStyle(int64_t style)
{
    return isOffice2003UIStyle(style) || style == UISTYLE_OFFICE2007;
}
enum { PALETTE_ROWS = 57, PALETTE_COLUMNS = 8 };

// The colour roles of the palettes (rows 0 to 55), named by what they paint.
// A role a palette does not define reads as 0 in it. The public functions take
// the same numbers.
enum PaletteRole : int {
    PALETTE_MENU_TITLE_TEXT = 0,           // a menu-bar title at rest
    PALETTE_MENU_TITLE_HOT_TEXT = 1,       // ... under the pointer
    PALETTE_MENU_TITLE_HELD_TEXT = 2,      // ... with its menu open
    PALETTE_MENU_TITLE_INACTIVE_TEXT = 3,  // ... of an inactive window
    PALETTE_MENU_TEXT = 4,                 // an item of an open menu
    PALETTE_MENU_HOT = 5,                  // a hot title's face (Whidbey)
    PALETTE_MENU_HOT_GRADIENT_1 = 6,       // a hot title's face (Office), top to bottom
    PALETTE_MENU_HOT_GRADIENT_2 = 7,
    PALETTE_MENU_HOT_BORDER = 8,
    PALETTE_MENU_HELD = 9,              // a held title's face (Whidbey)
    PALETTE_MENU_HELD_GRADIENT_1 = 10,  // a held title's face (Office), top to bottom
    PALETTE_MENU_HELD_GRADIENT_2 = 11,
    PALETTE_MENU_HELD_BORDER = 12,  // a held title and the frame of its menu
    PALETTE_MENU_BAR = 13,          // a menu's image column and the joint to its title
    PALETTE_CHECK_BOX = 14,         // the box behind a checked item's mark or image
    PALETTE_CHECK_BOX_BORDER = 15,
    PALETTE_CHECK_BOX_SELECTED = 16,  // ... of the selected item
    PALETTE_CHECK_BOX_SELECTED_BORDER = 17,
    PALETTE_CHECK_BOX_DISABLED = 18,  // ... of a disabled item
    PALETTE_CHECK_BOX_DISABLED_BORDER = 19,
    PALETTE_MENU_DROP_SHADOW = 20,  // ARGB: the alpha is the shadow's strength
    PALETTE_BAR_GRADIENT_1 = 21,    // a menu's image column (Office), left to right
    PALETTE_BAR_GRADIENT_2 = 22,
    PALETTE_BAR_GRADIENT_3 = 23,
    PALETTE_BAR_GRADIENT_4 = 24,
    PALETTE_SEPARATOR_BAR = 25,  // a separator item's line
    PALETTE_SELECTED = 26,       // the selected item's face
    PALETTE_SELECTED_TEXT = 27,
    PALETTE_SELECTED_BORDER = 28,
    PALETTE_DISABLED_TEXT = 29,
    PALETTE_BACKGROUND = 30,          // a menu's face behind its items
    PALETTE_REBAR_BACKGROUND_1 = 31,  // a rebar's face, top to bottom
    PALETTE_REBAR_BACKGROUND_2 = 32,
    PALETTE_TOOLSTRIP_BACKGROUND_1 = 33,  // a toolbar's face, top to bottom
    PALETTE_TOOLSTRIP_BACKGROUND_2 = 34,
    PALETTE_TOOLSTRIP_BACKGROUND_3 = 35,
    PALETTE_TOOLSTRIP_BACKGROUND_4 = 36,
    PALETTE_TOOLSTRIP_DROP_DOWN_GRADIENT_1 = 37,
    PALETTE_TOOLSTRIP_DROP_DOWN_GRADIENT_2 = 38,
    PALETTE_TOOLSTRIP_DROP_DOWN_GRADIENT_3 = 39,
    PALETTE_TOOLSTRIP_DROP_DOWN_GRADIENT_4 = 40,
    PALETTE_TOOLSTRIP_SHADOW = 41,  // the line under a toolbar
    PALETTE_GRIPPER_SOLID = 42,
    PALETTE_GRIPPER_SHADOW = 43,
    PALETTE_SELECT_GRADIENT_1 = 44,  // a pressed button's face, top to bottom
    PALETTE_SELECT_GRADIENT_2 = 45,
    PALETTE_STICKY_SELECT_GRADIENT_1 = 46,  // a checked button's face, top to bottom
    PALETTE_STICKY_SELECT_GRADIENT_2 = 47,
    PALETTE_STICKY_SELECT_BORDER = 48,
    PALETTE_BUTTON_TEXT = 49,
    PALETTE_BUTTON_HOT_TEXT = 50,
    PALETTE_BUTTON_DISABLED_TEXT = 51,
    PALETTE_TOOLBAR_HOT_GRADIENT_1 = 52,  // a hot button's face, top to bottom
    PALETTE_TOOLBAR_HOT_GRADIENT_2 = 53,
    PALETTE_TOOLBAR_SEPARATOR = 54,
    PALETTE_TOOLBAR_SEPARATOR_SHADOW = 55,
};

// One cached drawing of a role at one size (the list mode of drawUIStyleElement).
struct BlitCache {
    HDC dc;          // memory DC, 0 once released
    HBITMAP bitmap;  // selected into dc
    int width, height;
};

// One colour role of a palette.
struct PaletteEntry {
    int32_t colours[PALETTE_COLUMNS];  // default blue, olive, silver, grey, then the custom ones
    HDC cacheDC;                       // the role's single blit cache (0: none)
    HBITMAP cacheBitmap;               // selected into cacheDC
    int cacheWidth, cacheHeight;
    // List mode: one cache per size class; the cursor stands on the cache the
    // last lookup chose. Released elements stay in the list with size 0 x 0.
    rt::CursorList<BlitCache> sizedCaches;
};

extern PaletteEntry whidbeyPaletteArray[PALETTE_ROWS];
extern PaletteEntry office2003PaletteArray[PALETTE_ROWS];
extern PaletteEntry office2007PaletteArray[PALETTE_ROWS];

// The colour mode, UICOLOURMODE_DEFAULT at start; changed by SetUIColourMode.
extern int64_t currentColourMode;
// Scheme name of the last mode switch ("" in the automatic modes), and the one
// detected from the system theme ("" without visual styles). Skin lookups
// qualify component names with them.
// Both may be read on any thread (skin readers on the render thread): read
// them through schemeNameForSkins and the public getters, change them through
// storeColourSchemeName and detectSystemColourScheme, which hold a short lock.
extern std::wstring colourSchemeName;
extern std::wstring systemColourSchemeName;
// colourSchemeName, or systemColourSchemeName while it is empty.
std::wstring schemeNameForSkins();
void storeColourSchemeName(const std::wstring &name);

// Fills the three palettes with their defaults (custom columns start as copies);
// InitialiseToolkit calls it once. Returns 0.
int initialiseColourTables();

// What getOfficePaletteColour returns for a role.
enum PaletteRead : int {
    PALETTE_READ_BRUSH = 0,     // a cached solid brush, as an integer; never delete it
    PALETTE_READ_STORED = 1,    // the cell as stored: a COLORREF, or ARGB with its alpha
    PALETTE_READ_COLORREF = 2,  // the cell as a COLORREF (ARGB cells converted)
};

// A role of an Office palette (style 6, UISTYLE_OFFICE2003 or UISTYLE_OFFICE2007)
// under the current colour mode, read as `read` asks. A negative role gives the
// scheme number 6 to 9; a role above 55 gives -1 (no colour) in every read.
//
// Brushes are cached per role and colour, shared by every style and both
// readers, and live until the process ends: a brush handed out to one thread
// is never deleted because another asks for the role in another colour. The
// palettes hold a few dozen colours per role at most (custom colours add one
// each), so the cache stays small. Both readers may be called on any thread.
int64_t getOfficePaletteColour(int64_t style, int role, PaletteRead read);
// The Whidbey twin: the colour for roles 0-4, 20, 27, 29, a cached brush for the
// others, the scheme number for a negative role; -1 / 0 brush above 55.
int64_t getWhidbeyPaletteColour(int64_t style, int role);

// The cached solid brush of a role (never delete it): from the Whidbey palette
// for UISTYLE_WHIDBEY, else from the Office palette of the style, which lends
// a black brush to a style it does not know.
HBRUSH paletteBrush(int64_t style, PaletteRole role);

// True for the roles that SetUIColour stores and GetUIColour returns unchanged.
bool isDirectColourRole(int role);

// Sets systemColourSchemeName from the scrollbar theme's active-caption colour.
int detectSystemColourScheme(COLORREF colour);
// The scheme name for a theme colour on a Windows version code (70: Vista).
const wchar_t *systemSchemeNameFor(COLORREF colour, int versionCode);

// Releases every blit cache of the two Office palettes; returns 0.
int freeBlitCaches();

// Guards the blit caches of the palette rows: drawUIStyleElement holds it while
// it looks up, paints and copies a cache, freeBlitCaches while it releases
// them; nothing else is done under it.
class BlitCacheLock {
public:
    BlitCacheLock();
    ~BlitCacheLock();
    BlitCacheLock(const BlitCacheLock &) = delete;
    BlitCacheLock &operator=(const BlitCacheLock &) = delete;
};

// ---- Palette changes ----------------------------------------------------------------
//
// An area that keeps pixels, brushes or snapshots made from palette colours
// (the bars: rebar backgrounds, generated disabled images, menu snapshots)
// registers a handler once, at its start. After a palette change is shown
// (SetUIColour without noRedraw, every SetUIColourMode) the blit caches are
// released and then each handler is called in the order of registration, on
// the calling thread. redrawWindows: SetUIColour wants the area's windows
// redrawn at once; a colour-mode switch does not (it refreshes the skins next).
using PaletteChangeHandler = void (*)(bool redrawWindows);
// Adds a handler; one already registered is not added again.
void registerPaletteChangeHandler(PaletteChangeHandler handler);
// Releases the blit caches, then calls every registered handler.
void notifyPaletteChange(bool redrawWindows);

// Stores the lower-cased, space-trimmed name and re-applies every skin; returns 1.
int setColourSchemeName(const wchar_t *name);

// The window enumeration of the colour-mode switch: WM_SETREDRAW off and on for
// every visible direct child of every visible top-level window of the process
// (through the skin engine's redraw suspension).
BOOL CALLBACK redrawProcessWindowsEnumProc(HWND window, LPARAM processId);
