// requesters.h - the system's requesters the toolkit asks the user with: the
// save-file requester with a pattern list, and the printer requester with the
// print job that follows it. Each has a seam that tests replace, so that no
// requester blocks a run and printing can be driven on a machine without a
// printer. User-interface thread only.
#pragma once
#include <windows.h>
#include <string>

namespace rt {

// ---- Save-file requester --------------------------------------------------------

// Asks for a file to write. patterns is "Name|*.a;*.b|Name|*.*" (pairs of a
// description and its patterns, "|"-separated); pattern is the 1-based pair
// selected first. The chosen path, or "" when the user cancelled.
std::wstring requestSaveFile(HWND owner, const wchar_t *title, const wchar_t *patterns, const wchar_t *defaultFile,
                             int pattern);

using SaveFileRequesterHandler = std::wstring (*)(HWND owner, const wchar_t *title, const wchar_t *patterns,
                                                  const wchar_t *defaultFile, int pattern);
// Replaces the requester (nullptr puts the system's back); the previous one.
SaveFileRequesterHandler setSaveFileRequesterHandler(SaveFileRequesterHandler handler);

// ---- Printer requester and print jobs ----------------------------------------------

// What the printer requester hands out and the page calls of a print job go to.
struct PrinterDriver {
    // The device context of the printer the user chose, or 0 when cancelled.
    HDC (*request)(HWND owner);
    int (*startDoc)(HDC dc, const DOCINFOW *info);
    int (*startPage)(HDC dc);
    int (*endPage)(HDC dc);
    int (*endDoc)(HDC dc);
    int (*abortDoc)(HDC dc);
    // Frees what request handed out.
    void (*release)(HDC dc);
};

// Replaces the driver (nullptr puts the system's back); the previous one.
const PrinterDriver *setPrinterDriver(const PrinterDriver *driver);

// One print job: a printer chosen by the user, a document, pages. Whatever is
// open when it ends without end() is aborted, so a failure half-way never
// submits a document.
class PrintJob {
public:
    PrintJob() = default;
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // Shows the printer requester; false when the user cancelled it.
    bool choosePrinter(HWND owner);
    // Starts the document; false when the spooler refused it.
    bool start(const std::wstring &name);
    bool startPage();
    bool endPage();
    // Ends the document (submits it); false when that failed (it is aborted then).
    bool end();
    void abort();

    HDC dc() const { return dc_; }
    // The printable page in device pixels.
    int pageWidth() const;
    int pageHeight() const;

private:
    const PrinterDriver *driver_ = nullptr;
    HDC dc_ = nullptr;
    bool docOpen_ = false, pageOpen_ = false;
};

// ---- Start and end (runtime_start.cpp) -------------------------------------------

// The requesters' library start, on the user-interface thread: starts the
// common controls and COM (single-threaded apartment) that the system's
// requesters need; false when either refuses (COM already started in another
// apartment, say). The end undoes the COM start it made, on the same thread.
bool startRequesters();
void endRequesters();

}  // namespace rt
