// skin_looks.cpp - the skin reading shared by the skinned controls (see
// skin_looks.h).
//
// Fills. A "background" or "overlay" that is one colour becomes a one-colour
// GradientFill stored back in the skin property, where the next application
// (and every other control reading the same property) finds and reuses it
// while its colour is unchanged. Whatever keeps a fill to draw later (a page
// layer, a stored look) holds it in the fill registry, so a fill the skin
// replaces is freed when the last holder lets it go, never while one still
// names it. Only an object the skin stored as a fill is taken as one; any
// other value goes to the page as a number, and the page draws a fill only
// when the number is a live fill.
#include "controls/skin_looks.h"
#include "core/gradient.h"
#include "core/toolkit.h"
#include "skin/skin_objects.h"
#include "skin/style_language.h"

namespace {

// The one-colour fill of a colour (ARGB, or a COLORREF made opaque): the
// property's own fill when it already is that colour, else a new one stored
// in the property (which lets the one it held go). 0 when none can be made.
int64_t oneColourFill(const StateReader &read, const wchar_t *property, int64_t colour)
{
    uint32_t argb = uint32_t(colour);
    if ((argb >> 24) == 0)
        argb = uint32_t(packARGB(255, argb & 0xFF, (argb >> 8) & 0xFF, (argb >> 16) & 0xFF));
    if (struct GradientFill *held = getSkinPropertyFill(read.skin, read.component, read.state, property)) {
        if (held->kind == 0 && held->stopCount == 2 && held->colours[0] == argb && held->colours[1] == argb)
            return int64_t(reinterpret_cast<intptr_t>(held));
    }
    struct GradientFill *fill = CreateGradient(0, argb, argb);
    if (!fill)
        return 0;
    const uint64_t object = reinterpret_cast<uint64_t>(fill);
    if (!setSkinPropertyObject(read.skin, read.component, read.state, property, object) ||
        !setSkinPropertyTag(read.skin, read.component, read.state, property, SKINPROP_TAG_GRADIENT)) {
        FreeGradient(fill);
        return 0;
    }
    return int64_t(reinterpret_cast<intptr_t>(fill));
}

}  // namespace

bool hasPercent(const std::wstring &t)
{
    return t.find(L'%') != std::wstring::npos;
}

// One layer's position items ("background position", "overlay position")
// into its flags and x, y. Flags accumulate; later numbers overwrite.
void readLayerPosition(const StateReader &read, const wchar_t *property, int64_t &flags, int64_t &x, int64_t &y)
{
    struct Axis {
        const wchar_t *item;
        bool horizontal;
        int64_t farFlag;  // RIGHT or BOTTOM with a number
    };
    const Axis axes[6] = {{L"x", true, 0},
                          {L"y", false, 0},
                          {L"left", true, 0},
                          {L"top", false, 0},
                          {L"right", true, PANELEXPAGE_RIGHT},
                          {L"bottom", false, PANELEXPAGE_BOTTOM}};
    for (const Axis &axis : axes) {
        const std::wstring t = trimSkinSpaces(read.item(property, axis.item));
        if (hasPercent(t))
            flags |= axis.horizontal ? PANELEXPAGE_XPERCENT : PANELEXPAGE_YPERCENT;
        if (t.empty())
            continue;
        if (t == L"centre") {
            flags |= axis.horizontal ? PANELEXPAGE_CENTREX : PANELEXPAGE_CENTREY;
        } else if (t == L"repeat") {
            flags |= axis.horizontal ? PANELEXPAGE_REPEATX : PANELEXPAGE_REPEATY;
        } else {
            (axis.horizontal ? x : y) = readTextInteger(t);
            flags |= axis.farFlag;
        }
    }
    const struct {
        const wchar_t *item;
        int64_t flag;
    } switches[3] = {{L"stretch", PANELEXPAGE_STRETCH}, {L"tile", PANELEXPAGE_TILE}, {L"masked", PANELEXPAGE_MASKED}};
    for (const auto &each : switches)
        if (trimSkinSpaces(read.item(property, each.item)) == L"true")
            flags |= each.flag;
}

// A layer's fill ("background" or "overlay"): a gradient the property holds, a
// one-colour fill, or the value as a number. `absent` is the fill of a
// "gradient" item without a fill object; `empty` that of an empty value.
int64_t readLayerFill(const StateReader &read, const wchar_t *property, int64_t absent, int64_t empty)
{
    if (!read.item(property, L"gradient").empty()) {
        // Only an object stored as a fill is one, whatever its tag says.
        struct GradientFill *fill = getSkinPropertyFill(read.skin, read.component, read.state, property);
        return fill ? int64_t(reinterpret_cast<intptr_t>(fill)) : absent;
    }
    const int64_t colour = readSkinPropertyColour(read.skin, read.component, read.state, property);
    if (colour != -1)
        return oneColourFill(read, property, colour);
    const std::wstring value = read.text(property);
    if (value.empty())
        return empty;
    return readTextInteger(value);
}

void readPageLook(const StateReader &read, const wchar_t *prefix, PageLook &look, BorderInsetsCarry &carry,
                  int64_t overlayAbsent)
{
    const std::wstring p = prefix;
    const auto name = [&](const wchar_t *property) { return p + property; };
    look = PageLook();
    look.backgroundImage = blankImage;
    if (uint64_t image = read.object(name(L"background image").c_str()))
        look.backgroundImage = reinterpret_cast<HANDLE>(image);
    readLayerPosition(read, name(L"background position").c_str(), look.backgroundFlags, look.backgroundX,
                      look.backgroundY);
    look.background = readLayerFill(read, name(L"background").c_str(), -1, 0);

    const std::wstring border = name(L"border image");
    look.borderImage = reinterpret_cast<HANDLE>(read.object(border.c_str()));
    const auto insetsOf = [&](const std::wstring &property, int32_t out[4]) {
        const int64_t left = read.number(property.c_str(), L"left"), top = read.number(property.c_str(), L"top"),
                      right = read.number(property.c_str(), L"right"),
                      bottom = read.number(property.c_str(), L"bottom");
        if (left <= 0 || top <= 0 || right <= 0 || bottom <= 0)
            return false;
        out[0] = int32_t(left);
        out[1] = int32_t(top);
        out[2] = int32_t(right);
        out[3] = int32_t(bottom);
        return true;
    };
    if (look.borderImage && insetsOf(border, carry.insets))
        carry.set = true;
    const std::wstring mask = name(L"border mask");
    uint64_t maskValue = read.object(mask.c_str());
    if (!maskValue)
        maskValue = uint64_t(readTextInteger(read.text(mask.c_str())));
    look.borderMask = int64_t(maskValue);
    if (maskValue && insetsOf(mask, carry.insets))
        carry.set = true;

    look.overlayImage = blankImage;
    if (uint64_t image = read.object(name(L"overlay image").c_str()))
        look.overlayImage = reinterpret_cast<HANDLE>(image);
    readLayerPosition(read, name(L"overlay position").c_str(), look.overlayFlags, look.overlayX, look.overlayY);
    look.overlay = readLayerFill(read, name(L"overlay").c_str(), overlayAbsent, -1);
}

namespace {

HANDLE cachedImage(PageImageCache *cache, int layer, HANDLE image, int64_t flags)
{
    if (!cache || !image)
        return image;
    const bool masked = (flags & PANELEXPAGE_MASKED) != 0;  // the page keys a masked image to a copy
    if (image == cache->image[layer] && masked == cache->masked[layer])
        return reinterpret_cast<HANDLE>(INT_PTR(PANELEXPAGE_KEEP));
    cache->image[layer] = image;
    cache->masked[layer] = masked;
    return image;
}

}  // namespace

void applyPageLook(INT_PTR container, const PageLook &look, const RECT *slice, PageImageCache *cache)
{
    SetPanelExPageBackground(container, 0, INT_PTR(look.background),
                             cachedImage(cache, 0, look.backgroundImage, look.backgroundFlags), int(look.backgroundX),
                             int(look.backgroundY), 0, 0, int(look.backgroundFlags), 1);
    SetPanelExPageBackground(container, 0, INT_PTR(look.overlay),
                             cachedImage(cache, 1, look.overlayImage, look.overlayFlags), int(look.overlayX),
                             int(look.overlayY), 0, 0, int(look.overlayFlags) | PANELEXPAGE_SECONDLAYER, 1);
    SetPanelExPageBorderImage(container, 0, look.borderImage, INT_PTR(look.borderMask), slice, nullptr, 1);
}

void holdPageLookFills(const PageLook &look, uint64_t serials[2])
{
    serials[0] = holdGradientFill(reinterpret_cast<const void *>(intptr_t(look.background)));
    serials[1] = holdGradientFill(reinterpret_cast<const void *>(intptr_t(look.overlay)));
}

void dropPageLookFills(const PageLook &look, uint64_t serials[2])
{
    dropGradientFill(reinterpret_cast<const void *>(intptr_t(look.background)), serials[0]);
    dropGradientFill(reinterpret_cast<const void *>(intptr_t(look.overlay)), serials[1]);
    serials[0] = serials[1] = 0;
}

void holdPageLookObjects(const PageLook &look, SkinObjectShare *held[PAGE_LOOK_OBJECTS])
{
    const uint64_t named[PAGE_LOOK_OBJECTS] = {reinterpret_cast<uint64_t>(look.backgroundImage),
                                               reinterpret_cast<uint64_t>(look.overlayImage),
                                               reinterpret_cast<uint64_t>(look.borderImage), uint64_t(look.borderMask)};
    for (int n = 0; n < PAGE_LOOK_OBJECTS; ++n)
        held[n] = holdSkinObject(named[n]);
}

void dropPageLookObjects(SkinObjectShare *held[PAGE_LOOK_OBJECTS])
{
    for (int n = 0; n < PAGE_LOOK_OBJECTS; ++n) {
        dropSkinObject(held[n]);
        held[n] = nullptr;
    }
}
