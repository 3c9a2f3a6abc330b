// menu_draw.cpp - drawing owner-drawn menu items: onDrawItem (the item frame:
// whether to draw at all, the paint pass, the image column, the right edge,
// the choice of the look and the captured menu image) and the nine looks it
// chooses from, by item state and UI style.
//
// Paint pass of one popup (the session's MenuPaintState):
//   FirstPaint          the first paint of a popup: items are drawn straight
//                       onto the menu window, over the background the popup
//                       has just painted;
//   FirstPaintLastItem  set before the last item of that paint is drawn
//                       (straight too); the captured menu image of a menu-bar
//                       drop-down is taken right after it;
//   LaterPaint          every later item paint: each item is drawn into an
//                       item-sized bitmap and reaches the window in one copy
//                       (no flicker while the selection moves).
// A popup whose captured image is valid shows it on WM_ERASEBKGND, and the
// items that are not selected skip drawing during the first paint.
//
// Looks (state x style): selected / greyed / normal x Whidbey (5) / Office (6,
// UISTYLE_OFFICE2007) / system (any other value; themed with visual styles and
// common controls 6.1, classic otherwise). They share one anatomy:
//
//   | column (C) | text ...                          shortcut | arrow |
//     image or check box / bullet / tick
//
// L, T, R, B below are the item rectangle as the look uses it at that step;
// M = T + (B - T) / 2; integer division truncates. Windows draws the submenu
// arrow of an owner-drawn item after WM_DRAWITEM returns; every look excludes
// that strip from the clipping region so that only the toolkit's arrow shows.
//
// Sections: helpers / canvas (off-screen drawing) / parts shared by the looks /
// Whidbey looks / Office looks / system looks / onDrawItem.
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "menus/portable/shortcut_text.h"
#include "core/colour.h"
#include "core/formatted_text.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "core/ui_element.h"
#include "runtime/memory_dc.h"
#include "runtime/selected_object.h"
#include "menus/menu_lifecycle.h"

#include <optional>
#include <vsstyle.h>

namespace {

// ---- Helpers -----------------------------------------------------------------------------

// What every look reads. The looks change draw->hDC and draw->rcItem while they
// draw; onDrawItem puts both back afterwards.
struct ItemLook {
    DRAWITEMSTRUCT *draw;
    MenuItemRecord *item;
    MenuRecord *menu;
    int column;  // C: width of the image column
};

// The themed variant of the system looks needs visual styles and common
// controls 6.1 or later (and the theme entry to draw with).
bool themedSystemLook()
{
    bool version61 = comctlVersionMajor > 6 || (comctlVersionMajor == 6 && comctlVersionMinor > 0);
    return visualStylesActive == 1 && version61 && menuTheme && drawThemeBackgroundProc;
}

HBRUSH whidbeyBrush(PaletteRole role)
{
    return paletteBrush(UISTYLE_WHIDBEY, role);
}

COLORREF whidbeyColour(PaletteRole role)
{
    return COLORREF(getWhidbeyPaletteColour(UISTYLE_WHIDBEY, role));
}

HBRUSH officeBrush(const ItemLook &look, PaletteRole role)
{
    return paletteBrush(look.menu->uiStyle, role);
}

// Office text colours are read as COLORREF: a colour given through
// SetUIColour is stored as ARGB, which SetTextColor would misread.
COLORREF officeColour(const ItemLook &look, PaletteRole role)
{
    return COLORREF(getOfficePaletteColour(look.menu->uiStyle, role, PALETTE_READ_COLORREF));
}

void themePart(HDC dc, int part, int state, int left, int top, int right, int bottom)
{
    RECT r = {left, top, right, bottom};
    drawThemeBackgroundProc(menuTheme, dc, part, state, &r, nullptr);
}

bool isSeparator(const MenuItemRecord *item)
{
    return item->scrollMarker == 0 && item->text.empty();
}

bool isScrollItem(const MenuItemRecord *item)
{
    return item->scrollMarker < 0;
}

// ---- Canvas: off-screen drawing ------------------------------------------------------------

// How a look places its item bitmap (width x height at the copy point) and
// which rectangle it draws with: off-screen, after the copy, or drawn straight.
enum CanvasKind {
    CANVAS_PLAIN,            // Whidbey, greyed and normal system: the item as it is
    CANVAS_SELECTED_OFFICE,  // one pixel right, one row shorter
    CANVAS_OFFICE,           // one pixel right, one column wider
};

// In the LaterPaint pass the look draws into a memory DC holding an
// item-sized bitmap that finish() copies to the item's place; otherwise it
// draws straight onto the item's DC.
class ItemCanvas {
public:
    ItemCanvas(DRAWITEMSTRUCT *draw, CanvasKind kind) : draw_(draw), originalDC_(draw->hDC)
    {
        const RECT r = draw->rcItem;
        const int w = r.right - r.left, h = r.bottom - r.top;
        switch (kind) {
        case CANVAS_PLAIN:
            width_ = w, height_ = h;
            to_ = {r.left, r.top};
            drawing_ = {0, 0, w, h};
            after_ = straight_ = r;
            break;
        case CANVAS_SELECTED_OFFICE:
            width_ = w, height_ = h - 1;
            to_ = {r.left + 1, r.top};
            drawing_ = {0, 0, w, h};
            after_ = straight_ = {r.left + 1, r.top, r.right + 1, r.bottom};
            break;
        case CANVAS_OFFICE:
            width_ = w + 1, height_ = h;
            to_ = {r.left + 1, r.top};
            drawing_ = {0, 0, w + 1, h + 1};
            after_ = straight_ = {r.left + 1, r.top, r.right + 1, r.bottom + 1};
            break;
        }
        if (menuSession().menuPaintState == MenuPaintState::LaterPaint && width_ > 0 && height_ > 0) {
            memoryDC_.emplace(originalDC_);
            bitmap_ = memoryDC_->get() ? CreateCompatibleBitmap(originalDC_, width_, height_) : nullptr;
            if (bitmap_) {
                selectedBitmap_.emplace(memoryDC_->get(), bitmap_);
                draw_->hDC = memoryDC_->get();
                draw_->rcItem = drawing_;
                return;
            }
            memoryDC_.reset();  // drawn straight instead
        }
        draw_->rcItem = straight_;
    }
    ~ItemCanvas() { finish(); }
    ItemCanvas(const ItemCanvas &) = delete;
    ItemCanvas &operator=(const ItemCanvas &) = delete;

    bool offscreen() const { return memoryDC_.has_value(); }

    // Copies the bitmap to the item's place and points the structure at the
    // item's DC and the rectangle after the copy (the one the arrow is drawn
    // in), whatever the look changed meanwhile. Done once.
    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        if (memoryDC_) {
            BitBlt(originalDC_, to_.x, to_.y, width_, height_, memoryDC_->get(), 0, 0, SRCCOPY);
            selectedBitmap_.reset();
            memoryDC_.reset();
            DeleteObject(bitmap_);
            draw_->hDC = originalDC_;
        }
        draw_->rcItem = after_;
    }

private:
    DRAWITEMSTRUCT *draw_;
    HDC originalDC_;
    std::optional<MemoryDC> memoryDC_;  // only while drawing off-screen
    HBITMAP bitmap_ = nullptr;
    std::optional<SelectedObject> selectedBitmap_;
    bool finished_ = false;
    int width_ = 0, height_ = 0;
    POINT to_ = {};
    RECT drawing_ = {}, after_ = {}, straight_ = {};
};

// ---- Parts shared by the looks ----------------------------------------------------------------

// The caption at the text rectangle and the shortcut right-aligned before the
// arrow column. option: 0, or FORMATTEXT_NOCOLOUR in the greyed looks.
void drawItemText(const ItemLook &look, RECT textRect, int option)
{
    HDC dc = look.draw->hDC;
    HFONT font = ensureMenuItemFont();
    HWND noWindow = reinterpret_cast<HWND>(intptr_t(-1));
    MenuItemTextParts parts = splitMenuItemText(look.item->text);
    drawFormattedText(dc, parts.caption.c_str(), &textRect, font, option, noWindow);
    if (!parts.hasShortcut)
        return;
    RECT extent = {0, 0, 0, 0};
    drawFormattedText(dc, parts.shortcut.c_str(), &extent, font, FORMATTEXT_MEASURE, noWindow);
    const int width = extent.right - extent.left;
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    const RECT &r = look.draw->rcItem;
    RECT shortcut = {r.right - (width + check + 6), r.top, r.right - (check + 6), r.bottom - 1};
    drawFormattedText(dc, parts.shortcut.c_str(), &shortcut, font, option, noWindow);
}

// Images of the item's list: 0 normal, 1 hot, 2 disabled.
enum { IMAGE_NORMAL = 0, IMAGE_HOT = 1, IMAGE_DISABLED = 2 };

void drawItemImage(const ItemLook &look, int index, int x, int y, UINT style = ILD_TRANSPARENT)
{
    if (look.item->imageList)
        ImageList_Draw(look.item->imageList, index, look.draw->hDC, x, y, style);
}

// The hot image when the item has one, else its normal image; -1 for none.
int selectedImageIndex(const MenuItemRecord *item)
{
    if (!item->normalImage)
        return -1;
    return item->hotImage ? IMAGE_HOT : IMAGE_NORMAL;
}

// Y of an image: centred in the rectangle as it is now.
int imageTop(const ItemLook &look)
{
    const RECT &r = look.draw->rcItem;
    return r.top + (r.bottom - r.top - look.item->imageHeight) / 2;
}

int middleOf(const RECT &r)
{
    return r.top + (r.bottom - r.top) / 2;
}

void drawGlyph(HIMAGELIST list, HDC dc, int x, int y, bool greyed)
{
    if (greyed)
        ImageList_DrawEx(list, 0, dc, x, y, 0, 0, CLR_NONE, CLR_NONE, ILD_BLEND50);
    else
        ImageList_Draw(list, 0, dc, x, y, ILD_TRANSPARENT);
}

// The check of the Whidbey and Office looks: a bullet for a radio item
// without the image-check flag, else a box (painted by `box`) holding the
// item's image (image-check flag) or the tick. imageIndex -1: no image inside;
// imageDy: the inside image's offset from Y.
template <typename PaintBox>
void drawStyledCheck(const ItemLook &look, bool greyed, int imageIndex, int imageDy, PaintBox box)
{
    HDC dc = look.draw->hDC;
    const RECT &r = look.draw->rcItem;
    const int column = look.column + 1;
    const int middle = middleOf(r);
    if (look.item->radio && !look.item->imageCheck) {
        drawGlyph(menuRadioGlyphList, dc, r.left + column / 2 - 3, middle - 3, greyed);
        return;
    }
    const int side = look.item->imageWidth + 4;
    const int left = r.left + column / 2 - side / 2, top = middle - side / 2;
    box(dc, RECT{left, top, left + side, top + side});
    if (look.item->imageCheck) {
        if (imageIndex >= 0)
            drawItemImage(look, imageIndex, r.left + column / 2 - look.item->imageWidth / 2, imageTop(look) + imageDy);
    } else {
        drawGlyph(menuCheckGlyphList, dc, r.left + column / 2 - 4, middle - 4, greyed);
    }
}

// The scroll triangle of an overflow copy's scroll items (not for the spacer).
void drawScrollTriangle(const ItemLook &look, int right, int upOffset, int downOffset)
{
    const int marker = look.item->scrollMarker;
    if (marker != SCROLL_MARKER_UP && marker != SCROLL_MARKER_DOWN)
        return;
    HDC dc = look.draw->hDC;
    const RECT &r = look.draw->rcItem;
    const int w = 2 * (GetSystemMetrics(SM_CXMENUCHECK) / 4);
    const int h = (w + 1) / 2;
    const int x0 = right / 2 - w / 2;
    const int y0 = r.top + (r.bottom - r.top) / 2 - h / 2;
    POINT points[3];
    if (marker == SCROLL_MARKER_UP) {
        const int y = y0 + upOffset;
        points[0] = {x0 + w / 2, y};
        points[1] = {x0, y + h};
        points[2] = {x0 + w, y + h};
    } else {
        const int y = y0 + downOffset;
        points[0] = {x0 + w / 2, y + h};
        points[1] = {x0, y};
        points[2] = {x0 + w, y};
    }
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    {
        SelectedObject penIn(dc, pen), brushIn(dc, brush);
        Polygon(dc, points, 3);
    }
    DeleteObject(brush);
    DeleteObject(pen);
}

// Whether the item opens a submenu: by its position in the menu handed in
// hwndItem, or by its command in its own native menu.
enum SubmenuLookup { BY_POSITION, BY_COMMAND };

bool opensSubmenu(const ItemLook &look, SubmenuLookup lookup)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    BOOL found = lookup == BY_POSITION ? GetMenuItemInfoW(reinterpret_cast<HMENU>(look.draw->hwndItem),
                                                          UINT(look.item->position), TRUE, &info)
                                       : GetMenuItemInfoW(look.item->menu, look.draw->itemID, FALSE, &info);
    return found && info.hSubMenu;
}

// Takes the arrow strip out of the clipping region, so that the arrow Windows
// draws after WM_DRAWITEM does not appear.
void excludeArrowStrip(HDC dc, const RECT &r, int arrowWidth)
{
    ExcludeClipRect(dc, r.right - arrowWidth, r.top, r.right, r.bottom - 1);
}

// The frame-control arrow, black, or flood-filled with `colour` when given
// (-1: stays black).
void drawFrameArrow(const ItemLook &look, SubmenuLookup lookup, int64_t colour)
{
    if (!opensSubmenu(look, lookup))
        return;
    HDC dc = look.draw->hDC;
    const RECT r = look.draw->rcItem;
    const int width = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    const int height = r.bottom - r.top - 6;
    if (height > 0) {
        MemoryDC arrowDC(dc);
        HBITMAP arrow = arrowDC.get() ? CreateCompatibleBitmap(dc, width, height) : nullptr;
        if (arrow) {
            SelectedObject selected(arrowDC.get(), arrow);
            RECT box = {0, 0, width, height};
            DrawFrameControl(arrowDC.get(), &box, DFC_MENU, DFCS_MENUARROW);
            TransparentBlt(dc, r.right - width, r.top + 3, width, height, arrowDC.get(), 0, 0, width, height,
                           RGB(255, 255, 255));
            selected.restore();
            DeleteObject(arrow);
        }
        arrowDC.reset();
        if (colour >= 0) {
            HBRUSH brush = CreateSolidBrush(COLORREF(colour));
            SelectedObject selected(dc, brush);
            ExtFloodFill(dc, r.right - width + width / 2 - 1, r.top + height / 2 + 2, RGB(0, 0, 0), FLOODFILLSURFACE);
            selected.restore();
            DeleteObject(brush);
        }
    }
    excludeArrowStrip(dc, r, width);
}

// The themed arrow of the system looks.
void drawThemedArrow(const ItemLook &look, SubmenuLookup lookup)
{
    if (!opensSubmenu(look, lookup))
        return;
    const RECT r = look.draw->rcItem;
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    themePart(look.draw->hDC, MENU_POPUPSUBMENU, MSM_NORMAL, r.right - check - 7, r.top + 3, r.right,
              r.top + 3 + (r.bottom - r.top - 6));
    excludeArrowStrip(look.draw->hDC, r, check + 7);
}

// A separator drawn selected shows nothing. Reached with the keyboard, the
// selection is sent on in its direction so that it passes over the separator.
void passOverSelectedSeparator(const ItemLook &look)
{
    const int top = look.draw->rcItem.top;
    if (menuBarKeys().lastInputWasKey) {
        BYTE key = top < menuSession().lastSelectedItemTop ? VK_UP : VK_DOWN;
        keybd_event(key, 0, 0, 0);
        // Released again at once: a key left down stays down in the
        // keyboard state of the whole session.
        keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    }
    menuSession().lastSelectedItemTop = top;
}

// ---- Whidbey looks (style 5) ------------------------------------------------------------------

// Right part (L + C + 1 .. R) in the background colour, the column in the bar colour.
void whidbeyBackground(const ItemLook &look)
{
    HDC dc = look.draw->hDC;
    const RECT &r = look.draw->rcItem;
    fillBox(dc, r.left + look.column + 1, r.top, r.right, r.bottom, whidbeyBrush(PALETTE_BACKGROUND));
    fillBox(dc, r.left, r.top, r.left + look.column + 1, r.bottom, whidbeyBrush(PALETTE_MENU_BAR));
}

RECT styledTextRect(const ItemLook &look)
{
    const RECT &r = look.draw->rcItem;
    return RECT{r.left + look.column + 9, r.top, r.right + look.column + 9, r.bottom - 1};
}

int styledImageX(const ItemLook &look)
{
    return look.draw->rcItem.left + look.column / 2 - look.item->imageWidth / 2;
}

void drawGreyedWhidbey(const ItemLook &look)
{
    const int itemTop = look.draw->rcItem.top;
    const bool selected = (look.draw->itemState & ODS_SELECTED) != 0;
    {
        ItemCanvas canvas(look.draw, CANVAS_PLAIN);
        HDC dc = look.draw->hDC;
        const RECT r = look.draw->rcItem;
        whidbeyBackground(look);
        if (selected && menuBarKeys().arrowNavigation) {
            frameBox(dc, r.left, r.top, r.right, r.bottom - 1, whidbeyBrush(PALETTE_SELECTED_BORDER));
            fillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 2, whidbeyBrush(PALETTE_BACKGROUND));
        }
        SetTextColor(dc, whidbeyColour(PALETTE_DISABLED_TEXT));
        drawItemText(look, styledTextRect(look), FORMATTEXT_NOCOLOUR);
        const int disabled = look.item->normalImage ? IMAGE_DISABLED : -1;
        if (look.draw->itemState & ODS_CHECKED) {
            drawStyledCheck(look, true, disabled, -1, [](HDC boxDC, RECT box) {
                FrameRect(boxDC, &box, whidbeyBrush(PALETTE_CHECK_BOX_DISABLED_BORDER));
                InflateRect(&box, -1, -1);
                FillRect(boxDC, &box, whidbeyBrush(PALETTE_CHECK_BOX_DISABLED));
            });
        } else if (disabled >= 0) {
            drawItemImage(look, disabled, styledImageX(look) + 1, imageTop(look));
        }
    }
    drawFrameArrow(look, BY_COMMAND, whidbeyColour(PALETTE_DISABLED_TEXT));
    if (menuSession().menuPaintState == MenuPaintState::LaterPaint)
        menuSession().lastSelectedItemTop = itemTop;
}

void drawNormalWhidbey(const ItemLook &look)
{
    {
        ItemCanvas canvas(look.draw, CANVAS_PLAIN);
        HDC dc = look.draw->hDC;
        const RECT r = look.draw->rcItem;
        const int c = look.column;
        if (isScrollItem(look.item)) {
            whidbeyBackground(look);
            drawScrollTriangle(look, r.right, 1, -1);
            return;
        }
        if (isSeparator(look.item)) {
            fillBox(dc, r.left + c + 1, r.top, r.left + c + 9, r.top + 1, whidbeyBrush(PALETTE_BACKGROUND));
            fillBox(dc, r.right - 1, r.top, r.right, r.top + 1, whidbeyBrush(PALETTE_BACKGROUND));
            fillBox(dc, r.left + c + 1, r.top + 1, r.right, r.top + 2, whidbeyBrush(PALETTE_BACKGROUND));
            fillBox(dc, r.left, r.top, r.left + c + 1, r.bottom, whidbeyBrush(PALETTE_MENU_BAR));
            fillBox(dc, r.left + c + 9, r.top, r.right - 1, r.top + 1, whidbeyBrush(PALETTE_SEPARATOR_BAR));
            return;
        }
        whidbeyBackground(look);
        SetTextColor(dc, whidbeyColour(PALETTE_MENU_TEXT));
        drawItemText(look, styledTextRect(look), 0);
        const int normal = look.item->normalImage ? IMAGE_NORMAL : -1;
        if (look.draw->itemState & ODS_CHECKED) {
            drawStyledCheck(look, false, normal, 0, [](HDC boxDC, RECT box) {
                FrameRect(boxDC, &box, whidbeyBrush(PALETTE_CHECK_BOX_BORDER));
                InflateRect(&box, -1, -1);
                FillRect(boxDC, &box, whidbeyBrush(PALETTE_CHECK_BOX));
            });
        } else if (normal >= 0) {
            drawItemImage(look, normal, styledImageX(look) + 1, imageTop(look));
        }
    }
    drawFrameArrow(look, BY_POSITION, -1);
}

// ---- Office looks (styles 6 and UISTYLE_OFFICE2007) ---------------------------------------------

// Background and column, under every item: the popup's own paint may fill
// its whole client with the menu colour before the items are drawn (so it
// does here), and an item drawn straight over that would show no column.
void officeBackground(const ItemLook &look)
{
    HDC dc = look.draw->hDC;
    const RECT &r = look.draw->rcItem;
    fillBox(dc, r.left + look.column + 1, r.top, r.right, r.bottom, officeBrush(look, PALETTE_BACKGROUND));
    RECT column = {r.left - 1, r.top, r.left + look.column + 1, r.bottom};
    drawUIStyleElement(dc, look.menu->uiStyle, PALETTE_MENU_BAR, &column, BLIT_MATCH_WIDTH);
}

// A selected item in the Whidbey or an Office look. They differ in the
// canvas, the background under a scroll item, the Whidbey look's bottom row
// (background, then the column's colour), the check box (brushes or the
// cached element) and the image one pixel higher in the Whidbey look.
void drawSelectedStyled(const ItemLook &look)
{
    if (isSeparator(look.item)) {
        passOverSelectedSeparator(look);
        return;
    }
    const int style = look.menu->uiStyle;
    const bool whidbey = style == UISTYLE_WHIDBEY;
    const int itemTop = look.draw->rcItem.top;
    {
        ItemCanvas canvas(look.draw, whidbey ? CANVAS_PLAIN : CANVAS_SELECTED_OFFICE);
        HDC dc = look.draw->hDC;
        const RECT r = look.draw->rcItem;
        if (isScrollItem(look.item)) {
            if (whidbey)
                whidbeyBackground(look);
            else if (canvas.offscreen())
                officeBackground(look);
            drawScrollTriangle(look, !whidbey && canvas.offscreen() ? r.right - 1 : r.right, 1, -1);
            return;
        }
        if (whidbey)
            fillBox(dc, r.left + look.column + 1, r.bottom - 1, r.right, r.bottom, whidbeyBrush(PALETTE_BACKGROUND));
        frameBox(dc, r.left, r.top, r.right, r.bottom - 1, paletteBrush(style, PALETTE_SELECTED_BORDER));
        fillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 2, paletteBrush(style, PALETTE_SELECTED));
        SetTextColor(dc, whidbey ? whidbeyColour(PALETTE_SELECTED_TEXT) : officeColour(look, PALETTE_SELECTED_TEXT));
        drawItemText(look, styledTextRect(look), 0);
        if (whidbey)
            fillBox(dc, r.left, r.bottom - 1, r.left + look.column + 1, r.bottom, whidbeyBrush(PALETTE_MENU_BAR));
        if (look.draw->itemState & ODS_CHECKED) {
            drawStyledCheck(look, false, selectedImageIndex(look.item), 0, [style, whidbey](HDC boxDC, RECT box) {
                if (!whidbey) {
                    drawUIStyleElement(boxDC, style, PALETTE_CHECK_BOX_SELECTED_BORDER, &box, BLIT_MATCH_SIZE);
                    return;
                }
                FrameRect(boxDC, &box, whidbeyBrush(PALETTE_CHECK_BOX_SELECTED_BORDER));
                InflateRect(&box, -1, -1);
                FillRect(boxDC, &box, whidbeyBrush(PALETTE_CHECK_BOX_SELECTED));
            });
        } else if (int index = selectedImageIndex(look.item); index >= 0) {
            drawItemImage(look, index, styledImageX(look), imageTop(look) - (whidbey ? 1 : 0));
        }
    }
    drawFrameArrow(look, BY_POSITION, -1);
    menuSession().lastSelectedItemTop = itemTop;
}

void drawGreyedOffice(const ItemLook &look)
{
    const int itemTop = look.draw->rcItem.top;
    const bool selected = (look.draw->itemState & ODS_SELECTED) != 0;
    {
        ItemCanvas canvas(look.draw, CANVAS_OFFICE);
        HDC dc = look.draw->hDC;
        officeBackground(look);
        look.draw->rcItem.right -= 1;
        look.draw->rcItem.bottom -= 1;
        const RECT r = look.draw->rcItem;
        if (selected && menuBarKeys().arrowNavigation) {
            frameBox(dc, r.left, r.top, r.right, r.bottom - 1, officeBrush(look, PALETTE_SELECTED_BORDER));
            fillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 2, officeBrush(look, PALETTE_BACKGROUND));
        }
        SetTextColor(dc, officeColour(look, PALETTE_DISABLED_TEXT));
        drawItemText(look, styledTextRect(look), FORMATTEXT_NOCOLOUR);
        const int disabled = look.item->normalImage ? IMAGE_DISABLED : -1;
        if (look.draw->itemState & ODS_CHECKED) {
            HBRUSH border = officeBrush(look, PALETTE_CHECK_BOX_DISABLED_BORDER);
            drawStyledCheck(look, true, disabled, -1,
                            [border](HDC boxDC, RECT box) { FrameRect(boxDC, &box, border); });
        } else if (disabled >= 0) {
            drawItemImage(look, disabled, styledImageX(look), imageTop(look));
        }
    }
    drawFrameArrow(look, BY_COMMAND, officeColour(look, PALETTE_DISABLED_TEXT));
    if (menuSession().menuPaintState == MenuPaintState::LaterPaint)
        menuSession().lastSelectedItemTop = itemTop;
}

void drawNormalOffice(const ItemLook &look)
{
    {
        ItemCanvas canvas(look.draw, CANVAS_OFFICE);
        HDC dc = look.draw->hDC;
        officeBackground(look);
        look.draw->rcItem.right -= 1;
        if (isScrollItem(look.item)) {
            const int right = look.draw->rcItem.right;
            drawScrollTriangle(look, canvas.offscreen() ? right - 1 : right, 0, -2);
            return;
        }
        if (isSeparator(look.item)) {
            const RECT &r = look.draw->rcItem;
            fillBox(dc, r.left + look.column + 9, r.top, r.right + 1, r.top + 1,
                    officeBrush(look, PALETTE_SEPARATOR_BAR));
            return;
        }
        look.draw->rcItem.bottom -= 1;
        SetTextColor(dc, officeColour(look, PALETTE_MENU_TEXT));
        drawItemText(look, styledTextRect(look), 0);
        const int normal = look.item->normalImage ? IMAGE_NORMAL : -1;
        if (look.draw->itemState & ODS_CHECKED) {
            const int style = look.menu->uiStyle;
            drawStyledCheck(look, false, normal, 0, [style](HDC boxDC, RECT box) {
                drawUIStyleElement(boxDC, style, PALETTE_CHECK_BOX_BORDER, &box, BLIT_MATCH_SIZE);
            });
        } else if (normal >= 0) {
            drawItemImage(look, normal, styledImageX(look), imageTop(look));
        }
    }
    drawFrameArrow(look, BY_POSITION, -1);
}

// ---- System looks (any other style) -------------------------------------------------------------

RECT themedTextRect(const ItemLook &look)
{
    const RECT &r = look.draw->rcItem;
    return RECT{r.left + look.column + 6, r.top, r.right + look.column + 6, r.bottom - 1};
}

RECT classicTextRect(const ItemLook &look)
{
    const RECT &r = look.draw->rcItem;
    const int iw = look.item->imageWidth;
    return RECT{r.left + iw + 9, r.top, r.right + iw + 9, r.bottom};
}

void themedBackground(const ItemLook &look)
{
    HDC dc = look.draw->hDC;
    const RECT &r = look.draw->rcItem;
    themePart(dc, MENU_POPUPBACKGROUND, 1, r.left, r.top, r.right, r.bottom);
    themePart(dc, MENU_POPUPGUTTER, 1, r.left, r.top, r.left + look.column + 1, r.bottom);
}

void fillSystem(const ItemLook &look, int colour)
{
    FillRect(look.draw->hDC, &look.draw->rcItem, GetSysColorBrush(colour));
}

// Check of the system looks. imageIndex: the image shown in the box with the
// image-check flag (-1 none).
void drawSystemCheck(const ItemLook &look, bool themed, bool greyed, int imageIndex)
{
    HDC dc = look.draw->hDC;
    const RECT &r = look.draw->rcItem;
    const bool bullet = look.item->radio && !look.item->imageCheck;
    if (themed) {
        const int left = r.left, top = r.top, right = r.bottom - r.top, bottom = r.bottom;
        themePart(dc, MENU_POPUPCHECKBACKGROUND, greyed ? MCB_DISABLED : MCB_NORMAL, left, top, right, bottom);
        if (bullet)
            themePart(dc, MENU_POPUPCHECK, greyed ? MC_BULLETDISABLED : MC_BULLETNORMAL, left, top, right, bottom);
        else if (look.item->imageCheck && imageIndex >= 0)
            drawItemImage(look, imageIndex, r.left + 3, imageTop(look));
        else
            themePart(dc, MENU_POPUPCHECK, greyed ? MC_CHECKMARKDISABLED : MC_CHECKMARKNORMAL, left, top, right,
                      bottom);
        return;
    }
    // Classic: the glyph only, never the image.
    const int k = look.item->imageWidth + 7;
    const int middle = middleOf(r);
    HIMAGELIST list = look.item->radio ? menuRadioGlyphList : menuCheckGlyphList;
    int x = r.left + k / 2 - (look.item->radio && !greyed ? 3 : 4);
    drawGlyph(list, dc, x, middle - 3, greyed);
}

void drawSelectedSystem(const ItemLook &look)
{
    if (isSeparator(look.item)) {
        passOverSelectedSeparator(look);
        return;
    }
    const bool themed = themedSystemLook();
    HDC dc = look.draw->hDC;
    const RECT r = look.draw->rcItem;
    if (isScrollItem(look.item)) {
        fillSystem(look, COLOR_MENU);
        drawScrollTriangle(look, r.right, 1, -1);
        return;
    }
    if (themed) {
        themedBackground(look);
        themePart(dc, MENU_POPUPITEM, MPI_HOT, r.left, r.top, r.right, r.bottom);
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        drawItemText(look, themedTextRect(look), 0);
    } else {
        fillSystem(look, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        drawItemText(look, classicTextRect(look), 0);
    }
    const int index = selectedImageIndex(look.item);
    if (look.draw->itemState & ODS_CHECKED)
        drawSystemCheck(look, themed, false, index);
    else if (index >= 0)
        drawItemImage(look, index, r.left + 3, imageTop(look),
                      themed ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND25);
    if (themed)
        drawThemedArrow(look, BY_POSITION);
    else
        drawFrameArrow(look, BY_COMMAND, RGB(255, 255, 255));
    menuSession().lastSelectedItemTop = r.top;
}

void drawGreyedSystem(const ItemLook &look)
{
    const bool themed = themedSystemLook();
    const int itemTop = look.draw->rcItem.top;
    const bool selected = (look.draw->itemState & ODS_SELECTED) != 0;
    {
        ItemCanvas canvas(look.draw, CANVAS_PLAIN);
        HDC dc = look.draw->hDC;
        const RECT r = look.draw->rcItem;
        if (themed) {
            themedBackground(look);
            if (selected)
                themePart(dc, MENU_POPUPITEM, MPI_DISABLEDHOT, r.left, r.top, r.right, r.bottom);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            drawItemText(look, themedTextRect(look), FORMATTEXT_NOCOLOUR);
        } else {
            fillSystem(look, COLOR_MENU);
            if (selected && menuBarKeys().arrowNavigation)
                FrameRect(dc, &r, GetSysColorBrush(COLOR_MENUHILIGHT));
            // Embossed: the caption once lighter one pixel down and right; the
            // shortcut lies at the same place in both passes.
            const int iw = look.item->imageWidth;
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            drawItemText(look, RECT{r.left + iw + 10, r.top + 1, r.right + iw + 10, r.bottom + 1}, FORMATTEXT_NOCOLOUR);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            drawItemText(look, classicTextRect(look), FORMATTEXT_NOCOLOUR);
        }
        const int disabled = look.item->normalImage ? IMAGE_DISABLED : -1;
        if (look.draw->itemState & ODS_CHECKED)
            drawSystemCheck(look, themed, true, disabled);
        else if (disabled >= 0)
            drawItemImage(look, disabled, r.left + 3, imageTop(look));
    }
    drawFrameArrow(look, BY_COMMAND, GetSysColor(COLOR_GRAYTEXT));
    if (menuSession().menuPaintState == MenuPaintState::LaterPaint)
        menuSession().lastSelectedItemTop = itemTop;
}

void drawNormalSystem(const ItemLook &look)
{
    const bool themed = themedSystemLook();
    {
        ItemCanvas canvas(look.draw, CANVAS_PLAIN);
        HDC dc = look.draw->hDC;
        const RECT r = look.draw->rcItem;
        if (isScrollItem(look.item)) {
            fillSystem(look, COLOR_MENU);
            drawScrollTriangle(look, r.right, 1, -1);
            return;
        }
        if (isSeparator(look.item)) {
            if (themed) {
                themedBackground(look);
                themePart(dc, MENU_POPUPSEPARATOR, 1, r.left + look.column + 1, r.top, r.right, r.bottom - 1);
            } else {
                fillSystem(look, COLOR_MENU);
                fillBox(dc, r.left + 2, r.top + 3, r.right - 2, r.top + 4, GetSysColorBrush(COLOR_GRAYTEXT));
                fillBox(dc, r.left + 2, r.top + 4, r.right - 2, r.top + 5, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            }
            return;
        }
        if (themed)
            themedBackground(look);
        else
            fillSystem(look, COLOR_MENU);
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        drawItemText(look, themed ? themedTextRect(look) : classicTextRect(look), 0);
        const int normal = look.item->normalImage ? IMAGE_NORMAL : -1;
        if (look.draw->itemState & ODS_CHECKED)
            drawSystemCheck(look, themed, false, normal);
        else if (normal >= 0)
            drawItemImage(look, normal, r.left + 3, imageTop(look));
    }
    if (themed)
        drawThemedArrow(look, BY_POSITION);
    else
        drawFrameArrow(look, BY_POSITION, -1);
}

// ---- The frame ----------------------------------------------------------------------------------

// The record that owns an item: the one it was added through while that
// lives, else the first record of its native menu.
MenuRecord *owningMenuRecord(MenuItemRecord *item)
{
    if (isMenuRecord(item->menuRecord))
        return item->menuRecord;
    return findMenuRecordOfHandle(item->menu);
}

// The look for the item state and the record's UI style. A record holding
// UISTYLE_OFFICE2003 itself (rather than 6) takes the system looks.
void drawItemLook(const ItemLook &look)
{
    const UINT state = look.draw->itemState;
    const int32_t style = look.menu->uiStyle;
    const bool whidbey = style == UISTYLE_WHIDBEY, office = isOfficeMenuStyle(style);
    if ((state & ODS_SELECTED) && !(state & ODS_DISABLED))
        whidbey || office ? drawSelectedStyled(look) : drawSelectedSystem(look);
    else if (state & ODS_DISABLED)
        whidbey ? drawGreyedWhidbey(look) : office ? drawGreyedOffice(look) : drawGreyedSystem(look);
    else
        whidbey ? drawNormalWhidbey(look) : office ? drawNormalOffice(look) : drawNormalSystem(look);
}

// Keeps the image of a menu-bar drop-down after its first complete paint, so
// that the next opening of the same drop-down shows it at once.
void captureMenuImage(MenuRecord *record, HDC itemDC)
{
    MenuSession &session = menuSession();
    if (!menuRun().menuImageCacheEnabled || session.firstItemSelected ||
        session.menuPaintState != MenuPaintState::FirstPaintLastItem || !record->dropDown ||
        !isMenuBarRecord(*record) || session.overflowMenu)
        return;
    if (record->cachedDC && record->cachedWidth == record->openWidth && record->cachedHeight == record->openHeight)
        return;
    if (record->cachedDC) {
        DeleteDC(record->cachedDC);  // the DC first: its bitmap is selected into it
        DeleteObject(record->cachedBitmap);
        record->cachedDC = nullptr;
        record->cachedBitmap = nullptr;
    }
    record->cachedWidth = record->openWidth;
    record->cachedHeight = record->openHeight;
    record->cachedDC = CreateCompatibleDC(itemDC);
    record->cachedBitmap = CreateCompatibleBitmap(itemDC, record->cachedWidth, record->cachedHeight);
    if (record->cachedDC && record->cachedBitmap)
        SelectObject(record->cachedDC, record->cachedBitmap);
    BitBlt(record->cachedDC, 0, 0, record->cachedWidth, record->cachedHeight, itemDC, 0, 0, SRCCOPY);
}

}  // namespace

bool onDrawItem(DRAWITEMSTRUCT *draw)
{
    MenuSession &session = menuSession();
    if (!draw || draw->CtlType != ODT_MENU || !draw->itemData)
        return true;
    if (session.menuScrolling)
        return false;

    MenuLockHolder lock;
    auto *item = reinterpret_cast<MenuItemRecord *>(draw->itemData);
    if (!isMenuItemRecord(item))
        return true;  // not an item of ours: left as the window system has it
    MenuRecord *record = owningMenuRecord(item);
    if (!record)
        return true;

    const int count = GetMenuItemCount(record->handle);
    if (session.menuPaintState == MenuPaintState::FirstPaintLastItem)
        session.menuPaintState = MenuPaintState::LaterPaint;
    if (session.menuPaintState == MenuPaintState::FirstPaint && item->position == count - 1)
        session.menuPaintState = MenuPaintState::FirstPaintLastItem;

    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    if (menuRun().menuImageCacheEnabled && item->position == 0)
        session.firstItemSelected = selected;

    // The popup shows the captured image already: an item that is not
    // selected is left as it shows there.
    if (menuRun().menuImageCacheEnabled && record->cachedWidth == record->openWidth &&
        record->cachedHeight == record->openHeight && !selected &&
        (session.menuPaintState == MenuPaintState::FirstPaint ||
         session.menuPaintState == MenuPaintState::FirstPaintLastItem) &&
        record->cachedDC) {
        if (session.menuPaintState == MenuPaintState::FirstPaintLastItem)
            session.menuPaintState = MenuPaintState::LaterPaint;
        session.keptImageItemsSkipped += 1;
        const RECT &r = draw->rcItem;
        ExcludeClipRect(draw->hDC, r.right - (GetSystemMetrics(SM_CXMENUCHECK) + 2), r.top, r.right, r.bottom - 1);
        return false;
    }

    int column = item->imageWidth + int(menuRun().menuGutterGap);
    if (record->uiStyle < UISTYLE_WHIDBEY)
        column += 5;
    else if (record->uiStyle == UISTYLE_OFFICE2007)
        column += 2;

    const HDC itemDC = draw->hDC;
    const RECT itemRect = draw->rcItem;
    if (record->open) {
        draw->rcItem.right = record->openWidth - (isOfficeUIStyle(record->uiStyle) ? 4 : 6);
    }

    const LONG lookRight = draw->rcItem.right;
    drawItemLook(ItemLook{draw, item, record, column});
    // The system draws a submenu's arrow against the item's own right edge
    // after this message: where the looks stopped short of it, that strip
    // stays out of the clipping region too, or the arrow's tip shows there.
    if (lookRight < itemRect.right)
        ExcludeClipRect(itemDC, lookRight, itemRect.top, itemRect.right, itemRect.bottom - 1);
    draw->hDC = itemDC;
    draw->rcItem = itemRect;

    captureMenuImage(record, itemDC);
    return true;
}
