// graph_record.h - the Graph record and its element records.
//
// One Graph record is shared by the frame, plot-area and legend windows through
// the window property "Ostrel_Graph" (graphAtom); the frame owns it and frees it
// on WM_NCDESTROY. Sizes marked "unscaled" are pixels of quality level 1 and are
// multiplied by the scale of currentQualityLevel when drawn. Colours are ARGB.
//
// Threads: everything is read and written on the user-interface thread, except
// the fields marked "viewLock": the pan and zoom animations read and write
// them on the animation thread. Both sides hold viewLock around every access,
// and a paint works from a copy taken at its start (GraphView), so a frame
// never mixes the pan of one animation step with the range of another.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "ostrel.h"
#include "render/threads/animation_release.h"
#include "runtime/cursor_list.h"
#include "graph/graph_fonts.h"
#include "graph/portable/graph_data.h"
#include "graph/portable/series_lines.h"

// ---- Elements -------------------------------------------------------------------------

// The reduced line of a series as the last paint made it, before the pan was
// added: a pan that leaves the view range alone moves it instead of making it
// again. Valid for the view range, plot size and the columns it covers.
struct GraphSeriesLineCache {
    bool valid = false;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double width = 0, height = 0;
    double coveredFrom = 0, coveredTo = 0;  // unpanned pixel columns reduced
    GraphPolyline line;
};

struct GraphSeries {
    GraphPointArrays points;         // contiguous x and y arrays, in the caller's order, with xMonotonic
    DWORD colour = 0;                // line and markers
    std::wstring name;               // legend entry and name label
    int64_t lineWidth = 2;           // unscaled; 0 given becomes 2
    int64_t dashStyle = 0;           // GDI+ dash style
    int64_t markerShape = 0;         // 0 none, 1 to 11
    int64_t markerSize = 8;          // unscaled; 0 given becomes 8
    uint8_t hideLine = 0;            // 1: markers only
    uint8_t inLegend = 0;            // 1: listed in the legend (with a name)
    uint8_t nameLabel = 0;           // 1 and a name: the name is drawn beside the series
    GraphSeriesLineCache lineCache;  // the plot painter's
    GraphSeriesSummary summary;      // the plot painter's, made at the first reduction of x that never decreases
};

struct GraphRegion {
    std::wstring caption;  // centred in the polygon, caption font
    DWORD colour = 0;
    int64_t lineWidth = 0;  // unscaled; 0 stays 0 (no outline)
    int64_t dashStyle = 0;
    uint8_t closed = 0;  // 1: the outline returns to the first point
    uint8_t filled = 0;  // 1: filled, outlined at half brightness
    GraphPointArrays points;
};

// The text a heat-map cell shows and the cell width it was made for (the
// painter formats again only when the width changes).
struct GraphCellText {
    std::wstring text;
    int64_t width = -1;
};

struct GraphHeatMap {
    double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;  // the data rectangle the cells cover
    int64_t columns = 0, rows = 0;
    // columns x rows values; value(column, row) = values[column * rows + row];
    // column 0 at the x-from edge, row 0 at the y-to edge.
    std::vector<double> values;
    std::vector<GraphCellText> cellTexts;  // same shape, filled by the painter
    // Of the finite values only; +inf and -inf when there is none.
    double minimum = 0, maximum = 0;
    DWORD colour1 = 0, colour2 = 0;  // of the minimum and of the maximum
    std::wstring name;
    uint8_t valuesShown = 1;
    uint8_t secondDisplayFlag = 1;  // stored; no drawing reads it
    uint8_t cellBordersShown = 0;
    int64_t cellBorderWidth = 1;  // unscaled
    DWORD cellBorderColour = 0xFF000000;
    GraphFont *font = nullptr;             // graphHeatMapFont
    GraphColourProc colourProc = nullptr;  // colours the cells instead of the blend when set
};

struct GraphBarSet {
    uint8_t orientation = 0;           // 0 vertical bars, else horizontal
    std::vector<GraphBar> bars;        // copies; label points into labels
    std::vector<std::wstring> labels;  // the copied label texts, one per bar
};

struct GraphLabel {
    float x = 0, y = 0;  // data position of the text's centre
    float angle = 0;     // degrees
    std::wstring text;
    DWORD colour = 0;
    GraphFont *font = nullptr;  // the caller's, or graphDefaultFont
};

struct GraphMarkerLine {
    std::wstring label;       // in the middle of the line, the line broken around it
    uint8_t orientation = 0;  // 0 vertical at x = value, else horizontal at y = value
    double value = 0;
    DWORD colour = 0;
    int64_t width = 1;  // unscaled, at least 1
    int64_t dashStyle = 0;
    GraphFont *font = nullptr;  // the caller's, or graphMarkerLineFont
};

struct GraphRectangle {
    double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;
    DWORD colour = 0;      // fill
    std::wstring caption;  // centred and clipped, caption font
    uint8_t outline = 0;   // 1: outlined at half brightness
};

// ---- The record -------------------------------------------------------------------------

// The plot as the last on-screen paint left it, kept so that a pan by whole
// pixels moves the picture and paints only what it uncovers (graph_plot.cpp).
// User-interface thread only.
struct GraphPlotPicture {
    HDC dc = nullptr;  // owns the bitmap while it is selected
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    uint8_t *bits = nullptr;  // top-down rows of width 32-bit pixels
    int width = 0, height = 0;
    bool valid = false;  // the pixels show the key below
    // Where they do: the whole picture, or the part of it a paint could show
    // (a plot larger than its frame shows only what the frame holds).
    RECT painted = {};
    // The key: what the pixels were painted for.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, panX = 0, panY = 0, scale = 0;
    uint64_t generation = 0;  // Graph::contentGeneration
    // Parts that do not move with the pan (lines anchored to the plot's edges,
    // captions centred on what is inside the plot), as painted.
    std::vector<RECT> fixedAreas;
    HDC deliveredTo = nullptr;  // the erase gave this context the finished plot: its paint adds nothing
    bool lastShifted = false;   // the last delivery moved the kept pixels (not a full paint)

    GraphPlotPicture() = default;
    GraphPlotPicture(const GraphPlotPicture &) = delete;
    GraphPlotPicture &operator=(const GraphPlotPicture &) = delete;
    ~GraphPlotPicture() { release(); }
    void release()
    {
        if (dc) {
            SelectObject(dc, oldBitmap);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
        dc = nullptr;
        bitmap = nullptr;
        oldBitmap = nullptr;
        bits = nullptr;
        width = height = 0;
        valid = false;
        painted = {};
        fixedAreas.clear();
        deliveredTo = nullptr;
    }
};

// One of the two small dialogs of a Graph (graph_dialogs.cpp): the ranges
// dialog uses the fields and Apply/Cancel, the quality dialog Okay/Cancel,
// the options and the pending action. window is 0 while it is closed.
struct GraphDialog {
    HWND window = nullptr;
    HWND xMinField = nullptr, xMaxField = nullptr, yMaxField = nullptr, yMinField = nullptr;
    HWND applyButton = nullptr, rangesCancelButton = nullptr;
    HWND okayButton = nullptr, qualityCancelButton = nullptr;
    HWND options[5] = {};   // slots 1 to 3: quality levels 1 to 3
    int pendingAction = 0;  // GRAPH_CMD_COPY, _SAVE or _PRINT, run after Okay
};

struct Graph {
    int64_t controlId = 0;
    HWND frameWindow = nullptr;             // the outer PanelEx (graphWindowProc)
    HWND plotWindow = nullptr;              // the plot-area PanelEx (graphPlotWindowProc)
    WNDPROC userCallback = nullptr;         // the frame's messages the Graph does not handle; may be 0
    int64_t plotWidth = 0, plotHeight = 0;  // viewLock; client size of the plot, written by each plot paint
    SRWLOCK viewLock = SRWLOCK_INIT;        // see the note at the top

    int64_t plotMargin = 60;   // unscaled; inset of the plot area from every edge
    int64_t tickLabelGap = 6;  // unscaled; plot area to tick labels
    uint8_t tickMarksShown = 1;
    int64_t tickLength = 8;            // unscaled
    int64_t tickWidth = 2;             // unscaled
    double wantedTickDistance = 40.0;  // unscaled; between labelled ticks, both axes
    DWORD tickColour = 0xFF000000;

    double homeXMin = 0, homeYMin = 0, homeXMax = 0, homeYMax = 0;  // SetGraphRanges; "Use default ranges"
    // viewLock: shown now; panning and zooming move it.
    double viewXMin = 0, viewYMin = 0, viewXMax = 0, viewYMax = 0;
    // Tick one step before the first and one after the last, as the last frame
    // paint computed them (the zoom code reads them).
    double firstXTickValue = 0, firstYTickValue = 0;
    double lastXTickValue = 0, lastYTickValue = 0;
    int64_t xTickSpacing = 0, yTickSpacing = 0;  // pixels between ticks at the last frame paint

    std::wstring title;              // empty: none
    GraphFont *titleFont = nullptr;  // graphTitleFont
    int64_t titleGap = 10;           // unscaled; above and below the title band
    DWORD titleColour = 0xFF000000;
    std::wstring xAxisTitle, yAxisTitle;  // empty: none
    GraphFont *axisTitleFont = nullptr;   // graphAxisTitleFont
    DWORD axisTitleColour = 0xFF000000;
    GraphFont *tickLabelFont = nullptr;  // graphAxisLabelFont
    DWORD tickLabelColour = 0xFF000000;
    int64_t axisTitleGap = 10;  // unscaled; both sides of each axis title
    int32_t frameWidth = 2;     // unscaled; outline around the plot area
    DWORD frameColour = 0xFF848484;
    uint8_t majorGridShown = 1;
    DWORD majorGridColour = 0xFFCCCCCC;
    int64_t majorGridWidth = 1;  // unscaled
    uint8_t minorGridShown = 1;
    DWORD minorGridColour = 0xFFEAEAEA;
    int32_t minorGridWidth = 1;            // unscaled
    GraphFont *captionFont = nullptr;      // graphCaptionFont
    GraphFont *seriesLabelFont = nullptr;  // graphSeriesFont
    GraphFont *barLabelFont = nullptr;     // graphBarLabelFont
    GraphFont *barValueFont = nullptr;     // graphBarValueFont
    uint8_t zeroAxesShown = 0;
    int32_t zeroAxesWidth = 1;  // unscaled
    DWORD zeroAxesColour = 0xFF000000;
    HWND tooltipWindow = nullptr;  // made by SetGraphToolTip; destroyed with the Graph

    int32_t panAnimationId = -1, zoomAnimationId = -1, zoomBoxAnimationId = -1;
    // Pan, glide, drag, zoom and zoom-box fields below: viewLock.
    double panX = 0, panY = 0;  // pixels; the frame paint folds whole tick steps into the view range
    // What a pan repaints of the frame, in its page's coordinates, as the last
    // frame paint laid it out; empty: the whole Graph.
    // Good while the content counter is still the one of the last frame paint
    // that covered the whole frame: anything changed since needs a full repaint.
    RECT panRepaintArea = {};
    uint64_t panRepaintGeneration = 0;
    double glideVelocityX = 0, glideVelocityY = 0;
    double dragDistanceX = 0, dragDistanceY = 0;
    int64_t dragSamplesX = 0, dragSamplesY = 0;
    int64_t panState = 0;  // 1 dragging, -1 gliding, 0 still
    int64_t lastCursorX = 0, lastCursorY = 0;
    int64_t stillFrames = 0;
    double wheelZoomFactor = 1.4;
    double zoomFactorInUse = 0;
    double zoomDecay = 1.1;
    double zoomStep = 0;
    double zoomCentreX = 0, zoomCentreY = 0;
    uint8_t zoomBoxShown = 0;
    int64_t zoomBoxAnchorX = 0, zoomBoxAnchorY = 0;
    int64_t zoomBoxCornerX = 0, zoomBoxCornerY = 0;
    // This Graph set graphPanActive / graphZoomBoxActive (user-interface
    // thread): only the Graph that holds a gesture may end it.
    uint8_t holdsPan = 0, holdsZoomBox = 0;
    // Animations stopped at destruction whose release has not been reported:
    // the record outlives its windows until the last is (user-interface thread).
    AnimationReleaseGate release;

    HWND legendWindow = nullptr;                // the legend PanelEx (graphLegendWindowProc)
    GraphFont *legendFont = nullptr;            // graphLegendFont
    int64_t legendWidth = 0, legendHeight = 0;  // the size of the legend's last layout
    // A series for the legend was added since its last layout: the next
    // refresh lays it out (once, however many were added).
    uint8_t legendDirty = 0;

    rt::CursorList<GraphRectangle> rectangles;
    rt::CursorList<GraphRegion> regions;
    rt::CursorList<GraphSeries> series;
    rt::CursorList<GraphHeatMap> heatMaps;
    rt::CursorList<GraphBarSet> barSets;
    rt::CursorList<GraphLabel> labels;
    rt::CursorList<GraphMarkerLine> markerLines;

    // Counts calls that may have changed what the plot shows (every public
    // function that names the Graph): a kept plot picture of another count is
    // painted afresh.
    // Written on the user-interface thread; a pan's render reads it on the render thread.
    std::atomic<uint64_t> contentGeneration{0};
    GraphPlotPicture plotPicture;

    GraphDialog rangesDialog;   // "Set Axis Ranges"; closed with the Graph
    GraphDialog qualityDialog;  // asks the level of a copy, save or print; closed with the Graph
};

// Holds a Graph's viewLock for a scope.
class GraphViewLock {
public:
    explicit GraphViewLock(Graph &graph) : lock_(&graph.viewLock) { AcquireSRWLockExclusive(lock_); }
    ~GraphViewLock() { ReleaseSRWLockExclusive(lock_); }
    GraphViewLock(const GraphViewLock &) = delete;
    GraphViewLock &operator=(const GraphViewLock &) = delete;

private:
    SRWLOCK *lock_;
};

// What one paint draws with, copied under viewLock at its start.
struct GraphView {
    double xMin, xMax, yMin, yMax;
    double panX, panY;
    uint8_t zoomBoxShown;
    int64_t anchorX, anchorY, cornerX, cornerY;
};
GraphView takeGraphView(Graph &graph);
