// graph_fixtures.h - what the Graph tests share: a shown Graph in its own
// top-level window, text measuring as the Graph measures, a repaint of the
// whole Graph read back from the screen, and where ink lies in an area.
#pragma once
#include <windows.h>
#include <algorithm>
#include <climits>
#include "testsupport.h"
#include "panel_fixtures.h"
#include "ostrel.h"
#include "graph/graph.h"
#include "graph/graph_drawing.h"

namespace graphfixtures {

using panelfixtures::Fill;
using panelfixtures::Screen;
using panelfixtures::TopWindow;
using testsupport::Dib;
using testsupport::rgbDistance;

// A shown top-level window holding one Graph; both go at the end of the scope.
// The frame's page gets a plain light face: the themed face it has by default
// is left unpainted by Wine's theme, and old pictures would show through.
class TestGraph {
public:
    explicit TestGraph(int width = 640, int height = 480, INT_PTR id = Ostrel_Any, WNDPROC callback = nullptr)
        : top_(width + 40, height + 40), face_(0xFFF0F0F0)
    {
        id_ = CreateGraph(top_, id, 10, 10, width, height, callback);
        frame_ = GetGraphWindow(id_);
        record_ = findGraph(id_);
        const int keep = PANELEXPAGE_KEEP;
        SetPanelExPageBackground(reinterpret_cast<INT_PTR>(frame_), 0, face_.value(),
                                 reinterpret_cast<HANDLE>(INT_PTR(keep)), keep, keep, keep, keep, keep, 0);
    }
    ~TestGraph()
    {
        if (IsWindow(frame_))
            DestroyWindow(frame_);
    }
    TestGraph(const TestGraph &) = delete;
    TestGraph &operator=(const TestGraph &) = delete;

    INT_PTR id() const { return id_; }
    HWND top() const { return top_; }
    HWND frame() const { return frame_; }
    Graph &record() const { return *record_; }
    HWND plot() const { return record_->plotWindow; }
    HWND legend() const { return record_->legendWindow; }
    // The plot window's rectangle in the frame's client coordinates.
    RECT plotRect() const
    {
        RECT r = {};
        GetWindowRect(plot(), &r);
        MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }

private:
    TopWindow top_;
    Fill face_;  // freed after the Graph (members go in reverse order)
    INT_PTR id_ = 0;
    HWND frame_ = nullptr;
    Graph *record_ = nullptr;
};

// The size of a text in a Graph font, measured as the Graph measures it.
struct Measured {
    int64_t width = 0, height = 0;
};
inline Measured measure(const wchar_t *text, const GraphFont *font)
{
    Dib dib(8, 8);
    Measured m;
    measureGraphText(dib.dc(), text, &m.width, &m.height, font);
    return m;
}

// Where the ink of a text lies when drawGraphText draws it at x = 10 in red on
// a background (0x00RRGGBB): its first column's offset from x, and its width.
// The measured box is wider than the ink: it carries GDI+'s padding.
struct TextInk {
    int offset = 0, width = 0;
};
inline TextInk inkOf(const wchar_t *text, const GraphFont *font, uint32_t background)
{
    Dib dib(200, 60);
    dib.fill(0xFF000000 | background);
    drawGraphText(dib.dc(), 10, 10, text, 0xFFFF0000, font, nullptr);
    int left = INT_MAX, right = INT_MIN;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (rgbDistance(dib.pixel(x, y), background) > 80) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (right < left)
        return {};
    return {left - 10, right - left + 1};
}

// What the frame shows after a repaint of the whole Graph.
inline Screen repainted(HWND frame)
{
    RefreshPanelEx(reinterpret_cast<INT_PTR>(frame), nullptr, 0);
    return Screen(frame);
}

// Where pixels far from the background lie within an area.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, count = 0;
    bool any() const { return count > 0; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};
inline Ink inkIn(const Screen &screen, RECT area, uint32_t background, int threshold = 80)
{
    Ink ink;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (rgbDistance(screen.at(x, y), background) > threshold) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

}  // namespace graphfixtures
