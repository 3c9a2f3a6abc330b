// requesters.cpp - see requesters.h.
#include "runtime/requesters.h"
#include <commdlg.h>
#include <commctrl.h>
#include <objbase.h>
#include <atomic>
#include <vector>

namespace rt {

// ---- Save-file requester --------------------------------------------------------

namespace {

std::atomic<SaveFileRequesterHandler> saveFileHandler{nullptr};

std::wstring systemSaveFile(HWND owner, const wchar_t *title, const wchar_t *patterns, const wchar_t *defaultFile,
                            int pattern)
{
    // The filter wants its pairs separated by zeros and ends with two.
    std::wstring filter = patterns ? patterns : L"";
    // "Text|*.txt" becomes "Text", zero, "*.txt", and the zeros pushed below close the last string
    // and the list.
    for (wchar_t &c : filter)
        if (c == L'|')
            c = L'\0';
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    // The buffer works both ways: it carries the default name in and the chosen path out.
    std::vector<wchar_t> file(32768, L'\0');
    // Copying at most size - 1 characters keeps the last zero, so an overlong default is cut but
    // still terminated.
    if (defaultFile)
        wcsncpy(file.data(), defaultFile, file.size() - 1);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    // The index is 1-based, so 0 or a negative pattern falls back to the first pair.
    ofn.nFilterIndex = DWORD(pattern > 0 ? pattern : 1);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrTitle = title;
    // OFN_NOCHANGEDIR keeps browsing in the dialog from moving the process's current directory,
    // which relative paths depend on.
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // A dialog error also returns zero here, so the caller sees it as a cancel.
    if (!GetSaveFileNameW(&ofn))
        return L"";
    return file.data();
}

}  // namespace

std::wstring requestSaveFile(HWND owner, const wchar_t *title, const wchar_t *patterns, const wchar_t *defaultFile,
                             int pattern)
{
    if (SaveFileRequesterHandler handler = saveFileHandler.load())
        return handler(owner, title, patterns, defaultFile, pattern);
    return systemSaveFile(owner, title, patterns, defaultFile, pattern);
}

SaveFileRequesterHandler setSaveFileRequesterHandler(SaveFileRequesterHandler handler)
{
    return saveFileHandler.exchange(handler);
}

// ---- Printer requester and print jobs ----------------------------------------------

namespace {

HDC systemRequestPrinter(HWND owner)
{
    PRINTDLGW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    if (!PrintDlgW(&dialog))
        return nullptr;
    // The dialog allocates these two global blocks and leaves them to the caller; the device
    // context does not need them afterwards.
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    return dialog.hDC;
}

void systemRelease(HDC dc)
{
    DeleteDC(dc);
}

// The entries are positional and must stay in the field order of PrinterDriver.
const PrinterDriver systemDriver = {systemRequestPrinter, StartDocW, StartPage, EndPage, EndDoc, AbortDoc,
                                    systemRelease};
std::atomic<const PrinterDriver *> printerDriver{nullptr};

}  // namespace

const PrinterDriver *setPrinterDriver(const PrinterDriver *driver)
{
    return printerDriver.exchange(driver);
}

// Aborting comes before the release because abortDoc still needs the device context.
PrintJob::~PrintJob()
{
    abort();
    if (dc_ && driver_)
        driver_->release(dc_);
}

bool PrintJob::choosePrinter(HWND owner)
{
    const PrinterDriver *chosen = printerDriver.load();
    // The driver is fixed here for the whole job, so a later setPrinterDriver() cannot send this
    // device context to another driver's calls.
    driver_ = chosen ? chosen : &systemDriver;
    dc_ = driver_->request(owner);
    return dc_ != nullptr;
}

bool PrintJob::start(const std::wstring &name)
{
    if (!dc_ || docOpen_)
        return false;
    DOCINFOW info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = name.c_str();
    docOpen_ = driver_->startDoc(dc_, &info) > 0;
    return docOpen_;
}

bool PrintJob::startPage()
{
    if (!docOpen_ || pageOpen_)
        return false;
    pageOpen_ = driver_->startPage(dc_) > 0;
    return pageOpen_;
}

bool PrintJob::endPage()
{
    if (!pageOpen_)
        return false;
    // Cleared before the call, so the page counts as closed even when endPage fails, and
    // startPage() or end() may follow.
    pageOpen_ = false;
    return driver_->endPage(dc_) > 0;
}

bool PrintJob::end()
{
    // A page still open means the document is incomplete: start(), startPage(), end() aborts the
    // job and returns false.
    if (!docOpen_ || pageOpen_) {
        abort();
        return false;
    }
    // Cleared first so that the destructor's abort() leaves a submitted document alone; the
    // failure path below therefore calls abortDoc directly.
    docOpen_ = false;
    if (driver_->endDoc(dc_) > 0)
        return true;
    driver_->abortDoc(dc_);
    return false;
}

// Does nothing without an open document, so it may be called repeatedly; the device context stays
// held until destruction.
void PrintJob::abort()
{
    if (docOpen_)
        driver_->abortDoc(dc_);
    docOpen_ = pageOpen_ = false;
}

int PrintJob::pageWidth() const
{
    return dc_ ? GetDeviceCaps(dc_, HORZRES) : 0;
}

int PrintJob::pageHeight() const
{
    return dc_ ? GetDeviceCaps(dc_, VERTRES) : 0;
}

// ---- Start and end -----------------------------------------------------------------

namespace {
// Whether this runtime's start initialised COM on its thread (so that its end
// owes the matching uninitialisation).
bool comStarted = false;
}  // namespace

bool startRequesters()
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES |
                                                 ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
    const bool controls = InitCommonControlsEx(&icc) != FALSE;
    // The guard keeps repeated starts to one COM initialisation, matching the single
    // CoUninitialize at the end. SUCCEEDED also accepts S_FALSE (COM already initialised on this
    // thread in the same mode), which owes an uninitialisation too.
    if (!comStarted)
        comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // False can come from the controls alone while COM did start, so endRequesters() is still
    // needed after a failed start.
    return controls && comStarted;
}

void endRequesters()
{
    if (comStarted)
        CoUninitialize();
    // Resetting the flag makes a second end harmless and lets a later start initialise COM again.
    comStarted = false;
}

}  // namespace rt
