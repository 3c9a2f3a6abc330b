// rebar_chevron.cpp - the menu of a rebar band's chevron: the toolbar buttons
// the band cuts off, listed as a styled popup menu with their texts, icons,
// drop-down menus and disabled states, opened below the chevron and freed
// when it closes.
//
// A second click on the chevron while its menu is open is seen by
// chevronMenuFilterHookProc; the menu loop closes the menu on that click and
// the rebar then sends RBN_CHEVRONPUSHED again, which only clears the flag,
// so the click closes the menu instead of opening it anew.
//
// The menu image size is a global of the menu code: the branch sets it per
// listed button and gives the caller's value back afterwards.
//
// The glyph: common controls differ in what they draw there. This window
// system's draws nothing at rest without visual styles, and a faint glyph at
// the band's top with them; others draw their own glyph. After each paint the
// rebar's subclass paints every chevron over whatever the rebar drew: the
// band's background, taken from the chevron's first column, and one glyph in
// the middle of the band's height, sunken while the chevron's menu is open.
// So one glyph is seen, in the same place, whatever the rebar draws.
//
// That subclass is the toolkit's one subclass of a rebar: it hands the
// messages of the drawn gripper to rebar_gripper.cpp first.
#include "menus/menus_for_rebars.h"
#include "rebars/rebar.h"
#include "runtime/destroy_messages.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The native menu a drop-down button of that toolbar opens; 0 for none.
HMENU dropDownMenuOf(HWND toolbar, int command)
{
    MenuLockHolder lock;
    for (MenuRecord &record : menuList)
        if (record.kind == MenuRecordKind::MenuButton && record.barToolbar == toolbar &&
            record.titleButtonId == command) {
            MenuRecord *shown = menuToShowForLink(&record);
            return shown ? shown->handle : nullptr;
        }
    return nullptr;
}

// Fills the menu with the buttons the band cuts off: those whose right edge
// lies beyond what the band shows of its toolbar. The rebar gives the
// toolbar the band's room left of the chevron, so that is the toolbar
// window's right edge, within the band's (screen coordinates). A button the
// band shows whole is not listed, however near the chevron it ends.
void addClippedButtons(HMENU menu, HWND toolbar, LONG bandRight)
{
    RECT window = {};
    GetWindowRect(toolbar, &window);
    const LONG shownRight = std::min(window.right, bandRight);
    int count = int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT item = {};
        if (!SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&item)) || IsRectEmpty(&item))
            continue;  // a hidden button
        POINT right = {item.right, item.top};
        MapWindowPoints(toolbar, nullptr, &right, 1);
        if (right.x <= shownRight)
            continue;
        TBBUTTON button = {};
        SendMessageW(toolbar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button));
        if (button.fsStyle == BTNS_SEP) {
            AddMenuSeparator();
            continue;
        }
        std::wstring text = toolbarButtonText(toolbar, button.idCommand);
        HICON icon = nullptr;
        if (button.iBitmap == I_IMAGENONE || !images) {
            SetMenuImageSize(16, 16);
        } else {
            if (text.empty())
                text = L" ";
            icon = ImageList_GetIcon(images, i, ILD_TRANSPARENT);
            int width = 16, height = 16;
            ImageList_GetIconSize(images, &width, &height);
            SetMenuImageSize(width, height);
        }
        HMENU submenu = nullptr;
        if (button.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN))
            submenu = dropDownMenuOf(toolbar, button.idCommand);
        AddMenuItem(button.idCommand, text.c_str(), icon, nullptr, nullptr, reinterpret_cast<INT_PTR>(submenu));
        if (icon)
            DestroyIcon(icon);
        if (!(button.fsState & TBSTATE_ENABLED))
            DisableMenuItem(reinterpret_cast<INT_PTR>(menu), button.idCommand, 1);
    }
}

// The chevron of a band in rebar client coordinates: where the rebar says it
// is, else the run at the band's right end that RB_HITTEST answers as the
// chevron. False when the band shows none.
bool chevronRectOf(HWND rebar, int index, RECT *chevron)
{
    // Only a shown band that asks for a chevron is hit-tested: a rebar answers
    // RB_HITTEST by walking all its bands.
    REBARBANDINFOW style;
    if (!getRebarBand(rebar, index, RBBIM_STYLE, &style) || !(style.fStyle & RBBS_USECHEVRON) ||
        (style.fStyle & RBBS_HIDDEN))
        return false;
    RECT band = {};
    if (!SendMessageW(rebar, RB_GETRECT, WPARAM(index), reinterpret_cast<LPARAM>(&band)) || IsRectEmpty(&band))
        return false;
    REBARBANDINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHEVRONLOCATION;
    if (SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info)) &&
        !IsRectEmpty(&info.rcChevronLocation)) {
        *chevron = info.rcChevronLocation;
        return true;
    }
    const int middle = (band.top + band.bottom) / 2;
    LONG left = band.right, right = band.left;
    for (LONG x = band.right - 1; x >= std::max(band.left, band.right - 40L); --x) {
        RBHITTESTINFO hit = {};
        hit.pt = {x, middle};
        SendMessageW(rebar, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags == RBHT_CHEVRON && hit.iBand == index) {
            left = x;
            right = std::max(right, LONG(x + 1));
        } else if (right > left) {
            break;
        }
    }
    if (right <= left)
        return false;
    *chevron = {left, band.top, right, band.bottom};
    return true;
}

// Two right-pointing arrow heads, centred in the chevron.
void drawChevronGlyph(HDC dc, const RECT &area)
{
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    for (int head = 0; head < 2; ++head) {
        const int x0 = cx - 3 + head * 4;
        for (int step = 0; step < 3; ++step) {
            // Each step two pixels wide, above and below the point's row.
            RECT upper = {x0 + step, cy - 3 + step, x0 + step + 2, cy - 2 + step};
            RECT lower = {x0 + step, cy + 3 - step, x0 + step + 2, cy + 4 - step};
            FillRect(dc, &upper, ink);
            FillRect(dc, &lower, ink);
        }
        RECT point = {x0 + 3, cy, x0 + 5, cy + 1};
        FillRect(dc, &point, ink);
    }
}

void paintChevrons(HWND rebar)
{
    if (GetWindowLongPtrW(rebar, GWL_STYLE) & CCS_VERT)
        return;
    const RebarRecord *record = findRebarOfWindow(rebar);
    const int pressed = record ? record->chevronMenuBand : -1;
    const int count = int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
    HDC dc = nullptr;
    for (int i = 0; i < count; ++i) {
        RECT chevron;
        if (!chevronRectOf(rebar, i, &chevron))
            continue;
        if (!dc)
            dc = GetDC(rebar);
        if (!dc)
            return;
        StretchBlt(dc, chevron.left, chevron.top, chevron.right - chevron.left, chevron.bottom - chevron.top, dc,
                   chevron.left, chevron.top, 1, chevron.bottom - chevron.top, SRCCOPY);
        if (i == pressed) {
            DrawEdge(dc, &chevron, BDR_SUNKENOUTER, BF_RECT);
            OffsetRect(&chevron, 1, 1);
        }
        drawChevronGlyph(dc, chevron);
    }
    if (dc)
        ReleaseDC(rebar, dc);
}

// Repaints the band's chevron at once (its pressed look comes and goes with its menu).
void repaintChevron(HWND rebar, int index)
{
    RECT chevron;
    if (!chevronRectOf(rebar, index, &chevron))
        return;
    InvalidateRect(rebar, &chevron, TRUE);
    UpdateWindow(rebar);
}

}  // namespace

LRESULT CALLBACK rebarSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    (void)data;
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    LRESULT answer = 0;
    if (rebarGripperMessage(window, message, wParam, lParam, &answer))
        return answer;
    switch (message) {
    case WM_PAINT: {
        // A chevron that is partly invalid is painted whole, so that the
        // column its background is taken from is the rebar's fresh drawing.
        if (GetUpdateRect(window, nullptr, FALSE) && !(GetWindowLongPtrW(window, GWL_STYLE) & CCS_VERT)) {
            const int count = int(SendMessageW(window, RB_GETBANDCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                RECT chevron;
                if (chevronRectOf(window, i, &chevron))
                    InvalidateRect(window, &chevron, TRUE);
            }
        }
        LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        paintChevrons(window);
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, rebarSubclassProc, id);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void onRebarChevronPushed(HWND host, NMHDR *header)
{
    (void)host;
    if (chevronMenuPressed()) {
        // The click on the chevron closed its open menu.
        setChevronMenuPress(false);
        return;
    }
    HWND rebar = header->hwndFrom;
    if (!isRebarWindow(rebar))
        return;
    auto *chevron = reinterpret_cast<NMREBARCHEVRON *>(header);
    RECT band = {};
    SendMessageW(rebar, RB_GETRECT, chevron->uBand, reinterpret_cast<LPARAM>(&band));
    MapWindowPoints(rebar, nullptr, reinterpret_cast<POINT *>(&band), 2);
    MapWindowPoints(rebar, nullptr, reinterpret_cast<POINT *>(&chevron->rc), 2);
    setChevronMenuRect(chevron->rc);

    REBARBANDINFOW info;
    if (!getRebarBand(rebar, int(chevron->uBand), RBBIM_CHILD, &info) || !isToolbarWindow(info.hwndChild))
        return;
    HWND toolbar = info.hwndChild;
    setActiveBarWindow(toolbar);

    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    if (!menu)
        return;
    const int savedWidth = menuImageWidth, savedHeight = menuImageHeight;
    addClippedButtons(menu, toolbar, band.right);
    SetMenuImageSize(savedWidth, savedHeight);

    HHOOK filter =
        SetWindowsHookExW(WH_MSGFILTER, chevronMenuFilterHookProc, nullptr, GetWindowThreadProcessId(toolbar, nullptr));
    setChevronMenuPress(false);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    const RECT chevronRect = chevronMenuRect();
    GetMonitorInfoW(MonitorFromRect(&chevronRect, MONITOR_DEFAULTTONEAREST), &monitor);
    int x = std::max(chevronRect.left, monitor.rcWork.left);
    if (x + measureMenuWidth(menu) > monitor.rcWork.right)
        x = monitor.rcWork.right;
    const int bandIndex = int(chevron->uBand);
    if (RebarRecord *record = findRebarOfWindow(rebar)) {
        record->chevronMenuBand = bandIndex;
        repaintChevron(rebar, bandIndex);
    }
    ShowStyledPopupMenu(reinterpret_cast<INT_PTR>(menu), rebar, x, chevronMenuRect().bottom);
    if (RebarRecord *record = findRebarOfWindow(rebar)) {
        record->chevronMenuBand = -1;
        repaintChevron(rebar, bandIndex);
    }

    if (filter)
        UnhookWindowsHookEx(filter);
    // The click on the chevron that closed the menu comes to the rebar only
    // when the menu loop left it in the queue; a flag no press is coming for
    // would swallow the next real click on the chevron. On a busy program the
    // release that ends the menu can be read before its press, which the
    // filter then never saw: a press left queued inside the chevron is that
    // click, and must not open the menu again.
    MSG pending;
    if (!PeekMessageW(&pending, rebar, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE))
        setChevronMenuPress(false);
    else
        setChevronMenuPress(chevronMenuHolds(pending.pt));
    // The drop-down menus belong to their buttons: take them out before the
    // chevron menu is freed with its items.
    int items = GetMenuItemCount(menu);
    for (int position = 0; position < items;) {
        if (GetSubMenu(menu, position)) {
            RemoveMenu(menu, UINT(position), MF_BYPOSITION);
            --items;
        } else {
            ++position;
        }
    }
    FreeMenu(reinterpret_cast<INT_PTR>(menu));
}
