// skin_log.cpp - the debug log of skin loads (see skin_log.h).
#include "skin/skin_log.h"
#include <windows.h>
#include <string>

namespace {

struct SkinLog {
    SkinLogSink sink = nullptr;
    void *context = nullptr;
};

// Set by tests alone, while no load runs: loads on any thread read it.
SkinLog &skinLog()
{
    static SkinLog log;
    return log;
}

// The characters Wine's "debugstr" channel prints for a byte: escapes for the
// line ends, tab, quote and backslash, four for any other byte outside ASCII's
// printable range.
size_t printedWidth(unsigned char c)
{
    if (c == '\n' || c == '\r' || c == '\t' || c == '"' || c == '\\')
        return 2;
    return c < ' ' || c >= 127 ? 4 : 1;
}

// Wine prints some 290 characters of one call and an ellipsis for the rest;
// a piece of this width is printed whole.
const size_t wholePieceWidth = 280;

// Writes a line to the system's debug output in the A form (OutputDebugStringA),
// in the ANSI code page, as the system converts the W form for debug-output
// viewers: Wine's "debugstr" channel prints the A form only. A line Wine would
// cut goes in pieces, each printed whole, never splitting a double-byte
// character; the line end comes with the last piece.
void writeDebugLine(const std::wstring &line)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, line.data(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, line.data(), int(line.size()), &text[0], size, nullptr, nullptr);
    text += '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start, width = 0;
        while (end < text.size()) {
            const size_t bytes = IsDBCSLeadByte(BYTE(text[end])) && end + 1 < text.size() ? 2 : 1;
            size_t adds = 0;
            for (size_t i = 0; i < bytes; ++i)
                adds += printedWidth(static_cast<unsigned char>(text[end + i]));
            if (width + adds > wholePieceWidth && end > start)
                break;
            width += adds;
            end += bytes;
        }
        OutputDebugStringA(text.substr(start, end - start).c_str());
        start = end;
    }
}

}  // namespace

void logSkinProblem(const std::wstring &line)
{
    writeDebugLine(L"Ostrel skin: " + line);
    const SkinLog &log = skinLog();
    if (log.sink)
        log.sink(line, log.context);
}

void setSkinLogSink(SkinLogSink sink, void *context)
{
    skinLog() = {sink, context};
}
