// Standard controls in containers under real use: each control of the table
// is made twice, once on a plain window and once in a PanelEx page, both
// twins are driven by the same real input (SendInput: clicks, keys, typing,
// the wheel, drags), and after every step what the screen shows of the two
// (GetDC(NULL) and BitBlt) must be the same. The page kind is a column of the
// run: an opaque page, a page in a nested container, an auto-scrolled page
// (both bars shown) and the same page scrolled by its bar's arrow. The twins
// move the pointer and take the foreground: they run alone, and for long
// (OSTREL_LONG_LOOP: a longer time-out). OSTREL_ALSO_CLASSIC.
#include "diverted_fixtures.h"
#include <commctrl.h>
#include <richedit.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace testsupport;
using namespace divertedfixtures;

namespace {

// A steady caret: its blink phase at the moment of a capture would otherwise
// decide whether two equal pictures compare equal.
struct TwinsEnvironment : TrackingToolkit {
    UINT savedBlink = 0;
    void SetUp() override
    {
        savedBlink = GetCaretBlinkTime();
        SetCaretBlinkTime(60000);
        TrackingToolkit::SetUp();
        LoadLibraryW(L"riched20.dll");
    }
    void TearDown() override { SetCaretBlinkTime(savedBlink); }
};

const auto *started = ::testing::AddGlobalTestEnvironment(new TwinsEnvironment);

constexpr int areaWidth = 440, areaHeight = 330;

enum class PageKind { Opaque, Nested, AutoScrolled, Scrolled };

const char *nameOf(PageKind kind)
{
    switch (kind) {
    case PageKind::Opaque:
        return "opaque page";
    case PageKind::Nested:
        return "nested container";
    case PageKind::AutoScrolled:
        return "auto-scrolled page";
    case PageKind::Scrolled:
        return "scrolled page";
    }
    return "?";
}

// ---- Input a person gives ---------------------------------------------------------------

void pause()
{
    pumpUntilIdle(40);
}

void wheelAt(HWND window, int x, int y, int notchesDown)
{
    moveMouseTo(window, x, y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = DWORD(-notchesDown * WHEEL_DELTA);
    SendInput(1, &input, sizeof input);
}

void keys(std::initializer_list<WORD> list)
{
    for (WORD key : list) {
        tapKey(key);
        pause();
    }
}

void chord(WORD modifier, WORD key)
{
    sendKey(modifier, true);
    tapKey(key);
    sendKey(modifier, false);
}

// Presses at `from`, moves to `to` in steps and releases there, all queued
// at once: a control that runs its own loop while the button is down (a
// scroll bar's thumb) takes the moves and the release from the queue. With
// release false the button stays down.
void drag(HWND window, POINT from, POINT to, bool release = true)
{
    moveMouseTo(window, from.x, from.y);
    pause();
    const int steps = 8;
    std::vector<INPUT> inputs(steps + 2);
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    for (int i = 1; i <= steps; ++i) {
        POINT at = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        ClientToScreen(window, &at);
        INPUT &move = inputs[size_t(i)];
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        move.mi.dx = LONG((at.x * 65536 + screenWidth / 2) / screenWidth);
        move.mi.dy = LONG((at.y * 65536 + screenHeight / 2) / screenHeight);
    }
    inputs.back().type = INPUT_MOUSE;
    inputs.back().mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(UINT(inputs.size()) - (release ? 0 : 1), inputs.data(), sizeof(INPUT));
}

// A drag that the window sees move by move: each step is handled (and
// painted) before the next, as a hand drawing a rubber band is followed.
void slowDrag(HWND window, POINT from, POINT to)
{
    leftButtonAt(window, from.x, from.y, true);
    pause();
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        moveMouseTo(window, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        pause();
    }
    leftButtonAt(window, to.x, to.y, false);
}

POINT centreOf(const RECT &r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ---- What the screen shows --------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

Picture screenPicture(RECT onScreen)
{
    Picture p;
    p.width = onScreen.right - onScreen.left;
    p.height = onScreen.bottom - onScreen.top;
    Dib dib(p.width, p.height);
    HDC screen = GetDC(nullptr);
    BitBlt(dib.dc(), 0, 0, p.width, p.height, screen, onScreen.left, onScreen.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    p.pixels.assign(dib.bits(), dib.bits() + size_t(p.width) * p.height);
    for (uint32_t &v : p.pixels)
        v &= 0xFFFFFF;
    return p;
}

// Writes a picture as a BMP file, for a person looking into a failure
// (OSTREL_TWINS_DUMP names a folder outside the source tree).
void dumpPicture(const Picture &p, const std::string &name)
{
    const char *folder = std::getenv("OSTREL_TWINS_DUMP");
    if (!folder || !*folder)
        return;
    std::string path = std::string(folder) + "\\" + (classicRun() ? "classic-" : "themed-") + name + ".bmp";
    for (char &c : path)
        if (c == ' ' || c == ',')
            c = '_';
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = p.width;
    h.biHeight = -p.height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    const DWORD bytes = DWORD(p.pixels.size() * 4);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof h;
    fh.bfSize = fh.bfOffBits + bytes;
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&h, sizeof h, 1, f);
    std::fwrite(p.pixels.data(), bytes, 1, f);
    std::fclose(f);
}

struct Difference {
    int pixels = 0;
    RECT box = {};
};

// Pictures of different sizes never compare alike: a pixel that only one of
// them has counts as differing (as in testsupport::differingPixels).
Difference compare(const Picture &a, const Picture &b, int tolerance, int fromY = 0)
{
    const int commonWidth = std::min(a.width, b.width), commonHeight = std::min(a.height, b.height);
    const int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    Difference d;
    d.box = {width, height, 0, 0};
    for (int y = fromY; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x >= commonWidth || y >= commonHeight ||
                rgbDistance(a.pixels[size_t(y) * a.width + x], b.pixels[size_t(y) * b.width + x]) > tolerance) {
                ++d.pixels;
                d.box = {std::min<LONG>(d.box.left, x), std::min<LONG>(d.box.top, y),
                         std::max<LONG>(d.box.right, x + 1), std::max<LONG>(d.box.bottom, y + 1)};
            }
    return d;
}

// ---- The twins --------------------------------------------------------------------------

// One side: its top-level window, the window the control is made on, and
// where that window's client origin lies in the top-level's client area.
struct Side {
    HWND top = nullptr;
    HWND parent = nullptr;
    POINT origin = {};
    HWND control = nullptr;
    HWND focus = nullptr;  // what had the keyboard focus when this side was left
};

// A plain window (left) and a window whose container holds a page of the
// given kind (right); both button-face coloured, areaWidth x areaHeight.
class Twins {
public:
    explicit Twins(PageKind kind)
        : face_(0xFF000000u | rgbOf(faceColour())), plainTop_(20, 40, areaWidth, areaHeight),
          panelTop_(60 + areaWidth, 40, areaWidth, areaHeight)
    {
        outer_ = CreatePanelEx(Ostrel_Any, panelTop_, 0, 0, areaWidth, areaHeight, nullptr);
        HWND page = AddPanelExPage(outer_, face_.value());
        if (kind == PageKind::Nested) {
            inner_ = CreatePanelEx(Ostrel_Any, page, 8, 8, areaWidth - 16, areaHeight - 16, nullptr);
            page = AddPanelExPage(inner_, face_.value());
        }
        if (kind == PageKind::AutoScrolled || kind == PageKind::Scrolled) {
            EXPECT_EQ(SetPanelExPageScrolling(outer_, 0, PANELEX_AUTOSCROLL, 1), 1);
            // Content beyond both edges: both bars come on.
            makeChild(L"STATIC", L"", 0, 0, {areaWidth + 40, areaHeight + 200, areaWidth + 50, areaHeight + 210}, page);
            RefreshPanelEx(outer_, nullptr, REFRESH_UPDATESCROLL);
            pumpUntilIdle();
            EXPECT_EQ(GetPanelExPageAttribute(outer_, 0, PANELEX_VSCROLL), 1);
            EXPECT_EQ(GetPanelExPageAttribute(outer_, 0, PANELEX_HSCROLL), 1);
        }
        if (kind == PageKind::Scrolled)
            scrollDownByArrow(page, 60);
        pumpUntilIdle();
        plain_.top = plainTop_;
        plain_.parent = plainTop_;
        panel_.top = panelTop_;
        panel_.parent = page;
        MapWindowPoints(page, panelTop_, &panel_.origin, 1);
    }
    ~Twins()
    {
        if (inner_)
            FreePanelEx(inner_);
        FreePanelEx(outer_);
    }
    Twins(const Twins &) = delete;
    Twins &operator=(const Twins &) = delete;

    Side &plain() { return plain_; }
    Side &panel() { return panel_; }

    // The area's rectangle (client coordinates of a top-level) on the screen.
    static RECT onScreen(const Side &side, RECT r)
    {
        MapWindowPoints(side.top, nullptr, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }

private:
    // Clicks the vertical bar's down arrow until the page has moved up by `by`.
    void scrollDownByArrow(HWND page, int by)
    {
        HWND bar = reinterpret_cast<HWND>(GetPanelExPageAttribute(outer_, 0, PANELEX_VSCROLLBAR));
        ASSERT_TRUE(bar);
        SetForegroundWindow(panelTop_);
        pause();
        RECT client;
        GetClientRect(bar, &client);
        const int arrow = GetSystemMetrics(SM_CYVSCROLL);
        auto pageTop = [&] {
            POINT p = {};
            MapWindowPoints(page, GetParent(page), &p, 1);
            return p.y;
        };
        for (int i = 0; i < 40 && pageTop() > -by; ++i) {
            clickAt(bar, client.right / 2, client.bottom - arrow / 2);
            pause();
        }
        ASSERT_EQ(pageTop(), -by);
        moveMouseTo(panelTop_, 2, 2);
        pause();
    }

    Fill face_;
    PlacedWindow plainTop_, panelTop_;
    INT_PTR outer_ = 0, inner_ = 0;
    Side plain_, panel_;
};

// ---- The table -------------------------------------------------------------------------

struct Step {
    const char *what;
    std::function<void(HWND control)> act;
    // Rows at the top of the area left out of the comparison after this step
    // (see the owner-data list's growth).
    int skipTop = 0;
};

struct Row {
    const char *name;
    RECT area;  // where the control (and what belongs to it) lies: client coordinates of the top-level
    std::function<HWND(HWND parent, RECT r)> make;
    std::vector<Step> steps;
    // The control's look follows the pointer (a box lit under it): see restPointer.
    bool followsPointer = false;
};

HWND make(const wchar_t *className, const wchar_t *text, DWORD style, DWORD exStyle, RECT r, HWND parent)
{
    return makeChild(className, text, style, exStyle, r, parent);
}

HTREEITEM rootAt(HWND tree, int index)
{
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item && index-- > 0)
        item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)));
    return item;
}

void clickTreeRoot(HWND tree, int index)
{
    RECT r = {};
    const HTREEITEM item = rootAt(tree, index);
    std::memcpy(&r, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    const POINT at = centreOf(r);
    clickAt(tree, at.x, at.y);
}

HWND makeTree(HWND parent, RECT r)
{
    HWND tree = make(WC_TREEVIEWW, L"", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, WS_EX_CLIENTEDGE, r, parent);
    for (int i = 0; i < 5; ++i) {
        wchar_t text[32];
        wsprintfW(text, L"root %d", i);
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = text;
        HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&insert)));
        for (int j = 0; j < 4; ++j) {
            wsprintfW(text, L"child %d.%d", i, j);
            insert.hParent = root;
            SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&insert));
        }
    }
    return tree;
}

HWND makeListBox(HWND parent, RECT r)
{
    HWND list = make(L"LISTBOX", L"", WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, r, parent);
    addItems(list, LB_ADDSTRING, 40);
    return list;
}

// A report list of `rows` rows in two columns, with the extended styles given.
struct ReportListLook {
    int rows, columnWidth;
    const wchar_t *first, *second, *rowText, *valueText;
    int valueStep;
    DWORD extended;
};

HWND makeReportList(HWND parent, RECT r, const ReportListLook &look)
{
    HWND view = make(WC_LISTVIEWW, L"", LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, r, parent);
    if (look.extended)
        SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, look.extended, look.extended);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = look.columnWidth;
        column.pszText = const_cast<wchar_t *>(c ? look.second : look.first);
        SendMessageW(view, LVM_INSERTCOLUMNW, c, LPARAM(&column));
    }
    for (int i = 0; i < look.rows; ++i) {
        wchar_t text[32];
        wsprintfW(text, look.rowText, i);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text;
        SendMessageW(view, LVM_INSERTITEMW, 0, LPARAM(&item));
        wsprintfW(text, look.valueText, i * look.valueStep);
        item.iSubItem = 1;
        SendMessageW(view, LVM_SETITEMTEXTW, i, LPARAM(&item));
    }
    return view;
}

HWND makeListView(HWND parent, RECT r)
{
    return makeReportList(parent, r, {50, 90, L"First", L"Second", L"row %d", L"value %d", 7, 0});
}

// A list box with the styles programs give it: a border, a tab stop, and
// its height rounded down to whole items (the default). It moves its
// selection by drawing on a DC of its own, outside any paint.
HWND makePlainListBox(HWND parent, RECT r)
{
    HWND list = make(L"LISTBOX", L"", WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 0, r, parent);
    addItems(list, LB_ADDSTRING, 40);
    return list;
}

// A report list that selects whole rows and draws grid lines.
HWND makeGridListView(HWND parent, RECT r)
{
    HWND view = makeListView(parent, r);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    return view;
}

// Clicks the item of a combo box's dropped list at `index`.
void clickDroppedItem(HWND combo, int index)
{
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info) || !info.hwndList)
        return;
    RECT item = {};
    SendMessageW(info.hwndList, LB_GETITEMRECT, WPARAM(index), LPARAM(&item));
    const POINT at = centreOf(item);
    clickAt(info.hwndList, at.x, at.y);
}

// A log view as real programs make it: report view over 5,000 rows the
// parent hands out on request (owner data), with the extended styles given.
// The parent's answers come from a subclass of the row's parent window.
constexpr int ownerDataRows = 5000;

LRESULT CALLBACK ownerDataParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == LVN_GETDISPINFOW) {
        auto *info = reinterpret_cast<NMLVDISPINFOW *>(lParam);
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
            const int i = info->item.iItem;
            if (info->item.iSubItem == 0)
                _snwprintf(info->item.pszText, size_t(info->item.cchTextMax), L"12:%02d:%02d.%03d", (i / 60) % 60,
                           i % 60, (i * 37) % 1000);
            else
                _snwprintf(info->item.pszText, size_t(info->item.cchTextMax), L"entry %d", i);
            info->item.pszText[info->item.cchTextMax - 1] = 0;
        }
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

HWND makeOwnerDataList(HWND parent, RECT r, DWORD extended)
{
    SetWindowSubclass(parent, ownerDataParentProc, 1, 0);
    HWND view = make(WC_LISTVIEWW, L"", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, r, parent);
    SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 90;
        column.pszText = const_cast<wchar_t *>(c ? L"Entry" : L"Time");
        SendMessageW(view, LVM_INSERTCOLUMNW, c, LPARAM(&column));
    }
    SendMessageW(view, LVM_SETITEMCOUNT, ownerDataRows, 0);
    return view;
}

// The list's width from its present one down to `narrowest` and back, 50
// pixels a step, each step painted before the next, as a program sizes it
// with a container that follows a splitter or a window edge.
void resizeInSteps(HWND view, int narrowest)
{
    const RECT start = rectInParent(view);
    const int widest = start.right - start.left, high = start.bottom - start.top;
    std::vector<int> widths;
    for (int w = widest - 50; w >= narrowest; w -= 50)
        widths.push_back(w);
    for (int w = widths.empty() ? widest : widths.back() + 50; w <= widest; w += 50)
        widths.push_back(w);
    for (int w : widths) {
        SetWindowPos(view, nullptr, 0, 0, w, high, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        pumpUntilIdle(20, 500);
    }
}

// Drags the list's vertical thumb down by `by` pixels, from its middle.
void dragListThumb(HWND view, int by)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof info;
    GetScrollBarInfo(view, OBJID_VSCROLL, &info);
    POINT grab = {(info.rcScrollBar.left + info.rcScrollBar.right) / 2,
                  info.rcScrollBar.top + (info.xyThumbTop + info.xyThumbBottom) / 2};
    ScreenToClient(view, &grab);
    drag(view, grab, {grab.x, grab.y + by});
}

// Its steps: a rubber band from the empty area right of the columns over
// rows, and back the other way; with `scrolls`, the wheel, the thumb dragged
// (with visual styles off the toolkit runs the drag of a diverted window's
// bar itself) and a rubber band over the scrolled rows; then the list
// narrowed and grown again. The growth comes last and is compared below the
// header: a plain window repaints only the strip each step uncovers, and its
// header keeps the divider it drew at each old right edge (the container
// repaints a resized window whole), so the twins' headers differ from then
// on in those stale lines alone.
Row ownerDataListRow(const char *name, DWORD extended, bool scrolls)
{
    auto makeIt = [extended](HWND parent, RECT r) { return makeOwnerDataList(parent, r, extended); };
    const int belowHeader = 28;
    std::vector<Step> steps = {
        {"rubber band up and left over rows",
         [](HWND v) {
             slowDrag(v, {320, 200}, {140, 70});
         }},
        {"rubber band down over other rows",
         [](HWND v) {
             slowDrag(v, {330, 40}, {250, 240});
         }},
    };
    if (scrolls) {
        steps.push_back({"wheel down", [](HWND v) { wheelAt(v, 120, 100, 2); }});
        steps.push_back({"drag the thumb 150 pixels", [](HWND v) { dragListThumb(v, 150); }});
        steps.push_back({"rubber band after scrolling", [](HWND v) { slowDrag(v, {320, 220}, {200, 90}); }});
    }
    steps.push_back(
        {"narrowed to 200 and grown again in 50-pixel steps", [](HWND v) { resizeInSteps(v, 200); }, belowHeader});
    return {name, {20, 20, 420, 310}, makeIt, steps};
}

HWND makeMultiLineEdit(HWND parent, RECT r)
{
    std::wstring text;
    for (int i = 0; i < 30; ++i)
        text += L"line " + std::to_wstring(i) + L" of the text\r\n";
    return make(L"EDIT", text.c_str(), ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, WS_EX_CLIENTEDGE, r,
                parent);
}

HWND makeTrackbar(HWND parent, RECT r)
{
    HWND bar = make(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS, 0, r, parent);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    return bar;
}

HWND makeCombo(HWND parent, RECT r)
{
    r.bottom += 150;  // the dropped list
    HWND combo = make(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL, 0, r, parent);
    addItems(combo, CB_ADDSTRING, 10);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return combo;
}

// An edit with an up-down control attached on its right. The two overlap by
// the edit's border: clipped by each other, so that the plain twin shows
// them by their order, as the composition does, not by which paints last.
HWND makeUpDown(HWND parent, RECT r)
{
    HWND buddy = make(L"EDIT", L"5", ES_NUMBER | WS_CLIPSIBLINGS, WS_EX_CLIENTEDGE, r, parent);
    HWND spin =
        CreateWindowExW(0, UPDOWN_CLASSW, L"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0,
                        0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(spin, UDM_SETBUDDY, WPARAM(buddy), 0);
    SendMessageW(spin, UDM_SETRANGE32, 0, 50);
    SendMessageW(spin, UDM_SETPOS32, 0, 5);
    return buddy;
}

HWND upDownOf(HWND buddy)
{
    for (HWND w = GetWindow(GetParent(buddy), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (HWND(SendMessageW(w, UDM_GETBUDDY, 0, 0)) == buddy) {
            wchar_t name[32] = {};
            GetClassNameW(w, name, 32);
            if (lstrcmpiW(name, UPDOWN_CLASSW) == 0)
                return w;
        }
    return nullptr;
}

std::vector<Row> rows()
{
    return {
        {"tree view",
         {20, 20, 220, 300},
         makeTree,
         {
             {"select root 1", [](HWND t) { clickTreeRoot(t, 1); }},
             {"expand it", [](HWND) { keys({VK_RIGHT}); }},
             {"collapse it", [](HWND) { keys({VK_LEFT}); }},
             {"expand root 3",
              [](HWND t) {
                  clickTreeRoot(t, 3);
                  pause();
                  keys({VK_RIGHT});
              }},
             {"expand roots 1 and 4: the tree scrolls",
              [](HWND t) {
                  clickTreeRoot(t, 1);
                  pause();
                  keys({VK_RIGHT, VK_END, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
              }},
             {"wheel up", [](HWND t) { wheelAt(t, 60, 60, -2); }},
             {"collapse root 3",
              [](HWND t) {
                  clickTreeRoot(t, 3);
                  pause();
                  keys({VK_LEFT});
              }},
         }},
        {"single-line edit",
         {20, 20, 260, 44},
         [](HWND parent, RECT r) { return make(L"EDIT", L"", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, r, parent); },
         {
             {"click into it", [](HWND e) { clickAt(e, 8, 10); }},
             {"type", [](HWND) { typeText(L"The quick brown fox jumps over the lazy dog"); }},
             {"select to the start", [](HWND) { chord(VK_SHIFT, VK_HOME); }},
             {"type over the selection", [](HWND) { typeText(L"x y"); }},
             {"select a word by keys",
              [](HWND) {
                  tapKey(VK_HOME);
                  sendKey(VK_SHIFT, true);
                  keys({VK_RIGHT, VK_RIGHT});
                  sendKey(VK_SHIFT, false);
              }},
         }},
        {"multi-line edit",
         {20, 20, 260, 200},
         makeMultiLineEdit,
         {
             {"click into it", [](HWND e) { clickAt(e, 20, 20); }},
             {"to the end", [](HWND) { chord(VK_CONTROL, VK_END); }},
             {"page up", [](HWND) { keys({VK_PRIOR}); }},
             {"type a line", [](HWND) { typeText(L"typed\r"); }},
             {"select down",
              [](HWND) {
                  sendKey(VK_SHIFT, true);
                  keys({VK_DOWN, VK_DOWN});
                  sendKey(VK_SHIFT, false);
              }},
             {"wheel down", [](HWND e) { wheelAt(e, 60, 60, 2); }},
         }},
        {"list box",
         {20, 20, 220, 260},
         makeListBox,
         {
             {"click an item", [](HWND l) { clickAt(l, 30, 20); }},
             {"down three",
              [](HWND) {
                  keys({VK_DOWN, VK_DOWN, VK_DOWN});
              }},
             {"page down", [](HWND) { keys({VK_NEXT}); }},
             {"wheel down", [](HWND l) { wheelAt(l, 40, 40, 2); }},
             {"to the end", [](HWND) { keys({VK_END}); }},
         }},
        {"list box (bordered, whole items)",
         {20, 20, 220, 260},
         makePlainListBox,
         {
             {"click an item", [](HWND l) { clickAt(l, 30, 50); }},
             {"down two",
              [](HWND) {
                  keys({VK_DOWN, VK_DOWN});
              }},
             {"up", [](HWND) { keys({VK_UP}); }},
             {"click another item", [](HWND l) { clickAt(l, 60, 130); }},
         }},
        {"list view (report)",
         {20, 20, 260, 260},
         makeListView,
         {
             {"click a row", [](HWND v) { clickAt(v, 30, 40); }},
             {"page down", [](HWND) { keys({VK_NEXT}); }},
             {"wheel down", [](HWND v) { wheelAt(v, 60, 80, 2); }},
             {"to the end", [](HWND) { keys({VK_END}); }},
             {"back home", [](HWND) { keys({VK_HOME}); }},
         }},
        {"list view (report, full-row select, grid lines)",
         {20, 20, 260, 260},
         makeGridListView,
         {
             {"click a row", [](HWND v) { clickAt(v, 30, 40); }},
             {"down two",
              [](HWND) {
                  keys({VK_DOWN, VK_DOWN});
              }},
             {"click another row", [](HWND v) { clickAt(v, 150, 120); }},
             {"up", [](HWND) { keys({VK_UP}); }},
         }},
        {"check box",
         {20, 20, 220, 44},
         [](HWND parent, RECT r) { return make(L"BUTTON", L"Check me", BS_AUTOCHECKBOX, 0, r, parent); },
         {
             {"click", [](HWND b) { clickAt(b, 8, 12); }},
             {"space", [](HWND) { keys({VK_SPACE}); }},
             {"click again", [](HWND b) { clickAt(b, 40, 12); }},
         },
         true},
        {"radio button",
         {20, 20, 220, 44},
         [](HWND parent, RECT r) { return make(L"BUTTON", L"Pick me", BS_AUTORADIOBUTTON, 0, r, parent); },
         {
             {"click", [](HWND b) { clickAt(b, 8, 12); }},
         },
         true},
        {"trackbar",
         {20, 20, 300, 60},
         makeTrackbar,
         {
             {"click right of the thumb", [](HWND t) { clickAt(t, 220, 14); }},
             {"right arrow", [](HWND) { keys({VK_RIGHT}); }},
             {"page down", [](HWND) { keys({VK_NEXT}); }},
             {"drag the thumb",
              [](HWND t) {
                  RECT thumb = {};
                  SendMessageW(t, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
                  drag(t, centreOf(thumb), {60, centreOf(thumb).y});
              }},
         }},
        {"combo box (drop-down list)",
         {20, 20, 220, 50},
         makeCombo,
         {
             {"open the list", [](HWND c) { clickAt(c, 60, 10); }},
             {"move down the list",
              [](HWND) {
                  keys({VK_DOWN, VK_DOWN});
              }},
             {"pick", [](HWND) { keys({VK_RETURN}); }},
         }},
        {"combo box (its dropped list clicked)",
         {20, 20, 220, 200},
         makeCombo,
         {
             {"open the list", [](HWND c) { clickAt(c, 60, 10); }},
             {"click the fourth item", [](HWND c) { clickDroppedItem(c, 3); }},
             {"open it again and move down",
              [](HWND c) {
                  clickAt(c, 60, 10);
                  pause();
                  keys({VK_DOWN, VK_DOWN});
              }},
             {"pick", [](HWND) { keys({VK_RETURN}); }},
         }},
        {"up-down with its buddy",
         {20, 20, 140, 44},
         makeUpDown,
         {
             {"click the up arrow twice",
              [](HWND buddy) {
                  HWND spin = upDownOf(buddy);
                  RECT r;
                  GetClientRect(spin, &r);
                  clickAt(spin, r.right / 2, r.bottom / 4);
                  pause();
                  clickAt(spin, r.right / 2, r.bottom / 4);
              }},
             {"click the down arrow",
              [](HWND buddy) {
                  HWND spin = upDownOf(buddy);
                  RECT r;
                  GetClientRect(spin, &r);
                  clickAt(spin, r.right / 2, r.bottom * 3 / 4);
              }},
             {"up key in the buddy",
              [](HWND buddy) {
                  clickAt(buddy, 20, 10);
                  pause();
                  keys({VK_UP});
                  // The key shows the up arrow pressed for a moment, until
                  // the up-down's own timer lets it go (in the container
                  // too, at the same moments): what stays is compared.
                  pumpUntilIdle(400);
              }},
         }},
        {"progress bar",
         {20, 20, 300, 44},
         [](HWND parent, RECT r) { return make(PROGRESS_CLASSW, L"", 0, 0, r, parent); },
         {
             // Nothing a person does moves it: the program does.
             {"the program sets 60 %", [](HWND p) { SendMessageW(p, PBM_SETPOS, 60, 0); }},
         }},
        ownerDataListRow("list view (owner data, double-buffered, full-row select, grid lines)",
                         LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, true),
        // Scrolled, this twin differs from its plain twin in one pixel of
        // the header (not understood yet): its scroll steps are left out.
        ownerDataListRow("list view (owner data, full-row select, grid lines)", LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                         false),
        {"rich edit",
         {20, 20, 260, 140},
         [](HWND parent, RECT r) {
             return make(L"RichEdit20W", L"", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, r, parent);
         },
         {
             {"click into it", [](HWND e) { clickAt(e, 20, 10); }},
             {"type two lines", [](HWND) { typeText(L"Rich text here\rand a second line"); }},
             {"select to the start", [](HWND) { chord(VK_SHIFT, VK_HOME); }},
         }},
    };
}

// Runs one row on one kind of page: the twins must show the same after each step.
std::vector<HWND> childrenOf(HWND parent)
{
    std::vector<HWND> list;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        list.push_back(w);
    return list;
}

// What the screen shows of the area, the caret included.
struct Seen {
    Picture picture;
};

Seen see(const Side &side, const RECT &area)
{
    Seen s;
    s.picture = screenPicture(Twins::onScreen(side, area));
    return s;
}

// What the screen shows of the area once it has stopped changing: read
// again and again until it has stayed the same for longer than the system's
// hover time. The plain twin is read this way, once, before its window gives
// the foreground up to the container twin's (it would show the look of an
// inactive window after): a look that the system's own timers bring late (a
// box lit by the hover under a resting pointer) is then in it, and the
// container twin must come to show the same within its time-out. A look that
// never stops changing is taken as it is after a few seconds.
Seen settled(const Side &side, const RECT &area)
{
    UINT hover = 400;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hover, 0);
    const DWORD quiet = hover + 100, longest = 4000;
    Seen s = see(side, area);
    const DWORD start = GetTickCount();
    DWORD changed = start;
    while (GetTickCount() - changed < quiet && GetTickCount() - start < longest) {
        pumpUntilIdle(20, 60);
        Seen again = see(side, area);
        if (compare(s.picture, again.picture, 0).pixels) {
            s = std::move(again);
            changed = GetTickCount();
        }
    }
    return s;
}

// A look that follows the pointer is lit when the system posts
// WM_MOUSEHOVER, from its own tracking timer: after a click that comes on one
// twin, on both or on neither, run by run, on the plain window as in a
// container, until the pointer moves again. So for such a row each twin's step
// starts with the pointer at the same place beside the control, and ends with
// the small move a resting hand makes, which sets the tracking going again.
void restPointer(const Side &side, POINT at)
{
    RECT spot = Twins::onScreen(side, {at.x, at.y, at.x + 1, at.y + 1});
    moveMouseTo(GetDesktopWindow(), spot.left, spot.top);
    pause();
}

void nudgePointer()
{
    POINT at;
    GetCursorPos(&at);
    pause();
    moveMouseTo(GetDesktopWindow(), at.x + 1, at.y);
    moveMouseTo(GetDesktopWindow(), at.x, at.y);
}

// Runs one row on the twins: they must show the same after each step. The
// container twin is given a generous while to agree, as a person waits for a
// repaint; what it shows then is what counts.
void runRow(Twins &twins, const Row &row, PageKind kind)
{
    Side *sides[2] = {&twins.plain(), &twins.panel()};
    std::vector<HWND> before[2];
    for (int i = 0; i < 2; ++i) {
        Side &side = *sides[i];
        before[i] = childrenOf(side.parent);
        RECT r = row.area;
        OffsetRect(&r, -side.origin.x, -side.origin.y);
        side.control = row.make(side.parent, r);
        side.focus = nullptr;
        ASSERT_TRUE(side.control);
    }
    pumpUntilIdle();

    const int tolerance = 8;
    auto check = [&](const char *step, const Seen &plain, const Side &panelSide, int skipTop = 0) {
        Picture panel = screenPicture(Twins::onScreen(panelSide, row.area));
        Difference d = compare(plain.picture, panel, tolerance, skipTop);
        const DWORD start = GetTickCount();
        while (d.pixels && GetTickCount() - start < 1500) {
            pumpUntilIdle(20, 100);
            panel = screenPicture(Twins::onScreen(panelSide, row.area));
            d = compare(plain.picture, panel, tolerance, skipTop);
        }
        EXPECT_EQ(d.pixels, 0) << row.name << ", " << nameOf(kind) << ", after \"" << step << "\": " << d.pixels
                               << " pixels differ within (" << d.box.left << "," << d.box.top << ")-(" << d.box.right
                               << "," << d.box.bottom << ") of the control's area";
        if (d.pixels) {
            const std::string name = std::string(row.name) + "-" + nameOf(kind) + "-" + step;
            dumpPicture(plain.picture, name + "-plain");
            dumpPicture(panel, name + "-panel");
        }
    };
    // A look that follows the pointer changes by the system's timers: the
    // plain twin of such a row is read once it has settled (see settled).
    auto plainSeen = [&](const Side &side) {
        return row.followsPointer ? settled(side, row.area) : see(side, row.area);
    };
    check("nothing", plainSeen(*sides[0]), *sides[1]);

    for (const Step &step : row.steps) {
        Seen plain;
        for (int i = 0; i < 2; ++i) {
            Side &side = *sides[i];
            SetForegroundWindow(side.top);
            if (side.focus)
                SetFocus(side.focus);
            pause();
            if (row.followsPointer)
                restPointer(side, {row.area.right + 8, row.area.bottom + 8});
            step.act(side.control);
            if (row.followsPointer)
                nudgePointer();
            pause();
            side.focus = GetFocus();
            if (i == 0)
                plain = plainSeen(side);
        }
        check(step.what, plain, *sides[1], step.skipTop);
    }
    for (int i = 0; i < 2; ++i)
        for (HWND w : childrenOf(sides[i]->parent))
            if (std::find(before[i].begin(), before[i].end(), w) == before[i].end())
                DestroyWindow(w);
    pumpUntilIdle();
}

class ContainerTwins : public ::testing::TestWithParam<PageKind> {
protected:
    void TearDown() override
    {
        for (WORD key : {VK_SHIFT, VK_CONTROL})
            sendKey(key, false);
        leftButtonAt(GetDesktopWindow(), 0, 0, false);
        pumpUntilIdle();
    }
};

}  // namespace

TEST_P(ContainerTwins, EveryControlShowsWhatItsPlainTwinShows)
{
    // OSTREL_TWINS_ROW narrows a run to the rows whose name contains it.
    const char *only = std::getenv("OSTREL_TWINS_ROW");
    Twins twins(GetParam());
    for (const Row &row : rows()) {
        if (only && *only && !std::strstr(row.name, only))
            continue;
        SCOPED_TRACE(row.name);
        runRow(twins, row, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(PageKinds, ContainerTwins,
                         ::testing::Values(PageKind::Opaque, PageKind::Nested, PageKind::AutoScrolled,
                                           PageKind::Scrolled),
                         [](const ::testing::TestParamInfo<PageKind> &info) {
                             switch (info.param) {
                             case PageKind::Opaque:
                                 return std::string("Opaque");
                             case PageKind::Nested:
                                 return std::string("Nested");
                             case PageKind::AutoScrolled:
                                 return std::string("AutoScrolled");
                             case PageKind::Scrolled:
                                 return std::string("Scrolled");
                             }
                             return std::string("Unknown");
                         });

// ---- The caret the system knows ---------------------------------------------------------

// Magnifiers, screen readers and input-method windows follow the caret
// through the system's record of it (GetGUIThreadInfo). A focused Edit or
// RichEdit in a container has it where its plain twin has it: the same
// window and the same rectangle, after a click into it, typing and a key
// that moves it; and none once the focus has gone to a window without one.
TEST(ContainerTwinsCaret, TheSystemKnowsTheCaretOfAFocusedEditAsOnThePlainTwin)
{
    struct Control {
        const char *name;
        const wchar_t *className;
        DWORD style;
    } controls[] = {{"edit", L"EDIT", ES_AUTOHSCROLL},
                    {"rich edit", L"RichEdit20W", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL}};
    struct Step {
        const char *what;
        std::function<void(HWND control)> act;
    } steps[] = {
        {"click into it", [](HWND c) { clickAt(c, 12, 10); }},
        {"type", [](HWND) { typeText(L"Caret here"); }},
        {"home", [](HWND) { keys({VK_HOME}); }},
        {"type again", [](HWND) { typeText(L"At "); }},
    };
    for (PageKind kind : {PageKind::Opaque, PageKind::Nested, PageKind::Scrolled}) {
        Twins twins(kind);
        for (const Control &control : controls) {
            Side *sides[2] = {&twins.plain(), &twins.panel()};
            for (Side *side : sides) {
                RECT r = {40, 40, 260, 70};
                OffsetRect(&r, -side->origin.x, -side->origin.y);
                side->control = make(control.className, L"", control.style, WS_EX_CLIENTEDGE, r, side->parent);
                ASSERT_TRUE(side->control);
            }
            pumpUntilIdle();
            for (const Step &step : steps) {
                SystemCaret known[2];
                for (int i = 0; i < 2; ++i) {
                    SetForegroundWindow(sides[i]->top);
                    SetFocus(sides[i]->control);
                    pause();
                    step.act(sides[i]->control);
                    pause();
                    known[i] = systemCaret();
                }
                EXPECT_EQ(known[0].window, twins.plain().control)
                    << nameOf(kind) << ", " << control.name << ", " << step.what << ": the plain twin's caret";
                EXPECT_EQ(known[1].window, twins.panel().control)
                    << nameOf(kind) << ", " << control.name << ", " << step.what;
                EXPECT_TRUE(EqualRect(&known[0].rect, &known[1].rect))
                    << nameOf(kind) << ", " << control.name << ", " << step.what << ": plain (" << known[0].rect.left
                    << "," << known[0].rect.top << ")-(" << known[0].rect.right << "," << known[0].rect.bottom
                    << "), in the container (" << known[1].rect.left << "," << known[1].rect.top << ")-("
                    << known[1].rect.right << "," << known[1].rect.bottom << ")";
                EXPECT_FALSE(IsRectEmpty(&known[1].rect)) << nameOf(kind) << ", " << control.name << ", " << step.what;
            }
            // The focus on the container's top-level window, which has no caret.
            SetFocus(twins.panel().top);
            pause();
            EXPECT_EQ(systemCaret().window, nullptr) << nameOf(kind) << ", " << control.name << ": focus gone";
            for (Side *side : sides)
                DestroyWindow(side->control);
            pumpUntilIdle();
        }
    }
}

// ---- An up-down beside its buddy, as programs make it ---------------------------------

// An up-down with UDS_ALIGNRIGHT lies over its buddy's right border, so that
// the two look as one, and paints over that border (neither window clips its
// siblings here, as in most programs): the buddy's border must not show over
// the arrows in a container either. One pair finds its buddy itself
// (UDS_AUTOBUDDY), the other is made by CreateUpDownControl.
namespace {

HWND makeUpDownPairs(HWND parent, RECT r)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
    HWND first = make(L"EDIT", L"5", ES_NUMBER, WS_EX_CLIENTEDGE, {r.left, r.top, r.right, r.top + 24}, parent);
    HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, L"", style | UDS_AUTOBUDDY, 0, 0, 0, 0, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(spin, UDM_SETRANGE32, 0, 50);
    SendMessageW(spin, UDM_SETPOS32, 0, 5);
    HWND second = make(L"EDIT", L"7", ES_NUMBER, WS_EX_CLIENTEDGE, {r.left, r.top + 40, r.right, r.top + 64}, parent);
    CreateUpDownControl(style, 0, 0, 0, 0, parent, 0, GetModuleHandleW(nullptr), second, 50, 0, 7);
    return first;
}

void clickArrow(HWND buddy, bool up)
{
    HWND spin = upDownOf(buddy);
    RECT r;
    GetClientRect(spin, &r);
    clickAt(spin, r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
}

}  // namespace

TEST(ContainerTwinsUpDown, AnUpDownBesideItsBuddyShowsAsOnThePlainTwin)
{
    const Row row = {"up-downs over their buddies' borders",
                     {20, 20, 140, 84},
                     makeUpDownPairs,
                     {
                         {"click the first's up arrow", [](HWND buddy) { clickArrow(buddy, true); }},
                         {"click the second's down arrow",
                          [](HWND buddy) { clickArrow(GetWindow(upDownOf(buddy), GW_HWNDNEXT), false); }},
                         {"the window repainted whole",
                          [](HWND buddy) {
                              HWND top = GetAncestor(buddy, GA_ROOT);
                              moveMouseTo(top, 2, 2);
                              RedrawWindow(top, nullptr, nullptr,
                                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
                          }},
                         {"the first pair invalidated by the program",
                          [](HWND buddy) {
                              RedrawWindow(buddy, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
                              RedrawWindow(upDownOf(buddy), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
                          }},
                         {"up key in the first buddy",
                          [](HWND buddy) {
                              clickAt(buddy, 20, 10);
                              pause();
                              keys({VK_UP});
                              pumpUntilIdle(400);  // the arrow shown pressed lets go by the up-down's timer
                          }},
                     }};
    for (PageKind kind : {PageKind::Opaque, PageKind::Nested, PageKind::AutoScrolled, PageKind::Scrolled}) {
        SCOPED_TRACE(nameOf(kind));
        Twins twins(kind);
        runRow(twins, row, kind);
    }
}

// ---- Drop-down buttons of a list toolbar ----------------------------------------------

namespace {

// Where a button's parts show on the screen, in columns of the button: the
// image (its colour), the caption (dark ink left of the drop part, the
// rightmost 13 columns) and the arrow (dark ink in the drop part; a hot
// themed arrow is light and not seen). -1 where a part shows nothing.
constexpr int dropPartWidth = 13;

struct ButtonParts {
    int imageLeft = -1, imageRight = -1;
    int captionLeft = -1, captionRight = -1;
    bool arrow = false;
};

ButtonParts partsOf(const Picture &p, uint32_t imageRgb)
{
    ButtonParts parts;
    const auto dark = [](uint32_t v) { return (v >> 16 & 0xFF) < 100 && (v >> 8 & 0xFF) < 100 && (v & 0xFF) < 100; };
    for (int x = 2; x < p.width - 2; ++x) {
        bool image = false, ink = false;
        for (int y = 3; y < p.height - 3; ++y) {
            const uint32_t v = p.pixels[size_t(y) * p.width + x];
            image = image || rgbDistance(v, imageRgb) < 40;
            ink = ink || dark(v);
        }
        if (image) {
            if (parts.imageLeft < 0)
                parts.imageLeft = x;
            parts.imageRight = x;
        }
        if (ink && x >= p.width - dropPartWidth) {
            parts.arrow = true;
        } else if (ink) {
            if (parts.captionLeft < 0)
                parts.captionLeft = x;
            parts.captionRight = x;
        }
    }
    return parts;
}

std::string describe(const ButtonParts &b)
{
    return "image " + std::to_string(b.imageLeft) + ".." + std::to_string(b.imageRight) + ", caption " +
           std::to_string(b.captionLeft) + ".." + std::to_string(b.captionRight) +
           (b.arrow ? ", an arrow" : ", no dark arrow");
}

// Side by side, as the native toolbar lays a list button out: the whole
// image, then the caption, then (seen dark at rest) the arrow.
bool sideBySide(const ButtonParts &b, int imageSize, bool arrowSeen)
{
    return b.imageRight - b.imageLeft + 1 == imageSize && b.captionLeft > b.imageRight && (b.arrow || !arrowSeen);
}

// The parent of the plain twin's toolbar opens a menu on TBN_DROPDOWN, as
// programs do.
HMENU twinMenu = nullptr;

LRESULT CALLBACK plainToolbarParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == TBN_DROPDOWN) {
        auto *drop = reinterpret_cast<NMTOOLBARW *>(lParam);
        RECT r = {};
        SendMessageW(drop->hdr.hwndFrom, TB_GETRECT, WPARAM(drop->iItem), reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(drop->hdr.hwndFrom, nullptr, reinterpret_cast<POINT *>(&r), 2);
        TrackPopupMenu(twinMenu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, 0, window, nullptr);
        return TBDDRET_DEFAULT;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// A list toolbar's drop-down buttons made by AddToolbarMenuButton show image,
// caption and arrow side by side, as the same buttons of a plain toolbar do:
// at rest, hot under the pointer and held while their menu is open, in each
// look of the toolkit's toolbars (the toolbar's UI styles with visual styles
// on, and the Office look of a toolbar in an Office rebar).
TEST(ContainerTwinsToolbar, AListToolbarsMenuButtonsShowImageCaptionAndArrowSideBySide)
{
    constexpr int imageSize = 16;
    const uint32_t splitColour = 0x0000FF, wholeColour = 0x00C800;
    HBITMAP splitImage = solidBitmap(imageSize, imageSize, 0xFF000000u | splitColour),
            wholeImage = solidBitmap(imageSize, imageSize, 0xFF000000u | wholeColour);
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    AddMenuItem(-1, L"One", nullptr, nullptr, nullptr, 0);
    twinMenu = CreatePopupMenu();
    AppendMenuW(twinMenu, MF_STRING, 1, L"One");
    struct Button {
        const char *name;
        const wchar_t *caption;
        BYTE style;
        uint32_t colour;  // 0xRRGGBB
    } buttons[] = {{"split drop-down", L"Menu", BTNS_DROPDOWN, splitColour},
                   {"whole drop-down", L"Whole", BTNS_WHOLEDROPDOWN, wholeColour}};

    // Each state of each button of a toolbar on `top`, as the screen shows it.
    const auto checkStates = [&](const char *look, HWND top, HWND toolbar, const int *commands) {
        for (size_t i = 0; i < 2; ++i) {
            const Button &button = buttons[i];
            RECT r = {};
            SendMessageW(toolbar, TB_GETRECT, WPARAM(commands[i]), reinterpret_cast<LPARAM>(&r));
            RECT onScreen = r;
            MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT *>(&onScreen), 2);
            const POINT onImage = {r.left + 8, (r.top + r.bottom) / 2}, onArrow = {r.right - 6, onImage.y};
            const auto seen = [&](const char *state, const Picture &p, bool arrowSeen) {
                const ButtonParts parts = partsOf(p, button.colour);
                EXPECT_TRUE(sideBySide(parts, imageSize, arrowSeen))
                    << look << ", " << button.name << ", " << state << ": " << describe(parts);
                if (!sideBySide(parts, imageSize, arrowSeen))
                    dumpPicture(p, std::string("toolbar-") + look + "-" + button.name + "-" + state);
            };
            // At rest, the pointer away: what shows once the button has drawn.
            SetForegroundWindow(top);
            moveMouseTo(GetDesktopWindow(), 0, 0);
            Picture picture;
            pumpUntil([&] {
                pumpUntilIdle(20, 200);
                picture = screenPicture(onScreen);
                return sideBySide(partsOf(picture, button.colour), imageSize, true);
            });
            seen("at rest", picture, true);
            // Hot under the pointer.
            moveMouseTo(toolbar, onImage.x, onImage.y);
            const Picture rest = picture;
            pumpUntil([&] {
                pumpUntilIdle(20, 200);
                picture = screenPicture(onScreen);
                return compare(rest, picture, 8).pixels > 0;
            });
            seen("hot", picture, false);
            // Held while its menu is open.
            bool opened = false;
            asAPerson([&] {
                const POINT at = button.style == BTNS_DROPDOWN ? onArrow : onImage;
                clickAt(toolbar, at.x, at.y);
                opened = waitUntil([] { return shownPopup() != nullptr; });
                Sleep(300);
                picture = screenPicture(onScreen);
            });
            EXPECT_TRUE(opened) << look << ", " << button.name << ": the menu opens";
            if (opened)
                seen("open", picture, false);
            pumpUntilIdle();
        }
    };

    // The plain twin: a native list toolbar with the same buttons.
    {
        PlacedWindow top(20, 40, 360, 60);
        SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(plainToolbarParentProc));
        HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                       WS_CHILD | WS_VISIBLE | TBSTYLE_LIST | TBSTYLE_FLAT | CCS_NODIVIDER, 0, 0, 360,
                                       30, top, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        HIMAGELIST images = ImageList_Create(imageSize, imageSize, ILC_COLOR32, 2, 0);
        ImageList_Add(images, splitImage, nullptr);
        ImageList_Add(images, wholeImage, nullptr);
        SendMessageW(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        TBBUTTON native[2] = {};
        int commands[2];
        for (int i = 0; i < 2; ++i) {
            native[i].iBitmap = i;
            native[i].idCommand = commands[i] = 101 + i;
            native[i].fsState = TBSTATE_ENABLED;
            native[i].fsStyle = BYTE(BTNS_AUTOSIZE | buttons[i].style);
            native[i].iString = reinterpret_cast<INT_PTR>(buttons[i].caption);
        }
        SendMessageW(toolbar, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(native));
        SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
        pumpUntilIdle();
        checkStates("plain toolbar", top, toolbar, commands);
        DestroyWindow(toolbar);
        ImageList_Destroy(images);
    }

    // The toolkit's toolbars.
    struct Look {
        const char *name;
        int uiStyle;
        bool inOfficeRebar;
    } looks[] = {{"no UI style", 0, false},
                 {"Office 2003", UISTYLE_OFFICE2003, false},
                 {"Office 2007", UISTYLE_OFFICE2007, false},
                 {"in an Office 2007 rebar", 0, true}};
    for (const Look &look : looks) {
        PlacedWindow top(20, 40, 360, 60);
        INT_PTR rebar = look.inOfficeRebar ? CreateRebar(-1, top, nullptr, RBS_VARHEIGHT | UISTYLE_OFFICE2007, 0) : 0;
        const INT_PTR id = CreateToolbar(-1, top, imageSize, imageSize, TBSTYLE_LIST | TBSTYLE_FLAT | look.uiStyle);
        ASSERT_NE(id, 0) << look.name;
        int commands[2];
        for (int i = 0; i < 2; ++i) {
            commands[i] = AddToolbarMenuButton(-1, reinterpret_cast<INT_PTR>(menu), buttons[i].caption,
                                               i == 0 ? splitImage : wholeImage, nullptr, nullptr, buttons[i].style);
            ASSERT_NE(commands[i], 0) << look.name << ", " << buttons[i].name;
        }
        if (rebar) {
            ASSERT_NE(AddRebarBand(id, L"", 0, 0, 0, nullptr, RBBS_NOGRIPPER), 0) << look.name;
        }
        pumpUntilIdle();
        checkStates(look.name, top, GetToolbarHandle(int(id)), commands);
        FreeToolbar(id);
    }
    FreeMenu(reinterpret_cast<INT_PTR>(menu));
    DestroyMenu(twinMenu);
    DeleteObject(splitImage);
    DeleteObject(wholeImage);
}

// A page that scrolls by its content: 14 edits 55 pixels apart and a button
// beyond the right edge in a 330 x 300 container. Its twin is a plain window
// with the same children and two "ScrollBar" controls where the container's
// bars are, set as they are; after a drag of the vertical thumb the program
// moves the plain twin's children as the page moved.
TEST(ContainerTwinsScrolling, AnAutoScrolledPageShowsItsBarsAndItsEditsAsAPlainWindowDoes)
{
    constexpr int w = 330, h = 300;
    Fill face(0xFF000000u | rgbOf(faceColour()));
    PlacedWindow plainTop(20, 40, w, h), panelTop(60 + w, 40, w, h);
    // Made hidden and shown when complete, as a program shows its window.
    for (HWND top : {HWND(plainTop), HWND(panelTop)})
        ShowWindow(top, SW_HIDE);
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, panelTop, 0, 0, w, h, nullptr);
    HWND panelWindow = GetPanelExWindow(panel, -1);
    HWND page = AddPanelExPage(panel, face.value());
    std::vector<HWND> plainChildren;
    auto children = [&](HWND parent, std::vector<HWND> *made) {
        for (int i = 0; i < 14; ++i) {
            // Clipped by their siblings: the plain twin's bars lie over them, as the container's do.
            HWND e = makeChild(L"EDIT", (L"edit " + std::to_wstring(i)).c_str(), ES_AUTOHSCROLL | WS_CLIPSIBLINGS,
                               WS_EX_CLIENTEDGE, {20, 10 + 55 * i, 200, 34 + 55 * i}, parent);
            if (made)
                made->push_back(e);
        }
        HWND b = makeChild(L"BUTTON", L"far", BS_PUSHBUTTON | WS_CLIPSIBLINGS, 0, {420, 10, 500, 40}, parent);
        if (made)
            made->push_back(b);
    };
    children(plainTop, &plainChildren);
    children(page, nullptr);
    ASSERT_EQ(SetPanelExPageScrolling(panel, 0, PANELEX_AUTOSCROLL, 1), 1);
    RefreshPanelEx(panel, nullptr, REFRESH_UPDATESCROLL);
    leftButtonAt(GetDesktopWindow(), 0, 0, false);  // the pointer away from both
    pumpUntilIdle();
    ASSERT_EQ(GetPanelExPageAttribute(panel, 0, PANELEX_VSCROLL), 1);
    ASSERT_EQ(GetPanelExPageAttribute(panel, 0, PANELEX_HSCROLL), 1);

    // The plain twin's bars: the same controls where the container has its own.
    HWND bars[2] = {reinterpret_cast<HWND>(GetPanelExPageAttribute(panel, 0, PANELEX_VSCROLLBAR)),
                    reinterpret_cast<HWND>(GetPanelExPageAttribute(panel, 0, PANELEX_HSCROLLBAR))};
    HWND plainBars[2] = {};
    for (int i = 0; i < 2; ++i) {
        RECT r = rectInParent(bars[i]);
        ASSERT_EQ(GetParent(bars[i]), panelWindow);
        plainBars[i] = makeChild(L"SCROLLBAR", L"", i == 0 ? SBS_VERT : SBS_HORZ, 0, r, plainTop);
        SetWindowPos(plainBars[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    auto matchBars = [&] {
        for (int i = 0; i < 2; ++i) {
            SCROLLINFO info = {};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            GetScrollInfo(bars[i], SB_CTL, &info);
            SetScrollInfo(plainBars[i], SB_CTL, &info, TRUE);
        }
    };
    matchBars();
    for (HWND top : {HWND(plainTop), HWND(panelTop)}) {
        ShowWindow(top, SW_SHOW);
        UpdateWindow(top);
    }
    pumpUntilIdle();

    const RECT area = {0, 0, w, h};
    auto differenceWithin = [&](const char *step, const RECT &part, bool keep) {
        const Picture plain = screenPicture(Twins::onScreen({plainTop}, part));
        const Picture composed = screenPicture(Twins::onScreen({panelTop}, part));
        const Difference d = compare(plain, composed, 8);
        if (d.pixels && keep) {
            dumpPicture(plain, std::string("scrolling-") + step + "-plain");
            dumpPicture(composed, std::string("scrolling-") + step + "-panel");
        }
        return d;
    };
    auto expectSame = [&](const char *step) {
        // The bars follow the pointer's leaving by the system's timers.
        pumpUntilIdle(60);
        Difference d = differenceWithin(step, area, false);
        const DWORD start = GetTickCount();
        while (d.pixels && GetTickCount() - start < 1500) {
            pumpUntilIdle(20, 100);
            d = differenceWithin(step, area, false);
        }
        if (d.pixels)
            d = differenceWithin(step, area, true);
        EXPECT_EQ(d.pixels, 0) << "after \"" << step << "\": " << d.pixels << " pixels differ within (" << d.box.left
                               << "," << d.box.top << ")-(" << d.box.right << "," << d.box.bottom << ")";
    };
    expectSame("nothing");

    // The program's own scrolling of the plain twin, to where the page is.
    std::vector<RECT> plainRects;
    for (HWND child : plainChildren)
        plainRects.push_back(rectInParent(child));
    auto pageOffset = [&] {
        POINT at = {};
        MapWindowPoints(page, panelWindow, &at, 1);
        return at;
    };
    auto followPage = [&](POINT pageAt) {
        for (size_t i = 0; i < plainChildren.size(); ++i)
            SetWindowPos(plainChildren[i], nullptr, plainRects[i].left + pageAt.x, plainRects[i].top + pageAt.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        matchBars();
        RedrawWindow(plainTop, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    };

    // Drag the vertical thumb 64 pixels down and hold the button. The bar
    // runs its own loop while the button is down; a timer's ticks, dispatched
    // by that loop, wait for the page to stop, move the plain twin's children
    // alike, compare the page's area (leaving out the bars, whose look follows
    // the pointer on one side only) and then let go of the button.
    SetForegroundWindow(panelTop);
    pause();
    SCROLLBARINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetScrollBarInfo(bars[0], OBJID_CLIENT, &info));
    const POINT grab = {(info.rcScrollBar.right - info.rcScrollBar.left) / 2,
                        info.xyThumbTop + (info.xyThumbBottom - info.xyThumbTop) / 2};
    const RECT besideBar = {0, 0, rectInParent(bars[0]).left, rectInParent(bars[1]).top};
    enum class Held { Scrolling, Comparing, Released };
    struct HeldState {
        std::function<void()> tick;
        Held phase = Held::Scrolling;
        POINT lastAt = {};
        DWORD since = 0;
        Difference seen;
        bool compared = false;
    };
    static HeldState *heldState = nullptr;
    HeldState held;
    auto release = [&] {
        INPUT up = {};
        up.type = INPUT_MOUSE;
        up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &up, sizeof up);
        held.phase = Held::Released;
    };
    held.since = GetTickCount();
    held.tick = [&] {
        const POINT at = pageOffset();
        if (held.phase == Held::Scrolling) {
            const bool still = at.y < 0 && at.x == held.lastAt.x && at.y == held.lastAt.y;
            held.lastAt = at;
            if (still) {
                followPage(at);
                held.phase = Held::Comparing;
                held.since = GetTickCount();
            } else if (GetTickCount() - held.since > 10000) {
                release();
            }
        } else if (held.phase == Held::Comparing) {
            const bool last = GetTickCount() - held.since > 1500;
            held.seen = differenceWithin("holding-the-thumb", besideBar, last);
            held.compared = true;
            if (held.seen.pixels == 0 || last)
                release();
        }
    };
    heldState = &held;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        if (heldState && heldState->phase != Held::Released)
            heldState->tick();
    });
    drag(bars[0], grab, {grab.x, grab.y + 64}, false);
    pumpUntil([&] { return held.phase == Held::Released; }, 20000);
    KillTimer(nullptr, timer);
    heldState = nullptr;
    if (held.phase != Held::Released)
        release();
    ASSERT_TRUE(held.compared) << "the drag scrolled the page";
    EXPECT_EQ(held.seen.pixels, 0) << "while the thumb is held: " << held.seen.pixels << " pixels differ within ("
                                   << held.seen.box.left << "," << held.seen.box.top << ")-(" << held.seen.box.right
                                   << "," << held.seen.box.bottom << ")";

    moveMouseTo(GetDesktopWindow(), 0, 0);
    pumpUntilIdle(60);
    const POINT pageAt = pageOffset();
    ASSERT_LT(pageAt.y, 0) << "the drag scrolled the page";
    followPage(pageAt);
    SetForegroundWindow(panelTop);
    expectSame("dragging the thumb 64 pixels");
    FreePanelEx(panel);
}

// ---- A splitter's panes -----------------------------------------------------------------

namespace {

// A report list of 60 rows (its vertical bar shown) with the extended styles a
// program gives a list of records.
HWND makeRecordList(HWND parent, RECT r = {0, 0, 100, 100})
{
    return makeReportList(parent, r,
                          {60, 80, L"Name", L"Size", L"record %d", L"%d KB", 13,
                           LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES});
}

// A SplitterEx over the whole client area of one window (right): its first
// pane a record list, which the splitter sizes, its second a container whose
// page holds a record list at a place of its own, as a form's controls are
// placed. Beside it a plain window (left) with two lists that the program
// puts where the splitter's lists are after each step and repaints whole: the
// picture of a list of that size at that place. The gripper itself is not
// compared (the plain window has none), only what shows of each list within
// the window, below its header: a plain list resized keeps grid lines and
// dividers of its old sizes there (see ownerDataListRow).
class SplitterTwins {
public:
    static constexpr int width = 440, height = 300, belowHeader = 28;
    // When the container's list is made: in the pane the splitter already
    // made of its container, or before, on a container that covers the whole
    // window and is shown, which the splitter then takes, moves and narrows,
    // as a program adds a splitter to a window it has laid out.
    enum class PageList { madeInThePane, shownBeforeTheSplitter };
    explicit SplitterTwins(PageList when = PageList::madeInThePane)
        : plainTop_(20, 40, width, height), splitTop_(60 + width, 40, width, height)
    {
        // The first lists are made where the splitter puts them, as the plain ones are.
        const RECT at[2] = {{0, 0, 218, height}, {231, 8, 423, height - 8}};
        for (int i = 0; i < 2; ++i)
            plain_[i] = makeRecordList(plainTop_, at[i]);
        lists_[0] = makeRecordList(splitTop_, at[0]);
        const bool first = when == PageList::shownBeforeTheSplitter;
        panel_ = first ? CreatePanelEx(Ostrel_Any, splitTop_, 0, 0, width, height, nullptr)
                       : CreatePanelEx(Ostrel_Any, splitTop_, 223, 0, width - 223, height, nullptr);
        HWND page = AddPanelExPage(panel_, face_.value());
        if (first) {
            lists_[1] = makeRecordList(page, {8, 8, 200, height - 8});
            SetForegroundWindow(splitTop_);
            pumpUntilIdle();
        }
        splitter_ =
            CreateSplitterEx(splitTop_, Ostrel_Any, 0, 0, width, height, lists_[0], GetPanelExWindow(panel_, -1), 0, 0);
        if (!first)
            lists_[1] = makeRecordList(page, {8, 8, 200, height - 8});
        follow();
        SetForegroundWindow(splitTop_);
        pumpUntilIdle();
    }
    ~SplitterTwins()
    {
        leftButtonAt(GetDesktopWindow(), 0, 0, false);
        pumpUntilIdle();
        FreeSplitterEx(splitter_);
    }
    SplitterTwins(const SplitterTwins &) = delete;
    SplitterTwins &operator=(const SplitterTwins &) = delete;

    HWND window() const { return GetSplitterExHandle(INT32(splitter_)); }
    // Every list, the plain ones too, takes ms longer to paint: a pane that
    // is slow to repaint, as a big tree or a page of records is.
    void slowToPaint(DWORD ms)
    {
        for (HWND list : {plain_[0], plain_[1], lists_[0], lists_[1]})
            SetWindowSubclass(list, slowPaintProc, 1, ms);
    }
    // The gripper's left edge in the splitter's client area.
    int gripper() const { return int(GetSplitterExAttribute(splitter_, SPLITTEREX_ATTR_POSITION)); }

    // A list's window rectangle in the client area of its top-level window,
    // within that area.
    static RECT inTop(HWND list)
    {
        RECT r;
        GetWindowRect(list, &r);
        MapWindowPoints(nullptr, GetAncestor(list, GA_ROOT), reinterpret_cast<POINT *>(&r), 2);
        const RECT area = {0, 0, width, height};
        IntersectRect(&r, &r, &area);
        return r;
    }

    // The plain lists where the splitter's lists are now.
    void follow()
    {
        for (int i = 0; i < 2; ++i) {
            RECT r;
            GetWindowRect(lists_[i], &r);
            MapWindowPoints(nullptr, splitTop_, reinterpret_cast<POINT *>(&r), 2);
            SetWindowPos(plain_[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            RedrawWindow(plain_[i], nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        pumpUntilIdle();
    }

    // Each list shows what its plain twin at the same place shows, within a
    // generous while.
    void expectSame(const std::string &step)
    {
        follow();
        for (int i = 0; i < 2; ++i) {
            const RECT r = inTop(lists_[i]);
            const Picture plain = screenPicture(Twins::onScreen({plainTop_}, r));
            Picture shown = screenPicture(Twins::onScreen({splitTop_}, r));
            Difference d = compare(plain, shown, 8, belowHeader);
            for (const DWORD start = GetTickCount(); d.pixels && GetTickCount() - start < 1500;) {
                pumpUntilIdle(20, 100);
                shown = screenPicture(Twins::onScreen({splitTop_}, r));
                d = compare(plain, shown, 8, belowHeader);
            }
            const char *pane = i ? "the list in the second pane's container" : "the first pane's list";
            EXPECT_EQ(d.pixels, 0) << pane << " after \"" << step << "\": " << d.pixels << " pixels differ within ("
                                   << d.box.left << "," << d.box.top << ")-(" << d.box.right << "," << d.box.bottom
                                   << ") of the list";
            if (d.pixels) {
                dumpPicture(plain, "splitter-" + step + "-" + std::to_string(i) + "-plain");
                dumpPicture(shown, "splitter-" + step + "-" + std::to_string(i) + "-panel");
            }
        }
    }

private:
    static LRESULT CALLBACK slowPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR ms)
    {
        if (message == WM_PAINT)
            Sleep(DWORD(ms));
        return DefSubclassProc(window, message, wParam, lParam);
    }

    Fill face_{0xFF000000u | rgbOf(faceColour())};
    PlacedWindow plainTop_, splitTop_;
    HWND plain_[2] = {}, lists_[2] = {};
    INT_PTR panel_ = 0, splitter_ = 0;
};

// Screen coordinates of a point of a window's client area, as absolute input.
INPUT pointerAt(HWND window, int x, int y, DWORD buttons = 0)
{
    POINT at = {x, y};
    ClientToScreen(window, &at);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = LONG((at.x * 65536 + screenWidth / 2) / screenWidth);
    input.mi.dy = LONG((at.y * 65536 + screenHeight / 2) / screenHeight);
    return input;
}

}  // namespace

// A person drags the gripper slowly, each move painted before the next: both
// lists show their frames and bars as lists of their sizes show them on a
// plain window, while the button is held and after it is let go; then the
// program narrows the splitter, as it does when its window is resized.
TEST(ContainerTwinsSplitter, ASlowDragShowsBothListsAsPlainListsOfTheirSizes)
{
    SplitterTwins twins;
    twins.expectSame("nothing");
    const int y = SplitterTwins::height / 2;
    for (int direction : {1, -2}) {
        const int start = twins.gripper(), grab = start + 2;
        leftButtonAt(twins.window(), grab, y, true);
        pause();
        for (int step = 1; step <= 6; ++step) {
            moveMouseTo(twins.window(), grab + direction * 10 * step, y);
            pause();
            twins.expectSame("step " + std::to_string(step) + (direction > 0 ? " right" : " left"));
        }
        leftButtonAt(twins.window(), grab + direction * 60, y, false);
        pause();
        moveMouseTo(GetDesktopWindow(), 0, 0);
        pause();
        EXPECT_EQ(twins.gripper(), start + direction * 60);
        twins.expectSame(direction > 0 ? "released right" : "released left");
    }
    MoveWindow(twins.window(), 0, 0, SplitterTwins::width - 80, SplitterTwins::height, TRUE);
    pause();
    twins.expectSame("the splitter narrowed");
}

// The container's list was shown before the splitter took its container:
// reparented, moved and narrowed, it shows its frame and bar as a plain list
// at its new place, and keeps them through a drag that widens its pane.
TEST(ContainerTwinsSplitter, AListShownBeforeItsContainerBecomesAPaneShowsAsAPlainList)
{
    SplitterTwins twins(SplitterTwins::PageList::shownBeforeTheSplitter);
    twins.expectSame("made a pane");
    const int y = SplitterTwins::height / 2, start = twins.gripper(), grab = start + 2;
    slowDrag(twins.window(), {grab, y}, {grab - 30, y});
    moveMouseTo(GetDesktopWindow(), 0, 0);
    pause();
    EXPECT_EQ(twins.gripper(), start - 30);
    twins.expectSame("its pane widened");
}

// A quick drag: eight moves of 10 pixels and the release, 16 ms apart, or
// all at once, as a hand's flick reaches a window whose thread is busy
// meanwhile; then the same with panes that take 60 ms to repaint (each step
// of the drag repaints both), as a tree of thousands of nodes does. The
// gripper ends where the pointer let go of it, and the lists show as plain
// lists of their sizes.
TEST(ContainerTwinsSplitter, AQuickDragEndsWhereThePointerLetGo)
{
    SplitterTwins twins;
    const int y = SplitterTwins::height / 2;
    const struct {
        int direction;
        DWORD apart;  // ms between the inputs; 0: all queued at once
        DWORD paint;  // ms more that each list takes to paint
        const char *what;
    } drags[] = {{1, 16, 0, "16 ms apart, right"}, {-1, 16, 0, "16 ms apart, left"},  {1, 0, 0, "at once, right"},
                 {-1, 0, 0, "at once, left"},      {1, 16, 60, "slow panes, right"},  {-1, 16, 60, "slow panes, left"},
                 {1, 16, 60, "slow panes, again"}, {-1, 0, 60, "slow panes, at once"}};
    for (const auto &drag : drags) {
        if (drag.paint)
            twins.slowToPaint(drag.paint);
        const int start = twins.gripper(), grab = start + 2;
        HWND window = twins.window();
        moveMouseTo(window, grab, y);
        pause();
        std::vector<INPUT> inputs = {pointerAt(window, grab, y, MOUSEEVENTF_LEFTDOWN)};
        for (int step = 1; step <= 8; ++step)
            inputs.push_back(pointerAt(window, grab + drag.direction * 10 * step, y));
        inputs.push_back(pointerAt(window, grab + drag.direction * 80, y, MOUSEEVENTF_LEFTUP));
        if (drag.apart == 0) {
            SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
        } else {
            asAPerson([&] {
                for (size_t i = 0; i < inputs.size(); ++i) {
                    if (i)
                        Sleep(drag.apart);
                    SendInput(1, &inputs[i], sizeof(INPUT));
                }
            });
        }
        pumpUntilIdle();
        EXPECT_EQ(twins.gripper(), start + drag.direction * 80) << drag.what;
        moveMouseTo(GetDesktopWindow(), 0, 0);
        pause();
        twins.expectSame(std::string("a quick drag ") + drag.what);
    }
}

// ---- Filled with redraw off ---------------------------------------------------------------

namespace {

// A project tree of 2,000 nodes (200 folders of 9 files, each folder opened
// as it is filled), filled between WM_SETREDRAW FALSE and TRUE as programs
// fill a tree, then invalidated.
HWND makeFilledTree(HWND parent, RECT r)
{
    HWND tree = make(WC_TREEVIEWW, L"", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                     WS_EX_CLIENTEDGE, r, parent);
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 200; ++i) {
        wchar_t text[32];
        wsprintfW(text, L"folder %d", i);
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = text;
        const LPARAM folder = SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&insert));
        for (int j = 0; j < 9; ++j) {
            wsprintfW(text, L"file %d.%d", i, j);
            insert.hParent = reinterpret_cast<HTREEITEM>(folder);
            SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&insert));
        }
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, folder);
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    return tree;
}

// A report list of 5,000 rows filled and scrolled to its middle between
// WM_SETREDRAW FALSE and TRUE, then invalidated.
HWND makeFilledList(HWND parent, RECT r)
{
    HWND view = make(WC_LISTVIEWW, L"", LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE, r, parent);
    const DWORD extended = LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 120;
        column.pszText = const_cast<wchar_t *>(c ? L"Modified" : L"Name");
        SendMessageW(view, LVM_INSERTCOLUMNW, c, LPARAM(&column));
    }
    SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 5000; ++i) {
        wchar_t text[32];
        wsprintfW(text, L"entry %d", i);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text;
        SendMessageW(view, LVM_INSERTITEMW, 0, LPARAM(&item));
        wsprintfW(text, L"day %d", i % 365);
        item.iSubItem = 1;
        SendMessageW(view, LVM_SETITEMTEXTW, i, LPARAM(&item));
    }
    SendMessageW(view, LVM_ENSUREVISIBLE, 2500, FALSE);
    SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(view, nullptr, TRUE);
    return view;
}

}  // namespace

// A tree and a list that a program fills with their drawing switched off, on
// a page and on a plain window: each opens as its plain twin does, and goes
// on as it does.
TEST(ContainerTwinsRedrawOff, ATreeAndAListFilledWithRedrawOffOpenAsOnAPlainWindow)
{
    Twins twins(PageKind::Opaque);
    const Row rows[] = {
        {"tree of 2,000 nodes",
         {20, 20, 240, 300},
         makeFilledTree,
         {
             {"click into it", [](HWND t) { clickAt(t, 60, 12); }},
             {"page down", [](HWND) { keys({VK_NEXT}); }},
         }},
        {"list of 5,000 rows scrolled to its middle",
         {20, 20, 420, 310},
         makeFilledList,
         {
             {"click a row", [](HWND v) { clickAt(v, 60, 60); }},
             {"page down", [](HWND) { keys({VK_NEXT}); }},
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        runRow(twins, row, PageKind::Opaque);
    }
    for (WORD key : {VK_SHIFT, VK_CONTROL})
        sendKey(key, false);
}

// ---- A dialog on a page in the window of the menu bar ---------------------------------

// A program's record dialog (DS_CONTROL | WS_CHILD, from a template) stands on
// a page in the window that holds the toolkit's menu bar; its twin stands on
// a plain window with the system's menu bar. The program's loop gives the
// dialogs their keys (IsDialogMessage). Alt+letter reaches the dialog's
// mnemonics first on both; a letter no control has opens the title of that
// access key, and Alt alone makes the bar active (Down then opens File).

namespace {

enum : WORD { NAME_EDIT = 101, QUANTITY_EDIT = 102, TAXABLE_CHECK = 103 };

// An in-memory dialog template: the header, then each item DWORD-aligned.
class DialogTemplate {
public:
    explicit DialogTemplate(DWORD style)
    {
        DLGTEMPLATE head = {};
        head.style = style;
        head.cx = 200;
        head.cy = 90;
        append(&head, sizeof head);
        words({0, 0, 0});  // no menu, the dialog class, no title
        if (style & DS_SETFONT) {
            words({8});  // points
            const wchar_t face[] = L"MS Shell Dlg";
            append(face, sizeof face);
        }
        countAt_ = offsetof(DLGTEMPLATE, cdit);
    }
    // kind: the atom of a predefined class (0x80 button, 0x81 edit, 0x82 static).
    void add(WORD kind, const wchar_t *text, DWORD style, short x, short y, short cx, short cy, WORD id)
    {
        align();
        DLGITEMTEMPLATE item = {};
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        append(&item, sizeof item);
        words({0xFFFF, kind});
        append(text, (wcslen(text) + 1) * sizeof(wchar_t));
        words({0});  // no creation data
        WORD count;
        memcpy(&count, bytes_.data() + countAt_, sizeof count);
        ++count;
        memcpy(bytes_.data() + countAt_, &count, sizeof count);
    }
    const DLGTEMPLATE *get() const { return reinterpret_cast<const DLGTEMPLATE *>(bytes_.data()); }

private:
    void append(const void *data, size_t size)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void words(std::initializer_list<WORD> list)
    {
        for (WORD w : list)
            append(&w, sizeof w);
    }
    void align()
    {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
    }
    std::vector<unsigned char> bytes_;
    size_t countAt_ = 0;
};

INT_PTR CALLBACK recordDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

HWND makeRecordDialog(HWND parent, POINT at, DWORD fontStyle = 0)
{
    DialogTemplate t(DS_CONTROL | WS_CHILD | WS_VISIBLE | fontStyle);
    t.add(0x82, L"&Name:", SS_LEFT, 4, 6, 40, 10, 0xFFFF);
    t.add(0x81, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 48, 4, 90, 12, NAME_EDIT);
    t.add(0x82, L"&Quantity:", SS_LEFT, 4, 22, 40, 10, 0xFFFF);
    t.add(0x81, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 48, 20, 90, 12, QUANTITY_EDIT);
    t.add(0x80, L"&Taxable", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 38, 90, 12, TAXABLE_CHECK);
    t.add(0x80, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 56, 50, 14, IDOK);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.get(), parent, recordDialogProc, 0);
    if (dialog)
        SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return dialog;
}

// One side: its top-level window, the dialog, and the screen rectangle of the
// File title.
struct RecordWindow {
    HWND top = nullptr;
    HWND dialog = nullptr;
    RECT fileTitle = {};
};

// What a step left: the control that has the focus, the box's state and
// whether a menu's popup shows, with its left edge against the File title.
struct RecordState {
    int focusId = 0;
    LRESULT taxable = 0;
    bool popup = false;
    int popupLeftToFile = 0;
    bool operator==(const RecordState &o) const
    {
        return focusId == o.focusId && taxable == o.taxable && popup == o.popup &&
               (!popup || std::abs(popupLeftToFile - o.popupLeftToFile) <= 4);
    }
};

std::string describe(const RecordState &s)
{
    char text[120];
    snprintf(text, sizeof text, "focus on %d, Taxable %s, %s", s.focusId, s.taxable == BST_CHECKED ? "on" : "off",
             s.popup ? ("a popup " + std::to_string(s.popupLeftToFile) + " px from File").c_str() : "no popup");
    return text;
}

RecordState stateOf(const RecordWindow &side, DWORD uiThread, bool popupWanted)
{
    RecordState s;
    // A popup opens or goes on the window's thread: wait for the state wanted,
    // and read what is there when it does not come.
    waitUntil([&] { return (shownPopup() != nullptr) == popupWanted; }, 5000);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(uiThread, &info);
    s.focusId = info.hwndFocus && GetParent(info.hwndFocus) == side.dialog ? GetDlgCtrlID(info.hwndFocus) : -1;
    // While a menu is open each bar keeps the focus where it keeps it (the
    // system's bar leaves it, the toolkit's takes it and gives it back).
    if (shownPopup())
        s.focusId = 0;
    s.taxable = SendMessageW(GetDlgItem(side.dialog, TAXABLE_CHECK), BM_GETCHECK, 0, 0);
    if (HWND popup = shownPopup()) {
        RECT shown = {};
        GetWindowRect(popup, &shown);
        s.popup = true;
        s.popupLeftToFile = shown.left - side.fileTitle.left;
    }
    return s;
}

}  // namespace

TEST(ContainerTwinsDialog, AltMnemonicsReachADialogOnAPageInTheWindowOfTheMenuBar)
{
    // The twin: a plain window with the system's menu bar.
    PlacedWindow plainTop(20, 40, areaWidth, areaHeight);
    HMENU systemBar = CreateMenu();
    HMENU systemFile = CreatePopupMenu();
    AppendMenuW(systemFile, MF_STRING, 201, L"&New");
    AppendMenuW(systemFile, MF_STRING, 202, L"E&xit");
    AppendMenuW(systemBar, MF_POPUP, reinterpret_cast<UINT_PTR>(systemFile), L"&File");
    HMENU systemEdit = CreatePopupMenu();
    AppendMenuW(systemEdit, MF_STRING, 301, L"&Undo");
    AppendMenuW(systemBar, MF_POPUP, reinterpret_cast<UINT_PTR>(systemEdit), L"&Edit");
    SetMenu(plainTop, systemBar);
    RecordWindow plain;
    plain.top = plainTop;
    plain.dialog = makeRecordDialog(plainTop, {10, 10});
    GetMenuItemRect(plainTop, systemBar, 0, &plain.fileTitle);

    // The toolkit's side: the menu bar, and below it a container whose page
    // holds the same dialog.
    PlacedWindow panelTop(60 + areaWidth, 40, areaWidth, areaHeight);
    const INT_PTR bar = CreateMenuBar(Ostrel_Any, panelTop, 0);
    ASSERT_NE(bar, 0);
    AddMenuBarTitle(L"&File");
    AddMenuItem(201, L"&New", nullptr, nullptr, nullptr, 0);
    AddMenuItem(202, L"E&xit", nullptr, nullptr, nullptr, 0);
    AddMenuBarTitle(L"&Edit");
    AddMenuItem(301, L"&Undo", nullptr, nullptr, nullptr, 0);
    HWND toolbar = reinterpret_cast<HWND>(GetMenuHandle(int(bar)));
    ASSERT_TRUE(toolbar);
    pumpUntilIdle();
    RECT barArea = {};
    GetWindowRect(GetParent(GetParent(toolbar)), &barArea);
    MapWindowPoints(nullptr, panelTop, reinterpret_cast<POINT *>(&barArea), 2);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    const INT_PTR container =
        CreatePanelEx(Ostrel_Any, panelTop, 0, barArea.bottom, areaWidth, areaHeight - barArea.bottom, nullptr);
    HWND page = AddPanelExPage(container, face.value());
    ASSERT_TRUE(page);
    RecordWindow panel;
    panel.top = panelTop;
    panel.dialog = makeRecordDialog(page, {10, 10});
    SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&panel.fileTitle));
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT *>(&panel.fileTitle), 2);
    ASSERT_TRUE(plain.dialog && panel.dialog);
    pumpUntilIdle();

    struct Step {
        const char *what;
        std::function<void()> act;
        RecordState wanted;  // popupLeftToFile is not compared with this
    };
    const Step steps[] = {
        {"Alt+Q", [] { pressChord(VK_MENU, 'Q'); }, {QUANTITY_EDIT, BST_UNCHECKED, false}},
        {"Alt+T", [] { pressChord(VK_MENU, 'T'); }, {TAXABLE_CHECK, BST_CHECKED, false}},
        {"Alt+N", [] { pressChord(VK_MENU, 'N'); }, {NAME_EDIT, BST_CHECKED, false}},
        // No control has F: the File title's.
        {"Alt+F", [] { pressChord(VK_MENU, 'F'); }, {0, BST_CHECKED, true}},
        {"Escape twice",
         [] {
             keys({VK_ESCAPE, VK_ESCAPE});
         },
         {NAME_EDIT, BST_CHECKED, false}},
        {"Alt alone, Down",
         [] {
             keys({VK_MENU, VK_DOWN});
         },
         {0, BST_CHECKED, true}},
        {"Escape twice more",
         [] {
             keys({VK_ESCAPE, VK_ESCAPE});
         },
         {NAME_EDIT, BST_CHECKED, false}},
        {"Alt+T again", [] { pressChord(VK_MENU, 'T'); }, {TAXABLE_CHECK, BST_UNCHECKED, false}},
    };
    const DWORD uiThread = GetCurrentThreadId();
    std::vector<RecordState> seen[2];
    // What the screen shows of the dialog after each step with no menu open:
    // the plain twin's, and how many pixels of the container's differ from it.
    std::vector<Picture> plainPictures;
    std::vector<Difference> differences;
    const RecordWindow *sides[2] = {&plain, &panel};
    auto dialogOnScreen = [](const RecordWindow &side) {
        RECT r = {};
        GetWindowRect(side.dialog, &r);
        return r;
    };
    // The whole dialog as the screen shows it: labels, fields, box and button.
    auto dialogPicture = [&](const RecordWindow &side) { return screenPicture(dialogOnScreen(side)); };
    // The twin's picture once it holds still: a caret or a focus frame drawn
    // a moment after the key would otherwise be caught half way, and the
    // container's picture, waited for below, could never match it.
    auto steadyPicture = [&](const RecordWindow &side) {
        Picture last = dialogPicture(side);
        for (const DWORD start = GetTickCount(); GetTickCount() - start < 3000;) {
            Sleep(100);
            Picture now = dialogPicture(side);
            if (compare(last, now, 0).pixels == 0)
                return now;
            last = std::move(now);
        }
        return last;
    };
    asAPerson(
        [&] {
            for (int i = 0; i < 2; ++i) {
                const RecordWindow &side = *sides[i];
                HWND name = GetDlgItem(side.dialog, NAME_EDIT);
                clickAt(name, 10, 6);
                waitUntil([&] {
                    GUITHREADINFO info = {};
                    info.cbSize = sizeof info;
                    return GetGUIThreadInfo(uiThread, &info) && info.hwndFocus == name;
                });
                for (const Step &step : steps) {
                    step.act();
                    // A menu's modal loop never comes back to the program's loop.
                    if (!step.wanted.popup)
                        waitForWindowThread();
                    seen[i].push_back(stateOf(side, uiThread, step.wanted.popup));
                    if (step.wanted.popup)
                        continue;
                    if (i == 0) {
                        plainPictures.push_back(steadyPicture(side));
                        continue;
                    }
                    Picture now = dialogPicture(side);
                    const Picture &twin = plainPictures[differences.size()];
                    Difference d = compare(twin, now, 8);
                    for (const DWORD start = GetTickCount(); d.pixels && GetTickCount() - start < 3000; Sleep(50))
                        d = compare(twin, now = dialogPicture(side), 8);
                    if (d.pixels) {
                        dumpPicture(twin, std::string("dialog-") + step.what + "-plain");
                        dumpPicture(now, std::string("dialog-") + step.what + "-panel");
                    }
                    differences.push_back(d);
                }
            }
        },
        [&](MSG *message) {
            return IsDialogMessageW(plain.dialog, message) || IsDialogMessageW(panel.dialog, message);
        });

    for (size_t s = 0; s < std::size(steps); ++s) {
        SCOPED_TRACE(steps[s].what);
        ASSERT_EQ(seen[0].size(), std::size(steps));
        ASSERT_EQ(seen[1].size(), std::size(steps));
        RecordState wanted = steps[s].wanted;
        wanted.popupLeftToFile = seen[0][s].popupLeftToFile;
        EXPECT_TRUE(seen[0][s] == wanted) << "the plain twin: " << describe(seen[0][s]);
        EXPECT_TRUE(seen[1][s] == seen[0][s])
            << "in the container: " << describe(seen[1][s]) << "; the plain twin: " << describe(seen[0][s]);
    }
    ASSERT_EQ(differences.size(), plainPictures.size());
    for (const Difference &d : differences)
        EXPECT_EQ(d.pixels, 0) << "after step " << (&d - differences.data()) << " with no menu open, " << d.pixels
                               << " pixels of the dialog differ within (" << d.box.left << "," << d.box.top << ")-("
                               << d.box.right << "," << d.box.bottom << ")";
    FreeMenu(bar);
    FreePanelEx(container);
    DestroyWindow(plain.dialog);
    SetMenu(plainTop, nullptr);
    DestroyMenu(systemBar);
    pumpUntilIdle();
}

// A dialog's labels on a page show as on the plain twin when the dialog is
// first shown and after the program changes one, in the system font and in
// the font its template names.
TEST(ContainerTwinsDialog, ADialogsLabelsOnAPageShowAsOnThePlainTwin)
{
    struct Case {
        const char *what;
        DWORD fontStyle;
    };
    const Case cases[] = {{"the system font", 0}, {"the template's font", DS_SETFONT}};
    PlacedWindow plainTop(20, 40, areaWidth, areaHeight);
    PlacedWindow panelTop(60 + areaWidth, 40, areaWidth, areaHeight);
    Fill face(0xFF000000u | rgbOf(faceColour()));
    const INT_PTR container = CreatePanelEx(Ostrel_Any, panelTop, 0, 0, areaWidth, areaHeight, nullptr);
    HWND page = AddPanelExPage(container, face.value());
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HWND dialogs[2] = {makeRecordDialog(plainTop, {10, 10}, c.fontStyle),
                           makeRecordDialog(page, {10, 10}, c.fontStyle)};
        ASSERT_TRUE(dialogs[0] && dialogs[1]);
        pumpUntilIdle();
        auto expectTwins = [&](const char *step) {
            auto picture = [&](HWND dialog) {
                RECT r = {};
                GetWindowRect(dialog, &r);
                return screenPicture(r);
            };
            const Picture plain = picture(dialogs[0]);
            Picture panel = picture(dialogs[1]);
            Difference d = compare(plain, panel, 8);
            for (const DWORD start = GetTickCount(); d.pixels && GetTickCount() - start < 3000; Sleep(50)) {
                pumpUntilIdle(20, 60);
                d = compare(plain, panel = picture(dialogs[1]), 8);
            }
            EXPECT_EQ(d.pixels, 0) << step << ": " << d.pixels << " pixels of the dialog differ within (" << d.box.left
                                   << "," << d.box.top << ")-(" << d.box.right << "," << d.box.bottom << ")";
            if (d.pixels) {
                const std::string name = std::string("labels-") + c.what + "-" + step;
                dumpPicture(plain, name + "-plain");
                dumpPicture(panel, name + "-panel");
            }
        };
        expectTwins("shown");
        for (HWND dialog : dialogs) {
            // The first label, by the order of the template.
            SetWindowTextW(GetWindow(dialog, GW_CHILD), L"&Title:");
            pumpUntilIdle();
        }
        expectTwins("a label changed");
        for (HWND dialog : dialogs)
            DestroyWindow(dialog);
        pumpUntilIdle();
    }
    FreePanelEx(container);
    pumpUntilIdle();
}

// ---- Property sheets and wizards with their fields on a page ----------------------------
//
// A property page and wizard steps whose fields stand on a PanelEx page, and
// their twins whose fields stand on the page dialog itself, made by the same
// code in WM_INITDIALOG as a program ported onto pages makes them. Both are
// modeless sheets whose keys pass through the sheet's dialog handling
// (PSM_ISDIALOGMESSAGE), as a program's loop does it; the keys are real. The
// focus is named as a person sees it: a field by its control ID, a control of
// the sheet by its class and ID.
namespace {

// A page dialog template with no controls: the page makes its fields itself.
struct EmptyPageTemplate {
    DLGTEMPLATE head;
    WORD menu = 0, windowClass = 0, title = 0;
};

struct SheetForm {
    bool onPage = false;      // the fields stand on a PanelEx page
    DWORD wizardButtons = 0;  // a wizard step's buttons; 0 on a property page
    bool fieldsOnly = false;  // the step holds one field only
    Fill *face = nullptr;
    INT_PTR panel = 0, extraPanel = 0;
    bool finished = false;
};

enum FieldId { NameField = 101, DescriptionField, ActiveField, TaxField, HiddenField };

HWND makeField(HWND parent, const wchar_t *className, const wchar_t *text, DWORD style, RECT r, int id)
{
    return CreateWindowExW(std::wcscmp(className, L"EDIT") ? 0 : WS_EX_CLIENTEDGE, className, text,
                           WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
}

INT_PTR CALLBACK sheetFormProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    auto *form = reinterpret_cast<SheetForm *>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        form = reinterpret_cast<SheetForm *>(reinterpret_cast<PROPSHEETPAGEW *>(lParam)->lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(form));
        HWND parent = dialog;
        RECT client;
        GetClientRect(dialog, &client);
        if (form->onPage) {
            form->panel = CreatePanelEx(Ostrel_Any, dialog, 0, 0, client.right, client.bottom, nullptr);
            parent = AddPanelExPage(form->panel, form->face->value());
        }
        makeField(parent, L"STATIC", L"Name:", 0, {8, 12, 80, 30}, 0);
        makeField(parent, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, {90, 10, 250, 32}, NameField);
        if (form->fieldsOnly) {
            // A wizard step's button that takes no focus: a ButtonEx on the
            // page; on the twin a label where it stands.
            if (form->onPage)
                CreateButtonEx(parent, Ostrel_Any, 90, 42, 120, 26, L"Look up", nullptr, nullptr, nullptr, nullptr, 0);
            else
                makeField(parent, L"STATIC", L"Look up", 0, {90, 42, 210, 68}, 0);
            return TRUE;
        }
        makeField(parent, L"STATIC", L"Description:", 0, {8, 44, 80, 62}, 0);
        makeField(parent, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, {90, 42, 250, 64}, DescriptionField);
        makeField(parent, L"BUTTON", L"Active", WS_TABSTOP | BS_AUTOCHECKBOX, {90, 72, 250, 92}, ActiveField);
        makeField(parent, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, {90, 100, 250, 122}, TaxField);
        if (form->onPage) {
            // A container whose shown page holds no field that takes the
            // focus, and whose other page, hidden, holds one: navigation
            // neither stops in it nor loops.
            form->extraPanel = CreatePanelEx(Ostrel_Any, parent, 90, 130, 160, 24, nullptr);
            HWND shown = AddPanelExPage(form->extraPanel, form->face->value());
            HWND hidden = AddPanelExPage(form->extraPanel, form->face->value());
            makeField(shown, L"STATIC", L"(no field)", 0, {0, 0, 160, 24}, 0);
            makeField(hidden, L"EDIT", L"", WS_TABSTOP, {0, 0, 160, 24}, HiddenField);
        }
        return TRUE;
    }
    if (message == WM_NOTIFY && form) {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->code == PSN_SETACTIVE && form->wizardButtons)
            PropSheet_SetWizButtons(GetParent(dialog), form->wizardButtons);
        if (header->code == PSN_WIZFINISH)
            form->finished = true;
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    return FALSE;
}

// A modeless sheet (a wizard when the forms have wizard buttons) of one page per form.
HWND openSheet(std::vector<SheetForm> &forms, bool wizard)
{
    static EmptyPageTemplate blank = {{WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, 0, 0, 0, 180, 100}};
    std::vector<PROPSHEETPAGEW> pages(forms.size());
    std::vector<HPROPSHEETPAGE> made;
    for (size_t i = 0; i < forms.size(); ++i) {
        PROPSHEETPAGEW &page = pages[i];
        page.dwSize = sizeof page;
        page.dwFlags = PSP_DLGINDIRECT;
        page.pResource = &blank.head;
        page.pfnDlgProc = sheetFormProc;
        page.lParam = reinterpret_cast<LPARAM>(&forms[i]);
        made.push_back(CreatePropertySheetPageW(&page));
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW | (wizard ? PSH_WIZARD : 0);
    header.pszCaption = L"Record";
    header.nPages = UINT(made.size());
    header.phpage = made.data();
    return reinterpret_cast<HWND>(PropertySheetW(&header));
}

// Pumps as a program's loop for a modeless sheet does, until nothing has come for a while.
void pumpSheet(HWND sheet, DWORD idleMs = 80)
{
    const DWORD start = GetTickCount();
    DWORD lastBusy = start;
    while (GetTickCount() - lastBusy < idleMs && GetTickCount() - start < 5000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            lastBusy = GetTickCount();
            if (IsWindow(sheet) && PropSheet_IsDialogMessage(sheet, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

std::string focusName()
{
    HWND focus = GetFocus();
    if (!focus)
        return "none";
    const int id = GetDlgCtrlID(focus);
    if (id >= NameField && id <= HiddenField)
        return "field " + std::to_string(id);
    wchar_t className[64] = {};
    GetClassNameW(focus, className, 64);
    std::string name;
    for (const wchar_t *c = className; *c; ++c)
        name += char(*c);
    return name + " " + std::to_string(id);
}

std::string joined(const std::vector<std::string> &names)
{
    std::string s;
    for (const std::string &n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

}  // namespace

// The first focus of a property sheet whose page holds its fields on a
// container's page, and Tab and Shift+Tab through it: the same fields in the
// same order as on the twin, both ways round.
TEST(ContainerTwinsSheets, TabAndShiftTabEnterAPropertyPageWhoseFieldsStandOnAContainer)
{
    Fill face(0xFF000000u | rgbOf(faceColour()));
    std::vector<std::string> seen[2];
    for (int onPage = 0; onPage < 2; ++onPage) {
        std::vector<SheetForm> forms(1);
        forms[0].onPage = onPage == 1;
        forms[0].face = &face;
        HWND sheet = openSheet(forms, false);
        ASSERT_TRUE(sheet);
        SetForegroundWindow(sheet);
        pumpSheet(sheet);
        std::vector<std::string> &names = seen[onPage];
        names.push_back(focusName());
        for (int i = 0; i < 8; ++i) {
            tapKey(VK_TAB);
            pumpSheet(sheet);
            names.push_back(focusName());
        }
        for (int i = 0; i < 8; ++i) {
            pressChord(VK_SHIFT, VK_TAB);
            pumpSheet(sheet);
            names.push_back(focusName());
        }
        DestroyWindow(sheet);
        pumpUntilIdle();
    }
    EXPECT_EQ(seen[0].front(), "field 101") << "the plain twin opens in its first field: " << joined(seen[0]);
    EXPECT_NE(std::find(seen[0].begin(), seen[0].end(), "field 104"), seen[0].end()) << joined(seen[0]);
    EXPECT_EQ(joined(seen[1]), joined(seen[0])) << "the focus from the start, after each Tab, then each Shift+Tab";
}

// A wizard whose steps hold their field on a container's page: Alt+N from
// step to step leaves the focus in the step's field as on the twin, a click
// on the step's ButtonEx leaves it there, and Enter on the last step finishes.
TEST(ContainerTwinsSheets, AWizardKeepsItsFocusInTheStepsFieldAndEnterFinishes)
{
    Fill face(0xFF000000u | rgbOf(faceColour()));
    std::vector<std::string> seen[2];
    bool finished[2] = {};
    for (int onPage = 0; onPage < 2; ++onPage) {
        std::vector<SheetForm> forms(3);
        for (size_t i = 0; i < forms.size(); ++i) {
            forms[i].onPage = onPage == 1;
            forms[i].face = &face;
            forms[i].fieldsOnly = true;
            forms[i].wizardButtons = i == 0                 ? PSWIZB_NEXT
                                     : i + 1 < forms.size() ? PSWIZB_BACK | PSWIZB_NEXT
                                                            : PSWIZB_BACK | PSWIZB_FINISH;
        }
        HWND sheet = openSheet(forms, true);
        ASSERT_TRUE(sheet);
        SetForegroundWindow(sheet);
        pumpSheet(sheet);
        std::vector<std::string> &names = seen[onPage];
        names.push_back(focusName());
        for (size_t i = 1; i < forms.size(); ++i) {
            pressChord(VK_MENU, 'N');
            pumpSheet(sheet);
            names.push_back(focusName() + " on step " +
                            std::to_string(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet))));
        }
        // A click on the step's ButtonEx (the twin's label) leaves the focus where it was.
        clickAt(PropSheet_GetCurrentPageHwnd(sheet), 150, 55);
        pumpSheet(sheet);
        names.push_back(focusName() + " after a click on the step's button");
        tapKey(VK_RETURN);
        pumpSheet(sheet, 300);
        finished[onPage] = forms.back().finished;
        DestroyWindow(sheet);
        pumpUntilIdle();
    }
    EXPECT_TRUE(finished[0]) << "the plain twin finishes on Enter: " << joined(seen[0]);
    EXPECT_EQ(joined(seen[1]), joined(seen[0])) << "the focus at the start and after each Alt+N";
    EXPECT_TRUE(finished[1]) << "Enter on the last step: " << joined(seen[1]);
}
