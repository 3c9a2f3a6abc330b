// text_control.cpp - the TextControl: formatted text with numbered
// hyperlinks in a padded box. The record and its defaults, creation, the
// reduction of hyperlink markup, fitting the size to the text, painting, the
// hyperlink protocol, and the public setters and getters.
//
// Design note
// -----------
// A TextControl is a PanelEx with one page; textControlWindowProc is the
// container's user callback. Every paint reduces the markup (a hyperlink
// "\l7normal|hot\l" shows its hot text only while it is hot), measures the
// text, records the boxes of the links into the record's list
// (drawFormattedText is handed that list) and draws. Pointer moves are
// tested against those boxes: a change of the hot link is posted to the
// parent as WM_HYPERLINKHOVER, a press on a hot link as WM_HYPERLINKCLICK.
//
// Leave tracking is asked for once per control and remembered per control:
// a flag shared by all controls would stay set for good when a control went
// with its request outstanding, and no control would see the pointer leave
// again (hot links would stick).
//
// A creator that took a control ID gives it back, and frees the container it
// made, on every failure path.
//
// GetTextControlText may be called from any thread while the user-interface
// thread changes the text or destroys the control: the look-up and the copy
// of the text, its replacement and the removal of the record from the index
// all take textLock, so a getter answers a whole text of a live control or
// none.
//
// Sections: records and look-up / link reduction / fitting / creation /
// painting / hyperlink tracking / message procedure / setters and getters.
#include "controls/text_control.h"
#include "core/control_ids.h"
#include "core/fonts.h"
#include "runtime/image.h"
#include "runtime/selected_object.h"
#include "core/small_routines.h"
#include "core/toolkit.h"
#include "render/containers/panelex.h"
#include "render/records/window_records.h"
#include "controls/control_lifecycle.h"
#include <new>

TextControlDefaults textControlDefaults;

// ---- Records and look-up ---------------------------------------------------------------

namespace {

// The controls of this process by window (see render/records/window_records.h).
WindowRecords<TextControl> &controlRecords()
{
    static auto *records = new WindowRecords<TextControl>;
    return *records;
}

// Guards the records' texts and their removal from the index against the
// text getter on other threads (see the design note).
rt::Mutex &textLock()
{
    static auto *lock = new rt::Mutex;
    return *lock;
}

// The record on the window, or on its parent (the page's parent is the container).
TextControl *controlOfCallbackWindow(HWND window)
{
    if (TextControl *control = controlRecords().find(window))
        return control;
    return controlRecords().find(GetParent(window));
}

// The window text is the control's text: WM_SETTEXT through the public
// setter, the text messages answered from the record under textLock
// (render/containers/panelex.h).
int setTextByMessage(HWND window, const wchar_t *text)
{
    return SetTextControlText(reinterpret_cast<INT_PTR>(window), text);
}

std::wstring readText(HWND window)
{
    rt::MutexLock hold(textLock());
    TextControl *control = controlRecords().find(window);
    try {
        return control ? control->text : std::wstring();
    } catch (const std::bad_alloc &) {
        return std::wstring();
    }
}

const PanelExTextAccess textAccess = {setTextByMessage, readText};

HFONT defaultFont()
{
    // Kept as 32 bits; handles fit, and the widening keeps their sign.
    return reinterpret_cast<HFONT>(INT_PTR(textControlDefaults.font));
}

// The default font while none is set: the system's message font, made once
// and kept until the process ends.
void makeDefaultFont()
{
    if (textControlDefaults.font)
        return;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = 500;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        metrics.cbSize = sizeof(metrics);
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
            return;
    }
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    if (!font)
        rt::noteSystemRefusal();  // its GDI table full: made at the next creation
    textControlDefaults.font = int32_t(reinterpret_cast<INT_PTR>(font));
}

void repaint(TextControl *control)
{
    RefreshPanelEx(reinterpret_cast<INT_PTR>(control->window), nullptr, 0);
}

}  // namespace

TextControl *getTextControl(INT_PTR value)
{
    return controlRecords().find(controlWindowFromValue(int64_t(value)));
}

// ---- Link reduction ---------------------------------------------------------------------------

namespace {

// The next "\l" or "\L" at or after `from`; npos when none.
size_t findLinkOpen(const std::wstring &text, size_t from)
{
    for (size_t at = text.find(L'\\', from); at != std::wstring::npos; at = text.find(L'\\', at + 1))
        if (at + 1 < text.size() && (text[at + 1] == L'l' || text[at + 1] == L'L'))
            return at;
    return std::wstring::npos;
}

}  // namespace

std::wstring reduceHyperlinks(const std::wstring &text, bool forPainting, int32_t hotIndex)
{
    size_t open = findLinkOpen(text, 0);
    if (open == std::wstring::npos)
        return text;
    std::wstring result;
    size_t position = 0;
    int32_t counter = 0;
    bool closed = false;
    while (open != std::wstring::npos) {
        result.append(text, position, open - position);
        size_t digits = open + 2;
        uint32_t number = 0;  // wraps like the formatted-text reader's link numbers
        while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9')
            number = number * 10u + uint32_t(text[digits++] - L'0');
        const size_t close = text.find(L"\\l", digits);
        closed = close != std::wstring::npos;
        std::wstring linkText = closed ? text.substr(digits, close - digits) : std::wstring();
        const size_t bar = linkText.find(L'|');
        if (bar != std::wstring::npos) {
            if (forPainting && counter == hotIndex) {
                const size_t second = linkText.find(L'|', bar + 1);
                linkText =
                    linkText.substr(bar + 1, second == std::wstring::npos ? std::wstring::npos : second - bar - 1);
            } else {
                linkText.resize(bar);
            }
        }
        result += L"\\l";
        result += std::to_wstring(number);
        result += linkText;
        result += L"\\l";
        if (!closed)
            break;
        position = close + 2;
        ++counter;
        open = findLinkOpen(text, position);
    }
    if (closed)
        result.append(text, position, std::wstring::npos);
    return result;
}

// ---- Fitting ----------------------------------------------------------------------------------

namespace {

// The size of a text in a memory DC with a font (or none) and a line spacing.
SIZE measureText(const std::wstring &text, HFONT font, int32_t lineSpacing, int flags = FORMATTEXT_MEASURE)
{
    SIZE size = {0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return size;
    RECT r = {0, 0, 0, 0};
    {
        SelectedObject selected(dc, font);
        formattedTextLineSpacing = lineSpacing;
        drawFormattedText(dc, text.c_str(), &r, nullptr, flags, HWND(-1));
    }
    DeleteDC(dc);
    size.cx = r.right;
    size.cy = r.bottom;
    return size;
}

struct Fit {
    int32_t recordWidth, recordHeight;  // what the record keeps
    int windowWidth, windowHeight;      // the window size
};

// The fitting rule: sides with a fixed size keep the record's size and get no
// padding; the others take the measured text size plus the paddings.
Fit fitToText(const std::wstring &text, HFONT font, int32_t lineSpacing, int32_t left, int32_t top, int32_t right,
              int32_t bottom, int32_t fixedWidth, int32_t fixedHeight, int32_t width, int32_t height)
{
    Fit fit = {width, height, width, height};
    if (fixedWidth && fixedHeight)
        return fit;
    const SIZE measured = measureText(reduceHyperlinks(text, false, -1), font, lineSpacing);
    if (!fixedWidth) {
        fit.recordWidth = measured.cx;
        fit.windowWidth = measured.cx + left + right;
    }
    if (!fixedHeight) {
        fit.recordHeight = measured.cy;
        fit.windowHeight = measured.cy + top + bottom;
    }
    return fit;
}

// Re-fits a control to its text with the font given, sizes its window and repaints.
void refit(TextControl *control, HFONT measuringFont, UINT swpFlags)
{
    const Fit fit = fitToText(control->text, measuringFont, control->lineSpacing, control->paddingLeft,
                              control->paddingTop, control->paddingRight, control->paddingBottom, control->fixedWidth,
                              control->fixedHeight, control->width, control->height);
    control->width = fit.recordWidth;
    control->height = fit.recordHeight;
    SetWindowPos(control->window, nullptr, 0, 0, fit.windowWidth, fit.windowHeight, swpFlags);
    repaint(control);
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

INT_PTR CreateTextControl(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text,
                          UINT32 flags)
{
    std::wstring copy;
    try {
        copy = text ? text : L"";
    } catch (const std::bad_alloc &) {
        return 0;
    }
    if (!IsWindow(parent))
        return 0;
    ControlIdEntry *entry = allocateControlId(int64_t(id));
    if (!entry)
        return 0;
    const int64_t controlId = entry->id;
    // Without its font (the system refused it) the text would be drawn in the
    // device context's own font for good: no control.
    const long refusedBefore = rt::systemRefusals();
    makeDefaultFont();
    if (rt::systemRefusals() != refusedBefore) {
        releaseControlId(controlId);
        return 0;
    }

    const TextControlDefaults &d = textControlDefaults;
    Fit fit = {width, height, width, height};
    if (width == 0 || height == 0)
        fit = fitToText(copy, defaultFont(), d.lineSpacing, d.paddingLeft, d.paddingTop, d.paddingRight,
                        d.paddingBottom, width, height, width, height);

    // Every failure from here on gives the ID back and frees what was made.
    INT_PTR panel = CreatePanelEx(Ostrel_Any, parent, x, y, fit.windowWidth, fit.windowHeight, textControlWindowProc);
    HWND window = panel ? GetPanelExWindow(panel, -1) : nullptr;
    if (!window) {
        releaseControlId(controlId);
        return 0;
    }
    const INT_PTR background =
        (flags & TEXTCONTROL_BACKGROUND) && d.backgroundValue != 0 ? INT_PTR(d.backgroundValue) : -1;
    HWND page = AddPanelExPageWithImage(reinterpret_cast<INT_PTR>(window), background, nullptr, 0, 0, 0, 0,
                                        PANELEXPAGE_NOAUTOPARENT);
    TextControl *control = page ? new (std::nothrow) TextControl : nullptr;
    if (!control) {
        FreePanelEx(reinterpret_cast<INT_PTR>(window));
        releaseControlId(controlId);
        return 0;
    }
    control->id = int32_t(controlId);
    control->window = window;
    control->width = fit.recordWidth;
    control->height = fit.recordHeight;
    control->fixedWidth = width;
    control->fixedHeight = height;
    control->text.swap(copy);
    control->flags = flags;
    control->paddingLeft = d.paddingLeft;
    control->paddingTop = d.paddingTop;
    control->paddingRight = d.paddingRight;
    control->paddingBottom = d.paddingBottom;
    control->font = defaultFont();
    control->textColour = d.textColour;
    control->backgroundColour = d.backgroundColour;
    control->backgroundValue = d.backgroundValue;
    control->antiAliased = d.antiAliased;
    control->lineSpacing = d.lineSpacing;
    controlRecords().attach(window, control);
    if (!SetPropW(window, MAKEINTATOM(textControlAtom), control) || !setPanelExTextAccess(window, &textAccess)) {
        {
            rt::MutexLock hold(textLock());
            controlRecords().detach(window);
        }
        delete control;
        FreePanelEx(reinterpret_cast<INT_PTR>(window));
        releaseControlId(controlId);
        return 0;
    }
    entry->window.store(window);
    return id == Ostrel_Any ? INT_PTR(controlId) : reinterpret_cast<INT_PTR>(window);
}

// ---- Painting ----------------------------------------------------------------------------------

namespace {

void paintControl(TextControl *control, HWND window, HDC dc)
{
    SetBkMode(dc, TRANSPARENT);
    RECT client = {};
    GetClientRect(window, &client);
    control->width = client.right;
    control->height = client.bottom;
    const int32_t width = control->width, height = control->height;
    const uint32_t flags = control->flags;

    if (flags & TEXTCONTROL_FILLBACKGROUND) {
        if (HBRUSH brush = CreateSolidBrush(control->backgroundColour)) {
            FillRect(dc, &client, brush);
            DeleteObject(brush);
        }
    }
    RECT box = {control->paddingLeft, control->paddingTop, width - control->paddingRight,
                height - control->paddingBottom};

    HFONT made = nullptr;
    if (control->font) {
        LOGFONTW description = {};
        if (GetObjectW(control->font, sizeof(description), &description)) {
            if (control->antiAliased)
                description.lfQuality = ANTIALIASED_QUALITY;
            made = CreateFontIndirectW(&description);
        }
    }
    SelectedObject font(dc, made);

    const std::wstring shown = reduceHyperlinks(control->text, true, control->hotIndex);
    formattedTextLineSpacing = control->lineSpacing;
    const int plain = (flags & TEXTCONTROL_NOMARKUP) ? FORMATTEXT_PLAIN : 0;
    RECT measured = {0, 0, 0, 0};
    drawFormattedText(dc, shown.c_str(), &measured, nullptr, FORMATTEXT_MEASURE | plain, HWND(-1));
    const int tw = measured.right, th = measured.bottom - measured.top;

    if (flags & TEXTCONTROL_CENTRE) {
        const int available = width - control->paddingLeft - control->paddingRight;
        box.left = control->paddingLeft + (available / 2 - tw / 2);
    } else if (flags & TEXTCONTROL_RIGHT) {
        box.left = width - control->paddingRight - tw;
    }
    if (flags & TEXTCONTROL_VCENTRE)
        box.top = control->paddingTop + ((height - control->paddingTop - control->paddingBottom) / 2 - th / 2);
    if (box.left < control->paddingLeft)
        box.left = control->paddingLeft;
    if (box.top < control->paddingTop)
        box.top = control->paddingTop;

    if (!plain) {
        RECT areas = box;
        drawFormattedText(dc, shown.c_str(), &areas, nullptr, FORMATTEXT_MEASURE | FORMATTEXT_LINKS, window,
                          &control->links);
    }
    // The text colour is set only now: measuring leaves the colour of the
    // text's last colour code in the DC, which would otherwise become the base
    // colour of the drawing (also with the colour codes switched off).
    SetTextColor(dc, control->textColour);
    int drawFlags = FORMATTEXT_TOP | plain;
    if (flags & TEXTCONTROL_NOCOLOURCODES)
        drawFlags |= FORMATTEXT_NOCOLOUR;
    if (flags & TEXTCONTROL_ENDELLIPSIS)
        drawFlags |= FORMATTEXT_ENDELLIPSIS;
    if (flags & TEXTCONTROL_PATHELLIPSIS)
        drawFlags |= FORMATTEXT_PATHELLIPSIS;
    drawFormattedText(dc, shown.c_str(), &box, nullptr, drawFlags, window);

    if (made) {
        font.restore();
        DeleteObject(made);
    }
}

// ---- Hyperlink tracking ----------------------------------------------------------------------
//
//   hot index   pointer move onto link k   move off every link   leave         press
//   -1          k hot, hover k, repaint    nothing               nothing       nothing
//   j           (k != j) hover k, repaint  hover -1, repaint     hover -1,     click j
//                                                                repaint
// "hover" and "click" are WM_HYPERLINKHOVER and WM_HYPERLINKCLICK posted to
// the control's parent. A control without links ignores the pointer.

void postToParent(TextControl *control, UINT message, WPARAM wParam)
{
    PostMessageW(GetParent(control->window), message, wParam, 0);
}

void onMouseMove(TextControl *control, HWND window, LPARAM lParam)
{
    const int x = int(uint16_t(LOWORD(lParam))), y = int(uint16_t(HIWORD(lParam)));
    if (control->links.empty())
        return;
    control->hotIndex = -1;
    control->hotLinkId = -1;
    for (size_t i = 0; i < control->links.size(); ++i) {
        const HyperlinkArea &area = control->links[i];
        if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom) {
            control->hotIndex = int32_t(i);
            control->hotLinkId = area.linkId;
            break;
        }
    }
    SetPanelExPageCursor(reinterpret_cast<INT_PTR>(control->window), 0,
                         reinterpret_cast<INT_PTR>(control->hotIndex != -1 ? handCursor : arrowCursor));
    if (control->hotIndex != control->previousHotIndex) {
        postToParent(control, WM_HYPERLINKHOVER, control->hotIndex == -1 ? WPARAM(-1) : WPARAM(control->hotLinkId));
        repaint(control);
    }
    if (!control->leaveTracking) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        TrackMouseEvent(&track);
        control->leaveTracking = 1;
    }
    control->previousHotIndex = control->hotIndex;
}

void onLButtonDown(TextControl *control)
{
    if (control->hotIndex != -1)
        postToParent(control, WM_HYPERLINKCLICK, WPARAM(control->hotLinkId));
}

void onMouseLeave(TextControl *control)
{
    if (!control->leaveTracking)
        return;
    control->leaveTracking = 0;
    if (control->hotIndex == -1)
        return;
    control->hotIndex = control->hotLinkId = control->previousHotIndex = -1;
    repaint(control);
    postToParent(control, WM_HYPERLINKHOVER, WPARAM(-1));
}

void onNcDestroy(TextControl *control, HWND window)
{
    RemovePropW(window, MAKEINTATOM(textControlAtom));
    {
        rt::MutexLock hold(textLock());
        controlRecords().detach(window);
    }
    releaseControlId(control->id);
    delete control;
}

}  // namespace

// ---- Message procedure ----------------------------------------------------------------------------

LRESULT CALLBACK textControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TextControl *control = controlOfCallbackWindow(window);
    if (!control)
        return 0;
    switch (message) {
    case WM_PAINT:
        if (wParam)
            paintControl(control, window, reinterpret_cast<HDC>(wParam));
        break;
    case WM_MOUSEMOVE:
        onMouseMove(control, window, lParam);
        break;
    case WM_LBUTTONDOWN:
        onLButtonDown(control);
        break;
    case WM_MOUSELEAVE:
        onMouseLeave(control);
        break;
    case WM_NCDESTROY:
        if (window == control->window)
            onNcDestroy(control, window);
        break;
    default:
        break;
    }
    return 0;
}

// ---- Setters and getters -------------------------------------------------------------------------

int SetTextControlColours(INT_PTR value, COLORREF text, COLORREF background)
{
    if (value == -1) {
        textControlDefaults.textColour = text;
        textControlDefaults.backgroundColour = background;
        return 1;
    }
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->textColour = text;
    control->backgroundColour = background;
    repaint(control);
    return 1;
}

int SetTextControlFont(INT_PTR value, HFONT font, BYTE antiAliased)
{
    font = font ? resolveFontHandle(font) : nullptr;
    if (value == -1) {
        textControlDefaults.antiAliased = antiAliased;
        if (!font)
            return 0;
        textControlDefaults.font = int32_t(reinterpret_cast<INT_PTR>(font));
        return 1;
    }
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->font = font;
    control->antiAliased = antiAliased;
    // Measured in the font as it will be drawn (quality included).
    LOGFONTW description = {};
    if (font)
        GetObjectW(font, sizeof(description), &description);
    if (antiAliased)
        description.lfQuality = ANTIALIASED_QUALITY;
    HFONT measuring = CreateFontIndirectW(&description);
    refit(control, measuring, SWP_NOMOVE);
    if (measuring)
        DeleteObject(measuring);
    return 1;
}

int SetTextControlPadding(INT_PTR value, int left, int top, int right, int bottom)
{
    if (value == -1) {
        textControlDefaults.paddingLeft = left;
        textControlDefaults.paddingTop = top;
        textControlDefaults.paddingRight = right;
        textControlDefaults.paddingBottom = bottom;
        return 1;
    }
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->paddingLeft = left;
    control->paddingTop = top;
    control->paddingRight = right;
    control->paddingBottom = bottom;
    refit(control, control->font, SWP_NOMOVE | SWP_NOZORDER);
    return 1;
}

int SetTextControlLineSpacing(INT_PTR value, int spacing)
{
    if (value == -1) {
        textControlDefaults.lineSpacing = spacing;
        return 0;
    }
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->lineSpacing = spacing;
    refit(control, control->font, SWP_NOMOVE | SWP_NOZORDER);
    return 1;
}

int SetTextControlSize(INT_PTR value, int width, int height)
{
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->fixedWidth = control->width = width;
    control->fixedHeight = control->height = height;
    refit(control, control->font, SWP_NOMOVE | SWP_NOZORDER);
    return 1;
}

int SetTextControlText(INT_PTR value, const wchar_t *text)
{
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    std::wstring copy;
    try {
        copy = text ? text : L"";
    } catch (const std::bad_alloc &) {
        return 0;
    }
    {
        rt::MutexLock hold(textLock());
        control->text.swap(copy);
    }
    refit(control, control->font, SWP_NOMOVE | SWP_NOZORDER);
    return 1;
}

int SetTextControlBackground(INT_PTR value, INT_PTR background)
{
    if (value == -1) {
        textControlDefaults.backgroundValue = background;
        return 1;
    }
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->backgroundValue = background;
    // The page takes a value that is no live fill as none (render/looks/page_looks.cpp).
    const INT_PTR keep = PANELEXPAGE_KEEP;
    SetPanelExPageBackground(reinterpret_cast<INT_PTR>(control->window), 0, background, reinterpret_cast<HANDLE>(keep),
                             keep, keep, keep, keep, keep, (control->flags & TEXTCONTROL_BACKGROUND) ? 0 : 1);
    return 1;
}

int SetTextControlFlags(INT_PTR value, UINT32 flags)
{
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    control->flags = flags;
    const INT_PTR keep = PANELEXPAGE_KEEP;
    const INT_PTR window = reinterpret_cast<INT_PTR>(control->window);
    if (!(flags & TEXTCONTROL_BACKGROUND))
        SetPanelExPageBackground(window, 0, -1, reinterpret_cast<HANDLE>(keep), keep, keep, keep, keep, keep, 1);
    else if (control->backgroundValue != 0)
        SetPanelExPageBackground(window, 0, INT_PTR(control->backgroundValue), reinterpret_cast<HANDLE>(keep), keep,
                                 keep, keep, keep, keep, 1);
    repaint(control);
    return 1;
}

UINT32 GetTextControlFlags(INT_PTR value)
{
    TextControl *control = getTextControl(value);
    return control ? control->flags : 0;
}

const wchar_t *GetTextControlText(INT_PTR value)
{
    std::wstring text;
    {
        rt::MutexLock hold(textLock());
        if (TextControl *control = getTextControl(value))
            text = control->text;
    }
    return returnPublicText(text);
}

int GetTextControlWidth(INT_PTR value)
{
    TextControl *control = getTextControl(value);
    RECT r;
    if (!control || !GetWindowRect(control->window, &r))
        return 0;
    return r.right - r.left;
}

int GetTextControlHeight(INT_PTR value)
{
    TextControl *control = getTextControl(value);
    RECT r;
    if (!control || !GetWindowRect(control->window, &r))
        return 0;
    return r.bottom - r.top;
}

HWND GetTextControlHandle(INT32 id)
{
    HWND window = getControlWindow(id);
    return window && controlRecords().find(window) ? window : nullptr;
}

int MeasureTextControlText(INT_PTR value, const wchar_t *text, LONGLONG *width, LONGLONG *height)
{
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    const SIZE size = measureText(text ? text : L"", control->font, control->lineSpacing);
    if (width)
        *width = LONGLONG(control->paddingLeft) + control->paddingRight + size.cx;
    if (height)
        *height = LONGLONG(control->paddingTop) + control->paddingBottom + size.cy;
    return 1;
}

int FreeTextControl(INT_PTR value)
{
    TextControl *control = getTextControl(value);
    if (!control)
        return 0;
    DestroyWindow(control->window);
    return 1;
}
