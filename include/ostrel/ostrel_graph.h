/*
 * ostrel_graph.h - the Graph chart control (part of ostrel.h; include that).
 *
 * A Graph is a frame window holding a plot area and a legend. Functions take the
 * Graph as its control ID or any of its three windows (frame, plot area,
 * legend); SetGraphToolTip alone takes the record (the window property
 * "Ostrel_Graph"). Setters and Add functions end with noRedraw: 0 lays the Graph
 * out and repaints it at once. Setters return 1, or 0 when the first argument is
 * no Graph; Add functions return the new element, or 0.
 *
 * Colours are ARGB (alpha in bits 24 to 31). Sizes (margins, gaps, tick sizes,
 * line widths, marker sizes) are pixels on the screen and scale with the
 * quality level of printing, copying and saving. Data coordinates are in the
 * units of the axes. Texts, points, values and bars are copied: the caller may
 * free them after the call. A null text counts as "".
 *
 * Threads: every Graph function runs on the user-interface thread, the one
 * that called InitialiseToolkit. Called from any other thread it does
 * nothing and answers 0 (a null element or window); FreeGraph then frees
 * nothing. A worker hands its results to that thread (PostMessage, say).
 */
#ifndef OSTREL_GRAPH_H
#define OSTREL_GRAPH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Quality levels of the off-screen renderings (printing, copying, saving);
   the screen is drawn at GRAPH_QUALITY_DRAFT. ASK lets the user choose. */
#define GRAPH_QUALITY_ASK      0
#define GRAPH_QUALITY_DRAFT    1 /*  96 dots per inch */
#define GRAPH_QUALITY_HIGH     2 /* 300 dots per inch */
#define GRAPH_QUALITY_VERYHIGH 3 /* 600 dots per inch */

/* Font flags of the font setters: 1 or 0x100 bold, 2 or 0x200 italic,
   4 underline, 8 strike-out, 700 to 708 bold (with 1 and 2 read on from 701:
   702 is bold italic), 400 normal; quality by the first bit set of 0x10000
   antialiased, 0x20000 not antialiased, 0x40000 ClearType. */

/* Marker shapes of series: 0 none, 1 filled circle, 2 circle, 3 square,
   4 filled square, 5 chevron, 6 triangle, 7 filled triangle, 8 diamond,
   9 filled diamond, 10 plus, 11 plus and cross. Dash styles: 0 solid, 1 dash,
   2 dot, 3 dash-dot, 4 dash-dot-dot. */

/* Records behind the handles; callers never look inside. */
struct Graph;
struct GraphFont;
struct GraphSeries;
struct GraphRegion;
struct GraphHeatMap;
struct GraphBarSet;
struct GraphLabel;
struct GraphMarkerLine;
struct GraphRectangle;

/* One bar of AddGraphBars: 60 bytes, every field at the offset given. */
#pragma pack(push, 4)
typedef struct GraphBar {
    double valueFrom;     /*  0: start on the value axis */
    double valueTo;       /*  8: end; the value text shows this number */
    double positionFrom;  /* 16: on the other axis */
    double positionTo;    /* 24: equal to positionFrom: as wide as the space to the neighbours */
    DWORD colour;         /* 32 */
    const wchar_t *label; /* 36: copied; 0 for none */
    RECT rect;            /* 44: pixels of the bar last drawn; written by the Graph in its copy */
} GraphBar;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(GraphBar) == 60, "GraphBar is 60 bytes");
static_assert(offsetof(GraphBar, valueTo) == 8 && offsetof(GraphBar, positionFrom) == 16 &&
                  offsetof(GraphBar, positionTo) == 24 && offsetof(GraphBar, colour) == 32 &&
                  offsetof(GraphBar, label) == 36 && offsetof(GraphBar, rect) == 44,
              "GraphBar field offsets");
#else
typedef char OstrelGraphBarSize[sizeof(GraphBar) == 60 ? 1 : -1];
typedef char OstrelGraphBarOffsets[(offsetof(GraphBar, valueTo) == 8 && offsetof(GraphBar, positionFrom) == 16 &&
                                    offsetof(GraphBar, positionTo) == 24 && offsetof(GraphBar, colour) == 32 &&
                                    offsetof(GraphBar, label) == 36 && offsetof(GraphBar, rect) == 44)
                                       ? 1
                                       : -1];
#endif

/* Called for each heat-map cell with the address of its value; returns the cell's ARGB colour. */
typedef DWORD(CALLBACK *GraphColourProc)(double *value);

/* ---- The Graph as a whole ------------------------------------------------ */

/* Creates a Graph on parent. Returns the new ID for Ostrel_Any, else the frame
   window; 0 on failure. callback (or 0) receives the frame's messages that the
   Graph does not handle itself. */
OSTREL_API INT_PTR CreateGraph(HWND parent, INT_PTR id, int x, int y, int width, int height, WNDPROC callback);
/* Destroys the Graph with its windows and data. */
OSTREL_API int FreeGraph(INT_PTR graph);
/* The frame window, or 0. */
OSTREL_API HWND GetGraphWindow(INT_PTR graph);
/* Moves the frame; the Graph lays itself out again. noRepaint 1 skips the repaint. */
OSTREL_API int ResizeGraph(INT_PTR graph, int x, int y, int width, int height, int noRepaint);
/* Lays the Graph out again and repaints it. */
OSTREL_API int RefreshGraph(INT_PTR graph);
/* Removes every element (series, rectangles, regions, heat maps, bars, labels, marker lines). */
OSTREL_API int ClearGraph(INT_PTR graph, int noRedraw);

/* ---- Settings ------------------------------------------------------------------ */

OSTREL_API int SetGraphTitle(INT_PTR graph, const wchar_t *text, DWORD colour, int noRedraw);
/* An empty text removes that title and its space. */
OSTREL_API int SetGraphAxisTitles(INT_PTR graph, const wchar_t *xTitle, const wchar_t *yTitle, int noRedraw);
/* Font setters: face, size in points, flags as above. A size beyond 288 points
   (either sign) is drawn at 288. 0, keeping the font, when it cannot be made. */
OSTREL_API int SetGraphTitleFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw);
OSTREL_API int SetGraphAxisTitleFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw);
/* The font of the tick labels. */
OSTREL_API int SetGraphAxisLabelFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw);
/* The font of the series name labels. */
OSTREL_API int SetGraphSeriesFont(INT_PTR graph, const wchar_t *face, int size, INT64 flags, int noRedraw);
OSTREL_API int SetGraphAxisTitleColour(INT_PTR graph, DWORD colour, int noRedraw);
OSTREL_API int SetGraphAxisLabelColour(INT_PTR graph, DWORD colour, int noRedraw);
OSTREL_API int SetGraphTickColour(INT_PTR graph, DWORD colour, int noRedraw);
/* Inset of the plot area from the frame's edges, space between the plot area
   and the tick labels, space on both sides of each axis title. A plot area
   larger than the largest window (a margin far below 0) is cut to that size
   about the frame's middle. */
OSTREL_API int SetGraphMargins(INT_PTR graph, INT64 plotMargin, INT64 tickLabelGap, INT64 axisTitleGap, int noRedraw);
/* The outline around the plot area. */
OSTREL_API int SetGraphFrame(INT_PTR graph, int width, DWORD colour, int noRedraw);
/* Tick mark length and width, and the wanted distance between labelled ticks. */
OSTREL_API int SetGraphTicks(INT_PTR graph, INT64 length, INT64 width, INT64 distance, int noRedraw);
/* 0 hides the tick marks; the labels stay. */
OSTREL_API int ShowGraphTickMarks(INT_PTR graph, int shown, int noRedraw);
/* Major and minor grid (the minor one only with the major one) and the lines x = 0 and y = 0. */
OSTREL_API int SetGraphGrid(INT_PTR graph, int majorShown, DWORD majorColour, INT64 majorWidth, int minorShown,
                            DWORD minorColour, int minorWidth, int zeroAxesShown, DWORD zeroAxesColour,
                            int zeroAxesWidth, int noRedraw);
/* The range shown and returned to by "Use default ranges"; resets the pan.
   0, changing nothing, unless every limit is finite, the spans are finite and
   each maximum exceeds its minimum. */
OSTREL_API int SetGraphRanges(INT_PTR graph, double xMin, double xMax, double yMin, double yMax, int noRedraw);
/* Moves the picture by dx, dy pixels (right and down); 0, changing nothing,
   unless both are finite and the pan stays finite. */
OSTREL_API int PanGraph(INT_PTR graph, double dx, double dy, int noRedraw);
/* Shows text while the pointer rests on the plot area. graph is the record (the
   window property "Ostrel_Graph"). 1 when the tooltip was created, 0 when an
   existing one got the text or graph is no live Graph. */
OSTREL_API int SetGraphToolTip(struct Graph *graph, const wchar_t *text);

/* ---- Elements ----------------------------------------------------------------------
   Add functions return 0, adding nothing, for a count below 0 or above 2^24, a
   null array with a count above 0, or a font that is not a Graph font. */

/* points: count (x, y) pairs. lineWidth 0 gives 2, markerSize 0 gives 8. */
OSTREL_API struct GraphSeries *AddGraphSeries(INT_PTR graph, const double *points, INT64 count, DWORD colour,
                                              INT64 lineWidth, INT64 dashStyle, const wchar_t *name, INT64 markerShape,
                                              INT64 markerSize, int hideLine, int inLegend, int nameLabel,
                                              int noRedraw);
/* A polygon with a caption; filled: filled and outlined in the colour at half brightness. */
OSTREL_API struct GraphRegion *AddGraphRegion(INT_PTR graph, const wchar_t *caption, DWORD colour, const double *points,
                                              INT64 count, int filled, INT64 lineWidth, INT64 dashStyle, int closed,
                                              int noRedraw);
/* values: (highestColumn + 1) x (highestRow + 1) doubles, column by column, row 0
   (at yTo) first. colourProc (or 0) colours each cell instead of the blend of
   colour1 (minimum) and colour2 (maximum). 0 for no columns or rows. */
OSTREL_API struct GraphHeatMap *AddGraphHeatMap(INT_PTR graph, double xFrom, double xTo, double yFrom, double yTo,
                                                const double *values, INT64 highestColumn, INT64 highestRow,
                                                DWORD colour1, DWORD colour2, const wchar_t *name,
                                                GraphColourProc colourProc, int noRedraw);
/* 0 when heatMap is not a heat map of this Graph. */
OSTREL_API int SetGraphHeatMapGrid(INT_PTR graph, struct GraphHeatMap *heatMap, int shown, INT64 width, DWORD colour,
                                   int noRedraw);
OSTREL_API int SetGraphHeatMapLabels(INT_PTR graph, struct GraphHeatMap *heatMap, int valuesShown, int secondFlag,
                                     int noRedraw);
/* orientation 0: vertical bars (values along y), else horizontal. */
OSTREL_API struct GraphBarSet *AddGraphBars(INT_PTR graph, const GraphBar *bars, INT64 count, int orientation,
                                            int noRedraw);
/* A text centred on (x, y), turned by angle degrees; font 0: the default 8-point font. */
OSTREL_API struct GraphLabel *AddGraphLabel(INT_PTR graph, const wchar_t *text, DWORD colour, struct GraphFont *font,
                                            float x, float y, float angle, int noRedraw);
/* orientation 0: vertical line at x = value, else horizontal at y = value;
   width below 1 gives 1; font 0: 12-point bold. */
OSTREL_API struct GraphMarkerLine *AddGraphMarkerLine(INT_PTR graph, double value, int orientation,
                                                      const wchar_t *label, DWORD colour, INT64 width, INT64 dashStyle,
                                                      struct GraphFont *font, int noRedraw);
/* outline 1: outlined in the colour at half brightness. */
OSTREL_API struct GraphRectangle *AddGraphRectangle(INT_PTR graph, double xFrom, double xTo, double yFrom, double yTo,
                                                    DWORD colour, int outline, const wchar_t *caption, int noRedraw);

/* ---- Outputs ------------------------------------------------------------------
   The Graph (its control ID or frame window) rendered off the screen at a
   quality level (GRAPH_QUALITY_DRAFT to _VERYHIGH) on a page of that level's
   size; GRAPH_QUALITY_ASK opens the quality dialog instead, whose Okay runs
   the output, and returns 0. The Graph on the screen is left as it was. */
/* Asks for a printer and prints one page. 1 when the page was printed. */
OSTREL_API int PrintGraph(INT_PTR graph, int quality);
/* Puts the picture on the clipboard as a bitmap. 1 when the clipboard took it;
   0 leaves the clipboard as it was. */
OSTREL_API int CopyGraphToClipboard(INT_PTR graph, int quality);
/* Writes a TIFF file that states the level's dots per inch (96, 300, 600). An
   empty or null file name asks for one; a name without an extension gets
   ".tiff". Device and raw paths are refused. An existing file is replaced
   only once the new one is complete, and never when the system would refuse
   to delete it (read-only, open elsewhere, a folder). Every failure once the
   file name is known shows one "Error!" box naming the file and the cause.
   1 when the file was written. */
OSTREL_API int SaveGraphAsTIFF(INT_PTR graph, const wchar_t *fileName, int quality);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_GRAPH_H */
