// toolkit.cpp - the toolkit start and end: one table of steps that every
// folder contributes to. InitialiseToolkit runs their starts in order: it
// creates what every area reads (toolkit.h) and loads the system libraries;
// FreeToolkit runs their ends in reverse: it stops the animation thread, frees
// the bars, unhooks, destroys the process's top-level windows and releases
// the libraries. This is the one file of core/ that names the other folders'
// rows, all of them declared in core/core_seam.h.
//
// Sections: start-up globals / lifetime / window-property atoms / icons stored
// in the program / system values / steps of the core / the start and end
// table / small services.
#include "core/toolkit.h"
#include "core/image_derivatives.h"
#include "ostrel.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "core/core_seam.h"
#include "core/fonts.h"
#include "core/message_boxes.h"
#include "core/system_access.h"
#include <atomic>
#include <iterator>
#include <shlwapi.h>

// ---- Start-up globals -------------------------------------------------------------

CRITICAL_SECTION controlIdLock;

HICON blankImage = nullptr;

HCURSOR arrowCursor = nullptr;

HFONT menuFont = nullptr;
BOOL systemDropShadow = FALSE;
int scrollThumbWidth = 0;
int scrollThumbHeight = 0;
int maxTrackWidth = 0;
int maxTrackHeight = 0;
int windowsVersion = 0;
DWORD comctlVersionMajor = 0;
DWORD comctlVersionMinor = 0;
GdiAlphaBlendFn gdiAlphaBlendProc = nullptr;
HMODULE gdi32Module = nullptr;

// ---- Lifetime ------------------------------------------------------------------------
//
// A public function called before InitialiseToolkit or after FreeToolkit
// must answer its failure value at once. Two things make that so. The locks
// exist from the moment the program (or the DLL) is loaded (LocksAtLoad, in
// every folder that has locks): entering a critical section that was never
// initialised waits for ever, at no CPU, and every menu function and every ID
// allocation takes one. And the places where
// the toolkit makes something that needs the start (the ID allocators, which
// every creator of a control, container, bar, menu or Graph passes) refuse
// while the toolkit is not running; whatever finds an existing record then
// finds none.

namespace {

struct ToolkitLife {
    std::atomic<ToolkitState> state{ToolkitState::NotStarted};
    std::atomic<DWORD> thread{0};  // the thread that started it: the user-interface thread
};
ToolkitLife toolkitLife;

const LocksAtLoad coreLocks{&controlIdLock};

// Running from the first step of the start to the last step of the end, so
// that the steps themselves (the end frees every menu, bar and window through
// the public functions) are never refused.
void markToolkitRunning()
{
    toolkitLife.thread.store(GetCurrentThreadId());
    toolkitLife.state.store(ToolkitState::Running);
}

void markToolkitEnded()
{
    toolkitLife.state.store(ToolkitState::Ended);
}

}  // namespace

ToolkitState toolkitState()
{
    return toolkitLife.state.load();
}

bool toolkitRunning()
{
    return toolkitState() == ToolkitState::Running;
}

bool onToolkitThread()
{
    return toolkitRunning() && GetCurrentThreadId() == toolkitLife.thread.load();
}

// ---- Window-property atoms ------------------------------------------------------------

void addPropertyAtoms(const PropertyAtom *first, const PropertyAtom *last)
{
    for (; first != last; ++first)
        *first->atom = GlobalAddAtomW(first->name);
}

void deletePropertyAtoms(const PropertyAtom *first, const PropertyAtom *last)
{
    for (; first != last; ++first) {
        if (*first->atom)
            GlobalDeleteAtom(*first->atom);
        *first->atom = 0;
    }
}

// ---- Icons stored in the program (ICO files, 32 bits per pixel with a mask) -------
//
// blank: 1 x 1, fully transparent.

static const unsigned char blankIconData[70] = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x30, 0x00, 0x00, 0x00,
    0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
};


HICON iconFromIcoData(const unsigned char *data, int width, int height)
{
    auto directory = const_cast<PBYTE>(data);
    int offset = LookupIconIdFromDirectoryEx(directory, TRUE, width, height, LR_DEFAULTCOLOR);
    if (offset <= 0)
        return nullptr;
    DWORD size = *reinterpret_cast<const DWORD *>(data + 6 + 8);  // dwBytesInRes of the first entry
    return CreateIconFromResourceEx(directory + offset, size, TRUE, 0x00030000, width, height, LR_DEFAULTCOLOR);
}

// ---- System values ------------------------------------------------------------------

int windowsVersionCode(DWORD major, DWORD minor, bool workstation)
{
    if (major == 5 && minor == 0)
        return 50;
    if (major == 5 && minor == 1)
        return 60;
    if (major == 5 && minor == 2)
        return workstation ? 60 : 65;
    if (major == 6 && minor <= 3)
        return int(70 + minor * 10) + (workstation ? 0 : 5);
    if (major == 10 && minor == 0)
        return 110;
    return 200;
}

// RtlGetVersion is not fooled by compatibility shims; GetVersionExW stands in where it is missing.
static int readWindowsVersion()
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    using RtlGetVersionFn = LONG(WINAPI *)(OSVERSIONINFOEXW *);
    auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    bool read =
        rtlGetVersion ? rtlGetVersion(&info) == 0 : GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&info)) != FALSE;
    if (!read)
        return 200;
    return windowsVersionCode(info.dwMajorVersion, info.dwMinorVersion, info.wProductType == VER_NT_WORKSTATION);
}

static void readComctlVersion()
{
    HMODULE comctl = LoadLibraryW(L"Comctl32.dll");
    if (!comctl)
        return;
    if (auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(comctl, "DllGetVersion"))) {
        DLLVERSIONINFO info = {};
        info.cbSize = 20;
        if (SUCCEEDED(getVersion(&info))) {
            comctlVersionMajor = info.dwMajorVersion;
            comctlVersionMinor = info.dwMinorVersion;
        }
    }
    FreeLibrary(comctl);
}

static void readSystemValues()
{
    menuFont = createNonClientFont(&NONCLIENTMETRICSW::lfMenuFont);
    SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &systemDropShadow, 0);
    scrollThumbWidth = GetSystemMetrics(SM_CXHTHUMB);
    scrollThumbHeight = GetSystemMetrics(SM_CYVTHUMB);
    maxTrackWidth = GetSystemMetrics(SM_CXMAXTRACK);
    maxTrackHeight = GetSystemMetrics(SM_CYMAXTRACK);
    windowsVersion = readWindowsVersion();
}

// ---- Steps of the core ---------------------------------------------------------------

namespace {

void makeStoredImages()
{
    blankImage = iconFromIcoData(blankIconData, 1, 1);
    // Shown by every skinned layer that names no image: one list of it for all.
    markSteadyImage(blankImage);
}

void loadCursors()
{
    arrowCursor = LoadCursorW(nullptr, IDC_ARROW);
}

void readSystem()
{
    readSystemValues();
    readComctlVersion();
}

// GdiAlphaBlend by name; the library stays open until the process ends.
void openGdi32()
{
    gdi32Module = LoadLibraryW(L"Gdi32.dll");
    if (gdi32Module)
        gdiAlphaBlendProc = reinterpret_cast<GdiAlphaBlendFn>(GetProcAddress(gdi32Module, "GdiAlphaBlend"));
    else
        showErrorMessage(L"Can't open Gdi32.dll", 0);
}

BOOL CALLBACK hideProcessWindowsEnumProc(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(processId))
        ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL CALLBACK destroyProcessWindowsEnumProc(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(processId))
        DestroyWindow(window);
    return TRUE;
}

void hideProcessWindows()
{
    EnumWindows(hideProcessWindowsEnumProc, LPARAM(GetCurrentProcessId()));
}

// The controls inside free their records as their windows go.
void destroyProcessWindows()
{
    EnumWindows(destroyProcessWindowsEnumProc, LPARAM(GetCurrentProcessId()));
}

}  // namespace

// ---- The start and end table ------------------------------------------------------------
//
// One row per step. InitialiseToolkit runs the `start` of every row from the
// first to the last; FreeToolkit runs the `end` of every row from the last to
// the first. A row may have only one of the two: most of what the start makes
// lives until the process ends, and the end does work the start has no part
// in (hiding and destroying the process's windows).
//
// To add a step: write its functions in your own folder (no arguments),
// declare them in core/core_seam.h when your folder is above core/ (in a
// header of core/ otherwise), and add a row here where the step belongs in
// the start; its end then runs in the mirrored place. A folder above core/
// that core/ must call while the toolkit runs fills its part of coreSeam, or
// of the render seam, from its start row. The order of the rows is
// the order later steps rely on: everything the detours read exists before
// they are installed, and at the end the animation thread stops first, the
// windows are hidden before any bar is freed, and the bars are freed before
// the windows are destroyed. The system libraries are released in the order
// UxTheme, GDI+, dwmapi, Avrt, which is not the reverse of their loading:
// the ends of dwmapi and UxTheme have rows of their own, placed so that the
// reverse walk keeps that order.

namespace {

struct ToolkitStep {
    void (*start)();  // 0: nothing at start
    void (*end)();    // 0: nothing at the end
};

const ToolkitStep toolkitSteps[] = {
    {markToolkitRunning, markToolkitEnded},  // core: first at the start, last at the end
    {createControlIdRegistries, nullptr},    // core: the other registries exist empty beforehand
    // The locks, of every folder: made at load (see Lifetime above).
    {[] { initialiseColourTables(); }, nullptr},  // core: the palettes; the named colours are a constant table
    // The runtime's PNG and JPEG decoders and zip packer need no registration.
    {makeStoredImages, nullptr},                 // core: blank image
    {loadCursors, nullptr},                      // core
    {startSkins, endSkins},                      // skin: its part of the core seam, the change queue's window
    {startRender, endRender},                    // render: property atoms, the animation thread's events
    {startRenderFloors, nullptr},                // render: the table of its lower floors, before any tracking
    {startControls, endControls},                // controls: property atoms, cursors, their part of the render seam
    {startRebars, nullptr},                      // rebars: cursors, their branches in the bar host and render seam
    {startToolbars, nullptr},                    // toolbars: their branches in the bar host and render seam
    {startMenus, nullptr},                       // menus: glyphs, their branches in the bar host
    {startBars, nullptr},                        // bar host: its part of the render seam, palette changes
    {readSystem, nullptr},                       // core: metrics, menu font, versions
    {openGdi32, nullptr},                        // core
    {[] { loadUxTheme(); }, nullptr},            // core
    {[] { loadDwmApi(); }, nullptr},             // core
    {[] { loadAvrt(); }, [] { unloadAvrt(); }},  // render
    {nullptr, [] { unloadDwmApi(); }},           // core
    {[] { startGdiPlus(); }, [] { stopGdiPlus(); }},      // core
    {nullptr, [] { unloadUxTheme(); }},                   // core
    {[] { initialiseGraphSupport(); }, endGraphSupport},  // graph: draws on GDI+
    {[] { installApiHooks(); }, nullptr},                 // render: last, once everything the detours read exists
    {nullptr, destroyAnimationReleaseWindow},             // render: after the windows whose records wait on it
    {nullptr, destroyProcessWindows},                     // core
    {nullptr, endBars},                                   // bars
    {nullptr, hideProcessWindows},                        // core
    {nullptr, stopAnimationThread},                       // render: first at the end; it stops the render thread
};

}  // namespace

int InitialiseToolkit(void)
{
    for (const ToolkitStep &step : toolkitSteps)
        if (step.start)
            step.start();
    return 0;
}

int FreeToolkit(void)
{
    // Another thread could hide the windows but not destroy them, and would
    // leave the toolkit half ended under the user-interface thread: refused,
    // with nothing changed.
    if (toolkitRunning() && !onToolkitThread())
        return -1;
    for (size_t i = std::size(toolkitSteps); i-- > 0;)
        if (toolkitSteps[i].end)
            toolkitSteps[i].end();
    return 0;
}

// ---- Small services ----------------------------------------------------------------------

// OSTREL_VERSION is the project's version (CMakeLists.txt), such as 2.01; the
// suffix makes it the float literal, so the answer is the float nearest to it.
#define OSTREL_FLOAT_LITERAL(number) number##f
#define OSTREL_FLOAT(number)         OSTREL_FLOAT_LITERAL(number)

float GetToolkitVersion(void)
{
    return OSTREL_FLOAT(OSTREL_VERSION);
}

int logDebug(const wchar_t *)
{
    return 0;
}

BOOL alphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, BLENDFUNCTION blend)
{
    if (!gdiAlphaBlendProc)
        return FALSE;
    return gdiAlphaBlendProc(dest, destX, destY, destWidth, destHeight, source, sourceX, sourceY, sourceWidth,
                             sourceHeight, blend);
}
