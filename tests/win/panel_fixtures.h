// panel_fixtures.h - fixtures for the container tests: the toolkit started with
// window tracking on the test thread, solid and two-colour fills that free
// themselves, a top-level window to put containers on, and pixel probes of
// what a window shows.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "ostrel.h"
#include "core/gradient.h"
#include "render/containers/panelex.h"
#include "render/tracking/window_tracking.h"
#include "testsupport.h"

namespace panelfixtures {

// InitialiseToolkit and StartDivertedRendering on the test thread, once.
struct TrackingToolkit : ::testing::Environment {
    void SetUp() override
    {
        ASSERT_EQ(InitialiseToolkit(), 0);
        ASSERT_EQ(StartDivertedRendering(), 0);
    }
};

// A fill made with CreateGradient (kind 1, one colour, unless given) and freed at the end of the scope.
class Fill {
public:
    explicit Fill(uint32_t argb) : fill_(CreateGradient(1, argb, argb)) {}
    Fill(int kind, uint32_t first, uint32_t last) : fill_(CreateGradient(kind, first, last)) {}
    ~Fill() { FreeGradient(fill_); }
    Fill(const Fill &) = delete;
    Fill &operator=(const Fill &) = delete;
    INT_PTR value() const { return reinterpret_cast<INT_PTR>(fill_); }
    struct GradientFill *get() const { return fill_; }
    // Frees the fill now (the destructor then does nothing).
    void free() { FreeGradient(fill_); }

private:
    struct GradientFill *fill_;
};

// A shown top-level window with a white client area, destroyed at the end of the scope.
class TopWindow {
public:
    // brush: the class background brush (the test window class is shared, so
    // every TopWindow sets it again).
    TopWindow(int width = 320, int height = 240, WNDPROC proc = nullptr, HBRUSH brush = nullptr)
        : window_(testsupport::createTestWindow(width, height, L"containers", proc))
    {
        SetClassLongPtrW(window_, GCLP_HBRBACKGROUND,
                         reinterpret_cast<LONG_PTR>(brush ? brush : GetStockObject(WHITE_BRUSH)));
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    ~TopWindow()
    {
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    TopWindow(const TopWindow &) = delete;
    TopWindow &operator=(const TopWindow &) = delete;
    HWND get() const { return window_; }
    operator HWND() const { return window_; }

private:
    HWND window_;
};

// What a window shows on the screen, 0x00RRGGBB per pixel.
class Screen {
public:
    explicit Screen(HWND window)
    {
        testsupport::pumpUntilIdle();
        pixels_ = testsupport::captureClient(window, &width_, &height_);
    }
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0xDEADBEEF;
        return pixels_[size_t(y) * width_ + x];
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
};

// 0x00RRGGBB of a COLORREF.
inline uint32_t rgbOf(COLORREF colour)
{
    return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// True when two 0x..RRGGBB colours are within `tolerance` on every channel.
inline bool closeTo(uint32_t a, uint32_t b, int tolerance = 3)
{
    return testsupport::rgbDistance(a, b) <= tolerance;
}

// The container record behind an ID or window.
inline PanelEx *panelRecord(INT_PTR panel)
{
    return getPanelEx(panel);
}

// A 32-bit top-down bitmap of one colour (0xAARRGGBB) with optional single
// pixels set, for page images.
inline HBITMAP solidBitmap(int width, int height, uint32_t argb,
                           const std::vector<std::pair<POINT, uint32_t>> &marks = {})
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto *p = static_cast<uint32_t *>(bits);
    for (int i = 0; i < width * height; ++i)
        p[i] = argb;
    for (const auto &mark : marks)
        p[mark.first.y * width + mark.first.x] = mark.second;
    GdiFlush();
    return bitmap;
}

}  // namespace panelfixtures
