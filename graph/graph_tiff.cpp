// graph_tiff.cpp - saving a Graph as a TIFF file that states the resolution
// of its quality level.
//
// GDI+ encodes the page picture (LZW asked for; some GDI+ builds write it
// uncompressed all the same), then the three resolution values of directory
// 0 are set in place (graph/portable/tiff_resolution.h plans the writes). The
// file is written under a temporary name in the target's folder and put in
// place with one rename once it is complete, so a failed save leaves an
// existing file as it was. Failures inside the chain are composed into a
// report text by reportImageError and go no further; the user sees only the
// box of a target that cannot be replaced.
#include "graph/graph_output.h"
#include "graph/graph.h"
#include "ostrel.h"
#include "core/message_boxes.h"
#include "core/system_access.h"
#include "graph/graph_support.h"
#include "graph/portable/tiff_resolution.h"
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
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  buffer, 1024, nullptr);
    return std::wstring(buffer, length);
}

const wchar_t *gdiPlusStatusText(int32_t code)
{
    static const wchar_t *const texts[] = {
        nullptr,  // 0: the system's text, below
        L"Generic error", L"Invalid parameter", L"Out of memory", L"Object busy", L"Insufficient buffer",
        L"Not implemented", nullptr /* 7: Win32, below */, L"Wrong state", L"Aborted", L"File not found",
        L"Value overflow", L"Access denied", L"Unknown image format", L"Font family not found",
        L"Font style not found", L"Not TrueType font", L"Unsupported Gdiplus version", L"Gdiplus not initialized",
        L"Property not found", L"Property not supported"};
    return code >= 0 && code < int32_t(std::size(texts)) ? texts[code] : nullptr;
}

} // namespace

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

int saveBitmapAsTIFF(const wchar_t *fileName, HBITMAP bitmap, int compression)
{
    const GdiPlusImagingEntries &gp = gdiPlusImagingEntries;
    if (GetEncoderCLSID(L"image/tiff", tiffEncoderClsid) < 0) {
        reportImageError(L"GetEncoderCLSID() procedure failed.", {1, 0});
        return 0;
    }
    static const GUID encoderCompression = {0xE09D739D, 0xCCD4, 0x44EE, {0x8E, 0xBA, 0x3F, 0xBF, 0x8B, 0xE4, 0xFC, 0x58}};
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
        DeleteFileW(fileName);
        status = gp.GdipSaveImageToFile(image, fileName, reinterpret_cast<const CLSID *>(tiffEncoderClsid),
                                        &parameters);
        if (status != GpOk) {
            message = L"GdipSaveImageToFile() failed.";
            kept = status;
        }
        gp.GdipDisposeImage(image);
    }
    if (message) {
        reportImageError(message, {2, kept});
        return 0;
    }
    return 1;
}

// ---- Resolution fields ----------------------------------------------------------------------

int setTIFFResolution(const wchar_t *fileName, int dotsPerInch)
{
    HANDLE file = CreateFileW(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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
    switch (plan) {
    case TiffPatchResult::Planned: {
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
        break;
    }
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
    CloseHandle(file);
    return result;
}

int saveTIFFWithResolution(HBITMAP bitmap, const wchar_t *fileName, int compression, int dotsPerInch)
{
    if (!saveBitmapAsTIFF(fileName, bitmap, compression))
        return 0;
    return setTIFFResolution(fileName, dotsPerInch);
}

// ---- SaveGraphAsTIFF ------------------------------------------------------------------------

namespace {

// A new empty file beside the target, for the picture to be written under
// until it is complete; "" when none could be made.
std::wstring makeTemporaryBeside(const std::wstring &target)
{
    std::wstring folder = rt::pathFolderPart(target);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = folder + L"~ostrel" + rt::hexText(GetCurrentProcessId()) + L"_" +
                            rt::hexText(GetTickCount() ^ ++counter) + L".tmp";
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return L"";
    }
    return L"";
}

} // namespace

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
    // A name from an application or a user never reaches a device.
    if (!rt::isPlainFilePath(name)) {
        reportImageError(L"Not a file name.", {1, 0});
        return 0;
    }

    int result = 0;
    {
        GraphPageImage page;
        if (renderGraphPage(*graph, quality, page)) {
            std::wstring temporary = makeTemporaryBeside(name);
            if (temporary.empty()) {
                reportImageError(L"Can't create file.", {0, 0});
            } else if (!saveTIFFWithResolution(page.bitmap, temporary.c_str(), 2,
                                               int(qualityLevelArray[quality].dotsPerInch))) {
                DeleteFileW(temporary.c_str());
            } else if (!MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                DWORD error = GetLastError();
                DeleteFileW(temporary.c_str());
                if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
                    showErrorMessage(L"Error: File / Directory already exists and could not delete.", 0);
                SetLastError(error);
                reportImageError(L"Can't replace file.", {0, 0});
            } else {
                result = 1;
            }
        }
    }
    SetCursor(graphArrowCursor);
    return result;
}
