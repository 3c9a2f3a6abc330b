// demo_entry.cpp - programEntry: the whole life of the demonstration on one
// thread, which becomes the toolkit's user-interface thread. The order of the
// toolkit steps matters: the start values before InitialiseToolkit, diverted
// rendering before the first window, the images and records before the window.
#include "demo/demo.h"
#include "menus/menu_tracking.h"
#include "rebars/rebar.h"
#include "graph/graph_support.h"
#include "skin/skin_tree.h"
#include "runtime/app_window.h"
#include "runtime/runtime_start.h"

#include <cstdio>

DemoImageSlot demoImageArray[DEMO_IMAGE_SLOTS];
DemoSquare demoSquare;
rt::CursorList<DemoSprite> demoSpriteList;
rt::Mutex demoSpriteLock;

namespace {

// The toolkit globals whose start value is not zero, given before the
// toolkit starts (their definitions carry the same values, for programs that
// start the toolkit without this entry).
void setToolkitStartValues()
{
    menuRun().menuImageCacheEnabled = true;
    skinLoading = 0;
    office2003Background = OFFICE_BACKGROUND_NOT_ASKED;
    office2007Background = OFFICE_BACKGROUND_NOT_ASKED;
    currentQualityLevel = 1;
    chosenQualityLevel = 1;
}

// The run script's and the tests' view of the frame rates: with
// OSTREL_DEMO_FRAMES naming a file, a thread appends the counters every 100
// ms as "<ms since 1970> <square renders> <square paints> <particle renders>
// <star paints>". Nothing of the program depends on it.
DWORD WINAPI frameLogThreadMain(void *argument)
{
    FILE *file = static_cast<FILE *>(argument);
    for (;;) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const unsigned long long ms =
            ((unsigned long long)now.dwHighDateTime << 32 | now.dwLowDateTime) / 10000ull - 11644473600000ull;
        fprintf(file, "%llu %lld %lld %lld %lld\n", ms, (long long)frameCounters.squareRenders.load(),
                (long long)frameCounters.squarePaints.load(), (long long)frameCounters.particleRenders.load(),
                (long long)frameCounters.starPaints.load());
        fflush(file);
        Sleep(100);
    }
}

void startFrameLog()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"OSTREL_DEMO_FRAMES", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    if (FILE *file = _wfopen(path, L"w"))
        if (HANDLE thread = CreateThread(nullptr, 0, frameLogThreadMain, file, 0, nullptr))
            CloseHandle(thread);
}

}  // namespace

void loadDemoImages()
{
    demoImageArray[0].first = LoadImageFile(L"icons\\shell32_1007.ico", 16, 16, 0);
    demoImageArray[8].first = LoadImageFile(L"icons\\downloadpanel_border.png", 0, 0, 0);
    demoImageArray[9].first = LoadImageFile(L"icons\\border.png", 0, 0, 0);
    demoImageArray[10].first = LoadImageFile(L"icons\\border_m.png", 0, 0, 0);
    demoImageArray[11].first = LoadImageFile(L"icons\\newlogo2_256x256.png", 256, 256, 0);
    demoImageArray[12].first = LoadImageFile(L"icons\\star.png", 0, 0, 0);
    demoImageArray[12].second = LoadImageFile(L"icons\\star2.png", 0, 0, 0);
    demoImageArray[12].third = LoadImageFile(L"icons\\star3.png", 0, 0, 0);
    demoImageArray[13].first = LoadImageFile(L"icons\\stars.jpg", 0, 0, 0);
    demoImageArray[14].first = LoadImageFile(L"Skins\\Tenebrix\\background.png", 0, 0, 0);
    // The logo fades to opacity 100 of 255; the loaded image goes.
    if (HANDLE logo = demoImageArray[11].first)
        demoImageArray[11].first = AdjustImage(logo, 100, 0, 0, 0, 0, ADJUSTIMAGE_FREESOURCE);
}

void prepareStarSprites()
{
    HANDLE *fields[3] = {&demoImageArray[12].first, &demoImageArray[12].second, &demoImageArray[12].third};
    HDC screen = GetDC(nullptr);
    for (HANDLE *field : fields) {
        HBITMAP premultiplied = *field ? ConvertToAlphaBitmap(*field, ALPHABITMAP_PREMULTIPLY) : nullptr;
        HDC dc = CreateCompatibleDC(screen);
        if (premultiplied)
            SelectObject(dc, premultiplied);
        *field = dc;
    }
    ReleaseDC(nullptr, screen);
}

LRESULT CALLBACK demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        RECT client;
        if (HWND main = rt::windowOf(0); main && GetClientRect(main, &client))
            MoveWindow(GetPanelExWindow(DEMO_ROOT, -1), 0, 0, client.right, client.bottom, FALSE);
    }
    return rt::PROCESS_DEFAULT;
}

void startDemo()
{
    // The private heap and the runtime's libraries, the requesters' start
    // among them (the common controls and COM).
    rt::startRuntime(GetModuleHandleW(nullptr));
    setToolkitStartValues();
    InitialiseToolkit();
    StartDivertedRendering();

    loadDemoImages();
    demoSquare.x = 0;
    demoSquare.y = 80;
    demoSquare.width = 20;
    demoSquare.height = 20;
    demoSquare.direction = 0;
    prepareStarSprites();

    buildDemoWindow();
    HWND main = rt::windowOf(0);
    ShowWindow(main, SW_SHOWNORMAL);
    // The callback came after the window's first WM_SIZE: give the root the
    // client area once now.
    demoWindowProc(main, WM_SIZE, 0, 0);
}

void programEntry()
{
    startFrameLog();
    startDemo();
    while (rt::waitWindowEvent() != rt::EVENT_CLOSEWINDOW) {
    }
    FreeToolkit();
    // The libraries in reverse order, then the private heap.
    rt::endRuntime();
    ExitProcess(0);
}
