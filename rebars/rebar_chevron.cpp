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
#include "menus/menus_for_rebars.h"
#include "rebars/rebar.h"
#include "toolbars/toolbars_for_rebars.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The native menu a drop-down button of that toolbar opens; 0 for none.
HMENU dropDownMenuOf(HWND toolbar, int command)
{
    MenuLockHolder lock;
    for (MenuRecord &record : menuList)
        if (record.menuButton && record.barToolbar == toolbar && record.titleButtonId == command) {
            MenuRecord *shown = menuToShowForLink(&record);
            return shown ? shown->handle : nullptr;
        }
    return nullptr;
}

std::wstring buttonText(HWND toolbar, int command)
{
    LRESULT length = SendMessageW(toolbar, TB_GETBUTTONTEXTW, WPARAM(command), 0);
    if (length <= 0)
        return std::wstring();
    std::wstring text(size_t(length) + 1, L'\0');
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, WPARAM(command), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// Fills the menu with the buttons whose right edge (plus the chevron's 21
// pixels) lies beyond the band's right edge.
void addClippedButtons(HMENU menu, HWND toolbar, LONG bandRight)
{
    int count = int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT item = {};
        SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        POINT right = {item.right + 21, item.top};
        MapWindowPoints(toolbar, nullptr, &right, 1);
        if (right.x <= bandRight)
            continue;
        TBBUTTON button = {};
        SendMessageW(toolbar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button));
        if (button.fsStyle == BTNS_SEP) {
            AddMenuSeparator();
            continue;
        }
        std::wstring text = buttonText(toolbar, button.idCommand);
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

}  // namespace

void onRebarChevronPushed(HWND host, NMHDR *header)
{
    (void)host;
    if (menuRun().chevronPressed) {
        // The click on the chevron closed its open menu.
        menuRun().chevronPressed = false;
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
    menuRun().chevronRect = chevron->rc;

    REBARBANDINFOW info;
    if (!getRebarBand(rebar, int(chevron->uBand), RBBIM_CHILD, &info) || !isToolbarWindow(info.hwndChild))
        return;
    HWND toolbar = info.hwndChild;
    menuBarKeys().activeBarWindow = toolbar;

    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, 0);
    if (!menu)
        return;
    const int savedWidth = menuImageWidth, savedHeight = menuImageHeight;
    addClippedButtons(menu, toolbar, band.right);
    SetMenuImageSize(savedWidth, savedHeight);

    HHOOK filter =
        SetWindowsHookExW(WH_MSGFILTER, chevronMenuFilterHookProc, nullptr, GetWindowThreadProcessId(toolbar, nullptr));
    menuRun().chevronPressed = false;

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&menuRun().chevronRect, MONITOR_DEFAULTTONEAREST), &monitor);
    int x = std::max(menuRun().chevronRect.left, monitor.rcWork.left);
    if (x + measureMenuWidth(menu) > monitor.rcWork.right)
        x = monitor.rcWork.right;
    ShowStyledPopupMenu(reinterpret_cast<INT_PTR>(menu), rebar, x, menuRun().chevronRect.bottom);

    if (filter)
        UnhookWindowsHookEx(filter);
    // The click on the chevron that closed the menu comes to the rebar only
    // when the menu loop left it in the queue; a flag no press is coming for
    // would swallow the next real click on the chevron.
    MSG pending;
    if (menuRun().chevronPressed && !PeekMessageW(&pending, rebar, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE))
        menuRun().chevronPressed = false;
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
