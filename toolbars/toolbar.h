// toolbar.h - toolkit toolbars: the records beside each native toolbar, its
// buttons and their tooltip texts, the lists and current-toolbar state, and
// the internal routines the toolbar files share.
//
// A toolkit toolbar is a runtime toolbar object (runtime/toolbar.h: a flat
// "ToolbarWindow32" with tooltips) on page 0 of a PanelEx container of its
// own, so that it takes part in diverted rendering like every control on a
// page. The page is subclassed with barHostWindowProc, which hands the
// toolbar's NM_CUSTOMDRAW, tooltip and combo-box notifications to the
// toolbar code. Files: toolbar.cpp (records, creation, the button functions,
// layout), toolbar_menu_button.cpp (drop-down buttons linked to menus),
// toolbar_hosted.cpp (windows hosted in buttons), toolbar_draw.cpp (custom
// draw and tooltip texts), disabled_images.cpp (generated disabled images).
//
// Invariant kept by every add and remove: each button has exactly one image in
// each of the toolbar's three image lists, at the button's index (the blank
// image where it has none), and a button that shows an image has that index
// as its native image index.
//
// Records are found by address: a ToolbarButtonRecord's address is the native
// button's data, which NM_CUSTOMDRAW delivers as lItemlParam; such a value is
// trusted only while isToolbarButtonRecord() says it is a live record.
//
// Threads: the user-interface thread only; the lists take no lock. Functions
// that look records up walk the lists without moving their cursors.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include <vector>
#include "ostrel.h"
#include "runtime/cursor_list.h"
// What the sibling folders use of this one (ToolbarRecord among it) is declared in its seams.
#include "toolbars/toolbars_for_rebars.h"
#include "menus/menus_for_toolbars.h"

struct TrackedWindow;

// Bits of ToolbarButtonRecord::state (hosted combo boxes drawn in toolbar look).
enum : uint32_t {
    HOSTED_HOT = 1,      // the pointer is over the control
    HOSTED_DROPPED = 2,  // its list is dropped down
};

// Icon field value of separators and hosted-control buttons: no icons.
const HANDLE NO_BUTTON_ICON = reinterpret_cast<HANDLE>(intptr_t(-1));

struct ToolbarButtonRecord {
    int32_t commandId = 0;             // held in the shared set of command IDs while the record lives
    int64_t toolbarId = 0;             // id of the owning toolbar
    HWND toolbarWindow = nullptr;      // window of the owning toolbar
    ToolbarRecord *toolbar = nullptr;  // the owning record
    HANDLE normalIcon = nullptr;       // as passed (blankImage for none; NO_BUTTON_ICON for
    HANDLE hotIcon = nullptr;          //   separators and hosted controls); the caller's, never
    HANDLE disabledIcon = nullptr;     //   destroyed here
    uint8_t disabledGenerated = 0;     // 1 when the disabled image was made from the normal icon
    int32_t generatedStyle = 0;        // UI style the generated disabled image was made in
    std::wstring text;                 // caption with its formatting codes (drawn by the custom draw)
    std::wstring plainText;            // the caption as the toolbar holds it, without the codes: the
                                       //   custom draw measures it without asking the toolbar
    int32_t separator = 0;             // 1 for a toolkit separator
    HWND hostedWindow = nullptr;       // window hosted in the button, else 0
    uint8_t toolbarLook = 0;           // non-zero: a hosted combo box painted and tracked in toolbar look
    uint32_t state = 0;                // HOSTED_HOT, HOSTED_DROPPED
    int32_t leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;  // hosted control in its button
};

// Tooltip text of a command; keyed by the command alone, across all toolbars.
struct ToolbarTooltip {
    int32_t commandId = 0;
    std::wstring text;
    std::string narrowText;  // 8-bit copy handed out by TTN_GETDISPINFOA, rebuilt each time
};

extern rt::CursorList<ToolbarButtonRecord> toolbarButtonList;
extern rt::CursorList<ToolbarTooltip> toolbarTooltipList;

extern int64_t currentToolbarId;       // the toolbar the add functions fill; -1 for none
extern int64_t toolbarInsertMode;      // 1 while an Insert function runs
extern int64_t toolbarInsertPosition;  // the position it asked for, -1 for the end

// ---- Look-ups ------------------------------------------------------------------------

// The current toolbar (the one the add functions fill); 0 for none.
ToolbarRecord *currentToolbarRecord();
// True while the address is a live ToolbarButtonRecord.
bool isToolbarButtonRecord(const void *address);
// The record of a toolbar's button with that command; 0 for none.
ToolbarButtonRecord *findToolbarButton(const ToolbarRecord *toolbar, int32_t commandId);
// The first tooltip of a command; 0 for none.
ToolbarTooltip *findToolbarTooltip(int32_t commandId);

// ---- Shared routines -------------------------------------------------------------------

// Adds a toolkit separator to the current toolbar (at the insert position in
// insert mode); its command id, or 0.
int addToolbarSeparator();
// Destroys the disabled lists kept for other UI styles: the images changed.
void forgetKeptDisabledImages(ToolbarRecord *toolbar);
// Places every window hosted in the toolbar's buttons inside its button and
// sizes the container to the parent's width and the toolbar's ideal height.
void layoutToolbarControls(ToolbarRecord *toolbar);
// The user callback of every toolbar container.
LRESULT CALLBACK toolbarContainerCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The position a new button of the current toolbar goes to: -1 to append, else
// the normalised insert position. count: the buttons before the insertion.
int toolbarAddPosition(int count);
// Puts a new button's images into the three lists (the blank image in place of
// any the list refuses) and moves them to the button's position (-1: last).
// A disabled image of 0 is made from the normal image as its list holds it, in
// the toolbar's UI style (the blank image when it cannot be made); true when
// it was made.
bool addToolbarButtonImages(ToolbarRecord *toolbar, HANDLE normal, HANDLE hot, HANDLE disabled, int position);
// Inserts the native button at position (-1 appends) and then gives every
// button that shows an image its index as its native image index. The record
// is dwData; true when the toolbar took it.
bool insertNativeToolbarButton(ToolbarRecord *toolbar, TBBUTTON button, int position);
// Inserts the native button of a record that shows neither image nor text and
// takes no clicks (a separator, the place of a hosted control), `width` pixels
// wide; when the toolbar refuses it, discards the record (count: the buttons
// before the insertion) and answers false.
bool insertPlaceholderButton(ToolbarRecord *toolbar, ToolbarButtonRecord *button, int position, int count, int width);
// A new button record of the toolbar, listed and registered as live.
ToolbarButtonRecord *newToolbarButtonRecord(ToolbarRecord *toolbar, int32_t commandId);
// Takes a record out again after its button could not be made: removes the
// images at index from the lists, lets go of the command and frees it.
void discardToolbarButton(ToolbarButtonRecord *button, int imageIndex);
// A command id for a new button of the toolbar: -1 draws a free one; an
// explicit id already used on that toolbar is refused (false). The id is held
// in the shared set for the caller.
bool takeToolbarCommandId(ToolbarRecord *toolbar, int64_t requested, int32_t *command);
// The button's text without formatting codes, as the native toolbar shows it.
std::wstring plainToolbarText(const wchar_t *text);

// The pattern of every Insert function: finds the toolbar (0 when missing),
// makes it current with the position for the one add call, then restores the
// current toolbar.
template <typename Add>
int insertIntoToolbar(int64_t toolbarArgument, int position, Add add)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    int64_t savedCurrent = currentToolbarId;
    toolbarInsertMode = 1;
    toolbarInsertPosition = position;
    currentToolbarId = toolbar->id;
    int result = add();
    toolbarInsertMode = 0;
    currentToolbarId = savedCurrent;
    return result;
}

// ---- The start of the toolbars (toolbar.cpp) -------------------------------------------

// No current toolbar.
// The toolbar of a ToolbarWindow32 window; 0 for none.
ToolbarRecord *findToolbarOfWindow(HWND window);
// The branches the menus' table (menus/menus_for_bars.h) takes of the toolbar records.
void markMenuBarToolbar(HWND toolbar);
bool placeOfMenuBarToolbar(HWND toolbar, HWND *container, HWND *page);
std::vector<HWND> menuBarToolbarsOn(HWND window);
int64_t toolbarUiStyle(HWND toolbar);
// Makes anew the disabled images the toolkit generated for menu items (through
// the menus, refreshMenuItemDisabledImages) and toolbar buttons, in their
// menu's or toolbar's UI style (disabled_images.cpp). Returns 0.
int refreshDisabledImages(int64_t target, DisabledImageRefresh mode);
void initialiseToolbarState();

// ---- Custom draw and tooltips (toolbar_draw.cpp) --------------------------------------

// NM_CUSTOMDRAW of a listed toolbar, a styled rebar or a menu-bar title; true
// when it sets *result.
bool onBarCustomDraw(HWND host, NMHDR *header, LRESULT *result);
// TTN_GETDISPINFOA / TTN_GETDISPINFOW of a toolbar button's tooltip.
void onToolbarTooltipText(HWND host, NMHDR *header);
// The system message font changed: the button font is made anew when next needed.
void forgetToolbarButtonFont();
// Releases the button font (toolkit end).
void releaseToolbarDrawing();

// ---- Hosted controls (toolbar_hosted.cpp) ---------------------------------------------

// WM_COMMAND with CBN_DROPDOWN or CBN_CLOSEUP from a combo box hosted in a toolbar button.
void onToolbarComboCommand(HWND host, WPARAM wParam, LPARAM lParam);
// Called by the tracked-window procedure of every combo box and combo-box edit
// child before its own handling: hot tracking and the toolbar-look painting of
// hosted combo boxes. 1 when the message was handled (the caller then returns
// 1 at once), else 0.
LRESULT handleToolbarHostedControl(TrackedWindow *tracked, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Menu-button links (toolbar_menu_button.cpp) ----------------------------------------

// Removes the menu-button links of a toolbar window from menuList (menuLock held).
void removeMenuButtonLinks(HWND toolbarWindow);
