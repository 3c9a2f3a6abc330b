// toolbar_hosted.cpp - windows hosted in toolbar buttons: AddToolbarControl,
// InsertToolbarControl, SetToolbarControlWidth, GetToolbarControl, and the
// toolbar look of hosted combo boxes (handleToolbarHostedControl and the
// drop-down notifications).
//
// A hosted window sits in a disabled placeholder button as wide as the window
// plus its left and right margins; it becomes a child of the toolbar and
// layoutToolbarControls keeps it inside its button. A combo box hosted with
// the toolbar look is painted like an Office toolbar combo box (white field,
// a 13-pixel drop part with a hot or dropped gradient) and hot-tracked:
//
//   state      set by                                  cleared by
//   HOT        first pointer move over the box or      the pointer leaving both, or the list
//              its edit child                          closing with the pointer elsewhere
//   DROPPED    CBN_DROPDOWN                            CBN_CLOSEUP
//
// Each change redraws the toolbar area under the box, which repaints it.
// The tracked-window procedure of combo boxes and their edit children hands
// every message here first (handleToolbarHostedControl).
#include "toolbars/toolbar.h"
#include "menus/menus_for_toolbars.h"
#include "core/colour.h"
#include "core/small_routines.h"
#include "core/toolkit.h"
#include "core/ui_element.h"
#include "render/tracking/window_tracking.h"

namespace {

constexpr int DROP_PART_WIDTH = 13;
constexpr int EDIT_LEFT = 4;

bool isComboBox(HWND window)
{
    wchar_t className[16];
    return GetClassNameW(window, className, 16) > 0 && wcscmp(className, L"ComboBox") == 0;
}

// The first button hosting the window (or the window's parent, for an edit
// child) with the toolbar look.
ToolbarButtonRecord *findLookButton(HWND window, HWND parent)
{
    for (ToolbarButtonRecord &button : toolbarButtonList)
        if (button.toolbarLook && button.hostedWindow &&
            (button.hostedWindow == window || (parent && button.hostedWindow == parent)))
            return &button;
    return nullptr;
}

// Repaints the toolbar under the hosted window, the window included.
void redrawUnderControl(const ToolbarButtonRecord *button)
{
    RECT area = {};
    GetClientRect(button->hostedWindow, &area);
    MapWindowPoints(button->hostedWindow, button->toolbarWindow, reinterpret_cast<POINT *>(&area), 2);
    RedrawWindow(button->toolbarWindow, &area, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
}

HWND windowUnderPointer()
{
    POINT pointer = {};
    GetCursorPos(&pointer);
    return WindowFromPoint(pointer);
}

// The Office look of a hosted combo box: the toolbar's own style, else the
// style of the rebar that holds the toolbar.
int32_t lookStyle(const ToolbarButtonRecord *button)
{
    if (button->toolbar->uiStyle)
        return button->toolbar->uiStyle;
    auto style = toolbarRebarBranches.styledRebarStyle.load();
    return style ? int32_t(style(button->toolbarWindow, RebarLookup::ParentOfWindow)) : 0;
}

HBRUSH officeFrameBrush(int32_t style, PaletteRole role)
{
    // A style without an Office palette has no colour: the frame is then black.
    HBRUSH brush = reinterpret_cast<HBRUSH>(intptr_t(getOfficePaletteColour(style, role, PALETTE_READ_BRUSH)));
    return brush ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}

void fillWhite(HDC dc, int left, int top, int right, int bottom)
{
    fillBox(dc, left, top, right, bottom, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The edit child's rectangle in the combo box's client coordinates.
RECT editRect(HWND edit, HWND combo)
{
    RECT r = {};
    GetClientRect(edit, &r);
    MapWindowPoints(edit, combo, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

LRESULT paintComboBox(TrackedWindow *tracked, HWND window, const ToolbarButtonRecord *button)
{
    int32_t style = lookStyle(button);
    RECT client = {};
    GetClientRect(window, &client);
    const int w = client.right, h = client.bottom;

    // The edit child sits 4 pixels in and ends where the drop part begins.
    HWND edit = GetWindow(window, GW_CHILD);
    RECT e = {};
    if (edit) {
        const UINT keep = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        e = editRect(edit, window);
        if (e.left != EDIT_LEFT) {
            SetWindowPos(edit, nullptr, EDIT_LEFT, e.top, 0, 0, SWP_NOSIZE | keep);
            e = editRect(edit, window);
        }
        if (e.right != w - (DROP_PART_WIDTH + e.left - 1)) {
            SetWindowPos(edit, nullptr, 0, 0, w - DROP_PART_WIDTH - 2 * e.left + 1, e.bottom - e.top,
                         SWP_NOMOVE | keep);
            e = editRect(edit, window);
        }
    }

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (button->state & (HOSTED_HOT | HOSTED_DROPPED))
        frameBox(dc, 0, 0, w, h, officeFrameBrush(style, PALETTE_MENU_HOT_BORDER));
    if (edit) {
        fillWhite(dc, 1, 1, e.left, h - 1);
        fillWhite(dc, e.left, 1, e.right, e.top);
        fillWhite(dc, e.left, e.bottom, e.right, h - 1);
        fillWhite(dc, e.right, 1, w - 14, h - 1);
    } else {
        fillWhite(dc, 1, 1, w - 14, h - 1);
    }

    RECT framed;
    const bool hot = button->state & HOSTED_HOT, dropped = button->state & HOSTED_DROPPED;
    if (hot || dropped) {
        RECT part = {w - 14, 1, w - 1, h - 1};
        drawUIStyleElement(dc, style, dropped ? PALETTE_SELECT_GRADIENT_1 : PALETTE_TOOLBAR_HOT_GRADIENT_1, &part,
                           BLIT_MATCH_HEIGHT | BLIT_CACHE_LIST);
        framed = {w - 15, 0, w, h};
        frameBox(dc, framed.left, framed.top, framed.right, framed.bottom,
                 officeFrameBrush(style, PALETTE_MENU_HOT_BORDER));
    } else {
        framed = {w - 14, 1, w - 1, h - 1};
        frameBox(dc, framed.left, framed.top, framed.right, framed.bottom,
                 static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    drawDropDownArrow(dc, framed.left + (framed.right - framed.left) / 2 - 2,
                      framed.top + (framed.bottom - framed.top) / 2 - 1, 5, 3, RGB(0, 0, 0));

    if (!edit) {
        // A drop-down list draws only its selection, inside the field.
        HRGN clip = CreateRectRgn(2, 2, w - 19, h - 2);
        SelectClipRgn(dc, clip);
        CallWindowProcW(tracked->previousWindowProc, window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    EndPaint(window, &paint);
    return 1;
}

}  // namespace

LRESULT handleToolbarHostedControl(TrackedWindow *tracked, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (toolbarButtonList.empty() || !tracked)
        return 0;
    switch (message) {
    case WM_MOUSEMOVE:
        if (ToolbarButtonRecord *button = findLookButton(window, tracked->parentWindow)) {
            if (!(button->state & HOSTED_HOT)) {
                TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
                TrackMouseEvent(&track);
                button->state |= HOSTED_HOT;
                redrawUnderControl(button);
            }
        }
        return 0;
    case WM_MOUSELEAVE:
        if (ToolbarButtonRecord *button = findLookButton(window, tracked->parentWindow)) {
            HWND under = windowUnderPointer();
            HWND control = button->hostedWindow;
            if (under != control && GetParent(under) != control && !IsChild(control, under)) {
                button->state &= ~HOSTED_HOT;
                redrawUnderControl(button);
            }
        }
        return 0;
    case WM_PAINT:
        if (tracked->kind == TRACKED_COMBOBOX)
            if (ToolbarButtonRecord *button = findLookButton(window, nullptr))
                return paintComboBox(tracked, window, button);
        return 0;
    default:
        return 0;
    }
}

void onToolbarComboCommand(HWND host, WPARAM wParam, LPARAM lParam)
{
    if (toolbarButtonList.empty())
        return;
    ToolbarButtonRecord *button = findLookButton(reinterpret_cast<HWND>(lParam), nullptr);
    if (!button)
        return;
    if (HIWORD(wParam) == CBN_DROPDOWN) {
        button->state |= HOSTED_DROPPED;
    } else {
        button->state &= ~HOSTED_DROPPED;
        HWND under = windowUnderPointer();
        if (under != button->hostedWindow && GetParent(under) != button->hostedWindow)
            button->state &= ~HOSTED_HOT;
    }
    redrawUnderControl(button);
}

// ---- Public functions ------------------------------------------------------------------------

int AddToolbarControl(int id, HWND window, int left, int top, int right, int bottom, BYTE toolbarLook)
{
    ToolbarRecord *toolbar = currentToolbarRecord();
    if (!toolbar || !IsWindow(window))
        return 0;
    // The toolbar itself, or a window holding it, cannot become its child.
    if (window == toolbar->window || IsChild(window, toolbar->window))
        return 0;
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    const int w = bounds.right - bounds.left;
    int32_t command = 0;
    if (!takeToolbarCommandId(toolbar, id, &command))
        return 0;

    int count = int(SendMessageW(toolbar->window, TB_BUTTONCOUNT, 0, 0));
    int position = toolbarAddPosition(count);
    addToolbarButtonImages(toolbar, blankImage, blankImage, blankImage, position);
    ToolbarButtonRecord *button = newToolbarButtonRecord(toolbar, command);
    button->normalIcon = button->hotIcon = button->disabledIcon = NO_BUTTON_ICON;
    button->hostedWindow = window;
    button->toolbarLook = toolbarLook;
    button->leftMargin = left;
    button->topMargin = top;
    button->rightMargin = right;
    button->bottomMargin = bottom;

    if (!insertPlaceholderButton(toolbar, button, position, count, left + right + w))
        return 0;

    // Placed where an appended button stands; the layout below puts an
    // inserted one into its own button.
    RECT item = {};
    SendMessageW(toolbar->window, TB_GETITEMRECT, WPARAM(count), reinterpret_cast<LPARAM>(&item));
    HWND toolbarWindow = toolbar->window;
    ShowWindow(window, SW_HIDE);
    SetParent(window, toolbarWindow);
    int height = item.bottom - item.top - bottom;
    SetWindowPos(window, nullptr, item.left + left, item.top + top, w, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (isComboBox(window))
        SendMessageW(window, CB_SETITEMHEIGHT, WPARAM(-1), height - 6);
    ShowWindow(window, SW_SHOW);
    layoutToolbarControls(findToolbarOfWindow(toolbarWindow));
    return command;
}

int InsertToolbarControl(INT_PTR toolbar, int position, int id, HWND window, int left, int top, int right, int bottom,
                         BYTE toolbarLook)
{
    return insertIntoToolbar(toolbar, position,
                             [&] { return AddToolbarControl(id, window, left, top, right, bottom, toolbarLook); });
}

int SetToolbarControlWidth(INT_PTR toolbarArgument, int command, int width)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    ToolbarButtonRecord *button = findToolbarButton(toolbar, command);
    if (!button)
        return 0;
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    info.cx = WORD(width + button->leftMargin + button->rightMargin);
    if (!SendMessageW(toolbar->window, TB_SETBUTTONINFOW, WPARAM(command), reinterpret_cast<LPARAM>(&info)))
        return 0;
    layoutToolbarControls(toolbar);
    return 1;
}

HWND GetToolbarControl(INT_PTR toolbarArgument, int command)
{
    ToolbarButtonRecord *button = findToolbarButton(findToolbar(toolbarArgument), command);
    return button ? button->hostedWindow : nullptr;
}
