// fonts.cpp - point sizes and GDI fonts: the screen resolution, a font from a
// face name, a point size and style flags, the face name and point size of an
// existing font, and setting a font on a window.
#include "core/fonts.h"
#include "core/small_routines.h"
#include "runtime/font.h"
#include <cmath>
#include <cstdlib>
#include <string>


int getScreenDpi(bool horizontal)
{
    HDC dc = CreateCompatibleDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY) : 0;
    if (dc)
        DeleteDC(dc);
    return dpi;
}

HFONT resolveFontHandle(HFONT font)
{
    return rt::isFont(font) ? rt::fontHandle(font) : font;
}

HFONT createGdiFont(const wchar_t *face, int points, int64_t flags)
{
    const int height = -MulDiv(points, getScreenDpi(false), 72);

    // Choosing a quality clears the style bits whose value equals the
    // quality's number; the quality bits themselves stay, so the whole-value
    // forms below never match together with a quality flag.
    DWORD quality = DEFAULT_QUALITY;
    if (flags & FONT_ANTIALIASED) {
        quality = ANTIALIASED_QUALITY;
        flags &= ~int64_t(FONT_UNDERLINE);
    } else if (flags & FONT_NONANTIALIASED) {
        quality = NONANTIALIASED_QUALITY;
        flags &= ~int64_t(FONT_BOLD | FONT_ITALIC);
    } else if (flags & FONT_CLEARTYPE) {
        quality = CLEARTYPE_QUALITY;
        flags &= ~int64_t(FONT_BOLD | FONT_UNDERLINE);
    } else if (flags & FONT_QUALITY_OTHER) {
        flags &= ~int64_t(FONT_BOLD);
    }

    bool bold = false, italic = false, underline = false, strikeOut = false;
    if (flags == 400) {
        // Normal weight: its 0x100 and 0x200 bits are not styles.
    } else {
        int64_t styles = flags;
        if (flags >= 700 && flags <= 708) {
            bold = true;
            styles = (flags - 700) & (FONT_BOLD | FONT_ITALIC);
        }
        bold = bold || (styles & (FONT_BOLD | FONT_BOLD_STYLE));
        italic = (styles & (FONT_ITALIC | FONT_ITALIC_STYLE)) != 0;
        underline = (styles & FONT_UNDERLINE) != 0;
        strikeOut = (styles & FONT_STRIKEOUT) != 0;
    }
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : 0, italic, underline, strikeOut, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face ? face : L"");
}

namespace {

bool readFont(HFONT font, LOGFONTW *out)
{
    HFONT handle = resolveFontHandle(font);
    return handle && GetObjectW(handle, sizeof(LOGFONTW), out) != 0;
}

}  // namespace

const wchar_t *getFontFaceName(HFONT font)
{
    LOGFONTW lf;
    if (readFont(font, &lf))
        return returnPublicText(std::wstring(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE)));
    return returnPublicText(std::wstring());
}

int getFontPointSize(HFONT font)
{
    LOGFONTW lf;
    const int dpi = getScreenDpi(false);
    if (!readFont(font, &lf) || dpi <= 0)
        return 0;
    // Rounded to the nearest integer, halves to even.
    return int(std::nearbyint(double(std::abs(lf.lfHeight)) * 72.0 / dpi));
}

const wchar_t *GetFontName(HFONT font)
{
    return getFontFaceName(font);
}

LRESULT SetWindowFont(HWND window, HFONT font)
{
    return SendMessageW(window, WM_SETFONT, WPARAM(font), 1);
}

HFONT createNonClientFont(LOGFONTW NONCLIENTMETRICSW::*which)
{
    // The structure size is given as 500, as the toolkit has always read the metrics.
    union {
        NONCLIENTMETRICSW metrics;
        BYTE room[512];
    } nonClient = {};
    nonClient.metrics.cbSize = 500;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &nonClient.metrics, 0))
        return nullptr;
    return CreateFontIndirectW(&(nonClient.metrics.*which));
}
