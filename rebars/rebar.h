// rebar.h - toolkit rebars: the records beside each native rebar and each band
// the toolkit added, their lists and the rebar state, and the internal
// routines the rebar files share.
//
// Files: rebar.cpp (records, creation, the band functions, the height
// notification), rebar_layout.cpp (fill-height and resizable bands, the edge
// and band drags, the host's sizing branches), rebar_layout_files.cpp (saved
// layouts), office_backgrounds.cpp (the shared Office band backgrounds),
// rebar_chevron.cpp (the menu of a band's clipped buttons).
//
// A band record's address is the band's lParam. An application may insert
// bands of its own (lParam its own value), so an lParam is taken as a record
// only while bandRecordOf() finds it in rebarBandList.
//
// Threads: the user-interface thread only; the lists take no lock.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include "ostrel.h"
#include "runtime/cursor_list.h"
#include "menus/menus_for_rebars.h"
#include "toolbars/toolbars_for_rebars.h"

struct RebarRecord {
    int64_t id = 0;                       // the rebar's control ID
    HWND window = nullptr;                // the ReBarWindow32
    HWND parent = nullptr;                // the window given to CreateRebar; its bar host
    int64_t uiStyle = 0;                  // 0, UISTYLE_OFFICE2003 or UISTYLE_OFFICE2007
    REBARBANDINFOW bandTemplate{};        // filled by AddRebarBand; its fStyle is the default band style
    HBITMAP defaultBackground = nullptr;  // background of bands that bring none: the bitmap or the Office image
    HBITMAP backgroundBitmap = nullptr;   // the bitmap given to CreateRebar (the application's)
    WNDPROC heightCallback = nullptr;     // SetRebarCallback's procedure
    int64_t nextBandId = 1;               // id of the next band; never handed out twice, never 0 (failure)
    int32_t lastHeight = 0;               // bar height announced last for this rebar
    uint8_t bandBordersRemoved = 0;       // 1 while RBS_BANDBORDERS is off because of a background
    int8_t composited = 0;                // -1: drawn composited (WS_EX_COMPOSITED), set at the first WM_SIZE
    int8_t firstSized = 0;                // -1 once the host's first WM_SIZE handled the rebar
    int32_t chevronMenuBand = -1;         // band whose chevron menu is open (drawn pressed), -1 for none
    int32_t gripShift = 0;                // a drag pressed on the drawn gripper: pixels its points are moved left
};

extern rt::CursorList<RebarRecord> rebarList;

namespace rt {
struct Image;
}

// The part of REBARBANDINFOW every band message uses: the structure without
// its chevron members, which older common controls refuse.
const UINT REBAR_BAND_INFO_SIZE = REBARBANDINFOW_V6_SIZE;

// Native band style bits a band (and a saved layout) may carry.
constexpr uint32_t NATIVE_BAND_STYLES = 0xFFF;
// Window-style bits of CreateRebar's flags that only choose the toolkit's
// options (UISTYLE_OFFICE2003 and an option shared with toolbars) and would
// otherwise give the rebar a border or a maximised state.
constexpr DWORD REBAR_OPTION_BITS = 0x800000 | 0x1000000;

struct RebarBandRecord {
    HWND rebar = nullptr;          // the rebar that holds the band
    HWND child = nullptr;          // the window in the band, 0 for none
    HWND parent = nullptr;         // the rebar's parent
    int32_t bandId = 0;            // the band's wID
    int32_t savedHeight = 0;       // own minimum height of a resizable band while it takes a row partner's
    int32_t spaceBelow = 0;        // height left under the rebar for the parent's other windows (fill bands)
    HBITMAP background = nullptr;  // bitmap given for this band (the application's), 0 for none
    uint8_t visible = 255;         // 255 shown, 0 hidden through ShowRebarBand
};

extern rt::CursorList<RebarBandRecord> rebarBandList;

extern HHOOK bandResizeMouseHook;  // installed by the first CreateRebar, kept until the process ends
extern int bandResizeIndex;        // band whose edge is being dragged, -1 for none
extern int rebarInsertPosition;    // index at which AddRebarBand inserts, -2 to append
extern int64_t currentRebarId;     // the rebar AddRebarBand fills, -1 for none
extern HCURSOR rebarEdgeCursor;    // pointer over a rebar band edge (loadRebarCursors)
extern HCURSOR rebarSizeNSCursor;  // rebar band-height drag (loadRebarCursors)

// ---- Look-ups ------------------------------------------------------------------------

// The first rebar whose id or rebar window is the argument; 0 for none.
RebarRecord *findRebar(int64_t rebar);
// The rebar of a rebar window; 0 for none.
RebarRecord *findRebarOfWindow(HWND window);
// The band record whose address an lParam holds; 0 when it holds none of ours.
RebarBandRecord *bandRecordOf(LPARAM lParam);
// True when the window is a native rebar (class "ReBarWindow32").
bool isRebarWindow(HWND window);
// True when the window is a native toolbar (class "ToolbarWindow32").
bool isToolbarWindow(HWND window);

// Band information by index with the given mask (cbSize set); false when the
// rebar answers no such band.
bool getRebarBand(HWND rebar, int index, UINT mask, REBARBANDINFOW *info);

// ---- Height notification -------------------------------------------------------------

// Announces the bar height of the current element of rebarList (height 0:
// ask it) when it differs from the height announced last for that rebar: to
// its height callback, then to its root window and its parent. Returns 0.
int notifyRebarHeightChange(int64_t height);

// ---- Layout and band sizing (rebar_layout.cpp) ----------------------------------------

// Lays out the first rebar whose parent is the window: fill-height bands take
// the height the other rows and the windows below leave, resizable bands the
// height of a fill or resizable row partner. Returns 0.
int layoutRebarBands(HWND parent);
// The height of every row of the rebar but the band's own.
int measureOtherRebarRows(HWND rebar, int bandId);
// Moves height between the band's row and its neighbour, or resizes the
// parent when the neighbour is fixed. Returns 0.
int resizeRebarRow(HWND rebar, int index, bool bottomEdge, int y);
// Toolbar bands take the height of their toolbar's row count.
void syncToolbarBandRows(HWND rebar);
LRESULT CALLBACK bandResizeMouseHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK bandResizeCursorHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK rebarDragMouseHookProc(int code, WPARAM wParam, LPARAM lParam);

// The chevron menu runs with chevronMenuFilterHookProc, a menu hook of the
// menu code (menus/menus_for_rebars.h, menu_bar_hooks.cpp): while the menu is
// tracked, a left-button press inside chevronMenuRect() (screen coordinates,
// edges included) sets chevronMenuPressed(), any other press clears it.

// Subclass of every toolkit rebar (comctl32 subclass, rebar_chevron.cpp):
// the drawn gripper's messages first (rebarGripperMessage), and after each
// paint every chevron painted with the toolkit's glyph.
LRESULT CALLBACK rebarSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data);

// ---- The drawn gripper (rebar_gripper.cpp) ---------------------------------------------

extern HCURSOR rebarGripperCursor;  // pointer over a band's gripper (loadRebarCursors)

// In a rebar with an Office UI style, the band header the toolkit draws grips
// as a whole: presses there (and the moves and release of the drag they
// start), RB_HITTEST and WM_SETCURSOR are answered as on the rebar's own
// gripper. True when the message was answered (*result holds the answer);
// false leaves it to the rebar.
bool rebarGripperMessage(HWND rebar, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

// ---- The start of the rebars (rebar.cpp, rebar_layout.cpp) ------------------------------

// No current rebar, no band-edge drag, bands appended.
void initialiseRebarState();
// Loads the system cursors the band drags show.
void loadRebarCursors();

// ---- Branches of the bar host (rebar_layout.cpp, rebar_chevron.cpp) ---------------------

void onRebarHostSizing(HWND host, WPARAM wParam, LPARAM lParam);
void onRebarHostExitSizeMove(HWND host);
void onRebarHostSize(HWND host, WPARAM wParam, LPARAM lParam);
// RBN_LAYOUTCHANGED, RBN_BEGINDRAG and RBN_ENDDRAG of a toolkit rebar.
void onRebarNotify(HWND host, NMHDR *header);
// RBN_CHEVRONPUSHED of a band's chevron.
void onRebarChevronPushed(HWND host, NMHDR *header);

// ---- Branches of the tracked-window procedure (rebar.cpp, rebar_layout.cpp) -----------

// WM_WINDOWPOSCHANGING of a rebar window: a listed rebar that changes size
// announces its new height.
void onRebarWindowPosChanging(HWND window, const WINDOWPOS *position);
// The page's WM_SIZE: each rebar hosted on the page is sized to the page's
// width and its bar height, and its bands laid out (composited rebars get
// their extended style at the first).
void layoutPageRebars(HWND page);

// ---- Branches of the lower bar folders' tables (rebar.cpp, office_backgrounds.cpp) ------

// A toolbar standing in a band of a toolkit rebar gives the band the width its
// buttons take as the band's ideal width, which decides whether the band shows
// its chevron; called after every change of the toolbar's buttons or sizes.
void syncToolbarBandIdealWidth(HWND toolbar);
// The UI style of the listed rebar whose window is `window` (or its parent),
// when that style is not 0; 0 otherwise.
int64_t rebarStyleForToolbar(HWND window, RebarLookup which);
// A menu bar's buttons changed height: the band of the listed rebar holding
// the bar keeps its margin around them (its minimum child height follows).
void keepMenuBarBandMargin(HWND toolbar, int oldHeight, int newHeight);
// Measures the monitors when they were never measured: the Office
// backgrounds are as wide as the widest monitor seen (plus 4).
void measureWidestMonitorOnce();

// ---- Office backgrounds (office_backgrounds.cpp) --------------------------------------

// Renders the asked-for backgrounds, those too small for the widest monitor
// and, with force 1, every existing one, and hands them to the bands. Returns 0.
int renderOfficeBackgrounds(BYTE force);
// Frees both images (toolkit end).
void releaseOfficeBackgrounds();

// Slot values of the two shared backgrounds besides a live image.
rt::Image *const OFFICE_BACKGROUND_NOT_ASKED = reinterpret_cast<rt::Image *>(intptr_t(-2));
rt::Image *const OFFICE_BACKGROUND_ASKED = reinterpret_cast<rt::Image *>(intptr_t(-1));
extern rt::Image *office2003Background;
extern rt::Image *office2007Background;

// The live image of a slot, 0 while it holds none.
rt::Image *officeBackgroundImage(rt::Image *slot);
// The slot of a UI style (UISTYLE_OFFICE2003 or UISTYLE_OFFICE2007), else 0.
rt::Image **officeBackgroundSlot(int64_t uiStyle);
// The width of the widest monitor measured so far; 0 before the first measure.
int widestMonitorWidth();
// Gives every band of the rebars of that UI style that shows `oldBitmap`, no
// bitmap or its rebar's own bitmap the new one. Returns 0.
int replaceRebarBandBackgrounds(HBITMAP oldBitmap, HBITMAP newBitmap, int64_t uiStyle);
