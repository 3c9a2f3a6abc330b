// toolkit.h - what the toolkit start makes that every area reads: the lock of
// the ID allocators, the blank image, the arrow cursor, the menu font and the
// values read from the system, and the diagnostic sink. Each folder above
// makes its own locks, property atoms, events and cursors in its own row of
// the start and end table (render/start/render_lifecycle.h,
// controls/control_lifecycle.h, barhost/bar_lifecycle.h, graph/graph_support.h).
//
// All of it is set once by InitialiseToolkit on the user-interface thread,
// before any other toolkit thread exists, and lives until the process ends.
// Before the start every value is 0. The locks are the exception, here and in
// every folder: they exist from the program's load (LocksAtLoad), so that a
// function called before the start or after the end can never wait on one.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <initializer_list>

// ---- Lifetime ----------------------------------------------------------------------
enum class ToolkitState {
    NotStarted,  // before InitialiseToolkit
    Running,     // from the first step of InitialiseToolkit to the last step of FreeToolkit
    Ended,       // after FreeToolkit
};
ToolkitState toolkitState();
// True while the toolkit runs: what makes toolkit objects refuses otherwise.
bool toolkitRunning();
// True on the thread that started the toolkit (the user-interface thread)
// while it runs.
bool onToolkitThread();

// ---- Locks (recursive critical sections, made when the program is loaded) ---------
extern CRITICAL_SECTION controlIdLock;  // the ID allocators (control_ids.h)

// Initialises the locks it is given while the program (or the DLL) is being
// loaded. Each folder defines one, at namespace scope, in the file that
// defines its locks: whatever links a lock then links its initialisation too,
// even from the static library. The locks are never destroyed.
struct LocksAtLoad {
    LocksAtLoad(std::initializer_list<CRITICAL_SECTION *> locks)
    {
        for (CRITICAL_SECTION *lock : locks)
            InitializeCriticalSection(lock);
    }
};

// ---- Window-property atoms -----------------------------------------------------------
// A record's address hangs on its window under a global atom. Each folder
// lists its own and adds them in its start row, deletes them in its end row.
struct PropertyAtom {
    ATOM *atom;           // 0 before the start and after the end
    const wchar_t *name;  // "Ostrel_..."
};
void addPropertyAtoms(const PropertyAtom *first, const PropertyAtom *last);
// Deletes each atom that was added and sets it to 0.
void deletePropertyAtoms(const PropertyAtom *first, const PropertyAtom *last);

// ---- Images made from icons stored in the program ------------------------------------
extern HICON blankImage;  // 1 x 1, fully transparent: placeholder where a state has no image

// Decodes the one image of an ICO file held in memory; 0 when it cannot.
HICON iconFromIcoData(const unsigned char *data, int width, int height);

// ---- Shared system cursors -----------------------------------------------------------
extern HCURSOR arrowCursor;

// ---- Values read from the system -------------------------------------------------------
extern HFONT menuFont;            // from the non-client metrics' menu font
extern BOOL systemDropShadow;     // SPI_GETDROPSHADOW
extern int scrollThumbWidth;      // SM_CXHTHUMB
extern int scrollThumbHeight;     // SM_CYVTHUMB
extern int maxTrackWidth;         // SM_CXMAXTRACK: limit of off-screen buffers
extern int maxTrackHeight;        // SM_CYMAXTRACK
extern int windowsVersion;        // version code, see windowsVersionCode
extern DWORD comctlVersionMajor;  // what comctl32's DllGetVersion reports; 0 when unknown
extern DWORD comctlVersionMinor;

// GdiAlphaBlend, taken by name from Gdi32.dll at start; 0 when that failed.
// Call it through alphaBlend, which checks it.
using GdiAlphaBlendFn = BOOL(WINAPI *)(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                                       int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                       BLENDFUNCTION blend);
extern GdiAlphaBlendFn gdiAlphaBlendProc;
extern HMODULE gdi32Module;  // kept open until the process ends

// GdiAlphaBlend through gdiAlphaBlendProc; FALSE, drawing nothing, when the
// start could not take the entry point.
BOOL alphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, BLENDFUNCTION blend);

// The version code of a Windows version: 5.0 -> 50, 5.1 -> 60, 5.2 -> 60 on a
// workstation else 65, 6.0 -> 70/75, 6.1 -> 80/85, 6.2 -> 90/95, 6.3 -> 100/105
// (the lower value on a workstation), 10.0 -> 110, anything else 200.
int windowsVersionCode(DWORD major, DWORD minor, bool workstation);

// The diagnostic sink: takes a text and discards it; returns 0. It stays as
// the one place the toolkit's diagnostics go, so that a diagnostic build has a
// single point to route them from, and callers need no guard of their own.
int logDebug(const wchar_t *text);
