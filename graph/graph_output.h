// graph_output.h - the off-screen page rendering that printing, copying and
// saving share (graph_output.cpp), and the TIFF export's steps (graph_tiff.cpp).
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "graph/graph_record.h"

// A 24-bit picture of a whole page (a top-down DIB section), freed with the
// record unless released.
struct GraphPageImage {
    HBITMAP bitmap = nullptr;
    void *bits = nullptr;
    int width = 0, height = 0;

    GraphPageImage() = default;
    ~GraphPageImage()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    GraphPageImage(const GraphPageImage &) = delete;
    GraphPageImage &operator=(const GraphPageImage &) = delete;
    // Hands the bitmap on; the record no longer frees it.
    HBITMAP release()
    {
        HBITMAP b = bitmap;
        bitmap = nullptr;
        bits = nullptr;
        return b;
    }
};

// Renders the Graph at a quality level (1 to 3) onto a page of that level's
// size: the frame, plot and legend laid out for the page and drawn at the
// level's scale, with the view shown on the screen (its pan remainder and a
// zoom box being dragged left out). The Graph's windows are not touched. The wait cursor shows meanwhile;
// currentQualityLevel is 1 afterwards. False when the page could not be made.
bool renderGraphPage(Graph &graph, int level, GraphPageImage &page);

// The Graph an output acts on, or 0 when it has nothing to do now: no such
// Graph, a level outside 1-3, or GRAPH_QUALITY_ASK, which opens the quality
// dialog (the command is the output the dialog runs with the level chosen).
Graph *graphForOutput(INT_PTR value, int quality, int command);

// Copies the Graph rendered at the level (1 to 3) to the clipboard, waiting
// a bounded time for another program to let it go. 1 when the clipboard took
// the picture; otherwise 0, and with tellUser an "Error!" box says why (the
// clipboard held by another program, or the copy failed).
int copyGraphToClipboard(Graph &graph, int level, bool tellUser);

// ---- TIFF export (graph_tiff.cpp) ----------------------------------------------------

// The status record of a failure: kind 0 the system (last error), 1 the
// export's own checks, 2 a GDI+ status in code.
struct ImageErrorStatus {
    int32_t kind = 0;
    int32_t code = 0;
};
// Composes the report text of a failure and discards it; 0. The text is
// returned through text when it is given (tests read it).
int reportImageError(const wchar_t *message, const ImageErrorStatus &status, std::wstring *text = nullptr);

extern unsigned char tiffEncoderClsid[16];
// The index of the last GDI+ encoder of the MIME type and its class
// identifier in clsid; -1 when none matches or the list cannot be had.
int GetEncoderCLSID(const wchar_t *mimeType, unsigned char *clsid);
// Sets XResolution and YResolution to dotsPerInch over 1 and ResolutionUnit
// to inch in directory 0 of the file, writing only those values. 1 or 0.
int setTIFFResolution(const wchar_t *fileName, int dotsPerInch);
