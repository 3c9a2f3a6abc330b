// demo_callbacks.cpp - what brings the demonstration window to life: three
// containers dragged about the root page, the stars painted under the
// controls of container 6, the square of container 4, and the two 60-frame
// animations that move them.
//
// Threads: the container callbacks run on the user-interface thread, inside
// the root's composition for WM_ERASEBKGND. ANIMATION_FRAME runs on the
// animation thread, ANIMATION_RENDER on the render thread. The particle frame
// and the star painter each hold demoSpriteLock for their whole pass; the
// square has no lock, its fields being atomic 32-bit values.
#include "demo/demo.h"
#include "core/toolkit.h"
#include "runtime/random.h"

#include <cmath>

DemoFrameCounters frameCounters;
void (*starPaintObserver)() = nullptr;

namespace {

// ---- Dragging ------------------------------------------------------------------
//
//   message          dragging   does
//   WM_LBUTTONDOWN   -> on      grab offset = pointer - container's top-left
//                               (both in the root page), capture, to the top
//   WM_MOUSEMOVE     on         move the container to pointer - offset, recompose the root
//   WM_LBUTTONUP     -> off     release the capture (also outside: it is captured)

struct DragState {
    bool dragging = false;
    int grabX = 0, grabY = 0;
};

POINT pointerInRoot(HWND rootPage)
{
    POINT p = {};
    GetCursorPos(&p);
    ScreenToClient(rootPage, &p);
    return p;
}

void dragMessage(DragState &drag, INT_PTR container, HWND window, UINT message)
{
    HWND rootPage = GetPanelExWindow(DEMO_ROOT, 0);
    HWND dragged = GetPanelExWindow(container, -1);
    if (!rootPage || !dragged)
        return;
    switch (message) {
    case WM_LBUTTONDOWN: {
        drag.dragging = true;
        RECT r;
        GetClientRect(dragged, &r);
        MapWindowPoints(dragged, rootPage, reinterpret_cast<POINT *>(&r), 2);
        const POINT p = pointerInRoot(rootPage);
        drag.grabX = p.x - r.left;
        drag.grabY = p.y - r.top;
        SetCapture(window);
        SetWindowPos(dragged, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    }
    case WM_LBUTTONUP:
        drag.dragging = false;
        ReleaseCapture();
        break;
    case WM_MOUSEMOVE:
        if (drag.dragging) {
            const POINT p = pointerInRoot(rootPage);
            MoveWindow(dragged, p.x - drag.grabX, p.y - drag.grabY, GetPanelExWidth(container),
                       GetPanelExHeight(container), FALSE);
            RefreshPanelEx(DEMO_ROOT, nullptr, 0);
        }
        break;
    }
}

DragState starsDrag, squareDrag, skinDrag;

// Nearest integer, halves to even.
int nearest(float v)
{
    return int(std::lrint(v));
}

// Direction first, then size: the order of the draws is part of what a
// seeded run repeats.
float drawTargetSpeed()
{
    const bool forward = rt::randomNumber(1) == 0;
    const float v = float(rt::randomNumber(20)) / 10.0f;
    if (forward)
        return v < 0.1f ? 0.1f : v;
    return -v > -0.1f ? -0.1f : -v;
}

HDC starSource(int64_t which)
{
    const DemoImageSlot &slot = demoImageArray[12];
    return static_cast<HDC>(which == 0 ? slot.first : which == 1 ? slot.second : slot.third);
}

}  // namespace

// ---- Container callbacks ------------------------------------------------------------

LRESULT CALLBACK demoStarPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_ERASEBKGND)
        return 0;
    HDC dc = reinterpret_cast<HDC>(wParam);
    {
        rt::MutexLock hold(demoSpriteLock);
        for (const DemoSprite &s : demoSpriteList) {
            const BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(std::lrint(s.opacity)), AC_SRC_ALPHA};
            alphaBlend(dc, nearest(s.x), nearest(s.y), nearest(s.width), nearest(s.height), s.source, 0, 0, 128, 128,
                       blend);
        }
    }
    ++frameCounters.starPaints;
    if (starPaintObserver)
        starPaintObserver();
    return 0;
}

LRESULT CALLBACK demoControlsPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    dragMessage(starsDrag, DEMO_STARS, window, message);
    return 0;
}

LRESULT CALLBACK demoSquarePanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    dragMessage(squareDrag, DEMO_SQUARE, window, message);
    if (message == WM_ERASEBKGND) {
        const int32_t x = demoSquare.x, y = demoSquare.y, w = demoSquare.width, h = demoSquare.height;
        const RECT r = {x, y, x + w, y + h};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(reinterpret_cast<HDC>(wParam), &r, red);
        DeleteObject(red);
        ++frameCounters.squarePaints;
    }
    return 0;
}

LRESULT CALLBACK demoSkinPanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    dragMessage(skinDrag, DEMO_SKIN, window, message);
    return 0;
}

// ---- Square ----------------------------------------------------------------------------

void stepDemoSquare(DemoSquare &square, int32_t containerWidth)
{
    int32_t x = square.x + (square.direction == 0 ? 1 : -1);
    if (x < 0) {
        x = 0;
        square.direction = 0;
    } else if (x + square.width > containerWidth) {
        x = containerWidth - square.width;
        square.direction = 1;
    }
    square.x = x;
}

INT_PTR CALLBACK demoSquareAnimationProc(INT64 animationId, int phase, INT64 userValue1, INT64 userValue2)
{
    auto *square = reinterpret_cast<DemoSquare *>(INT_PTR(userValue2));
    if (phase == ANIMATION_FRAME && square) {
        stepDemoSquare(*square, GetPanelExWidth(DEMO_SQUARE));
    } else if (phase == ANIMATION_RENDER) {
        RefreshPanelEx(DEMO_SQUARE, nullptr, 0);
        ++frameCounters.squareRenders;
    }
    return 0;
}

// ---- Particles ---------------------------------------------------------------------------

void stepDemoParticles(rt::CursorList<DemoSprite> &list, float W, float H)
{
    // Birth: at most one a frame, never more than DEMO_MAX_SPRITES alive.
    if (list.count() < DEMO_MAX_SPRITES) {
        DemoSprite s = {};
        s.source = starSource(rt::randomNumber(2));
        s.width = s.height = float(5 + rt::randomNumber(5));
        s.targetWidth = s.targetHeight = float(rt::randomNumber(128));
        s.x = W / 2 - s.width / 2;
        s.y = H / 2 - s.height / 2;
        s.step = 0.1f;
        s.intensity = float(50 + rt::randomNumber(200));
        s.targetSpeedX = drawTargetSpeed();
        s.targetSpeedY = drawTargetSpeed();
        list.append(s);
    }
    list.resetCursor();
    while (list.next()) {
        DemoSprite &s = *list.current();
        if (s.targetSpeedX > 0) {
            if (s.targetSpeedX > s.speedX)
                s.speedX += s.step;
        } else if (s.targetSpeedX <= s.speedX) {
            s.speedX -= s.step;
        }
        if (s.targetSpeedY > 0) {
            if (s.targetSpeedY >= s.speedY)
                s.speedY += s.step;
        } else if (s.targetSpeedY <= s.speedY) {
            s.speedY -= s.step;
        }
        if (s.width < s.targetWidth)
            s.width += s.step;
        if (s.height < s.targetHeight)
            s.height += s.step;
        s.x += s.speedX;
        s.y += s.speedY;
        if (s.targetWidth == 0) {
            s.opacity = 255;
        } else {
            const float o = s.intensity / s.targetWidth * (s.width + 40) - 50;
            s.opacity = o > 255 ? 255 : (o < 0 ? 0 : o);
        }
        if (s.x + s.width < 0 || s.x > W || s.y + s.height < 0 || s.y > H)
            list.deleteCurrent();
    }
}

INT_PTR CALLBACK demoParticleAnimationProc(INT64 animationId, int phase, INT64 userValue1, INT64 userValue2)
{
    if (phase == ANIMATION_FRAME) {
        // The container's size as it is now: it may be resized between frames.
        const float width = float(GetPanelExWidth(DEMO_CONTROLS)), height = float(GetPanelExHeight(DEMO_CONTROLS));
        rt::MutexLock hold(demoSpriteLock);
        stepDemoParticles(demoSpriteList, width, height);
    } else if (phase == ANIMATION_RENDER) {
        RefreshPanelEx(DEMO_CONTROLS, nullptr, 0);
        ++frameCounters.particleRenders;
    }
    return 0;
}
