// demo.h - the demonstration program "Ostrel V2 Diverted Rendering Example 2":
// its records, the window it builds, and the callbacks that bring it to life.
//
// demo_entry.cpp   programEntry: start, images, records, window, event loop, end
// demo_window.cpp  buildDemoWindow: seven nested containers, the standard
//                  controls, the skinned buttons and the two animations
// demo_callbacks.cpp the four container callbacks (three drag, two paint) and
//                  the square and particle animations
//
// The program's frame counters (frameCounters) are a seam for the run script,
// the tests and the benchmark; they count, they change nothing.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "ostrel.h"
#include "runtime/cursor_list.h"
#include "runtime/threads.h"

// One slot of demoImageArray: up to three image handles (0 when empty). Slot
// 12 holds, after preparation, three memory DCs of the star sprites.
struct DemoImageSlot {
    HANDLE first, second, third;
};
constexpr int DEMO_IMAGE_SLOTS = 16;
extern DemoImageSlot demoImageArray[DEMO_IMAGE_SLOTS];

// The moving square, in the page of container 4. The animation thread writes
// x and the direction, the painter on the user-interface thread reads the
// rest: each field is one atomic 32-bit value, read and written whole.
struct DemoSquare {
    std::atomic<int32_t> x, y, width, height;
    std::atomic<int32_t> direction;  // 0 forward (x grows), 1 back
};
extern DemoSquare demoSquare;

// One star of the particle system, in the page of container 7; sizes and
// speeds in pixels (per frame), opacity 0 to 255, intensity 50 to 250 fixed at birth.
struct DemoSprite {
    float x, y;
    float speedX, speedY;
    float targetSpeedX, targetSpeedY;
    float step;
    float width, targetWidth;
    float height, targetHeight;
    float opacity;
    float intensity;
    HDC source;  // memory DC of one of the three star images
};
// Live stars, at most 100, under demoSpriteLock.
extern rt::CursorList<DemoSprite> demoSpriteList;
extern rt::Mutex demoSpriteLock;
constexpr size_t DEMO_MAX_SPRITES = 100;

// Control numbers of the containers (toolkit control IDs).
enum DemoContainer : INT_PTR {
    DEMO_ROOT = 0,
    DEMO_FORMS = 2,
    DEMO_FORMS_INNER = 3,
    DEMO_SQUARE = 4,
    DEMO_CONTROLS = 6,
    DEMO_STARS = 7,
    DEMO_SKIN = 8,
};

constexpr const wchar_t *DEMO_TITLE = L"Ostrel V2 Diverted Rendering Example 2";
constexpr int DEMO_CLIENT_WIDTH = 1200, DEMO_CLIENT_HEIGHT = 800;

// ---- Entry (demo_entry.cpp) -----------------------------------------------------

// The process entry: runs the program and ends the process with exit code 0.
[[noreturn]] void programEntry();
// The steps of programEntry before the event loop: the runtime (its private
// heap and libraries), the toolkit's start values, the toolkit, diverted
// rendering, images, records, the window, shown. Tests and the benchmark run
// these in their own process.
void startDemo();
// Loads the images of demoImageArray from the current directory.
void loadDemoImages();
// Gives the three star images of slot 12 memory DCs with premultiplied bitmaps.
void prepareStarSprites();
// The runtime callback of the program's windows: keeps the root container
// the size of the main window's client area.
LRESULT CALLBACK demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Window (demo_window.cpp) ------------------------------------------------------

int buildDemoWindow();
// The gradient of container 7's page (made by buildDemoWindow).
extern struct GradientFill *demoStarGradient;
// The skin LoadSkin("Tenebrix") gave.
extern INT_PTR demoSkin;

// ---- Callbacks (demo_callbacks.cpp) ---------------------------------------------------

LRESULT CALLBACK demoStarPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK demoControlsPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK demoSquarePanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK demoSkinPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK demoSquareAnimationProc(INT64 animationId, int phase, INT64 userValue1, INT64 userValue2);
INT_PTR CALLBACK demoParticleAnimationProc(INT64 animationId, int phase, INT64 userValue1, INT64 userValue2);

// One frame of the square for a container width (the animation frame's work).
void stepDemoSquare(DemoSquare &square, int32_t containerWidth);
// One frame of the particles of a list for a page of width x height (the
// animation frame's work, which holds demoSpriteLock around it).
void stepDemoParticles(rt::CursorList<DemoSprite> &list, float width, float height);

// Frames counted for the run script, the tests and the benchmark: render
// phases of each animation (render thread) and paints of the square and the
// stars (user-interface thread), with the time of the last star paint.
struct DemoFrameCounters {
    std::atomic<int64_t> squareRenders{0}, particleRenders{0};
    std::atomic<int64_t> squarePaints{0}, starPaints{0};
};
extern DemoFrameCounters frameCounters;
// Test and benchmark seam: called on the user-interface thread after each star paint (0: none).
extern void (*starPaintObserver)();
