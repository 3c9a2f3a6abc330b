// skin_log.cpp - the debug log of skin loads (see skin_log.h).
#include "skin/skin_log.h"
#include <windows.h>

namespace {

struct SkinLog {
    SkinLogSink sink = nullptr;
    void *context = nullptr;
};

// Written under the skin tree's lock (loads hold it), set by tests alone.
SkinLog &skinLog()
{
    static SkinLog log;
    return log;
}

}  // namespace

void logSkinProblem(const std::wstring &line)
{
    OutputDebugStringW((L"Ostrel skin: " + line + L"\n").c_str());
    const SkinLog &log = skinLog();
    if (log.sink)
        log.sink(line, log.context);
}

void setSkinLogSink(SkinLogSink sink, void *context)
{
    skinLog() = {sink, context};
}
