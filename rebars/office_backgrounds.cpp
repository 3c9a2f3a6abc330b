// office_backgrounds.cpp - the two shared background images of Office rebars
// and the hand-over of a new background to the bands.
//
// One image per Office style, as wide as the widest monitor (plus 4) and 256
// rows high: a horizontal gradient from the palette role rebarbackground1 at
// the left to rebarbackground2 at the middle, then plain rebarbackground2.
// Every row is the same, so one row is computed and copied down the DIB.
// Each slot holds the image, or OFFICE_BACKGROUND_NOT_ASKED (no rebar of the
// style was made yet: never rendered), or OFFICE_BACKGROUND_ASKED (rendered
// at the next renderOfficeBackgrounds).
#include "rebars/rebar.h"
#include "core/colour.h"
#include "runtime/image.h"

#include <cstring>

rt::Image *office2003Background = OFFICE_BACKGROUND_NOT_ASKED;
rt::Image *office2007Background = OFFICE_BACKGROUND_NOT_ASKED;

namespace {

enum { BACKGROUND_HEIGHT = 256 };

// Only grows: a background once made for a wide monitor stays wide enough.
int widestWidth = 0;

BOOL CALLBACK raiseWidestMonitor(HMONITOR, HDC, LPRECT rect, LPARAM)
{
    if (rect && rect->right - rect->left > widestWidth)
        widestWidth = rect->right - rect->left;
    return TRUE;
}

void measureWidestMonitor()
{
    EnumDisplayMonitors(nullptr, nullptr, raiseWidestMonitor, 0);
}

rt::Image *renderBackground(int64_t uiStyle, int width, int height)
{
    rt::Image *image = rt::createImage(width, height, 24);
    if (!image)
        return nullptr;
    auto colour = [uiStyle](PaletteRole role) {
        return COLORREF(getOfficePaletteColour(uiStyle, role, PALETTE_READ_COLORREF));
    };
    COLORREF from = colour(PALETTE_REBAR_BACKGROUND_1), to = colour(PALETTE_REBAR_BACKGROUND_2);
    auto *row = static_cast<unsigned char *>(image->bits);
    int half = width / 2;
    for (int x = 0; x < width; ++x) {
        int channel[3];
        for (int c = 0; c < 3; ++c) {
            int a = (from >> (8 * c)) & 0xFF, b = (to >> (8 * c)) & 0xFF;
            channel[c] = x >= half || half == 0 ? b : a + (b - a) * x / half;
        }
        // DIB rows are blue, green, red.
        row[3 * x] = (unsigned char)channel[2];
        row[3 * x + 1] = (unsigned char)channel[1];
        row[3 * x + 2] = (unsigned char)channel[0];
    }
    for (int y = 1; y < height; ++y)
        std::memcpy(row + size_t(y) * image->stride, row, size_t(3) * width);
    GdiFlush();
    return image;
}

}  // namespace

int widestMonitorWidth()
{
    return widestWidth;
}

void measureWidestMonitorOnce()
{
    if (widestWidth == 0)
        measureWidestMonitor();
}

rt::Image *officeBackgroundImage(rt::Image *slot)
{
    return slot == OFFICE_BACKGROUND_NOT_ASKED || slot == OFFICE_BACKGROUND_ASKED ? nullptr : slot;
}

rt::Image **officeBackgroundSlot(int64_t uiStyle)
{
    if (uiStyle == UISTYLE_OFFICE2003)
        return &office2003Background;
    if (uiStyle == UISTYLE_OFFICE2007)
        return &office2007Background;
    return nullptr;
}

int renderOfficeBackgrounds(BYTE force)
{
    if (rebarList.empty())
        return 0;
    measureWidestMonitor();
    const int width = widestWidth + 4, height = BACKGROUND_HEIGHT;
    for (int64_t style : {int64_t(UISTYLE_OFFICE2003), int64_t(UISTYLE_OFFICE2007)}) {
        rt::Image **slot = officeBackgroundSlot(style);
        rt::Image *old = officeBackgroundImage(*slot);
        bool render = (force == 1 && old) || *slot == OFFICE_BACKGROUND_ASKED ||
                      (old && (old->width < width || old->height < height));
        if (!render)
            continue;
        rt::Image *image = renderBackground(style, width, height);
        if (!image)
            continue;  // the old image (or the request) stays
        *slot = image;
        replaceRebarBandBackgrounds(old ? old->bitmap : nullptr, image->bitmap, style);
        rt::freeImage(old);
    }
    return 0;
}

int replaceRebarBandBackgrounds(HBITMAP oldBitmap, HBITMAP newBitmap, int64_t uiStyle)
{
    rt::CursorKeeper<RebarRecord> keep(rebarList);
    for (RebarRecord &rebar : rebarList) {
        if (rebar.uiStyle != uiStyle)
            continue;
        HBITMAP given = newBitmap ? newBitmap : rebar.backgroundBitmap;
        rebar.defaultBackground = given;
        SendMessageW(rebar.window, WM_SETREDRAW, FALSE, 0);
        for (const RebarBandRecord &band : rebarBandList) {
            if (band.rebar != rebar.window)
                continue;
            int index = int(SendMessageW(rebar.window, RB_IDTOINDEX, WPARAM(band.bandId), 0));
            REBARBANDINFOW info;
            if (index < 0 || !getRebarBand(rebar.window, index, RBBIM_STYLE | RBBIM_BACKGROUND, &info))
                continue;
            // A band that shows a bitmap of its own keeps it.
            if (info.hbmBack != oldBitmap && info.hbmBack != nullptr && info.hbmBack != rebar.backgroundBitmap)
                continue;
            info.hbmBack = given;
            if (given)
                info.fStyle |= RBBS_FIXEDBMP;
            SendMessageW(rebar.window, RB_SETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
        }
        SendMessageW(rebar.window, WM_SETREDRAW, TRUE, 0);
    }
    return 0;
}

void releaseOfficeBackgrounds()
{
    for (rt::Image **slot : {&office2003Background, &office2007Background}) {
        rt::freeImage(officeBackgroundImage(*slot));
        *slot = OFFICE_BACKGROUND_NOT_ASKED;
    }
}
