// toolkit.h - what the toolkit start makes and every area reads: the locks,
// window-property atoms and events shared across threads, the blank image and
// the menu glyph lists, the shared cursors, the menu font and the values read
// from the system, and the diagnostic sink.
//
// All of it is set once by InitialiseToolkit on the user-interface thread,
// before any other toolkit thread exists, and lives until the process ends;
// FreeToolkit deletes only the atoms. Before the start every value is 0. The
// locks are the exception: they exist from the program's load, so that a
// function called before the start or after the end can never wait on one.
#pragma once
#include <windows.h>
#include <commctrl.h>

// ---- Lifetime ----------------------------------------------------------------------
enum class ToolkitState {
    NotStarted,  // before InitialiseToolkit
    Running,     // from the first step of InitialiseToolkit to the last step of FreeToolkit
    Ended,       // after FreeToolkit
};
ToolkitState toolkitState();
// True while the toolkit runs: what makes toolkit objects refuses otherwise.
bool toolkitRunning();

// ---- Locks (recursive critical sections, made when the program is loaded) ---------
extern CRITICAL_SECTION workerThreadLock;      // never taken
extern CRITICAL_SECTION menuLock;              // menuList, menuItemList and their native menus
extern CRITICAL_SECTION menuBarCreateLock;     // one menu-bar creation at a time
extern CRITICAL_SECTION reservedLock;          // never taken
extern CRITICAL_SECTION dirtyRegionLock;       // dirty region and lists of the painting outermost PanelEx
extern CRITICAL_SECTION shortcutLock;          // shortcutMap
extern CRITICAL_SECTION animationRequestLock;  // one stop request to the animation thread at a time
extern CRITICAL_SECTION controlIdLock;         // the ID allocators (control_ids.h)

// ---- Window-property atoms: a record's address hangs on its window under these.
extern ATOM panelExAtom;      // "Ostrel_PanelEx"
extern ATOM panelExPageAtom;  // "Ostrel_PanelExPage"
extern ATOM trackWinAtom;     // "Ostrel_trackWin"
extern ATOM textControlAtom;  // "Ostrel_TextControl"
extern ATOM buttonExAtom;     // "Ostrel_ButtonEx"
extern ATOM splitterExAtom;   // "Ostrel_SplitterEx"
extern ATOM explorerBarAtom;  // "Ostrel_ExplorerBar"
extern ATOM graphAtom;        // "Ostrel_Graph"

// ---- Events (auto-reset, created unsignalled) --------------------------------------
extern HANDLE frameEvent;              // set after each animation tick with a due job
extern HANDLE animationRemovedEvent;   // answer to a stop request: job removed
extern HANDLE animationNotFoundEvent;  // answer to a stop request: no such job

// ---- Images made from icons stored in the program ------------------------------------
extern HICON blankImage;               // 1 x 1, fully transparent: placeholder where a state has no image
extern HIMAGELIST menuCheckGlyphList;  // one 7 x 7 tick, drawn beside checked menu items
extern HIMAGELIST menuRadioGlyphList;  // one 7 x 7 disc, drawn beside checked radio items

// ---- Shared system cursors -----------------------------------------------------------
extern HCURSOR arrowCursor;
extern HCURSOR splitterSizeNSCursor;   // grippers of vertical splitters, rebar band-edge drag
extern HCURSOR rebarSizeNSCursor;      // rebar band-height drag
extern HCURSOR handCursor;             // hyperlinks
extern HCURSOR sizeWECursor;           // grippers of the other splitters

// ---- Values read from the system -------------------------------------------------------
extern HFONT menuFont;                 // from the non-client metrics' menu font
extern BOOL systemDropShadow;          // SPI_GETDROPSHADOW
extern int scrollThumbWidth;           // SM_CXHTHUMB
extern int scrollThumbHeight;          // SM_CYVTHUMB
extern int maxTrackWidth;              // SM_CXMAXTRACK: limit of off-screen buffers
extern int maxTrackHeight;             // SM_CYMAXTRACK
extern int windowsVersion;             // version code, see windowsVersionCode
extern DWORD comctlVersionMajor;       // what comctl32's DllGetVersion reports; 0 when unknown
extern DWORD comctlVersionMinor;

// GdiAlphaBlend, taken by name from Gdi32.dll at start; 0 when that failed.
// Call it through alphaBlend, which checks it.
using GdiAlphaBlendFn = BOOL(WINAPI *)(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                                       int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                       BLENDFUNCTION blend);
extern GdiAlphaBlendFn gdiAlphaBlendProc;
extern HMODULE gdi32Module;            // kept open until the process ends

// GdiAlphaBlend through gdiAlphaBlendProc; FALSE, drawing nothing, when the
// start could not take the entry point.
BOOL alphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend);

// The version code of a Windows version: 5.0 -> 50, 5.1 -> 60, 5.2 -> 60 on a
// workstation else 65, 6.0 -> 70/75, 6.1 -> 80/85, 6.2 -> 90/95, 6.3 -> 100/105
// (the lower value on a workstation), 10.0 -> 110, anything else 200.
int windowsVersionCode(DWORD major, DWORD minor, bool workstation);

// The diagnostic sink: takes a text and discards it; returns 0.
int logDebug(const wchar_t *text);
