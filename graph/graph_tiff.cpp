// graph_tiff.cpp - saving a Graph as a TIFF file that states the resolution
// of its quality level.
//
// GDI+ encodes the page picture into memory (LZW asked for; some GDI+ builds
// write it uncompressed all the same), the three resolution values of
// directory 0 are set in those bytes (graph/portable/tiff_resolution.h plans
// the writes), and the bytes are written by rt::writeFileReplacing: under an
// unpredictable temporary name beside the target, put in place with one rename
// once complete. The encoder never writes a file itself, so a full drive or a
// failed write is an ordinary failure that leaves an existing file as it was.
// Failures inside the chain are composed into a report text by
// reportImageError. SaveGraphAsTIFF shows the user one "Error!" box for each
// failure once it has a file name, whatever the cause: the box names the file
// and says what kept it from being written.
#include "graph/graph_output.h"
#include "graph/graph.h"
#include "ostrel.h"
#include "core/message_boxes.h"
#include "core/system_access.h"
#include "graph/graph_support.h"
#include "graph/portable/tiff_resolution.h"
#include "runtime/files.h"
#include "runtime/portable/output_paths.h"
#include "runtime/portable/strings.h"
#include "runtime/requesters.h"
#include <objbase.h>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <vector>

unsigned char tiffEncoderClsid[16];

// ---- Reports --------------------------------------------------------------------------------

namespace {

std::wstring lastErrorText()
{
    wchar_t buffer[1025] = {};
    DWORD error = GetLastError();
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  1024, nullptr);
    return std::wstring(buffer, length);
}

const wchar_t *gdiPlusStatusText(int32_t code)
{
    static const wchar_t *const texts[] = {nullptr,  // 0: the system's text, below
                                           L"Generic error",
                                           L"Invalid parameter",
                                           L"Out of memory",
                                           L"Object busy",
                                           L"Insufficient buffer",
                                           L"Not implemented",
                                           nullptr /* 7: Win32, below */,
                                           L"Wrong state",
                                           L"Aborted",
                                           L"File not found",
                                           L"Value overflow",
                                           L"Access denied",
                                           L"Unknown image format",
                                           L"Font family not found",
                                           L"Font style not found",
                                           L"Not TrueType font",
                                           L"Unsupported Gdiplus version",
                                           L"Gdiplus not initialized",
                                           L"Property not found",
                                           L"Property not supported"};
    return code >= 0 && code < int32_t(std::size(texts)) ? texts[code] : nullptr;
}

}  // namespace

int reportImageError(const wchar_t *message, const ImageErrorStatus &status, std::wstring *text)
{
    std::wstring detail;
    if (status.kind == 1) {
        detail = L"The image could not be written.";
    } else if (status.kind == 2) {
        if (status.code == 0)
            detail = lastErrorText();
        else if (status.code == 7)
            detail = L"Win32 Error: " + lastErrorText();
        else if (const wchar_t *known = gdiPlusStatusText(status.code))
            detail = known;
    } else {
        detail = lastErrorText();
    }
    std::wstring report = std::wstring(message ? message : L"") + L" " + detail;
    if (text)
        *text = report;
    return 0;
}

// ---- Encoding -------------------------------------------------------------------------------

int GetEncoderCLSID(const wchar_t *mimeType, unsigned char *clsid)
{
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    if (!mimeType || !clsid || !gp.GdipGetImageEncodersSize || !gp.GdipGetImageEncoders) {
        reportImageError(L"GdipGetImageEncodersSize() failed.", {2, 18});
        return -1;
    }
    UINT count = 0, size = 0;
    GpStatus status = gp.GdipGetImageEncodersSize(&count, &size);
    if (size == 0 || status != GpOk) {
        reportImageError(L"GdipGetImageEncodersSize() failed.", {2, status});
        return -1;
    }
    // The list is the records followed by their texts.
    if (uint64_t(count) * sizeof(GpImageCodecInfo) > size) {
        reportImageError(L"GdipGetImageEncodersSize() failed.", {1, 0});
        return -1;
    }
    auto *codecs = static_cast<GpImageCodecInfo *>(CoTaskMemAlloc(size));
    if (!codecs) {
        reportImageError(L"CoTaskMemAlloc() failed.", {0, 0});
        return -1;
    }
    int found = -1;
    status = gp.GdipGetImageEncoders(count, size, codecs);
    if (status == GpOk) {
        for (UINT i = 0; i < count; ++i)
            if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
                std::memcpy(clsid, &codecs[i].Clsid, 16);
                found = int(i);  // the last match wins
            }
    }
    CoTaskMemFree(codecs);
    if (status != GpOk) {
        reportImageError(L"GdipGetImageEncoders() failed.", {2, status});
        return -1;
    }
    return found;
}

namespace {

// A picture encoded into global memory: the stream GDI+ wrote and its bytes,
// locked, which the resolution patch changes in place.
class EncodedImage {
public:
    EncodedImage() = default;
    ~EncodedImage()
    {
        if (bytes_)
            GlobalUnlock(global_);
        if (stream_)
            stream_->Release();
    }
    EncodedImage(const EncodedImage &) = delete;
    EncodedImage &operator=(const EncodedImage &) = delete;

    // A new empty stream; false when none could be made.
    bool open() { return CreateStreamOnHGlobal(nullptr, TRUE, &stream_) == S_OK; }
    IStream *stream() const { return stream_; }
    // Locks what the encoder wrote; false when it cannot be reached.
    bool lock()
    {
        STATSTG stat = {};
        if (stream_->Stat(&stat, STATFLAG_NONAME) != S_OK || GetHGlobalFromStream(stream_, &global_) != S_OK)
            return false;
        if (stat.cbSize.QuadPart > GlobalSize(global_))
            return false;
        bytes_ = static_cast<unsigned char *>(GlobalLock(global_));
        size_ = std::size_t(stat.cbSize.QuadPart);
        return bytes_ != nullptr;
    }
    unsigned char *bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    IStream *stream_ = nullptr;
    HGLOBAL global_ = nullptr;
    unsigned char *bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Encodes the bitmap with the GDI+ TIFF encoder and the compression value
// into memory. 1 or 0 (reported).
int encodeBitmapAsTIFF(HBITMAP bitmap, int compression, EncodedImage &encoded)
{
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    if (GetEncoderCLSID(L"image/tiff", tiffEncoderClsid) < 0) {
        reportImageError(L"GetEncoderCLSID() procedure failed.", {1, 0});
        return 0;
    }
    static const GUID encoderCompression = {
        0xE09D739D, 0xCCD4, 0x44EE, {0x8E, 0xBA, 0x3F, 0xBF, 0x8B, 0xE4, 0xFC, 0x58}};
    LONG value = compression;
    GpEncoderParameters parameters = {};
    parameters.Count = 1;
    parameters.Parameter[0].Guid = encoderCompression;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = 4;  // LONG
    parameters.Parameter[0].Value = &value;

    const wchar_t *message = nullptr;
    GpStatus kept = GpOk;
    GpBitmap *image = nullptr;
    GpStatus status = gp.GdipCreateBitmapFromHBITMAP ? gp.GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) : 18;
    if (status != GpOk || !image) {
        message = L"GdipCreateBitmapFromHBITMAP() failed.";
        kept = status;
    } else {
        if (!encoded.open()) {
            message = L"CreateStreamOnHGlobal() failed.";
            kept = 3;
        } else {
            status = gp.GdipSaveImageToStream
                         ? gp.GdipSaveImageToStream(image, encoded.stream(),
                                                    reinterpret_cast<const CLSID *>(tiffEncoderClsid), &parameters)
                         : 18;
            if (status != GpOk) {
                message = L"GdipSaveImageToStream() failed.";
                kept = status;
            } else if (!encoded.lock()) {
                message = L"GetHGlobalFromStream() failed.";
                kept = 3;
            }
        }
        gp.GdipDisposeImage(image);
    }
    if (message) {
        reportImageError(message, {2, kept});
        return 0;
    }
    return 1;
}

// Reports a resolution patch that could not be planned.
void reportTiffPatch(TiffPatchResult plan)
{
    switch (plan) {
    case TiffPatchResult::Planned:
        break;
    case TiffPatchResult::TooShort:
        reportImageError(L"IFDOffset past end of file.", {1, 0});
        break;
    case TiffPatchResult::NotTiff:
        reportImageError(L"Not a TIFF file.", {1, 0});
        break;
    case TiffPatchResult::DirectoryOutside:
        reportImageError(L"Offset past end of file.", {1, 0});
        break;
    case TiffPatchResult::NoEntries:
        reportImageError(L"Field count not found.", {1, 0});
        break;
    case TiffPatchResult::FieldsNotFound:
        reportImageError(L"Resolution fields not found.", {1, 0});
        break;
    case TiffPatchResult::ReadFailed:
        reportImageError(L"Can't read file.", {0, 0});
        break;
    }
}

// Sets the resolution fields in the encoded bytes. 1 or 0 (reported).
int patchTIFFResolution(EncodedImage &encoded, int dotsPerInch)
{
    unsigned char *bytes = encoded.bytes();
    const uint64_t size = encoded.size();
    auto read = [&](uint64_t offset, void *into, size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(into, bytes + offset, count);
        return true;
    };
    std::vector<TiffPatchWrite> writes;
    TiffPatchResult plan = planTiffResolutionPatch(read, size, uint32_t(dotsPerInch), writes);
    if (plan != TiffPatchResult::Planned) {
        reportTiffPatch(plan);
        return 0;
    }
    for (const TiffPatchWrite &w : writes) {
        if (w.offset > size || w.bytes.size() > size - w.offset) {
            reportImageError(L"Offset past end of file.", {1, 0});
            return 0;
        }
        std::memcpy(bytes + w.offset, w.bytes.data(), w.bytes.size());
    }
    return 1;
}

// How a TIFF save ended.
enum class TiffSaveResult { Saved, Failed, TargetRefused };

// What kept a save from being written, for the user.
const wchar_t *const targetRefusedCause = L"File / Directory already exists and could not delete.";

// Encodes the bitmap, sets its resolution (dotsPerInch 0: as encoded) and
// writes the file whole. cause (when given) receives what failed.
TiffSaveResult saveTIFF(HBITMAP bitmap, const std::wstring &fileName, int compression, int dotsPerInch,
                        std::wstring *cause = nullptr)
{
    auto failed = [&](const wchar_t *why) {
        if (cause)
            *cause = why;
        return TiffSaveResult::Failed;
    };
    EncodedImage encoded;
    if (!encodeBitmapAsTIFF(bitmap, compression, encoded))
        return failed(L"The image could not be encoded.");
    if (dotsPerInch && !patchTIFFResolution(encoded, dotsPerInch))
        return failed(L"The image's resolution could not be set.");
    switch (rt::writeFileReplacing(fileName, encoded.bytes(), encoded.size())) {
    case rt::WriteResult::Written:
        return TiffSaveResult::Saved;
    case rt::WriteResult::TargetRefused:
        reportImageError(L"Can't replace file.", {0, 0});
        if (cause)
            *cause = targetRefusedCause;
        return TiffSaveResult::TargetRefused;
    case rt::WriteResult::NotAFilePath:
        reportImageError(L"Not a file name.", {1, 0});
        return failed(L"Not a file name.");
    case rt::WriteResult::Failed:
        break;
    }
    // The system's own words for the error of the write (a folder that does
    // not exist, a full drive, access denied).
    std::wstring report;
    reportImageError(L"Can't write file.", {0, 0}, &report);
    while (!report.empty() && (report.back() == L'\n' || report.back() == L'\r' || report.back() == L' '))
        report.pop_back();
    if (cause)
        *cause = report;
    return TiffSaveResult::Failed;
}

}  // namespace

// ---- Resolution fields ----------------------------------------------------------------------

int setTIFFResolution(const wchar_t *fileName, int dotsPerInch)
{
    HANDLE file =
        CreateFileW(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reportImageError(L"Can't open file.", {0, 0});
        return 0;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        reportImageError(L"Can't open file.", {0, 0});
        CloseHandle(file);
        return 0;
    }
    auto seek = [&](uint64_t offset) {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(offset);
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
    };
    auto read = [&](uint64_t offset, void *into, size_t count) {
        DWORD got = 0;
        return seek(offset) && ReadFile(file, into, DWORD(count), &got, nullptr) && got == count;
    };
    std::vector<TiffPatchWrite> writes;
    TiffPatchResult plan = planTiffResolutionPatch(read, uint64_t(size.QuadPart), uint32_t(dotsPerInch), writes);
    int result = 0;
    if (plan == TiffPatchResult::Planned) {
        bool written = true;
        for (const TiffPatchWrite &w : writes) {
            DWORD put = 0;
            written = written && seek(w.offset) &&
                      WriteFile(file, w.bytes.data(), DWORD(w.bytes.size()), &put, nullptr) && put == w.bytes.size();
        }
        if (written && FlushFileBuffers(file))
            result = 1;
        else
            reportImageError(L"Can't write file.", {0, 0});
    } else {
        reportTiffPatch(plan);
    }
    CloseHandle(file);
    return result;
}

// ---- SaveGraphAsTIFF ------------------------------------------------------------------------

int SaveGraphAsTIFF(INT_PTR value, const wchar_t *fileName, int quality)
{
    Graph *graph = graphForOutput(value, quality, GRAPH_CMD_SAVE);
    if (!graph)
        return 0;
    HWND frame = graph->frameWindow;
    std::wstring name = fileName ? fileName : L"";
    if (name.empty()) {
        name = rt::requestSaveFile(GetAncestor(frame, GA_ROOT), L"Save As TIFF image...",
                                   L"TIFF image file (*.tiff;*.tif)|*.tiff;*.tif|All files (*.*)|*.*", nullptr, 1);
        if (name.empty())
            return 0;
        // The requester ran a message loop: the Graph may have gone meanwhile.
        graph = findGraph(reinterpret_cast<INT_PTR>(frame));
        if (!graph)
            return 0;
    }
    if (rt::pathExtension(name).empty())
        name += L".tiff";
    // Every failure from here on is shown, naming the file.
    auto fail = [&](const std::wstring &cause) {
        showErrorMessage((L"Error: Could not save \"" + name + L"\". " + cause).c_str(), 0);
    };
    // A name from an application or a user never reaches a device.
    if (!rt::isPlainFilePath(name)) {
        reportImageError(L"Not a file name.", {1, 0});
        fail(L"Not a file name.");
        return 0;
    }

    // A target that the system would refuse to delete is never replaced: a
    // folder, a read-only file, a file open elsewhere without delete sharing.
    int result = 0;
    {
        GraphPageImage page;
        if (!renderGraphPage(*graph, quality, page)) {
            fail(L"The Graph could not be drawn for it.");
        } else if (rt::writeTargetAt(name) == rt::WriteTarget::Refused) {
            reportImageError(L"Can't replace file.", {0, 0});
            fail(targetRefusedCause);
        } else {
            std::wstring cause;
            if (saveTIFF(page.bitmap, name, 2, int(qualityLevelArray[quality].dotsPerInch), &cause) ==
                TiffSaveResult::Saved)
                result = 1;
            else
                fail(cause);
        }
    }
    SetCursor(graphArrowCursor);
    return result;
}
