// toolbar.h - toolbars, their buttons and tooltips.
//
// So far this holds what the toolkit end and the colour functions need: the
// records with the fields FreeToolbar uses, their lists, the current-toolbar
// state and FreeToolbar. Creating toolbars comes with the toolbar code.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include "runtime/cursor_list.h"

struct ToolbarRecord {
    int64_t id;                   // control ID
    HWND window;                  // the toolbar control
    int64_t uiStyle;              // UISTYLE_... it is drawn in
    HIMAGELIST normalImages;      // owned; 0 for none
    HIMAGELIST hotImages;         // owned; 0 for none
    HIMAGELIST disabledImages;    // owned; 0 for none
};

struct ToolbarButtonRecord {
    HWND toolbar;          // the toolbar the button belongs to
    int64_t id;            // command ID of the button
    HWND hostedWindow;     // a window shown on the button, 0 for none
};

struct ToolbarTooltip {
    HWND toolbar;
    int64_t buttonId;  // command ID of the button the tip belongs to
};

extern rt::CursorList<ToolbarRecord> toolbarList;
extern rt::CursorList<ToolbarButtonRecord> toolbarButtonList;
extern rt::CursorList<ToolbarTooltip> toolbarTooltipList;

extern int64_t currentToolbarId;  // -1 for none

// Frees one toolbar (its ID or window) or, with -1, every toolbar: removes its
// buttons and their tooltips, hides each hosted window and gives it to its
// root window, destroys the image lists and the toolbar window and removes the
// record. 1 for -1 or when the toolbar was found, else 0. The records are
// removed under menuLock; the window calls come after it is left, so call it
// without holding menuLock.
int FreeToolbar(int64_t toolbar);

// ---- Branches of the bar-host window procedure still to come -------------------
// (bars/bar_seams.cpp holds their present forms.)

struct TrackedWindow;
// A combo box (or the edit inside one) hosted in a toolbar button: tracks the
// pointer over it and paints it in the toolbar's style. Called by the
// tracked-window procedure for every message of a combo box or combo edit;
// nonzero when the message was handled (the procedure then returns that value).
LRESULT handleToolbarHostedControl(TrackedWindow *record, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_COMMAND with CBN_DROPDOWN or CBN_CLOSEUP from a combo box hosted in a toolbar button.
void onToolbarComboCommand(HWND host, WPARAM wParam, LPARAM lParam);
// TTN_GETDISPINFOA / TTN_GETDISPINFOW of a toolbar button's tooltip.
void onToolbarTooltipText(HWND host, NMHDR *header);
// NM_CUSTOMDRAW of a listed toolbar, a styled rebar or a menu-bar title; true
// when it sets *result.
bool onBarCustomDraw(HWND host, NMHDR *header, LRESULT *result);
