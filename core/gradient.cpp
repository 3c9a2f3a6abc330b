// gradient.cpp - GradientFill records: building, changing, reading, freeing,
// and painting them with GDI+ (fillGradientRect).
#include "core/gradient.h"
#include <algorithm>
#include <cmath>
#include <new>

namespace {

bool isPartlyTransparent(const std::vector<uint32_t> &colours)
{
    for (uint32_t c : colours)
        if ((c >> 24) != 255)
            return true;
    return false;
}

void recomputeTransparency(struct GradientFill *g)
{
    g->partlyTransparent = isPartlyTransparent(g->colours) ? 1 : 0;
}

} // namespace

struct GradientFill *CreateGradient(int kind, DWORD colour1, DWORD colour2)
{
    struct GradientFill *g = new (std::nothrow) struct GradientFill();
    if (!g)
        return nullptr;
    try {
        g->colours.reserve(2);
        g->positions.reserve(2);
        g->colours = {uint32_t(colour1), uint32_t(colour2)};
        g->positions = {0.0f, 1.0f};
    } catch (const std::bad_alloc &) {
        delete g;
        return nullptr;
    }
    g->kind = kind;
    g->stopCount = 2;
    recomputeTransparency(g);
    return g;
}

int AddGradientStop(struct GradientFill *g, float position, DWORD colour)
{
    if (!g || std::isnan(position) || position < 0.0f || position > 1.0f)
        return 0;
    if (position == 0.0f) {
        g->colours.front() = colour;
    } else if (position == 1.0f) {
        g->colours.back() = colour;
    } else {
        auto at = std::lower_bound(g->positions.begin(), g->positions.end(), position);
        size_t index = size_t(at - g->positions.begin());
        if (at != g->positions.end() && *at == position) {
            g->colours[index] = colour;
        } else {
            // Inserting at the sorted place is the append-then-sort of the stops.
            try {
                g->positions.insert(at, position);
                g->colours.insert(g->colours.begin() + index, uint32_t(colour));
            } catch (const std::bad_alloc &) {
                if (g->positions.size() != g->colours.size())
                    g->positions.erase(g->positions.begin() + index);
                return 0;
            }
            g->stopCount++;
        }
    }
    recomputeTransparency(g);
    return 1;
}

int RemoveGradientStop(struct GradientFill *g, float position)
{
    if (!g || std::isnan(position) || position < -1.0f || position >= 1.0f || position == 0.0f)
        return 0;
    if (position == -1.0f) {
        uint32_t last = g->colours.back();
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
    if (!g)
        return 0;
    delete g;
    return 1;
}
