// graph_output.cpp - printing and copying a Graph, and the off-screen page
// rendering they share with the TIFF export.
//
// Rendering. The Graph is drawn onto a memory surface of the level's page
// size, not through its windows: a render context (graph.h) gives the frame,
// plot and legend the page's layout, and each is painted by its own window
// procedure into its part of the surface (origin and clip set there), in the
// order the screen composes them. Moving the frame off the screen as a
// top-level window would leave it with no visible area under some window
// managers, and would move a container behind the container code's back.
// The page's ground outside the plot and legend is white, the paper's.
//
// Outputs. Every failure ends the same way: nothing half-done is left behind.
// A print job that fails after it started is aborted rather than submitted;
// the clipboard is opened only once the picture exists, and a picture the
// clipboard did not take is freed again. A copy the user chose (the quality
// dialog's Okay) that fails says so in an "Error!" box, as printing and
// saving do; CopyGraphToClipboard itself answers 0 without one.
#include "graph/graph_output.h"
#include "graph/graph.h"
#include "ostrel.h"
#include "core/image_convert.h"
#include "core/message_boxes.h"
#include "runtime/selected_object.h"
#include "graph/graph_support.h"
#include "runtime/clipboard.h"
#include "runtime/requesters.h"

const GraphRenderContext *graphRenderContext = nullptr;

const GraphRenderContext *renderContextOf(const Graph &graph)
{
    const GraphRenderContext *context = graphRenderContext;
    return context && context->graph == &graph ? context : nullptr;
}

void graphClientRect(const Graph &graph, HWND window, RECT &rect)
{
    rect = RECT{};
    if (const GraphRenderContext *context = renderContextOf(graph)) {
        HWND parent = GetParent(window);
        const RECT *area = &context->frame;
        if (window == graph.plotWindow || (parent && parent == graph.plotWindow))
            area = &context->plot;
        else if (window == graph.legendWindow || (parent && parent == graph.legendWindow))
            area = &context->legend;
        rect.right = area->right - area->left;
        rect.bottom = area->bottom - area->top;
        return;
    }
    if (!GetClientRect(window, &rect))
        rect = RECT{};
}

namespace {

// A part of the page painted by one window procedure with that part's
// top-left corner as its origin and its area as the clip.
template <typename Paint>
void paintPart(HDC dc, const RECT &area, Paint paint)
{
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    int saved = SaveDC(dc);
    SetViewportOrgEx(dc, area.left, area.top, nullptr);
    IntersectClipRect(dc, 0, 0, area.right - area.left, area.bottom - area.top);
    paint();
    RestoreDC(dc, saved);
}

// What a frame paint leaves in the record for the zoom code: a page's
// ticks are not the screen's.
struct TickState {
    double firstX, firstY, lastX, lastY;
    int64_t spacingX, spacingY;
    explicit TickState(const Graph &g)
        : firstX(g.firstXTickValue), firstY(g.firstYTickValue), lastX(g.lastXTickValue), lastY(g.lastYTickValue),
          spacingX(g.xTickSpacing), spacingY(g.yTickSpacing)
    {
    }
    void restore(Graph &g) const
    {
        g.firstXTickValue = firstX;
        g.firstYTickValue = firstY;
        g.lastXTickValue = lastX;
        g.lastYTickValue = lastY;
        g.xTickSpacing = spacingX;
        g.yTickSpacing = spacingY;
    }
};

void drawPage(Graph &graph, HDC dc, GraphRenderContext &context)
{
    HWND frame = graph.frameWindow;
    // The plot's place depends on the legend's height, and the legend's
    // rows on the plot's width: the plot without a legend first, then with it.
    context.plot = layOutGraphPlot(graph, frame, dc);
    context.legend = computeGraphLegendBox(graph, context.plot);
    context.plot = layOutGraphPlot(graph, frame, dc);
    context.legend = computeGraphLegendBox(graph, context.plot);

    // In the order the screen composes them: the plot and the legend, then the
    // frame over them, whose tick marks lie inside the plot's edges. The plot
    // reads the page's tick spacings, laid out first.
    TickState ticks(graph);
    layOutGraphTicks(graph, frame, dc);
    paintPart(dc, context.plot, [&] {
        graphPlotWindowProc(graph.plotWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        graphPlotWindowProc(graph.plotWindow, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    });
    paintPart(dc, context.legend,
              [&] { graphLegendWindowProc(graph.legendWindow, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); });
    graphWindowProc(frame, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    ticks.restore(graph);
}

}  // namespace

bool renderGraphPage(Graph &graph, int level, GraphPageImage &page)
{
    if (level < 1 || level > 3 || graphRenderContext)
        return false;
    SetCursor(graphWaitCursor);
    const QualityLevel &quality = qualityLevelArray[level];
    const int width = int(quality.pageWidth), height = int(quality.pageHeight);

    void *drawingBits = nullptr;
    HBITMAP drawing = createDibSection(width, height, 32, true, &drawingBits);
    HDC dc = drawing ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (drawing)
            DeleteObject(drawing);
        return false;
    }
    SelectedObject selectedDrawing(dc, drawing);
    PatBlt(dc, 0, 0, width, height, WHITENESS);

    GraphRenderContext context;
    context.graph = &graph;
    context.frame = RECT{0, 0, width, height};
    context.view = takeGraphView(graph);
    context.view.panX = context.view.panY = 0;
    // A zoom box being dragged is the pointer's, in screen pixels: not part of the chart.
    context.view.zoomBoxShown = 0;
    setGraphQualityLevel(level);
    graphRenderContext = &context;
    drawPage(graph, dc, context);
    graphRenderContext = nullptr;
    setGraphQualityLevel(1);

    // The outputs take 24-bit pictures.
    bool made = false;
    void *bits = nullptr;
    if (HBITMAP picture = createDibSection(width, height, 24, true, &bits)) {
        HDC target = CreateCompatibleDC(nullptr);
        if (target) {
            {
                SelectedObject selected(target, picture);
                made = BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY) != 0;
            }
            DeleteDC(target);
        }
        if (made) {
            page.bitmap = picture;
            page.bits = bits;
            page.width = width;
            page.height = height;
        } else {
            DeleteObject(picture);
        }
    }
    selectedDrawing.restore();
    DeleteDC(dc);
    DeleteObject(drawing);
    GdiFlush();
    return made;
}

Graph *graphForOutput(INT_PTR value, int quality, int command)
{
    Graph *graph = findGraph(value);
    if (!graph)
        return nullptr;
    if (quality == GRAPH_QUALITY_ASK) {
        openGraphQualityDialog(*graph, command);
        return nullptr;
    }
    return quality >= 1 && quality <= 3 ? graph : nullptr;
}

// ---- Printing --------------------------------------------------------------------------------

namespace {

bool drawPageOn(HDC printer, const GraphPageImage &page, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = page.width;
    info.bmiHeader.biHeight = -page.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(printer, HALFTONE);
    SetBrushOrgEx(printer, 0, 0, nullptr);
    int lines = StretchDIBits(printer, 0, 0, width, height, 0, 0, page.width, page.height, page.bits, &info,
                              DIB_RGB_COLORS, SRCCOPY);
    return lines != 0 && lines != int(GDI_ERROR);
}

}  // namespace

int PrintGraph(INT_PTR value, int quality)
{
    Graph *graph = graphForOutput(value, quality, GRAPH_CMD_PRINT);
    if (!graph)
        return 0;
    HWND frame = graph->frameWindow;
    rt::PrintJob job;
    if (!job.choosePrinter(GetAncestor(frame, GA_ROOT)))
        return 0;
    // The requester ran a message loop: the Graph may have gone meanwhile.
    graph = findGraph(reinterpret_cast<INT_PTR>(frame));
    if (!graph)
        return 0;
    const std::wstring title = graph->title;
    if (!job.start(L"Graph: " + title)) {
        showErrorMessage((L"Error: Cannot print Graph: " + title + L" print job!").c_str(), 0);
        return 0;
    }
    int result = 0;
    {
        GraphPageImage page;
        if (renderGraphPage(*graph, quality, page)) {
            if (job.startPage() && drawPageOn(job.dc(), page, job.pageWidth(), job.pageHeight()) && job.endPage() &&
                job.end())
                result = 1;
            else
                showErrorMessage(L"Error: Cannot draw to printer!", 0);
        }
    }
    if (!result)
        job.abort();
    SetCursor(graphArrowCursor);
    return result;
}

// ---- Clipboard -------------------------------------------------------------------------------

namespace {

// How long a copy waits for another program to let the clipboard go: Wine's
// own clipboard sync holds it for moments after every change, a program
// reading it for longer; the user-interface thread is not held up for more.
const DWORD clipboardWaitMs = 2000;

}  // namespace

int copyGraphToClipboard(Graph &graph, int level, bool tellUser)
{
    HWND frame = graph.frameWindow;
    const std::wstring title = graph.title;
    rt::ClipboardPut put = rt::ClipboardPut::Refused;
    {
        GraphPageImage page;
        if (renderGraphPage(graph, level, page)) {
            // The wait answers sent messages: the Graph may go meanwhile, and is
            // not used afterwards.
            put = rt::putBitmapOnClipboard(frame, page.bitmap, clipboardWaitMs);
            if (put == rt::ClipboardPut::Taken)
                page.release();  // the clipboard's now
        }
    }
    SetCursor(graphArrowCursor);
    if (put == rt::ClipboardPut::Taken)
        return 1;
    if (tellUser) {
        std::wstring text = L"Error: Cannot copy Graph: " + title + L" to the clipboard";
        text += put == rt::ClipboardPut::Held ? L", another program is holding it!" : L"!";
        showErrorMessage(text.c_str(), 0);
    }
    return 0;
}

int CopyGraphToClipboard(INT_PTR value, int quality)
{
    Graph *graph = graphForOutput(value, quality, GRAPH_CMD_COPY);
    return graph ? copyGraphToClipboard(*graph, quality, false) : 0;
}
