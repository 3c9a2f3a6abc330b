// formatted_text.cpp - drawFormattedText: measures the segments that the code
// parser (portable/format_codes) splits a text into with DrawTextW and draws
// each at the advances it was measured with (see drawSegment), switching
// fonts and colours at each code, and records hyperlink rectangles into the
// list its caller hands over.
#include "core/formatted_text.h"
#include "core/portable/format_codes.h"
#include "runtime/selected_object.h"
#include <algorithm>
#include <cwchar>
#include <vector>

int64_t formattedTextLineSpacing = 0;

namespace {

using formatcodes::Code;

// The size of a text as DrawTextW measures it in the DC's current font.
SIZE measureText(HDC dc, const std::wstring &text)
{
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_EXPANDTABS);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Draws one segment in its box. DrawTextW lays glyphs down at the advances of
// the rendering, which may differ from the advances that measured the
// segment (a monochrome rendering hints each glyph again, a pixel narrower or
// wider): the next segment, placed at the measured width, then stands apart
// from this one or runs into it. So a segment is laid down at its measured
// advances. One that DrawTextW has to cut, or whose tabs, prefix characters
// or characters beyond the Latin ones it interprets, is left to DrawTextW.
void drawSegment(HDC dc, const std::wstring &segment, RECT box, UINT format, SIZE measured, bool cut)
{
    const int n = int(segment.size());
    const bool simple =
        std::all_of(segment.begin(), segment.end(), [](wchar_t c) { return c != L'\t' && c != L'&' && c < 0x0300; });
    std::vector<INT> advances(size_t(n), 0);
    SIZE total = {};
    if (cut || !simple || !GetTextExtentExPointW(dc, segment.c_str(), n, 0, nullptr, advances.data(), &total)) {
        DrawTextW(dc, segment.c_str(), n, &box, format);
        return;
    }
    for (int i = n - 1; i > 0; --i)
        advances[size_t(i)] -= advances[size_t(i - 1)];
    const int y = (format & DT_VCENTER) ? box.top + (box.bottom - box.top - measured.cy) / 2 : box.top;
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    ExtTextOutW(dc, box.left, y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, &box, segment.c_str(), UINT(n),
                advances.data());
    SetTextAlign(dc, align);
}

UINT drawFormat(int flags)
{
    UINT format;
    if (flags & FORMATTEXT_TOP)
        format = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP;
    else if ((flags & FORMATTEXT_HCENTRE) && (flags & FORMATTEXT_VCENTRE))
        format = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_CENTER | DT_VCENTER;
    else
        format = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_VCENTER;
    if (flags & FORMATTEXT_PATHELLIPSIS)
        format |= DT_PATH_ELLIPSIS;
    if (flags & FORMATTEXT_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    return format;
}

// The fonts of one call: the base font, the font it replaced in the DC, and at
// most one font made by the style codes from the current description.
//
// A style code changes the weight, italic, underline or strike-out of the
// description and nothing else: the made font is the base font's own
// description with those four taken from it. The text metrics cannot stand in
// for the rest: their pitch bit means the opposite of the font request's
// (TMPF_FIXED_PITCH is set for a variable-pitch font), so a font asked for
// with it is a fixed-pitch one, and their cell height and average width ask
// for another size and a narrower bold than the base font's.
struct FontSwitch {
    HDC dc;
    HFONT base;
    HFONT created = nullptr;
    LOGFONTW baseLog = {};
    TEXTMETRICW description = {};

    void backToBase()
    {
        SelectObject(dc, base);
        if (created)
            DeleteObject(created);
        created = nullptr;
    }

    // A font from the description, selected in place of the previous one.
    void applyDescription()
    {
        backToBase();
        LOGFONTW styled = baseLog;
        styled.lfWeight = description.tmWeight;
        styled.lfItalic = description.tmItalic;
        styled.lfUnderline = description.tmUnderlined;
        styled.lfStrikeOut = description.tmStruckOut;
        created = CreateFontIndirectW(&styled);
        if (created)
            SelectObject(dc, created);
    }
};

}  // namespace

std::wstring drawFormattedText(HDC dc, const wchar_t *text, RECT *rect, HFONT font, int flags, HWND window,
                               std::vector<HyperlinkArea> *hyperlinks)
{
    std::wstring result;
    if (!dc || !text || !rect)
        return result;

    std::vector<HyperlinkArea> *links = (flags & FORMATTEXT_LINKS) ? hyperlinks : nullptr;
    if (links)
        links->clear();

    UINT format = drawFormat(flags);
    const bool measureOnly = (flags & FORMATTEXT_MEASURE) != 0;
    // The DC's font is selected again on every way out: the style codes
    // select fonts of their own, with or without a font given. A font that
    // is already the DC's is not selected again: under some window systems
    // every selection of a font is dear, and most texts have no codes.
    const HFONT previous = HFONT(GetCurrentObject(dc, OBJ_FONT));
    SelectedObject selected(dc, font && font != previous ? font : nullptr);
    FontSwitch fonts{dc, font ? font : previous};
    // A font argument that is no font leaves the DC's own in place: the codes then style that one.
    if (!GetObjectW(fonts.base, sizeof(LOGFONTW), &fonts.baseLog))
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(LOGFONTW), &fonts.baseLog);
    const COLORREF baseColour = GetTextColor(dc);
    SetBkMode(dc, TRANSPARENT);

    if ((flags & FORMATTEXT_PLAIN) || !wcschr(text, L'\\')) {
        if (measureOnly)
            DrawTextW(dc, text, -1, rect, DT_CALCRECT | DT_EXPANDTABS);
        else
            DrawTextW(dc, text, -1, rect, format);
        if (flags & FORMATTEXT_STRIP)
            result = text;
        return result;
    }

    GetTextMetricsW(dc, &fonts.description);
    const int64_t lineSpacing = wcsstr(text, L"\\|") ? formattedTextLineSpacing : 0;
    const bool colourCodes = !(flags & FORMATTEXT_NOCOLOUR) || measureOnly;
    int64_t x = 0, y = 0, widest = 0, totalHeight = 0;
    int32_t linkLeft = 0, linkTop = 0;

    const std::u16string source(text, text + wcslen(text));
    for (const formatcodes::Step &step : formatcodes::parseFormatCodes(source)) {
        std::wstring segment(step.segment.begin(), step.segment.end());
        const bool last = step.code == Code::End;

        // An empty segment is as high as a space and has no width.
        SIZE size = measureText(dc, segment.empty() ? std::wstring(L" ") : segment);
        if (segment.empty())
            size.cx = 0;
        const int64_t lineHeight = size.cy + (last ? 0 : lineSpacing);

        if (!measureOnly) {
            RECT box;
            box.left = LONG(rect->left + x);
            box.top = LONG(rect->top + y);
            box.right = box.left + size.cx;
            box.bottom = (flags & FORMATTEXT_TOP) ? box.top + size.cy : rect->bottom;
            const bool cut = box.right > rect->right;
            if (cut) {
                box.right = rect->right;
                format &= ~UINT(DT_NOCLIP);
                if ((format & DT_END_ELLIPSIS) && segment.size() == 1)
                    segment = L"...";
            }
            if (box.bottom > rect->bottom) {
                format &= ~UINT(DT_NOCLIP);
                box.bottom = rect->bottom;
            }
            if (!segment.empty())
                drawSegment(dc, segment, box, format, size, cut);
        }
        if (flags & FORMATTEXT_STRIP)
            result += segment;
        widest = std::max(widest, x + size.cx);
        totalHeight = std::max(totalHeight, y + lineHeight);
        x += size.cx;

        switch (step.code) {
        case Code::Bold:
            fonts.description.tmWeight = fonts.description.tmWeight == FW_BOLD ? FW_NORMAL : FW_BOLD;
            fonts.applyDescription();
            break;
        case Code::Italic:
            fonts.description.tmItalic = fonts.description.tmItalic ? 0 : 1;
            fonts.applyDescription();
            break;
        case Code::Underline:
            fonts.description.tmUnderlined = fonts.description.tmUnderlined ? 0 : 1;
            fonts.applyDescription();
            break;
        case Code::StrikeOut:
            fonts.description.tmStruckOut = fonts.description.tmStruckOut ? 0 : 1;
            fonts.applyDescription();
            break;
        case Code::Normal:
            fonts.backToBase();
            GetTextMetricsW(dc, &fonts.description);
            SetTextColor(dc, baseColour);
            break;
        case Code::Colour:
            if (colourCodes)
                SetTextColor(dc, RGB(step.red, step.green, step.blue));
            break;
        case Code::LinkOpen:
            linkLeft = int32_t(rect->left + x);
            linkTop = int32_t(rect->top + y);
            break;
        case Code::LinkClose: {
            SIZE link = measureText(dc, std::wstring(step.linkText.begin(), step.linkText.end()));
            if (links)
                links->push_back({step.linkId, linkLeft, linkTop, linkLeft + link.cx, linkTop + link.cy});
            break;
        }
        case Code::LineBreak:
            x = 0;
            y += lineHeight;
            break;
        case Code::Other:
        case Code::End:
            break;
        }
    }

    selected.restore();
    if (HFONT(GetCurrentObject(dc, OBJ_FONT)) != previous)
        SelectObject(dc, previous);
    if (fonts.created)
        DeleteObject(fonts.created);
    if (measureOnly)
        *rect = RECT{0, 0, LONG(widest), LONG(totalHeight)};
    return result;
}
