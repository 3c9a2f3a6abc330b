// colour_palettes.cpp - the three UI-style palettes: their defaults at start, the
// column that the colour mode picks, the two internal readers with the shared
// brush cache, the public GetUIColour / SetUIColour and the scheme getters, the
// system scheme detection and the release of the blit caches.
//
// Columns: 0-3 default blue, olive, silver, grey; 4-7 the custom colours of the
// same schemes. Modes 1-4 and 6-9 name a column; the automatic modes 0 and 5
// follow the scrollbar theme's active-caption colour (grey without a theme).
#include "core/colour.h"
#include "core/colour_neighbours.h"
#include "core/palette_tables.h"
#include "runtime/threads.h"
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

PaletteEntry whidbeyPaletteArray[PALETTE_ROWS];
PaletteEntry office2003PaletteArray[PALETTE_ROWS];
PaletteEntry office2007PaletteArray[PALETTE_ROWS];

int64_t currentColourMode = UICOLOURMODE_DEFAULT;
// Set once the start has filled the palettes: a colour stored before that
// would be overwritten by the fill.
static bool palettesFilled = false;
std::wstring colourSchemeName;
std::wstring systemColourSchemeName;

// Guards the two scheme names: held only while one is copied or changed.
static rt::Mutex &schemeNameLock()
{
    static rt::Mutex *lock = new rt::Mutex;
    return *lock;
}

std::wstring schemeNameForSkins()
{
    rt::MutexLock hold(schemeNameLock());
    return colourSchemeName.empty() ? systemColourSchemeName : colourSchemeName;
}

void storeColourSchemeName(const std::wstring &name)
{
    rt::MutexLock hold(schemeNameLock());
    colourSchemeName = name;
}

namespace {

enum Scheme { SCHEME_BLUE, SCHEME_OLIVE, SCHEME_SILVER, SCHEME_GREY };

// The scheme of a theme colour (a COLORREF), tested in this order.
Scheme schemeOfThemeColour(COLORREF colour)
{
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (r >= 200 && g >= 200 && b >= 200)
        return SCHEME_SILVER;
    if (r < 200 && g < 200 && b >= 200)
        return SCHEME_BLUE;
    if (r >= 200 && g >= 200 && b < 200)
        return SCHEME_OLIVE;
    return SCHEME_GREY;
}

// The scheme of the current colour mode.
Scheme currentScheme()
{
    int64_t mode = currentColourMode;
    if (mode >= 1 && mode <= 4)
        return Scheme(mode - 1);
    if (mode >= 6 && mode <= 9)
        return Scheme(mode - 6);
    if (!paletteThemeOpen())
        return SCHEME_GREY;
    return schemeOfThemeColour(paletteThemeColour());
}

// The column the current colour mode reads.
int currentColumn()
{
    int64_t mode = currentColourMode;
    if (mode >= 1 && mode <= 4)
        return int(mode - 1);
    if (mode >= 6 && mode <= 9)
        return int(mode - 2);
    return currentScheme() + (mode == UICOLOURMODE_CUSTOM ? 4 : 0);
}

// 6 blue, 7 olive, 8 silver, 9 grey: the value of the scheme's custom mode.
int currentSchemeNumber()
{
    return 6 + currentScheme();
}

bool validRole(int role)
{
    return role >= 0 && role < COLOUR_ROLE_COUNT;
}

bool isWhidbeyColourRole(int role)
{
    return (role >= PALETTE_MENU_TITLE_TEXT && role <= PALETTE_MENU_TEXT) || role == PALETTE_MENU_DROP_SHADOW ||
           role == PALETTE_SELECTED_TEXT || role == PALETTE_DISABLED_TEXT;
}

// ARGB (top byte not 0) to the COLORREF of its red, green and blue; a COLORREF stays.
int64_t toColourRef(int64_t value)
{
    uint32_t v = uint32_t(value);
    if ((v >> 24) == 0)
        return value;
    return packRGB(int32_t((v >> 16) & 0xff), int32_t((v >> 8) & 0xff), int32_t(v & 0xff));
}

// The solid brush of a role in one colour, made on first request and kept
// until the process ends (see colour.h). A failed creation is not cached.
int64_t roleBrush(int role, int32_t colour)
{
    static rt::Mutex *lock = new rt::Mutex;
    static auto *brushes = new std::map<std::pair<int, int32_t>, HBRUSH>;
    rt::MutexLock hold(*lock);
    HBRUSH &brush = (*brushes)[{role, colour}];
    if (!brush)
        brush = CreateSolidBrush(COLORREF(uint32_t(colour)));
    return int64_t(reinterpret_cast<intptr_t>(brush));
}

PaletteEntry *paletteOfPublicStyle(int style)
{
    switch (style) {
    case UISTYLE_WHIDBEY:
        return whidbeyPaletteArray;
    case UISTYLE_OFFICE2003:
        return office2003PaletteArray;
    case UISTYLE_OFFICE2007:
        return office2007PaletteArray;
    default:
        return nullptr;
    }
}

void copyDefaultsToCustom(PaletteEntry *palette)
{
    for (int row = 0; row < PALETTE_ROWS; ++row)
        for (int c = 0; c < 4; ++c)
            palette[row].colours[c + 4] = palette[row].colours[c];
}

void resetPalette(PaletteEntry *palette)
{
    for (int row = 0; row < PALETTE_ROWS; ++row) {
        for (int32_t &c : palette[row].colours)
            c = 0;
    }
}

void fillColumns(PaletteEntry *palette, const PaletteDefaultRow4 *rows, int count)
{
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            palette[rows[i].role].colours[c] = int32_t(rows[i].cells[c]);
}

void releaseBlitCaches(PaletteEntry &e)
{
    // Each cache bitmap stays selected into its DC; the DC goes first, or
    // DeleteObject refuses a selected bitmap and it leaks.
    if (e.cacheDC) {
        DeleteDC(e.cacheDC);
        DeleteObject(e.cacheBitmap);
        e.cacheDC = nullptr;
        e.cacheBitmap = nullptr;
        e.cacheWidth = e.cacheHeight = 0;
    }
    for (BlitCache &c : e.sizedCaches) {
        if (!c.dc)
            continue;
        DeleteDC(c.dc);
        DeleteObject(c.bitmap);
        c = BlitCache{};
    }
}

}  // namespace

// ---- Start --------------------------------------------------------------------

int initialiseColourTables()
{
    // The named colours are a constant table (colour_text.cpp); only the
    // palettes need filling. Whidbey, then Office 2003, then Office 2007, each
    // palette's custom columns copied once its own default columns are complete.
    resetPalette(whidbeyPaletteArray);
    resetPalette(office2003PaletteArray);
    resetPalette(office2007PaletteArray);

    fillColumns(whidbeyPaletteArray, whidbeyDefaultColours, whidbeyDefaultColoursCount);
    copyDefaultsToCustom(whidbeyPaletteArray);

    fillColumns(office2003PaletteArray, office2003DefaultColours, office2003DefaultColoursCount);
    copyDefaultsToCustom(office2003PaletteArray);

    for (int i = 0; i < office2007DefaultColoursCount; ++i) {
        const PaletteDefaultRow3 &r = office2007DefaultColours[i];
        office2007PaletteArray[r.role].colours[0] = int32_t(r.cells[0]);
        office2007PaletteArray[r.role].colours[2] = int32_t(r.cells[1]);
        office2007PaletteArray[r.role].colours[3] = int32_t(r.cells[2]);
    }
    // The Office 2007 olive scheme shows the blue colours.
    for (int row = 0; row < PALETTE_ROWS; ++row)
        office2007PaletteArray[row].colours[1] = office2007PaletteArray[row].colours[0];
    copyDefaultsToCustom(office2007PaletteArray);
    palettesFilled = true;
    return 0;
}

// ---- Internal readers -------------------------------------------------------------

int64_t getOfficePaletteColour(int64_t style, int role, PaletteRead read)
{
    PaletteEntry *palette = isOffice2003UIStyle(style)    ? office2003PaletteArray
                            : style == UISTYLE_OFFICE2007 ? office2007PaletteArray
                                                          : nullptr;
    if (palette && role < 0)
        return currentSchemeNumber();
    if (!validRole(role))
        return -1;  // no colour rather than a read outside the table
    int64_t value = palette ? int64_t(palette[role].colours[currentColumn()]) : 0;
    if (read == PALETTE_READ_STORED)
        return value;
    value = toColourRef(value);
    if (read == PALETTE_READ_COLORREF)
        return value;
    return roleBrush(role, int32_t(value));
}

int64_t getWhidbeyPaletteColour(int64_t style, int role)
{
    bool whidbey = style == UISTYLE_WHIDBEY;
    if (whidbey && role < 0)
        return currentSchemeNumber();
    if (!validRole(role))
        return -1;
    int64_t value = whidbey ? int64_t(whidbeyPaletteArray[role].colours[currentColumn()]) : 0;
    if (isWhidbeyColourRole(role))
        return value;  // role 20 keeps its alpha
    return roleBrush(role, int32_t(value));
}

HBRUSH paletteBrush(int64_t style, PaletteRole role)
{
    const int64_t brush = style == UISTYLE_WHIDBEY ? getWhidbeyPaletteColour(style, role)
                                                   : getOfficePaletteColour(style, role, PALETTE_READ_BRUSH);
    return reinterpret_cast<HBRUSH>(intptr_t(brush));
}

bool isDirectColourRole(int role)
{
    static const PaletteRole direct[] = {PALETTE_MENU_HOT,
                                         PALETTE_MENU_HOT_BORDER,
                                         PALETTE_MENU_HELD,
                                         PALETTE_MENU_HELD_BORDER,
                                         PALETTE_MENU_BAR,
                                         PALETTE_CHECK_BOX,
                                         PALETTE_CHECK_BOX_BORDER,
                                         PALETTE_CHECK_BOX_SELECTED,
                                         PALETTE_CHECK_BOX_SELECTED_BORDER,
                                         PALETTE_CHECK_BOX_DISABLED,
                                         PALETTE_CHECK_BOX_DISABLED_BORDER,
                                         PALETTE_SEPARATOR_BAR,
                                         PALETTE_SELECTED,
                                         PALETTE_SELECTED_BORDER,
                                         PALETTE_BACKGROUND,
                                         PALETTE_GRIPPER_SOLID,
                                         PALETTE_GRIPPER_SHADOW,
                                         PALETTE_BUTTON_TEXT,
                                         PALETTE_BUTTON_HOT_TEXT,
                                         PALETTE_BUTTON_DISABLED_TEXT,
                                         PALETTE_TOOLBAR_SEPARATOR,
                                         PALETTE_TOOLBAR_SEPARATOR_SHADOW};
    for (PaletteRole d : direct)
        if (d == role)
            return true;
    return false;
}

// ---- Public functions ----------------------------------------------------------------

INT64 GetUIColour(int style, int role, int mode)
{
    if (!validRole(role))
        return 0;
    int64_t value;
    if (style == UISTYLE_WHIDBEY) {
        // Mode 0 reads the custom column of the current scheme.
        if (mode == UICOLOURMODE_DEFAULT)
            mode = currentSchemeNumber();
        if (mode >= 1 && mode <= 4)
            value = whidbeyPaletteArray[role].colours[mode - 1];
        else if (mode >= 6 && mode <= 9)
            value = whidbeyPaletteArray[role].colours[mode - 2];
        else
            return 0;
    } else if (style == UISTYLE_OFFICE2003 || style == UISTYLE_OFFICE2007) {
        PaletteEntry *palette = paletteOfPublicStyle(style);
        if (mode >= 1 && mode <= 4)
            value = palette[role].colours[mode - 1];
        else if (mode >= 6 && mode <= 9)
            value = palette[role].colours[mode - 2];
        else
            value = getOfficePaletteColour(style, role, PALETTE_READ_STORED);
    } else {
        return 0;
    }
    return isDirectColourRole(role) ? value : toColourRef(value);
}

int SetUIColour(int style, int role, int colour, int mode, BYTE noRedraw)
{
    if (!palettesFilled)
        return 0;
    if (mode < 5)
        mode += 5;
    if (mode < 5 || mode > 9)
        return 0;
    if (!validRole(role))
        return 0;
    if (mode == UICOLOURMODE_CUSTOM)
        mode = currentSchemeNumber();
    int32_t stored = colour;
    if (!isDirectColourRole(role))
        stored = int32_t(packARGB(255, colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff));
    PaletteEntry *palette = paletteOfPublicStyle(style);
    if (!palette)
        return 0;
    palette[role].colours[mode - 2] = stored;
    if (noRedraw == 0)
        notifyPaletteChange(true);
    return 1;
}

INT64 GetUIColourMode(void)
{
    return currentColourMode;
}

int GetUIColourScheme(void)
{
    int scheme = currentSchemeNumber();
    return currentColourMode == UICOLOURMODE_CUSTOM ? scheme : scheme - 5;
}

const wchar_t *GetColourSchemeName(void)
{
    return setPublicResult(schemeNameForSkins());
}

const wchar_t *GetSystemColourSchemeName(void)
{
    std::wstring name;
    {
        rt::MutexLock hold(schemeNameLock());
        name = systemColourSchemeName;
    }
    return setPublicResult(name);
}

// ---- System scheme --------------------------------------------------------------

const wchar_t *systemSchemeNameFor(COLORREF colour, int versionCode)
{
    // From Windows Vista on the theme colours no longer tell the schemes apart.
    if (versionCode >= 70)
        return L"blue";
    static const wchar_t *const names[] = {L"blue", L"olive", L"silver", L"grey"};
    return names[schemeOfThemeColour(colour)];
}

int detectSystemColourScheme(COLORREF colour)
{
    const wchar_t *name = systemSchemeNameFor(colour, colourWindowsVersionCode());
    rt::MutexLock hold(schemeNameLock());
    systemColourSchemeName = name;
    return 0;
}

// ---- Blit caches ----------------------------------------------------------------

static rt::Mutex &blitCacheMutex()
{
    static rt::Mutex *mutex = new rt::Mutex;
    return *mutex;
}

BlitCacheLock::BlitCacheLock()
{
    blitCacheMutex().lock();
}
BlitCacheLock::~BlitCacheLock()
{
    blitCacheMutex().unlock();
}

int freeBlitCaches()
{
    BlitCacheLock lock;
    for (PaletteEntry &e : office2003PaletteArray)
        releaseBlitCaches(e);
    for (PaletteEntry &e : office2007PaletteArray)
        releaseBlitCaches(e);
    return 0;
}

// ---- Palette changes ----------------------------------------------------------------

static std::vector<PaletteChangeHandler> &paletteChangeHandlers()
{
    static std::vector<PaletteChangeHandler> handlers;
    return handlers;
}

void registerPaletteChangeHandler(PaletteChangeHandler handler)
{
    std::vector<PaletteChangeHandler> &handlers = paletteChangeHandlers();
    if (handler && std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

void notifyPaletteChange(bool redrawWindows)
{
    freeBlitCaches();
    for (PaletteChangeHandler handler : paletteChangeHandlers())
        handler(redrawWindows);
}
