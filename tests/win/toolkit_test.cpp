// The toolkit start: what InitialiseToolkit makes and reads, the libraries it
// loads by name, the GDI+ entry tables, and the small services beside it.
#include <windows.h>
#include <commctrl.h>
#include <shlwapi.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "barhost/bar_host.h"
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "rebars/rebar.h"
#include "toolbars/toolbar.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "core/message_boxes.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "render/tracking/api_hooks.h"
#include "render/start/avrt.h"
#include "render/start/render_lifecycle.h"
#include "controls/control_lifecycle.h"
#include "menus/menu_lifecycle.h"
#include "graph/graph_support.h"

using namespace testsupport;

// Checks what one InitialiseToolkit call leaves in the process: registries, locks, events,
// cursors, theme handles and library entry tables, plus the small helpers that use them. A global
// environment makes that call before the first test, and the tests then share the same live
// globals. The registry tests therefore need the state still untouched, and a test that swaps or
// unloads a global has to restore it before it ends. Expected values come mostly from asking
// Windows the same question, and those that depend on visual styles follow classicRun().
OSTREL_ALSO_CLASSIC

namespace {

// GoogleTest calls SetUp once, before any test. A fatal failure here makes it skip the tests, so
// none of them runs against a half-started toolkit.
struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
// The initialiser only registers the environment during static initialisation; the toolkit itself
// starts later, inside RUN_ALL_TESTS. GoogleTest takes ownership of the object, so it must not be
// deleted here.
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

}  // namespace

TEST(ToolkitStart, VersionIsTheSinglePrecisionValue)
{
    // 2.01 has no exact binary form. The nearest float widens to 2.0099999904632568, so a
    // comparison with the double literal 2.01 fails and only 2.01f matches.
    float version = GetToolkitVersion();
    EXPECT_EQ(version, 2.01f);
    EXPECT_NE(double(version), 2.01);
    EXPECT_EQ(double(version), 2.0099999904632568);
}

TEST(ToolkitStart, ControlIdRegistriesStartEmpty)
{
    // The array starts with two null slots rather than with length 0, whereas the map for dynamic
    // ids starts with no entries.
    ASSERT_EQ(controlIdArray.size(), 2u);
    EXPECT_EQ(controlIdArray[0], nullptr);
    EXPECT_EQ(controlIdArray[1], nullptr);
    EXPECT_TRUE(dynamicControlIdMap.empty());
    // The ids cover both slots inside the array (0 and 1), positions past its end (5 and
    // 2147483647) and a negative value. The lookup has to answer null for each instead of indexing
    // out of range.
    for (int64_t id : {0, 1, 5, 2147483647, -1})
        EXPECT_EQ(getControlWindow(id), nullptr) << id;
}

TEST(ToolkitStart, BarRegistriesStartEmptyWithTheirStartingValues)
{
    // These lists belong to the whole process, so the checks hold only while no earlier test has
    // left a bar, menu or subclassed window behind.
    EXPECT_TRUE(rebarList.empty());
    EXPECT_TRUE(rebarBandList.empty());
    EXPECT_TRUE(toolbarList.empty());
    EXPECT_TRUE(toolbarButtonList.empty());
    EXPECT_TRUE(toolbarTooltipList.empty());
    EXPECT_TRUE(menuList.empty());
    EXPECT_TRUE(menuItemList.empty());
    EXPECT_TRUE(subclassedWindowList.empty());
    // The values are copied into one int64_t column so that variables of different widths share a
    // single comparison. Note that rebarInsertPosition starts at -2, not at the -1 used by the ids
    // and indexes.
    struct {
        const char *name;
        int64_t value, expected;
    } values[] = {
        {"bandResizeIndex", bandResizeIndex, -1},
        {"rebarInsertPosition", rebarInsertPosition, -2},
        {"currentMenuId", currentMenuId, -1},
        {"currentMenuHandle", currentMenuHandle, -1},
        {"currentRebarId", currentRebarId, -1},
        {"currentToolbarId", currentToolbarId, -1},
        {"nextTitleIndex", menuBarKeys().nextTitleIndex, -1},
        {"hotTitleIndex", menuBarKeys().hotTitleIndex, -1},
        {"switchTitleIndex", menuBarKeys().switchTitleIndex, -1},
        {"menuImageWidth", menuImageWidth, 16},
        {"menuImageHeight", menuImageHeight, 16},
    };
    for (const auto &v : values)
        EXPECT_EQ(v.value, v.expected) << v.name;
    // The start leaves these four hook handles null; a non-null one here means something has
    // already installed a hook.
    for (HHOOK hook : {windowCreationHook, windowWatchHook, menuKeyboardHook, shortcutHook})
        EXPECT_EQ(hook, nullptr);
    // Nothing to free: each free-all answers 1 and the render of the Office
    // backgrounds does nothing without rebars.
    EXPECT_EQ(FreeRebar(-1), 1);
    EXPECT_EQ(FreeToolbar(-1), 1);
    EXPECT_EQ(FreeMenu(-1), 1);
    // An id that matches no rebar answers 0, while -1 answers 1 even with an empty list. Callers
    // can tell the two results apart.
    EXPECT_EQ(FreeRebar(12), 0);
    EXPECT_EQ(renderOfficeBackgrounds(1), 0);
}

TEST(ToolkitStart, AtomsNameTheRecordProperties)
{
    struct {
        ATOM atom;
        const wchar_t *name;
    } atoms[] = {
        {panelExAtom, L"Ostrel_PanelEx"},         {panelExPageAtom, L"Ostrel_PanelExPage"},
        {trackWinAtom, L"Ostrel_trackWin"},       {textControlAtom, L"Ostrel_TextControl"},
        {buttonExAtom, L"Ostrel_ButtonEx"},       {splitterExAtom, L"Ostrel_SplitterEx"},
        {explorerBarAtom, L"Ostrel_ExplorerBar"}, {graphAtom, L"Ostrel_Graph"},
    };
    for (const auto &a : atoms) {
        // Cleared on each pass, so a failed name lookup compares as an empty string and not as the
        // previous atom's name.
        wchar_t name[64] = {};
        ASSERT_NE(a.atom, 0);
        GlobalGetAtomNameW(a.atom, name, 64);
        EXPECT_STREQ(name, a.name);
        // A property set through the atom is found under the name.
        HWND w = createTestWindow(10, 10);
        // MAKEINTATOM passes the atom where a name pointer is expected. Setting by atom and
        // reading by string proves both refer to the same property; the handle value is only
        // stored and compared, never used as a pointer.
        SetPropW(w, MAKEINTATOM(a.atom), reinterpret_cast<HANDLE>(0x1234));
        EXPECT_EQ(GetPropW(w, a.name), reinterpret_cast<HANDLE>(0x1234));
        DestroyWindow(w);
    }
}

TEST(ToolkitStart, EventsAreAutoResetAndUnsignalled)
{
    // A time-out of 0 polls the event without blocking. WAIT_TIMEOUT is a signed constant, hence
    // the cast to the DWORD that the wait returns.
    for (HANDLE event : {frameEvent, animationRemovedEvent, animationNotFoundEvent}) {
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
        // One signal must satisfy exactly one wait. A manual-reset event would pass the first wait
        // and then the second too. The last wait also shows the event is left unsignalled for the
        // tests that follow.
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));  // reset by the wait
    }
}

TEST(ToolkitStart, LocksAreRecursive)
{
    for (CRITICAL_SECTION *lock :
         {&menuLock, &menuBarCreateLock, &dirtyRegionLock, &shortcutLock, &animationRequestLock, &controlIdLock}) {
        // The owning thread may enter again, which raises its count to 2, so two leaves are needed
        // before another thread can get in.
        EnterCriticalSection(lock);
        EXPECT_TRUE(TryEnterCriticalSection(lock));
        LeaveCriticalSection(lock);
        LeaveCriticalSection(lock);
        // Free again: another thread can take it.
        HANDLE t = CreateThread(
            nullptr, 0,
            [](void *p) -> DWORD {
                auto *cs = static_cast<CRITICAL_SECTION *>(p);
                // Try, not Enter: if the lock were still held, a plain Enter would block this
                // thread for good, whereas this returns 0 and fails the check.
                if (!TryEnterCriticalSection(cs))
                    return 0;
                LeaveCriticalSection(cs);
                return 1;
            },
            lock, 0, nullptr);
        WaitForSingleObject(t, 5000);
        // If the thread has not ended after 5 seconds, the exit code reads STILL_ACTIVE (259),
        // which also fails the comparison with 1.
        DWORD code = 0;
        GetExitCodeThread(t, &code);
        CloseHandle(t);
        EXPECT_EQ(code, 1u);
    }
}

TEST(ToolkitStart, BlankImageIsATransparentOnePixelIcon)
{
    ICONINFO info = {};
    // GetIconInfo hands back new colour and mask bitmaps that belong to the caller, so both are
    // deleted below; blankImage itself stays alive for the toolkit.
    ASSERT_TRUE(GetIconInfo(blankImage, &info));
    EXPECT_TRUE(info.fIcon);
    ASSERT_NE(info.hbmColor, nullptr);
    int width = 0, height = 0;
    auto pixels = bitmapPixels(info.hbmColor, &width, &height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    ASSERT_EQ(pixels.size(), 1u);
    // Alpha sits in the top byte, so the shift by 24 leaves just the opacity, and 0 means fully
    // transparent.
    EXPECT_EQ(pixels[0] >> 24, 0u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // Drawn over a colour it leaves the colour as it was.
    Dib dib(3, 3);
    dib.fill(0xFF336699);
    DrawIconEx(dib.dc(), 1, 1, blankImage, 1, 1, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing calls. The flush makes sure they have reached the bitmap memory before
    // pixels are read directly.
    GdiFlush();
    // The top byte is masked off because GDI drawing does not reliably keep alpha; only the colour
    // is compared.
    EXPECT_EQ(dib.pixel(1, 1) & 0xFFFFFF, 0x336699u);
}

// Draws image 0 of a glyph list onto white and returns which pixels turned dark.
static std::string glyphPixels(HIMAGELIST list)
{
    // The 7 by 7 surface matches the glyph size. Each row adds seven characters and a slash, so
    // the result is always 56 characters long.
    Dib dib(7, 7);
    dib.fill(0xFFFFFFFF);
    ImageList_Draw(list, 0, dib.dc(), 0, 0, ILD_NORMAL);
    GdiFlush();
    std::string rows;
    for (int y = 0; y < 7; ++y) {
        // Untouched background reads 0xFFFFFF and stays a dot; a black glyph pixel reads 0x000000,
        // falls below the threshold and becomes a hash.
        for (int x = 0; x < 7; ++x)
            rows += (dib.pixel(x, y) & 0xFFFFFF) < 0x404040 ? '#' : '.';
        rows += '/';
    }
    return rows;
}

TEST(ToolkitStart, GlyphListsHoldTheTickAndTheDisc)
{
    // The patterns read row by row from the top. The tick starts with a blank row and its lowest
    // point is at x 2, y 6; the disc is five pixels across with a blank pixel on every side.
    struct {
        HIMAGELIST list;
        const char *pixels;
    } glyphs[] = {
        {menuCheckGlyphList, "......./......#/.....##/#...##./##.##../.###.../..#..../"},
        {menuRadioGlyphList, "......./..###../.#####./.#####./.#####./..###../......./"},
    };
    for (const auto &g : glyphs) {
        ASSERT_NE(g.list, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(g.list), 1);
        int cx = 0, cy = 0;
        ImageList_GetIconSize(g.list, &cx, &cy);
        EXPECT_EQ(cx, 7);
        EXPECT_EQ(cy, 7);
        EXPECT_EQ(glyphPixels(g.list), g.pixels);
    }
}

TEST(ToolkitStart, CursorsAndSystemValues)
{
    // Loading a system cursor with a null module returns a shared handle, so comparing handles is
    // enough and nothing has to be destroyed.
    EXPECT_EQ(arrowCursor, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(splitterSizeNSCursor, LoadCursorW(nullptr, IDC_SIZENS));
    EXPECT_EQ(rebarEdgeCursor, LoadCursorW(nullptr, IDC_SIZENS));
    EXPECT_EQ(rebarSizeNSCursor, LoadCursorW(nullptr, IDC_SIZENS));
    EXPECT_EQ(handCursor, LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(sizeWECursor, LoadCursorW(nullptr, IDC_SIZEWE));

    LOGFONTW font = {};
    ASSERT_EQ(GetObjectW(menuFont, sizeof(font), &font), int(sizeof(font)));
    NONCLIENTMETRICSW metrics = {};
    // The size must be set before the call. Without it the call fails and metrics stays zeroed, so
    // the font comparison would be against an empty face name.
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    EXPECT_STREQ(font.lfFaceName, metrics.lfMenuFont.lfFaceName);
    EXPECT_EQ(font.lfHeight, metrics.lfMenuFont.lfHeight);

    // The width comes from the thumb of a horizontal scroll bar and the height from that of a
    // vertical one.
    EXPECT_EQ(scrollThumbWidth, GetSystemMetrics(SM_CXHTHUMB));
    EXPECT_EQ(scrollThumbHeight, GetSystemMetrics(SM_CYVTHUMB));
    EXPECT_EQ(maxTrackWidth, GetSystemMetrics(SM_CXMAXTRACK));
    EXPECT_EQ(maxTrackHeight, GetSystemMetrics(SM_CYMAXTRACK));
    EXPECT_NE(gdiAlphaBlendProc, nullptr);
    EXPECT_NE(windowsVersion, 0);
}

TEST(ToolkitStart, CommonControlsVersionIsWhatComctl32Reports)
{
    // The expected numbers come from the library this process really loads, not from constants, so
    // the test holds for whichever Comctl32 is bound. The load is balanced by FreeLibrary once the
    // version has been read.
    HMODULE comctl = LoadLibraryW(L"Comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(comctl, "DllGetVersion"));
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_EQ(getVersion(&info), S_OK);
    FreeLibrary(comctl);
    EXPECT_EQ(comctlVersionMajor, info.dwMajorVersion);
    EXPECT_EQ(comctlVersionMinor, info.dwMinorVersion);
    EXPECT_NE(comctlVersionMajor, 0u);
}

TEST(ToolkitStart, WindowsVersionCodes)
{
    // Servers normally get the workstation code plus 5, as with 6.1, which gives 80 and 85. The
    // exceptions are 5.0 and 10.0, where both kinds share 50 and 110, and 5.2, whose workstation
    // shares 60 with 5.1. Pairs outside the known set, older, newer or in between, give 200.
    struct {
        DWORD major, minor;
        bool workstation;
        int code;
    } cases[] = {
        {5, 0, true, 50},  {5, 0, false, 50}, {5, 1, true, 60},   {5, 2, true, 60},   {5, 2, false, 65},
        {6, 0, true, 70},  {6, 0, false, 75}, {6, 1, true, 80},   {6, 1, false, 85},  {6, 2, true, 90},
        {6, 2, false, 95}, {6, 3, true, 100}, {6, 3, false, 105}, {10, 0, true, 110}, {10, 0, false, 110},
        {6, 4, true, 200}, {4, 0, true, 200}, {10, 1, true, 200}, {11, 0, true, 200}, {5, 3, false, 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(windowsVersionCode(c.major, c.minor, c.workstation), c.code)
            << c.major << "." << c.minor << (c.workstation ? " workstation" : " server");
}

TEST(ToolkitStart, VisualStylesFollowTheSystemTheme)
{
    ASSERT_NE(uxThemeModule, nullptr);
    bool themed = !classicRun();
    EXPECT_EQ(visualStylesActive, themed ? 1 : 0);
    // Theme handles exist only in a themed run, but the entry points checked next must be found in
    // either case, since they depend on the library and not on the active theme.
    for (HTHEME theme : {scrollbarTheme, rebarTheme, tabTheme, toolbarTheme, menuTheme, buttonTheme})
        EXPECT_EQ(theme != nullptr, themed);
    for (void *entry : {(void *)openThemeDataProc, (void *)closeThemeDataProc, (void *)drawThemeBackgroundProc,
                        (void *)drawThemeParentBackgroundProc, (void *)getThemeSysColorProc, (void *)getThemeColorProc,
                        (void *)getThemeFontProc, (void *)setWindowThemeProc, (void *)getCurrentThemeNameProc,
                        (void *)getWindowThemeProc})
        EXPECT_NE(entry, nullptr);

    // A second load returns the module without opening the handles anew.
    HTHEME scrollbarBefore = scrollbarTheme, buttonBefore = buttonTheme;
    EXPECT_EQ(loadUxTheme(), uxThemeModule);
    EXPECT_EQ(scrollbarTheme, scrollbarBefore);
    EXPECT_EQ(buttonTheme, buttonBefore);
}

TEST(ToolkitStart, ColourTablesAreFilled)
{
    // The palettes hold their default colours and the system colour scheme
    // comes from the scrollbar theme when there is one.
    bool anyWhidbey = false, anyOffice2003 = false, anyOffice2007 = false;
    // One non-zero first colour among the 56 roles is enough for each palette, so a role whose
    // colour is 0, which is black, does not fail the test.
    for (int role = 0; role < 56; ++role) {
        anyWhidbey |= whidbeyPaletteArray[role].colours[0] != 0;
        anyOffice2003 |= office2003PaletteArray[role].colours[0] != 0;
        anyOffice2007 |= office2007PaletteArray[role].colours[0] != 0;
    }
    EXPECT_TRUE(anyWhidbey && anyOffice2003 && anyOffice2007);
    // Both sides are booleans that must agree: a scheme name with a scrollbar theme, or neither.
    EXPECT_EQ(!systemColourSchemeName.empty(), scrollbarTheme != nullptr);
}

TEST(ToolkitStart, CompositionIsWhatDwmapiSays)
{
    ASSERT_NE(dwmApiModule, nullptr);
    ASSERT_NE(dwmIsCompositionEnabledProc, nullptr);
    EXPECT_NE(dwmFlushProc, nullptr);
    EXPECT_NE(dwmGetCompositionTimingInfoProc, nullptr);
    // 2 is neither TRUE nor FALSE, so if the call failed to write its answer the comparison below
    // would not pass by accident.
    BOOL enabled = 2;
    dwmIsCompositionEnabledProc(&enabled);
    EXPECT_EQ(compositionEnabled, enabled);
}

TEST(ToolkitStart, AvrtIsLoadedWithItsEntryPoint)
{
    ASSERT_NE(avrtModule, nullptr);
    EXPECT_EQ(reinterpret_cast<FARPROC>(avSetMmThreadCharacteristicsProc),
              GetProcAddress(avrtModule, "AvSetMmThreadCharacteristicsW"));
}

TEST(ToolkitStart, GdiPlusRunsWithEveryEntrySlotFilled)
{
    ASSERT_NE(gdiPlusModule, nullptr);
    ASSERT_NE(gdiPlusToken, 0u);
// Equality alone would also hold if both the slot and the lookup were null, so the second check is
// needed. The #name operator turns the entry's identifier into the export name and the failure
// text.
#define OSTREL_CHECK_SLOT(table, name)                                                                                 \
    EXPECT_EQ(reinterpret_cast<FARPROC>(table.name), GetProcAddress(gdiPlusModule, #name)) << #name;                   \
    EXPECT_NE(reinterpret_cast<FARPROC>(table.name), nullptr) << #name;
// The entry lists pass further arguments after the name; the dots swallow them, as only the name
// matters here.
#define OSTREL_CHECK_IMAGING(name, ...) OSTREL_CHECK_SLOT(gdiPlusImagingEntries, name)
#define OSTREL_CHECK_VECTOR(name, ...)  OSTREL_CHECK_SLOT(gdiPlusVectorEntries, name)
    // Each list macro applies the given check to every entry it holds, so an entry added to a list
    // is tested without any change here.
    OSTREL_GDIPLUS_IMAGING_ENTRIES(OSTREL_CHECK_IMAGING)
    OSTREL_GDIPLUS_VECTOR_ENTRIES(OSTREL_CHECK_VECTOR)
    // Started once per process: a second start gives the same token.
    EXPECT_EQ(startGdiPlus(), gdiPlusToken);
}

TEST(ToolkitStart, GdiPlusTablesDraw)
{
    // A red rectangle through the imaging table, a blue ellipse through the vector table.
    Dib dib(20, 10);
    dib.fill(0xFFFFFFFF);
    GpGraphics *graphics = nullptr;
    // This graphics object is made through the imaging table and later filled through the vector
    // table. That works because both tables point into the same GDI+ module.
    ASSERT_EQ(gdiPlusImagingEntries.GdipCreateFromHDC(dib.dc(), &graphics), GpOk);
    GpSolidFill *red = nullptr;
    ASSERT_EQ(gdiPlusImagingEntries.GdipCreateSolidFill(0xFFFF0000, &red), GpOk);
    EXPECT_EQ(gdiPlusImagingEntries.GdipFillRectangleI(graphics, red, 0, 0, 10, 10), GpOk);
    GpSolidFill *blue = nullptr;
    ASSERT_EQ(gdiPlusVectorEntries.GdipCreateSolidFill(0xFF0000FF, &blue), GpOk);
    GpPath *path = nullptr;
    ASSERT_EQ(gdiPlusVectorEntries.GdipCreatePath(GpFillModeAlternate, &path), GpOk);
    gdiPlusVectorEntries.GdipAddPathEllipseI(path, 10, 0, 10, 10);
    EXPECT_EQ(gdiPlusVectorEntries.GdipFillPath(graphics, blue, path), GpOk);
    gdiPlusVectorEntries.GdipDeletePath(path);
    gdiPlusVectorEntries.GdipDeleteBrush(blue);
    gdiPlusImagingEntries.GdipDeleteBrush(red);
    gdiPlusImagingEntries.GdipDeleteGraphics(graphics);
    GdiFlush();
    // The rectangle covers x 0 to 9 and the ellipse's box x 10 to 19, so (5,5) and (15,5) lie near
    // their centres. Colours are 0xAARRGGBB on both sides, so no red and blue swap is needed.
    EXPECT_EQ(dib.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dib.pixel(15, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(dib.pixel(10, 0) & 0xFFFFFF, 0xFFFFFFu);  // corner outside the ellipse
}

TEST(ToolkitStart, ProcAddressByWideName)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // GetProcAddress takes only narrow names, so the wide-name helper is compared with it on two
    // modules; an unknown export has to give null.
    EXPECT_EQ(getProcAddressByName(kernel, L"GetTickCount"), GetProcAddress(kernel, "GetTickCount"));
    EXPECT_EQ(getProcAddressByName(kernel, L"NoSuchExportAnywhere"), nullptr);
    EXPECT_EQ(getProcAddressByName(uxThemeModule, L"OpenThemeData"), GetProcAddress(uxThemeModule, "OpenThemeData"));
}

TEST(ToolkitStart, AlphaBlendIsGuardedWhenTheEntryPointIsMissing)
{
    Dib source(2, 2), dest(2, 2);
    source.fill(0xFFFF0000);
    dest.fill(0xFF00FF00);
    // Constant alpha 255 with AC_SRC_ALPHA leaves the blend to each pixel's own alpha. The source
    // is opaque red, so it fully replaces the green.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(alphaBlend(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, blend));
    GdiAlphaBlendFn saved = gdiAlphaBlendProc;
    // With the pointer cleared, alphaBlend must return false instead of calling through null. The
    // checks up to the restore are non-fatal, so the saved pointer is put back even when one
    // fails.
    gdiAlphaBlendProc = nullptr;
    EXPECT_FALSE(alphaBlend(dest.dc(), 1, 1, 1, 1, source.dc(), 0, 0, 1, 1, blend));
    gdiAlphaBlendProc = saved;
    GdiFlush();
    EXPECT_EQ(dest.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    // The refused call aimed at (1,1), which must still be green.
    EXPECT_EQ(dest.pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
}

TEST(ToolkitStart, LogDebugDiscards)
{
    EXPECT_EQ(logDebug(L"Animation thread started..."), 0);
    // Null text is accepted and gives the same 0.
    EXPECT_EQ(logDebug(nullptr), 0);
}

TEST(MessageBoxes, ErrorAndWarningBoxes)
{
    // The recorder has to outlive both calls. Its answer, IDCANCEL, must come back unchanged, even
    // from the first box, whose flags of 0 ask for an OK button only.
    MessageBoxRecorder recorder(IDCANCEL);
    EXPECT_EQ(showErrorMessage(L"Printing failed", 0), IDCANCEL);
    EXPECT_EQ(showWarningMessage(L"Bad value", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(recorder.boxes().size(), 2u);
    EXPECT_EQ(recorder.boxes()[0].title, L"Error!");
    EXPECT_EQ(recorder.boxes()[0].text, L"Printing failed");
    // The helper adds its icon to the caller's flags: 0 becomes MB_ICONERROR alone, and
    // MB_OKCANCEL below is kept beside MB_ICONWARNING.
    EXPECT_EQ(recorder.boxes()[0].flags, UINT(MB_ICONERROR));
    EXPECT_EQ(recorder.boxes()[1].title, L"Warning!");
    EXPECT_EQ(recorder.boxes()[1].text, L"Bad value");
    EXPECT_EQ(recorder.boxes()[1].flags, UINT(MB_ICONWARNING | MB_OKCANCEL));
}

TEST(MessageBoxes, OwnerIsTheForegroundWindowOfThisProcess)
{
    HWND w = createTestWindow(50, 50);
    // Windows may refuse to change the foreground window, so the test does not assume it worked.
    // It reads the actual one and derives the expected owner from that.
    SetForegroundWindow(w);
    pumpUntilIdle();
    HWND foreground = GetForegroundWindow();
    // Starts at 0 so that, with no foreground window at all, the process does not match and the
    // expected owner is null.
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    EXPECT_EQ(messageBoxOwner(), process == GetCurrentProcessId() ? foreground : nullptr);
    DestroyWindow(w);
}

TEST(NativeWindows, OpenNativeWindowHasTheInnerSizeAndParent)
{
    HWND parent = createTestWindow(50, 50);
    HWND w = OpenNativeWindow(L"Native", 30, 40, 200, 120, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, parent);
    ASSERT_NE(w, nullptr);
    RECT client;
    GetClientRect(w, &client);
    // The 200 by 120 passed in is the client area; the window itself is larger by its frame and
    // caption.
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 120);
    wchar_t title[32] = {};
    GetWindowTextW(w, title, 32);
    EXPECT_STREQ(title, L"Native");
    // For a window without WS_CHILD the parent argument becomes its owner, so it is read with
    // GW_OWNER. The owned window is destroyed first, because destroying the owner would take it
    // along.
    EXPECT_EQ(GetWindow(w, GW_OWNER), parent);
    EXPECT_TRUE(IsWindowVisible(w));
    DestroyWindow(w);
    DestroyWindow(parent);
    // A window that cannot be made gives 0: a child style with no parent.
    EXPECT_EQ(OpenNativeWindow(L"Child", 0, 0, 10, 10, WS_CHILD, 0, nullptr), nullptr);
}

namespace {
// Kept outside the test because a window procedure has no other simple way to report back; each
// case clears it first.
std::vector<HWND> wheelReceivers;
LRESULT CALLBACK wheelWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_MOUSEWHEEL)
        wheelReceivers.push_back(w);
    return DefWindowProcW(w, m, wp, lp);
}
}  // namespace

TEST(ToolkitStart, WheelMessagesGoToTheWindowUnderThePointer)
{
    HWND focused = createTestWindow(100, 100, L"focused", wheelWindowProc);
    HWND other = createTestWindow(100, 100, L"other", wheelWindowProc);
    SetWindowPos(focused, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Starting at x 300 keeps this window clear of the other one near the origin, so each midpoint
    // belongs to one window only.
    SetWindowPos(other, HWND_TOP, 300, 0, 0, 0, SWP_NOSIZE);
    pumpUntilIdle();
    RECT otherRect, focusedRect;
    GetWindowRect(other, &otherRect);
    GetWindowRect(focused, &focusedRect);
    POINT overOther = {(otherRect.left + otherRect.right) / 2, (otherRect.top + otherRect.bottom) / 2};
    POINT overFocused = {(focusedRect.left + focusedRect.right) / 2, (focusedRect.top + focusedRect.bottom) / 2};
    // A precondition: if some other window covered this point, the cases below would say nothing
    // about the redirection.
    ASSERT_EQ(WindowFromPoint(overOther), other);

    struct {
        POINT at;
        bool capture;
        HWND expected;
    } cases[] = {
        {overOther, false, other},      // redirected to the window under the pointer
        {overFocused, false, focused},  // already there
        {overOther, true, focused},     // something has the capture: left alone
    };
    for (const auto &c : cases) {
        wheelReceivers.clear();
        if (c.capture)
            SetCapture(focused);
        // Addressed to the focused window in every case, so a different receiver proves
        // redirection. The high word carries one notch, and wheel positions are screen
        // coordinates, which is why the window rectangles are used unconverted.
        PostMessageW(focused, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(c.at.x, c.at.y));
        pumpUntilIdle();
        // Released before the fatal check below, so a failure there cannot leave the capture set
        // for later tests.
        if (c.capture)
            ReleaseCapture();
        // Exactly one receiver: a redirected message must not reach the focused window as well.
        ASSERT_EQ(wheelReceivers.size(), 1u);
        EXPECT_EQ(wheelReceivers[0], c.expected);
    }
    DestroyWindow(focused);
    DestroyWindow(other);
}

TEST(ToolkitStart, DetoursAreInstalled)
{
    // The start installs the detours last: a paint now passes through the BeginPaint detour.
    long before = apiHookCalls(HOOK_BEGIN_PAINT);
    // The counter was read before this window exists, so a paint during its creation counts too.
    // The procedure calls BeginPaint itself, which is the call the detour has to see.
    HWND w = createTestWindow(40, 40, L"painted", [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(w, &ps);
            EndPaint(w, &ps);
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    });
    InvalidateRect(w, nullptr, TRUE);
    // Sends WM_PAINT straight away for the area just invalidated, without waiting for the queue.
    UpdateWindow(w);
    pumpUntilIdle();
    EXPECT_GT(apiHookCalls(HOOK_BEGIN_PAINT), before);
    DestroyWindow(w);
}

TEST(SystemAccess, UnloadersClearWhatTheyReleaseSoALaterLoadStartsAfresh)
{
    // UxTheme: unloading twice is harmless; a later load opens the library and
    // the handles anew instead of answering with the released module.
    bool themed = !classicRun();
    // Each library goes through unload, check and reload in turn, and the reload matters beyond
    // the check: any test that runs later in this process needs the handles and entry points back.
    ASSERT_EQ(unloadUxTheme(), 0);
    EXPECT_EQ(uxThemeModule, nullptr);
    EXPECT_EQ(scrollbarTheme, nullptr);
    EXPECT_EQ(getCurrentThemeNameProc, nullptr);
    EXPECT_EQ(getWindowThemeProc, nullptr);
    EXPECT_EQ(unloadUxTheme(), 0);
    ASSERT_NE(loadUxTheme(), nullptr);
    EXPECT_EQ(visualStylesActive, themed ? 1 : 0);
    EXPECT_EQ(buttonTheme != nullptr, themed);

    // GDI+: a stop clears the token and both tables; the next start runs
    // GDI+ again and fills them.
    ASSERT_EQ(stopGdiPlus(), 0);
    // One entry from each table stands for the whole table. The second stop, with nothing running,
    // must also answer 0.
    EXPECT_EQ(gdiPlusToken, 0u);
    EXPECT_EQ(gdiPlusImagingEntries.GdipCreateFromHDC, nullptr);
    EXPECT_EQ(gdiPlusVectorEntries.GdipFillPath, nullptr);
    EXPECT_EQ(stopGdiPlus(), 0);
    ASSERT_NE(startGdiPlus(), 0u);
    ASSERT_NE(gdiPlusVectorEntries.GdipCreateFromHDC, nullptr);
    Dib dib(4, 4);
    GpGraphics *graphics = nullptr;
    // Creating a graphics object shows that the refilled slots lead to a running GDI+, not merely
    // to non-null addresses.
    EXPECT_EQ(gdiPlusVectorEntries.GdipCreateFromHDC(dib.dc(), &graphics), GpOk);
    gdiPlusVectorEntries.GdipDeleteGraphics(graphics);

    // dwmapi and Avrt.
    unloadDwmApi();
    EXPECT_EQ(dwmApiModule, nullptr);
    EXPECT_EQ(dwmFlushProc, nullptr);
    // Unloading resets the flag to FALSE even if the desktop is still composed, so the value has
    // meaning only while the library is loaded.
    EXPECT_EQ(compositionEnabled, FALSE);
    loadDwmApi();
    EXPECT_NE(dwmFlushProc, nullptr);
    unloadAvrt();
    EXPECT_EQ(avrtModule, nullptr);
    EXPECT_EQ(avSetMmThreadCharacteristicsProc, nullptr);
    loadAvrt();
    EXPECT_NE(avSetMmThreadCharacteristicsProc, nullptr);
}
