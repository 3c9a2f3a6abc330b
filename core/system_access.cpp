// system_access.cpp - loading and releasing UxTheme, dwmapi and GDI+ by name;
// see system_access.h.
//
// The unloaders clear every global that pointed into the library they free
// (module, entry points, handles, tokens), so that a later start, or a stray
// call after the end, finds 0 rather than a released library.
#include "core/system_access.h"
#include "core/colour.h"
#include <objbase.h>
#include <cstring>
#include <new>
#include <vector>

// ---- Visual styles ------------------------------------------------------------

HMODULE uxThemeModule = nullptr;
OpenThemeDataFn openThemeDataProc = nullptr;
CloseThemeDataFn closeThemeDataProc = nullptr;
DrawThemeBackgroundFn drawThemeBackgroundProc = nullptr;
DrawThemeParentBackgroundFn drawThemeParentBackgroundProc = nullptr;
GetThemeSysColorFn getThemeSysColorProc = nullptr;
GetThemeColorFn getThemeColorProc = nullptr;
GetThemeFontFn getThemeFontProc = nullptr;
SetWindowThemeFn setWindowThemeProc = nullptr;
GetCurrentThemeNameFn getCurrentThemeNameProc = nullptr;
GetWindowThemeFn getWindowThemeProc = nullptr;

int visualStylesActive = 0;
COLORREF themeColour = 0;

HTHEME scrollbarTheme = nullptr;
HTHEME explorerBarTheme = nullptr;
HTHEME rebarTheme = nullptr;
HTHEME tabTheme = nullptr;
HTHEME toolbarTheme = nullptr;
HTHEME menuTheme = nullptr;
HTHEME buttonTheme = nullptr;

// Fn is deduced from the global passed in, so the cast always matches that variable's own type. A
// name the library does not export leaves the entry null, which is why the calls below test an
// entry before using it.
template <typename Fn>
static void resolve(HMODULE module, const wchar_t *name, Fn &entry)
{
    entry = reinterpret_cast<Fn>(getProcAddressByName(module, name));
}

// A theme name made only of spaces counts as no theme.
static bool themeNameIsSet(const wchar_t *name)
{
    // An empty name ends the loop at once and gives false, as does a name of three spaces. For "
    // a" the second character returns true.
    for (; *name; ++name)
        if (*name != L' ')
            return true;
    return false;
}

static HTHEME openTheme(HWND window, const wchar_t *classList)
{
    // When OpenThemeData was not resolved the handle is null, the same value as for a theme that
    // did not open, so later code needs one test for both cases.
    return openThemeDataProc ? openThemeDataProc(window, classList) : nullptr;
}

HMODULE loadUxTheme()
{
    // A repeated call stops here, so the handles opened the first time are not overwritten and
    // lost. Reopening them is the work of renewThemeHandles.
    if (uxThemeModule)
        return uxThemeModule;
    uxThemeModule = LoadLibraryW(L"UxTheme.dll");
    if (!uxThemeModule)
        return nullptr;

    resolve(uxThemeModule, L"OpenThemeData", openThemeDataProc);
    resolve(uxThemeModule, L"DrawThemeBackground", drawThemeBackgroundProc);
    resolve(uxThemeModule, L"DrawThemeParentBackground", drawThemeParentBackgroundProc);
    resolve(uxThemeModule, L"CloseThemeData", closeThemeDataProc);
    resolve(uxThemeModule, L"GetThemeSysColor", getThemeSysColorProc);
    resolve(uxThemeModule, L"GetThemeColor", getThemeColorProc);
    resolve(uxThemeModule, L"GetThemeFont", getThemeFontProc);
    resolve(uxThemeModule, L"SetWindowTheme", setWindowThemeProc);
    resolve(uxThemeModule, L"GetCurrentThemeName", getCurrentThemeNameProc);
    resolve(uxThemeModule, L"GetWindowTheme", getWindowThemeProc);

    // The zero fill matters when GetCurrentThemeName is missing: the name then stays empty and
    // visualStylesActive becomes 0.
    wchar_t themeName[100] = {};
    if (getCurrentThemeNameProc)
        getCurrentThemeNameProc(themeName, 100, nullptr, 0, nullptr, 0);
    // themeNameIsSet stops only at a zero character, so the last of the 100 places is forced to
    // zero to keep its scan inside the buffer.
    themeName[99] = 0;
    visualStylesActive = themeNameIsSet(themeName) ? 1 : 0;

    HWND foreground = GetForegroundWindow();
    scrollbarTheme = openTheme(foreground, L"scrollbar");
    // If the theme did not open or the entry point is missing, themeColour keeps its former value
    // and the colour scheme is not detected again.
    if (scrollbarTheme && getThemeSysColorProc) {
        themeColour = getThemeSysColorProc(scrollbarTheme, COLOR_ACTIVECAPTION);
        detectSystemColourScheme(themeColour);
    }
    explorerBarTheme = openTheme(foreground, L"explorerbar");
    rebarTheme = openTheme(foreground, L"rebar");
    tabTheme = openTheme(foreground, L"tab");
    toolbarTheme = openTheme(foreground, L"toolbar");
    menuTheme = openTheme(foreground, L"menu");
    buttonTheme = openTheme(foreground, L"button");
    return uxThemeModule;
}

// Takes the global by reference so that it is null afterwards even when there was nothing to
// close. A second call on the same handle therefore does nothing.
static void closeTheme(HTHEME &theme)
{
    if (theme && closeThemeDataProc)
        closeThemeDataProc(theme);
    theme = nullptr;
}

int renewThemeHandles()
{
    if (!uxThemeModule) {
        visualStylesActive = 0;
        scrollbarTheme = nullptr;
        return 0;
    }
    // Every handle is closed before it is opened again, whether or not the new
    // "scrollbar" theme opens: a handle overwritten while open would leak.
    closeTheme(scrollbarTheme);
    HWND foreground = GetForegroundWindow();
    scrollbarTheme = openTheme(foreground, L"scrollbar");
    if (scrollbarTheme && getThemeSysColorProc) {
        themeColour = getThemeSysColorProc(scrollbarTheme, COLOR_ACTIVECAPTION);
        detectSystemColourScheme(themeColour);
    }
    // The buffer has 128 places but the call is told 100, so index 99 is the last it may fill and
    // the place where the terminator is forced below.
    wchar_t themeName[128] = {};
    if (getCurrentThemeNameProc)
        getCurrentThemeNameProc(themeName, 100, nullptr, 0, nullptr, 0);
    themeName[99] = 0;
    visualStylesActive = themeNameIsSet(themeName) ? 1 : 0;
    // The table holds the addresses of the globals, not their values, so the loop can both close
    // the old handle and store the new one in place. A further theme handle needs a row here, and
    // also its own line in loadUxTheme and unloadUxTheme.
    static const struct {
        HTHEME *handle;
        const wchar_t *classList;
    } others[] = {{&explorerBarTheme, L"explorerbar"}, {&rebarTheme, L"rebar"}, {&tabTheme, L"tab"},
                  {&toolbarTheme, L"toolbar"},         {&menuTheme, L"menu"},   {&buttonTheme, L"button"}};
    for (const auto &other : others) {
        closeTheme(*other.handle);
        *other.handle = openTheme(foreground, other.classList);
    }
    return 0;
}

int unloadUxTheme()
{
    if (!uxThemeModule)
        return 0;
    if (scrollbarTheme && closeThemeDataProc) {
        for (HTHEME theme :
             {scrollbarTheme, explorerBarTheme, rebarTheme, tabTheme, toolbarTheme, menuTheme, buttonTheme})
            if (theme)
                closeThemeDataProc(theme);
    }
    // Freed only after the handles are closed, because closeThemeDataProc points into this library
    // and cannot be called once it is gone.
    FreeLibrary(uxThemeModule);
    uxThemeModule = nullptr;
    scrollbarTheme = explorerBarTheme = rebarTheme = tabTheme = toolbarTheme = menuTheme = buttonTheme = nullptr;
    openThemeDataProc = nullptr;
    closeThemeDataProc = nullptr;
    drawThemeBackgroundProc = nullptr;
    drawThemeParentBackgroundProc = nullptr;
    getThemeSysColorProc = nullptr;
    getThemeColorProc = nullptr;
    getThemeFontProc = nullptr;
    setWindowThemeProc = nullptr;
    getCurrentThemeNameProc = nullptr;
    getWindowThemeProc = nullptr;
    visualStylesActive = 0;
    return 0;
}

// ---- Desktop composition --------------------------------------------------------

HMODULE dwmApiModule = nullptr;
DwmIsCompositionEnabledFn dwmIsCompositionEnabledProc = nullptr;
DwmFlushFn dwmFlushProc = nullptr;
DwmGetCompositionTimingInfoFn dwmGetCompositionTimingInfoProc = nullptr;
BOOL compositionEnabled = FALSE;

int loadDwmApi()
{
    dwmApiModule = LoadLibraryW(L"dwmapi.dll");
    if (!dwmApiModule)
        return 0;
    resolve(dwmApiModule, L"DwmIsCompositionEnabled", dwmIsCompositionEnabledProc);
    resolve(dwmApiModule, L"DwmFlush", dwmFlushProc);
    resolve(dwmApiModule, L"DwmGetCompositionTimingInfo", dwmGetCompositionTimingInfoProc);
    // Without this entry point compositionEnabled keeps its value, FALSE from its definition or
    // from unloadDwmApi.
    if (dwmIsCompositionEnabledProc)
        dwmIsCompositionEnabledProc(&compositionEnabled);
    return 0;
}

int unloadDwmApi()
{
    if (dwmApiModule)
        FreeLibrary(dwmApiModule);
    dwmApiModule = nullptr;
    dwmIsCompositionEnabledProc = nullptr;
    dwmFlushProc = nullptr;
    dwmGetCompositionTimingInfoProc = nullptr;
    // Composition counts as off once nothing can flush.
    compositionEnabled = FALSE;
    return 0;
}

int refreshCompositionEnabled()
{
    if (dwmApiModule && dwmIsCompositionEnabledProc) {
        // Read into a local first, so a failed call leaves the last known state of
        // compositionEnabled untouched.
        BOOL enabled = FALSE;
        if (SUCCEEDED(dwmIsCompositionEnabledProc(&enabled)))
            compositionEnabled = enabled;
    }
    return 0;
}

// ---- GDI+ ---------------------------------------------------------------------------

HMODULE gdiPlusModule = nullptr;
ULONG_PTR gdiPlusToken = 0;
GdiplusStartupOutput gdiPlusStartupOutput = {};
ULONG_PTR gdiPlusHookToken = 0;
GdiPlusImagingEntries gdiPlusImagingEntries = {};
GdiPlusVectorEntries gdiPlusVectorEntries = {};

using GdiplusStartupFn = GpStatus(WINAPI *)(ULONG_PTR *token, const GdiplusStartupInput *input,
                                            GdiplusStartupOutput *output);
using GdiplusShutdownFn = void(WINAPI *)(ULONG_PTR token);

ULONG_PTR startGdiPlus()
{
    if (gdiPlusToken)
        return gdiPlusToken;
    // If GDI+ failed to start earlier, the module is still loaded and a retry skips this block.
    // LoadLibrary and CoInitialize thus run once per load, matching the single FreeLibrary and
    // CoUninitialize in stopGdiPlus.
    if (!gdiPlusModule) {
        gdiPlusModule = LoadLibraryW(L"GDIPlus.DLL");
        if (!gdiPlusModule)
            return 0;
        CoInitialize(nullptr);
    }
    auto startup = reinterpret_cast<GdiplusStartupFn>(GetProcAddress(gdiPlusModule, "GdiplusStartup"));
    // In field order: interface version 1, no debug callback, background thread suppressed,
    // external codecs left available.
    GdiplusStartupInput input = {1, nullptr, TRUE, FALSE};
    if (startup && startup(&gdiPlusToken, &input, &gdiPlusStartupOutput) == GpOk) {
        // The background thread is suppressed: this thread takes its place.
        if (gdiPlusStartupOutput.NotificationHook)
            gdiPlusStartupOutput.NotificationHook(&gdiPlusHookToken);
    } else {
        // Keeps the token at 0 after a failure, so callers see that GDI+ is not running and the
        // next call tries again.
        gdiPlusToken = 0;
    }

// The slot name serves twice, as the field to fill and, through #name, as the export to look up.
// The tables are filled even when startup failed, so a non-null entry does not prove that GDI+
// runs; gdiPlusToken does.
#define OSTREL_RESOLVE_ENTRY(table, name)                                                                              \
    table.name = reinterpret_cast<decltype(table.name)>(GetProcAddress(gdiPlusModule, #name));
// The trailing "..." swallows the function type that each list row carries, since the cast takes
// its type from the field itself.
#define OSTREL_RESOLVE_IMAGING(name, ...) OSTREL_RESOLVE_ENTRY(gdiPlusImagingEntries, name)
#define OSTREL_RESOLVE_VECTOR(name, ...)  OSTREL_RESOLVE_ENTRY(gdiPlusVectorEntries, name)
    OSTREL_GDIPLUS_IMAGING_ENTRIES(OSTREL_RESOLVE_IMAGING)
    OSTREL_GDIPLUS_VECTOR_ENTRIES(OSTREL_RESOLVE_VECTOR)
#undef OSTREL_RESOLVE_VECTOR
#undef OSTREL_RESOLVE_IMAGING
#undef OSTREL_RESOLVE_ENTRY
    return gdiPlusToken;
}

int stopGdiPlus()
{
    if (!gdiPlusModule)
        return 0;
    // The module can be loaded without a token when startup failed. Shutdown is then skipped, but
    // the library is still freed below.
    if (gdiPlusToken) {
        // Undoes startGdiPlus in reverse: the hook is removed first, then GDI+ is shut down, and
        // only then is the library freed.
        if (gdiPlusStartupOutput.NotificationUnhook)
            gdiPlusStartupOutput.NotificationUnhook(gdiPlusHookToken);
        if (auto shutdown = reinterpret_cast<GdiplusShutdownFn>(GetProcAddress(gdiPlusModule, "GdiplusShutdown")))
            shutdown(gdiPlusToken);
    }
    FreeLibrary(gdiPlusModule);
    // Balances the CoInitialize made when the library was loaded. COM counts these per thread, so
    // start and stop belong on the same thread.
    CoUninitialize();
    gdiPlusModule = nullptr;
    gdiPlusToken = 0;
    gdiPlusHookToken = 0;
    gdiPlusStartupOutput = {};
    gdiPlusImagingEntries = {};
    gdiPlusVectorEntries = {};
    return 0;
}

// ---- Helpers ------------------------------------------------------------------------

FARPROC getProcAddressByName(HMODULE module, const wchar_t *name)
{
    if (!module || !name)
        return nullptr;
    try {
        size_t length = wcslen(name);
        // One place more than the name, zero-filled, gives the terminator: "DwmFlush" has 8
        // characters and gets 9 bytes. Each character is cut to its low byte, so only single-byte
        // names are looked up correctly.
        std::vector<char> narrow(length + 1, 0);
        for (size_t i = 0; i < length; ++i)
            narrow[i] = static_cast<char>(name[i]);
        return GetProcAddress(module, narrow.data());
    } catch (const std::bad_alloc &) {
        // Running out of memory looks to the caller like a missing export, so no exception leaves
        // this function.
        return nullptr;
    }
}

RECT monitorWorkArea(HMONITOR monitor)
{
    MONITORINFO info = {};
    // GetMonitorInfoW requires the size to be set beforehand and fails without it.
    info.cbSize = sizeof info;
    // The fallback writes into the same rcWork field, so both paths return from one place.
    if (!GetMonitorInfoW(monitor, &info))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    return info.rcWork;
}
