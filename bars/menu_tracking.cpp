// menu_tracking.cpp - the state of the tracked menu; see menu_tracking.h.
#include "bars/menu_tracking.h"

int64_t menuPaintState = 0;
int64_t firstItemSelected = 0;
int64_t menuImageCacheEnabled = 1;
int64_t lastSelectedItemTop = 0;
int64_t keptImageItemsSkipped = 0;

HMENU trackedMenu = nullptr;
MenuRecord *trackedMenuRecord = nullptr;
HWND activeBarWindow = nullptr;
int64_t dropDownTitleWidth = 0;
int64_t dropDownTitleHeight = 0;
int64_t titleDropDown = 0;
int64_t dropDownTitleOffset = 0;
int64_t dropDownTop = 0;
int64_t dropDownAnchorX = 0;
int64_t dropDownAnchorY = 0;
int64_t buttonDropDown = 0;
HBRUSH heldButtonBorderBrush = nullptr;
int64_t rootPopupX = 0;
int64_t rootPopupWidth = 0;
int64_t rootPopupShift = 0;
HWND overflowPopupWindow = nullptr;
HMENU pendingSubmenu = nullptr;
HMENU innermostPopupMenu = nullptr;
int64_t openPopupCount = 0;
int64_t rootPopupStyle = 0;
int64_t popupDestroyed = 0;
HWND firstPopupWindow = nullptr;
int64_t popupItemSelected = 0;
int64_t lastPopupX = 0;
int64_t bottomOfLastPopup = 0;
int32_t savedSelectionFade = 0;
int64_t moveRepaintPending = 0;
int64_t previousPopupX = 0;
int64_t previousPopupY = 0;
int64_t previousPopupWidth = 0;
int64_t previousPopupHeight = 0;

int64_t scrollRequested = 0;
int64_t scrollStop = 0;

WNDPROC systemPopupMenuProc = nullptr;
HWND newestPopupWindow = nullptr;
int64_t hotTitleShown = 0;
int64_t menuKeyboardState = 0;
int64_t barKeyboardMode = 0;
int64_t switchTitleIndex = 0;
int64_t lastInputWasKey = 0;
int64_t arrowNavigation = 0;
HWND focusBeforeMenu = nullptr;

rt::CursorList<PopupMenuState> popupMenuList;
PopupMenuState *innermostPopupState = nullptr;

PopupMenuState *popupMenuStateOf(HWND window)
{
    // The user data of a window is not trusted: only the address of a state
    // of the list counts. The list holds the open popups, a handful at most.
    auto *state = reinterpret_cast<PopupMenuState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state)
        return nullptr;
    for (PopupMenuState &open : popupMenuList)
        if (&open == state && open.window == window)
            return state;
    return nullptr;
}
