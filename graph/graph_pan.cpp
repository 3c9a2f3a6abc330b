// graph_pan.cpp - panning and zooming a Graph with the mouse: the pan drag and
// its glide, the wheel zoom, the zoom box, and the animations that move them.
//
// Sections: gestures / the animation / wheel / destruction.
//
// Every movement runs in a detached animation (60 frames a second) whose frame
// calls, on the animation thread, change the pan offsets, the view range and
// the zoom-box corners; its render calls, on the render thread, refresh the
// plot and the tick labels around it (all that a pan, a zoom or a zoom box
// changes), which paint on the user-interface thread. The fields the
// frames touch are guarded by the record's viewLock; the handlers here take it
// for what they write, the paints copy them under it.
//
// | gesture  | start (UI thread)            | frames (animation thread)       | end                          |
// |----------|------------------------------|---------------------------------|------------------------------|
// | pan      | left press: capture, kind 0  | follow the cursor; after the    | glide below 0.1 px a frame   |
// |          |                              | release, glide and slow down    |                              |
// | zoom box | Ctrl + press: capture, kind 2| corner follows the cursor       | release: stop, zoom (kind 3) |
// | zoom     | wheel notch (1), box (3)     | scale the range about a centre  | step below 0.000001, or the  |
// |          |                              |                                 | steps left move < 1/2 pixel  |
//
// A press during a glide, or a notch during a zoom, starts the running
// animation's ID again: it gets ANIMATION_STARTED with the new values and
// keeps running.
#include "graph/graph.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include "render/threads/animation_thread.h"
#include <algorithm>
#include <cmath>

int64_t graphPanActive = 0;
int64_t graphZoomBoxActive = 0;

namespace {

enum GraphAnimationKind : INT64 {
    PAN_GLIDE = 0,
    WHEEL_ZOOM = 1,
    ZOOM_BOX_TRACKING = 2,
    ZOOM_TO_BOX = 3,
};

const double zoomOutLimit = 4503599627370496.0;  // 2^52: beyond it the values have no fractions left

POINT cursorIn(HWND window)
{
    POINT at = {};
    GetCursorPos(&at);
    if (window)
        ScreenToClient(window, &at);
    return at;
}

bool hasPlotSize(Graph &graph)
{
    GraphViewLock hold(graph);
    return graph.plotWidth >= 1 && graph.plotHeight >= 1;
}

int startGraphAnimation(int32_t &id, Graph &graph, GraphAnimationKind kind)
{
    id = startDetachedAnimation(id, 60, 0, graphAnimationProc, kind, reinterpret_cast<INT64>(&graph));
    return id;
}

// A tick value whose label needs more than 4 decimals: zooming in further
// would make labels the axis cannot show.
bool tooFine(double value)
{
    return countGraphDecimals(graphNumberText(value)) > 4;
}

void setPageCursors(Graph &graph, LPCWSTR plotCursor, LPCWSTR frameCursor)
{
    SetPanelExPageCursor(reinterpret_cast<INT_PTR>(graph.plotWindow), 0, reinterpret_cast<INT_PTR>(plotCursor));
    SetPanelExPageCursor(reinterpret_cast<INT_PTR>(graph.frameWindow), 0, reinterpret_cast<INT_PTR>(frameCursor));
}

// Ends the pan this Graph holds: the animation sees pan state 0 at its next
// frame and turns the drag into a glide. The flags go first: ReleaseCapture
// sends WM_CAPTURECHANGED, which must find nothing left to end.
void endPan(Graph &graph)
{
    graphPanActive = 0;
    graph.holdsPan = 0;
    {
        GraphViewLock hold(graph);
        graph.panState = 0;
    }
    ReleaseCapture();
    setPageCursors(graph, IDC_CROSS, IDC_ARROW);
}

}  // namespace

// ---- Gestures ------------------------------------------------------------------------------------

int setGraphPanMode(Graph &graph, HWND window, int mode)
{
    if (mode == 1) {
        if (graphPanActive != 0 || !hasPlotSize(graph))
            return 0;
        graphPanActive = 1;
        graph.holdsPan = 1;
        SetCapture(window);
        setPageCursors(graph, IDC_SIZEALL, IDC_SIZEALL);
        {
            GraphViewLock hold(graph);
            graph.panState = 1;
        }
        startGraphAnimation(graph.panAnimationId, graph, PAN_GLIDE);
    } else if (mode == -1) {
        if (graphPanActive == 1 && graph.holdsPan)
            endPan(graph);
    }
    return 0;
}

int trackGraphZoomBox(Graph &graph, HWND window, int mode)
{
    if (mode == 1 && graphZoomBoxActive == 0) {
        if (!hasPlotSize(graph))
            return 0;
        graphZoomBoxActive = 1;
        graph.holdsZoomBox = 1;
        SetCapture(window);
        {
            GraphViewLock hold(graph);
            graph.zoomBoxShown = 1;
        }
        startGraphAnimation(graph.zoomBoxAnimationId, graph, ZOOM_BOX_TRACKING);
        return 0;
    }
    if (mode >= 0) {
        if (graphZoomBoxActive == 1) {
            // Keys typed and moves queued during the drag are dropped.
            MSG message;
            while (PeekMessageW(&message, nullptr, WM_KEYDOWN, 0x108, PM_REMOVE)) {
            }
            while (PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
            }
        }
        return 0;
    }
    if (graphZoomBoxActive != 1 || !graph.holdsZoomBox)
        return 0;
    graph.holdsZoomBox = 0;
    ReleaseCapture();
    StopAnimation(graph.zoomBoxAnimationId);

    POINT end = cursorIn(window);
    bool accepted = !tooFine(graph.lastXTickValue) && !tooFine(graph.lastYTickValue);
    if (accepted) {
        GraphViewLock hold(graph);
        double x1 = double(graph.zoomBoxAnchorX), y1 = double(graph.zoomBoxAnchorY);
        double x2 = end.x, y2 = end.y;
        double W = double(graph.plotWidth), H = double(graph.plotHeight);
        if (x1 != x2 && y1 != y2 && W >= 1 && H >= 1) {
            double kx = std::fabs(graph.viewXMax - graph.viewXMin) / W;
            double X1 = (x1 - graph.panX) * kx + graph.viewXMin, X2 = (x2 - graph.panX) * kx + graph.viewXMin;
            double ky = std::fabs(graph.viewYMax - graph.viewYMin) / H;
            double Y1 = (H - y1 + graph.panY) * ky + graph.viewYMin;
            double Y2 = (H - y2 + graph.panY) * ky + graph.viewYMin;
            double r =
                std::sqrt(std::fabs(graph.viewXMax - graph.viewXMin) + std::fabs(graph.viewYMax - graph.viewYMin)) /
                std::sqrt(std::fabs(X1 - X2) + std::fabs(Y1 - Y2));
            if (std::isfinite(r) && r > 0) {
                graph.zoomCentreX = (x1 + x2) / 2;
                graph.zoomCentreY = (y1 + y2) / 2;
                graph.zoomFactorInUse = r;
                graph.zoomStep = ((1 - r) / 10) * ((graph.zoomDecay - 1) * 10);
            } else {
                accepted = false;
            }
        } else {
            accepted = false;
        }
    }
    if (accepted)
        startGraphAnimation(graph.zoomAnimationId, graph, ZOOM_TO_BOX);
    graphZoomBoxActive = 0;
    GraphViewLock hold(graph);
    graph.zoomBoxShown = 0;
    return 0;
}

void abandonGraphGestures(Graph &graph)
{
    if (graph.holdsPan && graphPanActive == 1)
        endPan(graph);
    if (graph.holdsZoomBox && graphZoomBoxActive == 1) {
        graph.holdsZoomBox = 0;
        graphZoomBoxActive = 0;
        {
            GraphViewLock hold(graph);
            graph.zoomBoxShown = 0;
        }
        // No wait: the user-interface thread may be inside a send from the
        // render thread; the box's ANIMATION_STOPPED hides it as well.
        stopAnimationAndNotify(graph.zoomBoxAnimationId, nullptr, 0, 0, 0);
        if (GetCapture() == graph.plotWindow || GetParent(GetCapture()) == graph.plotWindow)
            ReleaseCapture();
    }
}

// ---- The animation ------------------------------------------------------------------------------

namespace {

// Pan state 1 dragging, 0 just released, -1 gliding. Returns 1 when the glide has ended.
INT_PTR panFrame(Graph &graph)
{
    POINT c = {};
    GetCursorPos(&c);
    GraphViewLock hold(graph);
    if (graph.panState == 0) {
        // The mean movement per frame since the last change of direction,
        // slowed by the frames the mouse rested before the release. A release
        // before the first frame has no samples: nothing to glide with.
        graph.stillFrames = std::max<int64_t>(1, graph.stillFrames);
        double still = double(graph.stillFrames) * 1.9;
        graph.glideVelocityX = graph.dragSamplesX > 0 ? graph.dragDistanceX / double(graph.dragSamplesX) / still : 0;
        graph.glideVelocityY = graph.dragSamplesY > 0 ? graph.dragDistanceY / double(graph.dragSamplesY) / still : 0;
        if (std::sqrt(std::fabs(graph.glideVelocityX) + std::fabs(graph.glideVelocityY)) <= 0.4)
            graph.glideVelocityX = graph.glideVelocityY = 0;
        graph.panState = -1;
    } else if (graph.panState == 1) {
        double dx = double(c.x - graph.lastCursorX), dy = double(c.y - graph.lastCursorY);
        graph.panX += dx;
        graph.panY += dy;
        // A change of direction restarts the averaging on that axis.
        if (graph.dragDistanceX != 0 && dx != 0 && (graph.dragDistanceX > 0) != (dx > 0)) {
            graph.dragDistanceX = 0;
            graph.dragSamplesX = 0;
        }
        if (graph.dragDistanceY != 0 && dy != 0 && (graph.dragDistanceY > 0) != (dy > 0)) {
            graph.dragDistanceY = 0;
            graph.dragSamplesY = 0;
        }
        graph.dragDistanceX += dx;
        graph.dragDistanceY += dy;
        graph.stillFrames = (dx == 0 && dy == 0) ? graph.stillFrames + 1 : 0;
        ++graph.dragSamplesX;
        ++graph.dragSamplesY;
    }
    if (graph.panState == -1) {
        graph.glideVelocityX /= 1.05;
        graph.glideVelocityY /= 1.05;
        graph.panX += graph.glideVelocityX;
        graph.panY += graph.glideVelocityY;
        if (std::sqrt(std::fabs(graph.glideVelocityX) + std::fabs(graph.glideVelocityY)) <= 0.1)
            return 1;
    }
    graph.lastCursorX = c.x;
    graph.lastCursorY = c.y;
    return 0;
}

// The product of the factors 1 + step of the frames still to come, each
// step the last divided by the decay, until a step is no more than 0.000001
// (where the zoom ends). 1 when the steps would not shrink.
double remainingZoom(double step, double decay)
{
    if (!(decay > 1) || !std::isfinite(step))
        return 1;
    double product = 1;
    for (int frame = 0; frame < 100000 && !(std::fabs(step) <= 0.000001); ++frame) {
        product *= 1 + step;
        step /= decay;
    }
    return product;
}

// Scales the view range about the zoom centre by 1 + step; the point under
// the centre stays where it is on the screen. Returns 1 when done.
INT_PTR zoomFrame(Graph &graph)
{
    GraphViewLock hold(graph);
    double W = double(graph.plotWidth), H = double(graph.plotHeight);
    if (W < 1 || H < 1)
        return 1;
    double kx = std::fabs(graph.viewXMax - graph.viewXMin) / W;
    double cx = (graph.zoomCentreX - graph.panX) * kx + graph.viewXMin;
    double ky = std::fabs(graph.viewYMax - graph.viewYMin) / H;
    double cy = (H - graph.zoomCentreY + graph.panY) * ky + graph.viewYMin;
    double f = 1 + graph.zoomStep;
    double xMin = (graph.viewXMin - cx) * f + cx, xMax = (graph.viewXMax - cx) * f + cx;
    double yMin = (graph.viewYMin - cy) * f + cy, yMax = (graph.viewYMax - cy) * f + cy;
    // A step that would leave no drawable range ends the zoom where it is.
    if (!std::isfinite(xMin) || !std::isfinite(xMax) || !std::isfinite(yMin) || !std::isfinite(yMax) ||
        !(xMax > xMin) || !(yMax > yMin))
        return 1;
    graph.viewXMin = xMin;
    graph.viewXMax = xMax;
    graph.viewYMin = yMin;
    graph.viewYMax = yMax;
    graph.zoomStep /= graph.zoomDecay;
    if (std::fabs(graph.zoomStep) <= 0.000001)
        return 1;
    // The steps still to come scale the range by their product in all. Once
    // that moves no edge of the plot by half a pixel, the frames that remain
    // would repaint a picture that does not change: the range takes the
    // product now and the zoom ends where it would have ended.
    double rest = remainingZoom(graph.zoomStep, graph.zoomDecay);
    double reach = std::max({std::fabs(graph.zoomCentreX), std::fabs(W - graph.zoomCentreX),
                             std::fabs(graph.zoomCentreY), std::fabs(H - graph.zoomCentreY)});
    if (!(reach * std::fabs(rest - 1) < 0.5))
        return 0;
    cx = (graph.zoomCentreX - graph.panX) * (std::fabs(graph.viewXMax - graph.viewXMin) / W) + graph.viewXMin;
    cy = (H - graph.zoomCentreY + graph.panY) * (std::fabs(graph.viewYMax - graph.viewYMin) / H) + graph.viewYMin;
    xMin = (graph.viewXMin - cx) * rest + cx;
    xMax = (graph.viewXMax - cx) * rest + cx;
    yMin = (graph.viewYMin - cy) * rest + cy;
    yMax = (graph.viewYMax - cy) * rest + cy;
    if (std::isfinite(xMin) && std::isfinite(xMax) && std::isfinite(yMin) && std::isfinite(yMax) && xMax > xMin &&
        yMax > yMin) {
        graph.viewXMin = xMin;
        graph.viewXMax = xMax;
        graph.viewYMin = yMin;
        graph.viewYMax = yMax;
    }
    return 1;
}

void followBoxCorner(Graph &graph, bool anchorToo)
{
    POINT at = cursorIn(graph.plotWindow);
    GraphViewLock hold(graph);
    if (anchorToo) {
        graph.zoomBoxAnchorX = at.x;
        graph.zoomBoxAnchorY = at.y;
        graph.zoomBoxShown = 1;
    }
    graph.zoomBoxCornerX = at.x;
    graph.zoomBoxCornerY = at.y;
}

}  // namespace

namespace {

INT_PTR animationStep(int phase, INT64 kind, INT64 record)
{
    auto *graph = reinterpret_cast<Graph *>(record);
    if (!graph)
        return 1;
    switch (phase) {
    case ANIMATION_STARTED:
        if (kind == PAN_GLIDE) {
            POINT c = {};
            GetCursorPos(&c);
            GraphViewLock hold(*graph);
            graph->glideVelocityX = graph->glideVelocityY = 0;
            graph->dragDistanceX = graph->dragDistanceY = 0;
            graph->dragSamplesX = graph->dragSamplesY = 0;
            graph->lastCursorX = c.x;
            graph->lastCursorY = c.y;
            graph->stillFrames = 0;
            // The pan state stays as the press set it: a release that came
            // before the thread took the start must not be turned back into
            // a drag that no button-up would end.
        } else if (kind == ZOOM_BOX_TRACKING) {
            followBoxCorner(*graph, true);
        }
        return 0;
    case ANIMATION_FRAME:
        switch (kind) {
        case PAN_GLIDE:
            return panFrame(*graph);
        case ZOOM_BOX_TRACKING:
            followBoxCorner(*graph, false);
            return 0;
        case WHEEL_ZOOM:
        case ZOOM_TO_BOX:
            return zoomFrame(*graph);
        default:
            return 1;
        }
    case ANIMATION_STOPPED:
        if (kind == ZOOM_BOX_TRACKING) {
            GraphViewLock hold(*graph);
            graph->zoomBoxShown = 0;
        }
        return 0;
    case ANIMATION_RENDER:
        refreshGraphView(*graph);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

INT_PTR CALLBACK graphAnimationProc(INT64, int phase, INT64 kind, INT64 record)
{
    INT_PTR result = 0;
    // A frame that threw ends its animation.
    if (!runGraphStep([&] { result = animationStep(phase, kind, record); }))
        result = phase == ANIMATION_FRAME ? 1 : 0;
    return result;
}

// ---- Wheel -------------------------------------------------------------------------------------------

void zoomGraphByWheel(Graph &graph, HWND, int delta, POINT cursorInPlot)
{
    if (delta == 0 || !hasPlotSize(graph))
        return;
    if (delta > 0 && (tooFine(graph.firstXTickValue) || tooFine(graph.lastXTickValue) ||
                      tooFine(graph.firstYTickValue) || tooFine(graph.lastYTickValue)))
        return;
    if (delta < 0) {
        for (double v : {graph.firstXTickValue, graph.lastXTickValue, graph.firstYTickValue, graph.lastYTickValue})
            if (!(std::fabs(v) <= zoomOutLimit))
                return;
    }
    {
        GraphViewLock hold(graph);
        graph.zoomCentreX = cursorInPlot.x;
        graph.zoomCentreY = cursorInPlot.y;
        double f = graph.wheelZoomFactor;
        graph.zoomFactorInUse = f;
        double s = delta > 0 ? 1 - f : f - 1;
        graph.zoomStep = (s / 10) * ((graph.zoomDecay - 1) * 10);
    }
    startGraphAnimation(graph.zoomAnimationId, graph, WHEEL_ZOOM);
}

void zoomGraphAtCentre(Graph &graph, int delta)
{
    POINT centre = {};
    {
        GraphViewLock hold(graph);
        centre = {LONG(graph.plotWidth / 2), LONG(graph.plotHeight / 2)};
    }
    zoomGraphByWheel(graph, graph.plotWindow, delta, centre);
}

// ---- Destruction ---------------------------------------------------------------------------------

void stopGraphAnimations(Graph &graph)
{
    abandonGraphGestures(graph);
    // The flags belong to the whole program: a Graph that goes mid-gesture
    // must not leave every other Graph unable to pan.
    if (graph.holdsPan) {
        graph.holdsPan = 0;
        graphPanActive = 0;
    }
    if (graph.holdsZoomBox) {
        graph.holdsZoomBox = 0;
        graphZoomBoxActive = 0;
    }
    for (int32_t *id : {&graph.panAnimationId, &graph.zoomAnimationId, &graph.zoomBoxAnimationId})
        stopAnimationForRelease(graph.release, *id);
}

void releaseGraphRecord(Graph *graph)
{
    releaseAfterAnimations(graph->release, graph, [](void *record) { delete static_cast<Graph *>(record); });
}
