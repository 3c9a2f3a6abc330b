// menu_measure.cpp - the sizes of owner-drawn menu items and whole menus, the
// answer to WM_MEASUREITEM, and re-measuring after a font or style change;
// see menu.h.
//
// Every text is measured as formatted text (its codes take no width) in
// menuItemFont on a memory DC compatible with the screen. An item text's
// caption and shortcut are measured apart, split at the first single "$" with
// "$$" standing for one "$", as the item is drawn.
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "menus/portable/shortcut_text.h"
#include "core/colour.h"
#include "core/fonts.h"
#include "core/formatted_text.h"
#include "runtime/memory_dc.h"
#include "runtime/selected_object.h"

#include <cmath>
#include <cstdlib>

namespace {

// Width and height of a text measured as formatted text in the menu font.
SIZE formattedTextSize(HDC dc, const std::wstring &text)
{
    SIZE size = {0, 0};
    // An empty text, such as that of a separator or a special item, counts as 0 by 0.
    if (text.empty() || !dc)
        return size;
    RECT rect = {0, 0, 0, 0};
    drawFormattedText(dc, text.c_str(), &rect, ensureMenuItemFont(), FORMATTEXT_MEASURE | FORMATTEXT_NOCOLOUR,
                      reinterpret_cast<HWND>(intptr_t(-1)));
    size.cx = rect.right - rect.left;
    size.cy = rect.bottom - rect.top;
    return size;
}

}  // namespace

// Below 10 points the gap is 8; from there each point adds 2, except the step onto a multiple of
// 5, which adds nothing: 10 gives 10, 12 gives 14, and 14 and 15 both give 18.
int computeMenuItemGap(int points)
{
    if (points < 10)
        return 8;
    int fives = points / 5;
    return 10 + 2 * (points - 5 * fives) + 8 * (fives - 2);
}

// Gives 0 when the font or the screen's dpi can't be read; computeMenuItemGap then takes its
// smallest gap.
int menuFontPoints()
{
    LOGFONTW font = {};
    if (!GetObjectW(ensureMenuItemFont(), sizeof font, &font))
        return 0;
    int dpi = getScreenDpi(false);
    if (dpi <= 0)
        return 0;
    // lfHeight is negative when it states the character height, hence the absolute value: -12 at
    // 96 dpi is 12 * 72 / 96 = 9 points.
    return int(std::lround(std::abs(font.lfHeight) * 72.0 / dpi));
}

int measureMenuItemWidth(MenuItemRecord *item)
{
    MemoryDC dc;
    MenuItemTextParts parts = splitMenuItemText(item->text);
    int textWidth = formattedTextSize(dc.get(), parts.caption).cx;
    if (parts.hasShortcut)
        textWidth += formattedTextSize(dc.get(), parts.shortcut).cx;
    int points = menuFontPoints();
    // Up to 9 points the gap shrinks from 8 to 6; at 10 points it is the full 10.
    int gap = computeMenuItemGap(points) - (points <= 9 ? 2 : 0);
    return textWidth + 2 * item->imageWidth + gap + GetSystemMetrics(SM_CXMENUCHECK);
}

int measureMenuItemHeight(HDC dc, MenuItemRecord *item)
{
    // insertSpecialItem gives its items an empty text, so the markers are tested before the
    // separator branch, which would otherwise claim them.
    if (item->scrollMarker == SCROLL_MARKER_SPACER)
        return int(menuSession().spacerHeight);
    if (item->scrollMarker < 0)
        return int(menuSession().overflowItemHeight);
    if (item->text.empty()) {
        MenuLockHolder lock;
        const MenuRecord *menu = findMenuRecordOfHandle(item->menu);
        // A menu without a record gets the 7-pixel separator too.
        return menu && menu->uiStyle > 4 ? 2 : 7;
    }
    int height = formattedTextSize(dc, splitMenuItemText(item->text).caption).cy + 4;
    // The taller of text and image decides, each with 4 pixels added: a 15-pixel text beside a
    // 16-pixel image gives 20, and 23 with the last 3.
    if (item->imageHeight + 4 > height)
        height = item->imageHeight + 4;
    return height + 3;
}

int measureMenuHeight(HMENU menu)
{
    int64_t sum = 0;
    int count = GetMenuItemCount(menu);
    if (count > 0) {
        MemoryDC dc;
        MenuLockHolder lock;
        for (int position = 0; position < count; ++position) {
            MENUITEMINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA | MIIM_SUBMENU;
            // Items that aren't owner-drawn, or whose data is no item record, add nothing to the
            // sum.
            if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info) || !(info.fType & MFT_OWNERDRAW))
                continue;
            auto *item = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
            if (isMenuItemRecord(item))
                sum += measureMenuItemHeight(dc.get(), item);
        }
    }
    // The holder above ended with its block. The frame is added even for an empty menu, provided
    // the menu has a record.
    MenuLockHolder lock;
    if (const MenuRecord *record = findMenuRecordOfHandle(menu))
        sum += record->uiStyle <= 4 ? 6 : record->uiStyle == UISTYLE_WHIDBEY ? 5 : 3;
    return int(sum);
}

int measureMenuWidth(HMENU menu)
{
    // A menu on the screen has its real size already.
    RECT first = {};
    if (GetMenuItemRect(nullptr, menu, 0, &first) && !IsRectEmpty(&first))
        return first.right - first.left + 6;

    int count = GetMenuItemCount(menu);
    if (count <= 0)
        return 0;
    MenuLockHolder lock;
    const MenuRecord *record = findMenuRecordOfHandle(menu);
    int32_t style = record ? record->uiStyle : 0;
    int menuSize = GetSystemMetrics(SM_CXMENUSIZE);
    if (isOffice2003UIStyle(style))
        menuSize -= 2;
    else if (style == UISTYLE_OFFICE2007)
        menuSize += 1;
    int checkWidth = GetSystemMetrics(SM_CXMENUCHECK);
    int widest = 0;
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        // With no buffer given, the call returns the text's length in cch, which sizes the buffer
        // below.
        if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info))
            continue;
        int width = 0;
        auto *item = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
        if ((info.fType & MFT_OWNERDRAW) && isMenuItemRecord(item)) {
            width = measureMenuItemWidth(item) + menuSize;
        } else {
            std::wstring text(info.cch + 1, L'\0');
            info.fMask = MIIM_STRING;
            info.dwTypeData = &text[0];
            // cch is now the buffer's size including the terminating null, hence the extra
            // character.
            info.cch = UINT(text.size());
            GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
            MemoryDC dc;
            SelectedObject font(dc.get(), ensureMenuItemFont());
            RECT rect = {0, 0, 0, 0};
            DrawTextW(dc.get(), text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE);
            // A check mark 15 wide gives 37.5 + 12 = 49.5, rounded to 50, before the text is
            // added.
            width = int(std::lround(checkWidth * 2.5 + 12)) + (rect.right - rect.left);
        }
        if (width > widest)
            widest = width;
    }
    return widest;
}

// Must be entered with menuLock held. Returns 0 for a handle that is no menu, otherwise 1, even if
// the items can't be counted.
int remeasureMenuItems(HMENU menu)
{
    if (!IsMenu(menu))
        return 0;
    int count = GetMenuItemCount(menu);
    if (count == -1)
        return 1;
    // Other threads can change the menu records until the lock is retaken, so a caller should look
    // up its record pointers again afterwards.
    LeaveCriticalSection(&menuLock);
    for (int position = 0; position < count; ++position) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        // Only the bitmap is written, as null; text, id, state and item data stay as they are.
        info.fMask = MIIM_BITMAP;
        SetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    }
    EnterCriticalSection(&menuLock);
    refreshMenuItemDisabledImages(reinterpret_cast<intptr_t>(menu), DisabledImageRefresh::ItemsOfMenu);
    return 1;
}

void onMeasureItem(MEASUREITEMSTRUCT *measure)
{
    MenuSession &session = menuSession();
    if (measure->CtlType != ODT_MENU)
        return;
    MenuLockHolder lock;
    auto *item = reinterpret_cast<MenuItemRecord *>(measure->itemData);
    if (!isMenuItemRecord(item))
        return;  // not an item of ours: left as the window system has it
    {
        MemoryDC dc;
        measure->itemHeight = UINT(measureMenuItemHeight(dc.get(), item));
    }
    int points = menuFontPoints();
    if (session.overflowMenu) {
        // Items of the overflow copy share the width buildOverflowCopy took from the full menu, so
        // the popup doesn't change width as items scroll through. A pending submenu goes on to be
        // measured by its own texts.
        measure->itemWidth = UINT(session.overflowItemWidth);
        if (!session.submenuPending)
            return;
    }
    menuRun().menuGutterGap = computeMenuItemGap(points) - 2;
    measure->itemWidth = UINT(measureMenuItemWidth(item));
}
