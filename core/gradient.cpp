// gradient.cpp - GradientFill records: building, changing, reading, freeing,
// and painting them with GDI+ (fillGradientRect).
#include "core/gradient.h"
#include "core/system_access.h"
#include "runtime/live_objects.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

bool isPartlyTransparent(const std::vector<DWORD> &colours)
{
    for (DWORD c : colours)
        if ((c >> 24) != 255)
            return true;
    return false;
}

void recomputeTransparency(struct GradientFill *g)
{
    g->partlyTransparent = isPartlyTransparent(g->colours) ? 1 : 0;
    g->changeCount++;
}

bool isTranslucent(DWORD colour)
{
    return (colour >> 24) != 255;
}

// After one stop took the colour (replacing `replaced`, or added when
// replaced is nullptr): only a translucent colour given, or one taken away,
// can change the answer, so a fill built stop by stop is not looked over
// again for every stop.
void noteStopColour(struct GradientFill *g, const DWORD *replaced, DWORD colour)
{
    if (isTranslucent(colour))
        g->partlyTransparent = 1;
    else if (replaced && isTranslucent(*replaced))
        g->partlyTransparent = isPartlyTransparent(g->colours) ? 1 : 0;
    g->changeCount++;
}

rt::LiveObjects &liveFills()
{
    // Never destroyed: fills may be freed while the process ends.
    static rt::LiveObjects *fills = new rt::LiveObjects;
    return *fills;
}

// Holders of live fills, keyed by address with the serial they were counted
// for. An entry exists only while a fill has holders or its owner let it go.
struct FillHolds {
    uint64_t serial = 0;
    long holders = 0;
    bool released = false;  // the owner let it go: freed with its last holder
};

// Guards the holds and every free, so that a fill is never freed between a
// holder's check and its count. Taken before the live set's own lock.
rt::Mutex &holdsLock()
{
    static rt::Mutex *lock = new rt::Mutex;
    return *lock;
}

std::unordered_map<const void *, FillHolds> &fillHolds()
{
    static auto *holds = new std::unordered_map<const void *, FillHolds>;
    return *holds;
}

// Under holdsLock: takes the fill out of both registries and frees it.
void freeFillLocked(const void *address)
{
    fillHolds().erase(address);
    if (liveFills().remove(address))
        delete static_cast<const struct GradientFill *>(address);
}

}  // namespace

uint64_t holdGradientFill(const void *address)
{
    rt::MutexLock hold(holdsLock());
    uint64_t serial = liveFills().serialOf(address);
    if (!serial)
        return 0;
    FillHolds &entry = fillHolds()[address];
    if (entry.serial != serial)
        entry = FillHolds{serial, 0, false};
    ++entry.holders;
    return serial;
}

void dropGradientFill(const void *address, uint64_t serial)
{
    if (!serial)
        return;
    rt::MutexLock hold(holdsLock());
    auto found = fillHolds().find(address);
    if (found == fillHolds().end() || found->second.serial != serial || found->second.holders <= 0)
        return;
    if (--found->second.holders > 0)
        return;
    if (found->second.released)
        freeFillLocked(address);
    else
        fillHolds().erase(found);
}

int releaseGradientFillWhenUnused(const void *address)
{
    rt::MutexLock hold(holdsLock());
    uint64_t serial = liveFills().serialOf(address);
    if (!serial)
        return 0;
    auto found = fillHolds().find(address);
    if (found != fillHolds().end() && found->second.serial == serial && found->second.holders > 0) {
        found->second.released = true;
        return 2;
    }
    freeFillLocked(address);
    return 1;
}

void keepGradientFill(const void *address)
{
    rt::MutexLock hold(holdsLock());
    auto found = fillHolds().find(address);
    if (found != fillHolds().end() && found->second.serial == liveFills().serialOf(address))
        found->second.released = false;
}

long gradientFillHolders(const void *address)
{
    rt::MutexLock hold(holdsLock());
    auto found = fillHolds().find(address);
    if (found == fillHolds().end() || found->second.serial != liveFills().serialOf(address))
        return 0;
    return found->second.holders;
}

size_t liveGradientFillCount()
{
    return liveFills().count();
}

uint64_t gradientFillSerial(const void *address)
{
    return liveFills().serialOf(address);
}

const struct GradientFill *liveGradientFill(const void *address, uint64_t serial)
{
    if (!serial || liveFills().serialOf(address) != serial)
        return nullptr;
    return static_cast<const struct GradientFill *>(address);
}

struct GradientFill *CreateGradient(int kind, DWORD colour1, DWORD colour2)
{
    struct GradientFill *g = new (std::nothrow) struct GradientFill();
    if (!g)
        return nullptr;
    try {
        g->colours.reserve(2);
        g->positions.reserve(2);
        g->colours = {colour1, colour2};
        g->positions = {0.0f, 1.0f};
    } catch (const std::bad_alloc &) {
        delete g;
        return nullptr;
    }
    g->kind = kind;
    g->stopCount = 2;
    recomputeTransparency(g);
    liveFills().add(g);
    return g;
}

int AddGradientStop(struct GradientFill *g, float position, DWORD colour)
{
    if (!g || std::isnan(position) || position < 0.0f || position > 1.0f)
        return 0;
    DWORD replaced = 0;
    bool replacing = true;
    if (position == 0.0f) {
        replaced = std::exchange(g->colours.front(), colour);
    } else if (position == 1.0f) {
        replaced = std::exchange(g->colours.back(), colour);
    } else {
        auto at = std::lower_bound(g->positions.begin(), g->positions.end(), position);
        size_t index = size_t(at - g->positions.begin());
        if (at != g->positions.end() && *at == position) {
            replaced = std::exchange(g->colours[index], colour);
        } else {
            // Inserting at the sorted place is the append-then-sort of the stops.
            try {
                g->positions.insert(at, position);
                g->colours.insert(g->colours.begin() + index, colour);
            } catch (const std::bad_alloc &) {
                if (g->positions.size() != g->colours.size())
                    g->positions.erase(g->positions.begin() + index);
                return 0;
            }
            g->stopCount++;
            replacing = false;
        }
    }
    noteStopColour(g, replacing ? &replaced : nullptr, colour);
    return 1;
}

int RemoveGradientStop(struct GradientFill *g, float position)
{
    if (!g || std::isnan(position) || position < -1.0f || position >= 1.0f || position == 0.0f)
        return 0;
    if (position == -1.0f) {
        DWORD last = g->colours.back();
        g->colours.resize(2);
        g->positions.resize(2);
        g->colours[1] = last;
        g->positions[1] = 1.0f;
        g->stopCount = 2;
        recomputeTransparency(g);
        return 1;
    }
    // Stop 0 sits at 0 and the last at 1, so an inner position never reaches them.
    size_t kept = 0;
    for (size_t i = 0; i < g->positions.size(); i++) {
        if (g->positions[i] == position)
            continue;
        g->positions[kept] = g->positions[i];
        g->colours[kept] = g->colours[i];
        kept++;
    }
    if (kept == g->positions.size())
        return 0;
    g->positions.resize(kept);
    g->colours.resize(kept);
    g->stopCount = int32_t(kept);
    recomputeTransparency(g);
    return 1;
}

INT64 GetGradientColour(struct GradientFill *g, float position)
{
    if (!g)
        return -2;
    for (size_t i = 0; i < g->positions.size(); i++)
        if (g->positions[i] == position)
            return INT64(int32_t(g->colours[i]));
    return -1;
}

int FreeGradient(struct GradientFill *g)
{
    // Only a live fill is freed: a second free, or any other address, does
    // nothing. Holders lose it too: their serial is no longer live.
    rt::MutexLock hold(holdsLock());
    if (!liveFills().serialOf(g))
        return 0;
    freeFillLocked(g);
    return 1;
}

// ---- Painting --------------------------------------------------------------------

namespace {

// The preset blend of a brush: every stop, colours and positions in order.
template <typename SetBlend>
void setPresetBlend(SetBlend set, GpBrush *brush, const struct GradientFill *g)
{
    if (set)
        set(brush, g->colours.data(), g->positions.data(), g->stopCount);
}

// The end colours of a path brush as its centre and surround colours. The
// preset blend set after them decides the picture; GDI+ implementations that
// do not paint path preset blends (Wine's) still show the first colour on the
// outline and the last at the centre. These two entry points are not in the
// shared tables, so they are resolved here once GDI+ runs.
void setPathEndColours(GpBrush *brush, const struct GradientFill *g)
{
    using CentreFn = GpStatus(WINAPI *)(GpBrush *, ARGB);
    using SurroundFn = GpStatus(WINAPI *)(GpBrush *, const ARGB *, INT *);
    static HMODULE resolvedFrom = nullptr;
    static CentreFn setCentreColour = nullptr;
    static SurroundFn setSurroundColours = nullptr;
    if (resolvedFrom != gdiPlusModule) {
        resolvedFrom = gdiPlusModule;
        setCentreColour = reinterpret_cast<CentreFn>(
            gdiPlusModule ? getProcAddressByName(gdiPlusModule, L"GdipSetPathGradientCenterColor") : nullptr);
        setSurroundColours = reinterpret_cast<SurroundFn>(
            gdiPlusModule ? getProcAddressByName(gdiPlusModule, L"GdipSetPathGradientSurroundColorsWithCount")
                          : nullptr);
    }
    if (setCentreColour)
        setCentreColour(brush, g->colours.back());
    if (setSurroundColours) {
        ARGB outline = g->colours.front();
        INT count = 1;
        setSurroundColours(brush, &outline, &count);
    }
}

// The centre point of a path brush, the halves truncated toward zero.
void setCentre(GpBrush *brush, const RECT &r)
{
    if (!gdiPlusVectorEntries.GdipSetPathGradientCenterPointI)
        return;
    GpPoint centre = {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    gdiPlusVectorEntries.GdipSetPathGradientCenterPointI(brush, &centre);
}

}  // namespace

int fillGradientRect(HDC dc, const struct GradientFill *g, const RECT *rect)
{
    if (!dc || !g || !rect)
        return 0;
    const GdiPlusVectorEntries &gp = gdiPlusVectorEntries;
    if (!gdiPlusToken || !gp.GdipCreateFromHDC || !gp.GdipDeleteGraphics || !gp.GdipFillRectangleI ||
        !gp.GdipDeleteBrush)
        return 1;

    const RECT r = *rect;
    const INT width = r.right - r.left, height = r.bottom - r.top;
    GpGraphics *graphics = nullptr;
    if (gp.GdipCreateFromHDC(dc, &graphics) != GpOk || !graphics)
        return 1;
    if (gp.GdipSetCompositingMode)
        gp.GdipSetCompositingMode(graphics,
                                  g->partlyTransparent ? GpCompositingModeSourceOver : GpCompositingModeSourceCopy);
    if (gp.GdipSetCompositingQuality)
        gp.GdipSetCompositingQuality(graphics, GpCompositingQualityHighSpeed);
    if (gp.GdipSetPixelOffsetMode)
        gp.GdipSetPixelOffsetMode(graphics, GpPixelOffsetModeNone);
    if (gp.GdipSetSmoothingMode)
        gp.GdipSetSmoothingMode(graphics, GpSmoothingModeNone);
    if (gp.GdipSetInterpolationMode)
        gp.GdipSetInterpolationMode(graphics, GpInterpolationModeDefault);

    GpBrush *brush = nullptr;
    GpPath *path = nullptr;
    const ARGB first = g->colours.front(), last = g->colours.back();
    if (g->stopCount == 2 && first == last) {
        if (gp.GdipCreateSolidFill && gp.GdipCreateSolidFill(first, &brush) != GpOk)
            brush = nullptr;
    } else if (g->kind == 0 || g->kind == 1) {
        // Linear: along the top edge, or down the left edge.
        GpPoint from = {r.left, r.top};
        GpPoint to = g->kind == 0 ? GpPoint{r.right, r.top} : GpPoint{r.left, r.bottom};
        if (gp.GdipCreateLineBrushI &&
            gp.GdipCreateLineBrushI(&from, &to, first, last, GpWrapModeTileFlipX, &brush) == GpOk && brush) {
            if (g->stopCount > 2)
                setPresetBlend(gp.GdipSetLinePresetBlend, brush, g);
        } else {
            brush = nullptr;
        }
    } else if (g->kind == 2) {
        GpPoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        if (gp.GdipCreatePathGradientI && gp.GdipCreatePathGradientI(corners, 4, GpWrapModeTile, &brush) == GpOk &&
            brush) {
            setCentre(brush, r);
            setPathEndColours(brush, g);
            setPresetBlend(gp.GdipSetPathGradientPresetBlend, brush, g);
        } else {
            brush = nullptr;
        }
    } else if (g->kind == 3) {
        if (gp.GdipCreatePath && gp.GdipAddPathEllipseI && gp.GdipCreatePathGradientFromPath && gp.GdipDeletePath &&
            gp.GdipCreatePath(GpFillModeAlternate, &path) == GpOk && path) {
            gp.GdipAddPathEllipseI(path, r.left, r.top, width, height);
            if (gp.GdipCreatePathGradientFromPath(path, &brush) == GpOk && brush) {
                setCentre(brush, r);
                setPathEndColours(brush, g);
                setPresetBlend(gp.GdipSetPathGradientPresetBlend, brush, g);
            } else {
                brush = nullptr;
            }
        }
    }
    // Any other kind, negative ones included, builds no brush and paints nothing.

    if (brush) {
        gp.GdipFillRectangleI(graphics, brush, r.left, r.top, width, height);
        gp.GdipDeleteBrush(brush);
    }
    if (path)
        gp.GdipDeletePath(path);
    gp.GdipDeleteGraphics(graphics);
    return 1;
}
