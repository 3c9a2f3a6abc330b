// drop_shadow.cpp - shadow windows and the shadows of popup menus; see
// drop_shadow.h.
//
// Every shadow is cut from one of two gradient caches (vertical and
// horizontal strips): a strip of thickness T and length C whose alpha fades
// in over its first T rows, stays full and fades out over its last T rows, and
// across its thickness fades from the edge outwards. A shadow takes the rows
// it needs (fade-in part, full part, fade-out part), so the gradient is
// computed once per colour, strength and thickness and afterwards only copied.
// The caches and the shadow images are 32-bit DIB sections: a bitmap
// compatible with a display below 32 bits would drop the alpha.
//
// Popup shadows are t = 5 pixels thick and offset by t from the popup's
// corner:
//
//     +---------+
//     |  popup  |#   side shadow: (x + w, y + t), t x (h - t), fading in at the top
//     |         |#
//     +---------+#
//       ##########   bottom shadow: (x + t, y + h), (w - 1) x t, fading at both ends
//
// A submenu joins its shadows with its parent's (hiding the parent's shadow
// it covers, shown again when it closes); an upward drop-down leaves out the
// part of its bottom edge that touches its title.
#include "menus/drop_shadow.h"
#include "menus/menu_tracking.h"
#include "core/colour.h"
#include "core/toolkit.h"
#include "runtime/destroy_messages.h"

#include <algorithm>
#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

rt::CursorList<DropShadow> dropShadowList;
rt::CursorList<PopupShadowSet> menuShadowList;

namespace {

const wchar_t *const shadowClassName = L"Ostrel_DropShadow";
std::wstring registeredShadowClass;  // empty until the class is registered

ShadowGradient verticalGradient;
ShadowGradient horizontalGradient;

HINSTANCE toolkitInstance()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

bool registerShadowClass()
{
    if (!registeredShadowClass.empty())
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = dropShadowWindowProc;
    wc.hInstance = toolkitInstance();
    wc.lpszClassName = shadowClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    registeredShadowClass = shadowClassName;
    return true;
}

// A 32-bit top-down DIB section of width x height selected into a new memory DC.
bool createPixelCanvas(int width, int height, HDC *dc, HBITMAP *bitmap, uint32_t **bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *pixels = nullptr;
    *bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!*bitmap)
        return false;
    *dc = CreateCompatibleDC(nullptr);
    if (!*dc) {
        DeleteObject(*bitmap);
        *bitmap = nullptr;
        return false;
    }
    SelectObject(*dc, *bitmap);
    *bits = static_cast<uint32_t *>(pixels);
    return true;
}

void releaseGradient(ShadowGradient &cache)
{
    if (cache.dc)
        DeleteDC(cache.dc);  // the DC first: the bitmap is selected into it
    if (cache.bitmap)
        DeleteObject(cache.bitmap);
    cache = ShadowGradient{};
}

// Rebuilds a cache for thickness T and length C. Alpha along the length:
// position p fades in while p < T, is full while p < C - T, fades out after;
// across the thickness, position q keeps (T - q - 1) / T of it.
bool buildGradient(ShadowGradient &cache, bool vertical, int thickness, int length, int strength, COLORREF colour)
{
    releaseGradient(cache);
    const int width = vertical ? thickness : length, height = vertical ? length : thickness;
    if (!createPixelCanvas(width, height, &cache.dc, &cache.bitmap, &cache.bits))
        return false;
    cache.thickness = thickness;
    cache.length = length;
    cache.strength = strength;
    cache.colour = colour;
    const int red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
    for (int p = 0; p < length; ++p) {
        int along;
        if (p < thickness)
            along = strength * (p + 1) / thickness;
        else if (p < length - thickness)
            along = strength;
        else
            along = strength * (length - p) / thickness;
        for (int q = 0; q < thickness; ++q) {
            const uint32_t a = uint32_t(along * (thickness - q - 1) / thickness);
            const uint32_t pixel =
                a << 24 | uint32_t(red * a / 255) << 16 | uint32_t(green * a / 255) << 8 | uint32_t(blue * a / 255);
            const int x = vertical ? q : p, y = vertical ? p : q;
            cache.bits[size_t(y) * width + x] = pixel;
        }
    }
    GdiFlush();
    return true;
}

// Copies `count` positions along the length from the cache (from `source`)
// into the strip's image (to `target`), over the whole thickness.
void copyAlong(const ShadowGradient &cache, bool vertical, uint32_t *image, int imageLength, int target, int source,
               int count)
{
    if (target < 0) {
        source -= target;
        count += target;
        target = 0;
    }
    count = std::min(count, imageLength - target);
    if (count <= 0)
        return;
    const int thickness = cache.thickness;
    if (vertical) {
        std::memcpy(image + size_t(target) * thickness, cache.bits + size_t(source) * thickness,
                    size_t(count) * thickness * sizeof(uint32_t));
    } else {
        for (int row = 0; row < thickness; ++row)
            std::memcpy(image + size_t(row) * imageLength + target, cache.bits + size_t(row) * cache.length + source,
                        size_t(count) * sizeof(uint32_t));
    }
}

// Fills a strip's image of thickness x length from the cache of its
// orientation, rebuilding the cache when it does not fit.
bool paintStrip(bool vertical, int thickness, int length, int strength, COLORREF colour, int flags, uint32_t *image)
{
    ShadowGradient &cache = vertical ? verticalGradient : horizontalGradient;
    const bool fadeIn = flags & SHADOW_FADE_IN_ONLY, fadeOut = !fadeIn && (flags & SHADOW_FADE_OUT_ONLY);
    const bool noFade = !fadeIn && !fadeOut && (flags & SHADOW_NO_FADE);
    const int needed = fadeIn || fadeOut ? length + thickness : noFade ? length + 2 * thickness : length;
    // A cache of another thickness would cut the fade across the strip: only
    // an equal thickness is reused.
    if (!cache.bits || cache.thickness != thickness || cache.length < needed || cache.strength != strength ||
        cache.colour != colour) {
        if (!buildGradient(cache, vertical, thickness, needed, strength, colour))
            return false;
    }
    const int c = cache.length;
    if (fadeIn) {
        copyAlong(cache, vertical, image, length, 0, 0, length);
    } else if (fadeOut) {
        copyAlong(cache, vertical, image, length, 0, c - length, length);
    } else if (noFade) {
        copyAlong(cache, vertical, image, length, 0, thickness, length);
    } else if (length < c) {
        copyAlong(cache, vertical, image, length, 0, 0, length - thickness);
        copyAlong(cache, vertical, image, length, length - thickness, c - thickness, thickness);
    } else {
        copyAlong(cache, vertical, image, length, 0, 0, length);
    }
    GdiFlush();
    return true;
}

void destroyShadow(HWND shadow)
{
    if (shadow && IsWindow(shadow))
        DestroyWindow(shadow);
}

// ---- Popup shadows ---------------------------------------------------------------------------

const int shadowSize = 5;  // t: thickness and offset of every popup shadow

struct ShadowLook {
    COLORREF colour;
    int strength;
};

// Colour and strength by the record's UI style: the drop-shadow role of the
// Office or Whidbey palette, an ARGB value whose alpha is the strength.
ShadowLook shadowLookOf(const MenuRecord *record)
{
    int64_t value;
    const int32_t style = record ? record->uiStyle : 0;
    if (isOfficeMenuStyle(style))
        value = getOfficePaletteColour(style, PALETTE_MENU_DROP_SHADOW, PALETTE_READ_STORED);
    else if (style == UISTYLE_WHIDBEY)
        value = getWhidbeyPaletteColour(style, PALETTE_MENU_DROP_SHADOW);
    else
        return ShadowLook{RGB(0, 0, 0), 40};
    const uint32_t argb = uint32_t(value);
    return ShadowLook{RGB((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff), int(argb >> 24)};
}

PopupShadowSet *findShadowSet(HWND popup)
{
    for (PopupShadowSet &set : menuShadowList)
        if (set.popup == popup)
            return &set;
    return nullptr;
}

// A popup's bottom shadow as the state records it.
struct BottomShadow {
    int x, y, width;
    int64_t flags;
};

}  // namespace

// ---- Shadow windows -----------------------------------------------------------------------

HWND createDropShadowWindow(int x, int y, int width, int height, COLORREF colour, int strength, int flags)
{
    if (!registerShadowClass())
        return nullptr;
    if (width < 1 || height < 1 || strength < 1)
        return nullptr;
    strength = std::min(strength, 255);
    HWND window =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                        shadowClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, toolkitInstance(), nullptr);
    if (!window)
        return nullptr;

    DropShadow record;
    record.window = window;
    uint32_t *image = nullptr;
    if (!createPixelCanvas(width, height, &record.dc, &record.bitmap, &image)) {
        DestroyWindow(window);
        return nullptr;
    }
    DropShadow &listed = dropShadowList.append(record);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&listed));

    const bool vertical = (flags & SHADOW_VERTICAL) != 0;
    paintStrip(vertical, vertical ? width : height, vertical ? height : width, strength, colour, flags, image);

    POINT position = {x, y};
    SIZE size = {width, height};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, nullptr, &position, &size, listed.dc, &origin, 0, &blend, ULW_ALPHA);
    ShowWindow(window, SW_SHOWNA);
    return window;
}

DropShadow *dropShadowOf(HWND window)
{
    auto *record = reinterpret_cast<DropShadow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!record)
        return nullptr;
    for (DropShadow &shadow : dropShadowList)
        if (&shadow == record && shadow.window == window)
            return record;
    return nullptr;
}

LRESULT CALLBACK dropShadowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    if (message == WM_DESTROY) {
        if (DropShadow *record = dropShadowOf(window)) {
            DeleteDC(record->dc);
            DeleteObject(record->bitmap);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            rt::CursorKeeper<DropShadow> keep(dropShadowList);
            if (dropShadowList.select(record))
                dropShadowList.deleteCurrent();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const ShadowGradient &shadowGradientCache(bool vertical)
{
    return vertical ? verticalGradient : horizontalGradient;
}

// ---- Popup shadows ---------------------------------------------------------------------------

namespace {

// What every shadow of one popup is placed from.
struct PopupShadowContext {
    PopupMenuState *state = nullptr;
    int t = 0;                       // shadow size
    int x = 0, y = 0, w = 0, h = 0;  // the popup's window rectangle
    ShadowLook look = {};
    bool whidbey = false;
    PopupMenuState *parent = nullptr;  // the parent popup of a submenu; 0 for a root popup
    RECT parentRect = {};
    bool upward = false;  // the drop-down opens above its title
    bool parentIsRoot = false;
    int64_t bottom = 0;  // bottom edge of the popup positioned last

    HWND make(int sx, int sy, int sw, int sh, int64_t flags) const
    {
        return createDropShadowWindow(sx, sy, sw, sh, look.colour, look.strength, int(flags));
    }
};

HWND hideShadow(HWND shadowWindow)
{
    if (shadowWindow)
        ShowWindow(shadowWindow, SW_HIDE);
    return shadowWindow;
}

// The shadow along the right edge. A submenu that opens left of its parent
// and reaches below it casts it only below the parent's edge, and the parent's
// bottom shadow is carried on under the submenu by a joining shadow.
HWND createSideShadow(const PopupShadowContext &c)
{
    const int t = c.t;
    if (!c.parent)
        return c.make(c.x + c.w, c.y + t, t, c.h - t, SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY);
    PopupMenuState *parent = c.parent;
    // Below an upward drop-down's root popup lies its title: the parent's
    // shadow edge is the title's bottom, and its bottom shadow starts right
    // of the title joint.
    int64_t edge = c.parentRect.bottom;
    BottomShadow parentBottom{parent->bottomShadowX, parent->bottomShadowY, parent->bottomShadowWidth,
                              parent->bottomShadowFlags};
    if (c.parentIsRoot && c.upward && !parent->leftShadow) {
        edge = c.parentRect.bottom + menuSession().dropDownTitleHeight - 1;
        parentBottom.x += t;
        parentBottom.width -= t;
        parentBottom.flags = SHADOW_FADE_OUT_ONLY;
    }
    const bool opensLeft = c.x < c.parentRect.left;
    if (!opensLeft)
        return c.make(c.x + c.w, c.y + t, t, c.h - t, SHADOW_VERTICAL | SHADOW_FADE_IN_ONLY);
    if (c.bottom <= edge)
        return nullptr;
    HWND side = c.make(c.x + c.w, int(edge), t, int(c.bottom - edge), SHADOW_VERTICAL | SHADOW_NO_FADE);
    // The parent's bottom edge continues under the submenu.
    if (c.parentIsRoot && c.upward && parent->leftShadow) {
        c.state->joiningShadow =
            c.make(parent->leftShadowX - t, parent->leftShadowY, parent->leftShadowWidth + t, t, SHADOW_NO_FADE);
        c.state->hiddenParentShadow = hideShadow(parent->leftShadow);
    } else {
        c.state->joiningShadow =
            c.make(parentBottom.x - t, parentBottom.y, parentBottom.width + t, t, parentBottom.flags);
        c.state->hiddenParentShadow = hideShadow(parent->bottomShadow);
    }
    return side;
}

// The shadow below the part of an upward root drop-down that reaches left of
// its title; 0 when it reaches no further left than the title.
HWND createLeftShadow(const PopupShadowContext &c)
{
    if (!c.upward || c.parent || c.x >= menuSession().dropDownAnchorX)
        return nullptr;
    PopupMenuState *state = c.state;
    state->leftShadowX = c.x + c.t;
    state->leftShadowY = c.y + c.h;
    state->leftShadowWidth = int(menuSession().dropDownAnchorX - c.x - c.t);
    state->leftShadow =
        c.make(state->leftShadowX, state->leftShadowY, state->leftShadowWidth, c.t, SHADOW_FADE_IN_ONLY);
    return state->leftShadow;
}

// Where the bottom shadow of a popup goes. Where it meets the parent's bottom
// edge, the parent's bottom shadow is hidden and this one takes its length.
BottomShadow placeBottomShadow(const PopupShadowContext &c)
{
    MenuSession &session = menuSession();
    const int t = c.t, x = c.x, w = c.w, y = c.y + c.h;
    PopupMenuState *parent = c.parent;
    const RECT &parentRect = c.parentRect;
    if (!c.upward) {
        if (parent && c.bottom < parentRect.bottom) {
            if (parentRect.left < x)
                return {x, y, w + t - 1, SHADOW_FADE_OUT_ONLY};
            return {x + t, y, w - t - 1, SHADOW_FADE_IN_ONLY};
        }
        if (parent && c.bottom == parentRect.bottom) {
            c.state->hiddenParentShadow = hideShadow(parent->bottomShadow);
            if (parentRect.left < x)
                return {int(parentRect.left) + t, y, w + x - int(parentRect.left) - 1, 0};
            return {x + t, y, int(parentRect.right) - x - 1, 0};
        }
        return {x + t, y, w - 1, 0};
    }
    if (!parent) {
        // Below an upward root drop-down, right of the title joint.
        const int64_t offset = session.dropDownTitleOffset;
        int64_t joint;
        if (c.whidbey)
            joint = offset >= 2 ? offset - 2 : offset == 1 ? 0 : offset;
        else
            joint = offset >= 4 ? offset - 4 : offset >= 1 ? 0 : offset;
        const int64_t titleWidth = session.dropDownTitleWidth - (c.whidbey ? 4 : 0);
        int64_t length = w + t - titleWidth - 1;
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &monitor);
        const int64_t start = x + titleWidth + joint;
        if (start + length > monitor.rcWork.right)
            length = monitor.rcWork.right + t + 1 - start;
        if (session.dropDownAnchorX < x)
            length -= joint;
        return {int(start), y, int(length), SHADOW_FADE_OUT_ONLY};
    }
    if (c.bottom < parentRect.bottom) {
        if (parentRect.left < x)
            return {x, y, w + t - 1, SHADOW_FADE_OUT_ONLY};
        return {x + t, y, w - t - 1, SHADOW_FADE_IN_ONLY};
    }
    if (c.bottom == parentRect.bottom) {
        if (!c.parentIsRoot) {
            c.state->hiddenParentShadow = hideShadow(parent->bottomShadow);
            if (parentRect.left < x)
                return {int(parentRect.left) + t, y, w + x - int(parentRect.left) - 1, 0};
            return {x + t, y, int(parentRect.right) - x - 1, 0};
        }
        if (parentRect.left < x) {
            c.state->hiddenParentShadow = hideShadow(parent->bottomShadow);
            return {parent->bottomShadowX - t, y, parent->bottomShadowWidth + w + t - 1, SHADOW_FADE_OUT_ONLY};
        }
        if (!parent->leftShadow)
            return {x + t, y, w - t - 1, SHADOW_FADE_IN_ONLY};
        c.state->hiddenParentShadow = hideShadow(parent->leftShadow);
        return {x + t, y, w + parent->leftShadowWidth - 1, SHADOW_FADE_IN_ONLY};
    }
    const bool besideTitle = c.parentIsRoot && !parent->leftShadow && x < parentRect.left &&
                             c.bottom < parentRect.bottom + session.dropDownTitleHeight;
    if (besideTitle)
        return {x + t, y, w - 1 - t, SHADOW_FADE_IN_ONLY};
    return {x + t, y, w - 1, 0};
}

HWND createBottomShadow(const PopupShadowContext &c)
{
    const BottomShadow placed = placeBottomShadow(c);
    PopupMenuState *state = c.state;
    state->bottomShadowX = placed.x;
    state->bottomShadowY = placed.y;
    state->bottomShadowWidth = placed.width;
    state->bottomShadowFlags = placed.flags;
    state->bottomShadow = c.make(placed.x, placed.y, placed.width, c.t, placed.flags);
    return state->bottomShadow;
}

}  // namespace

int createPopupMenuShadows(HWND popup)
{
    MenuSession &session = menuSession();
    if (findShadowSet(popup) || systemDropShadow != 1)
        return 0;
    MenuLockHolder lock;
    PopupMenuState *state = popupMenuStateOf(popup);
    if (!state)
        return 0;
    RECT window;
    if (!GetWindowRect(popup, &window))
        return 0;
    menuShadowList.append(PopupShadowSet{nullptr, nullptr, nullptr, popup});

    PopupShadowContext c;
    c.state = state;
    c.t = shadowSize;
    c.x = window.left;
    c.y = window.top;
    c.w = window.right - window.left;
    c.h = window.bottom - window.top;
    const MenuRecord *record = isMenuRecord(state->menuRecord) ? state->menuRecord : nullptr;
    c.look = shadowLookOf(record);
    c.whidbey = record && record->uiStyle == UISTYLE_WHIDBEY;
    c.parent = session.submenuPending ? state->parentState : nullptr;
    if (c.parent && !GetWindowRect(c.parent->window, &c.parentRect))
        c.parent = nullptr;
    c.upward = session.dropDownOpensUpward;
    c.parentIsRoot = c.parent && isRootPopupState(c.parent);
    c.bottom = session.bottomOfLastPopup;

    // Made in this order, so that they stack as they always have.
    HWND side = createSideShadow(c);
    HWND left = createLeftShadow(c);
    HWND bottom = createBottomShadow(c);
    if (PopupShadowSet *set = findShadowSet(popup)) {
        set->sideShadow = side;
        set->bottomShadow = bottom;
        set->leftShadow = left;
    }
    return 0;
}

void destroyPopupMenuShadows(HWND popup)
{
    for (auto it = menuShadowList.begin(); it != menuShadowList.end();) {
        PopupShadowSet *set = &*it++;
        if (set->popup != popup)
            continue;
        HWND shadows[] = {set->sideShadow, set->bottomShadow, set->leftShadow};
        rt::CursorKeeper<PopupShadowSet> keep(menuShadowList);
        if (menuShadowList.select(set))
            menuShadowList.deleteCurrent();
        for (HWND shadow : shadows)
            destroyShadow(shadow);
    }
}
