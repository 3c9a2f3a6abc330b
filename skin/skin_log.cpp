// skin_log.cpp - the debug log of skin loads (see skin_log.h).
//
// Sections: the record / the debug output / the writer thread / the lines.
#include "skin/skin_log.h"
#include <windows.h>
#include <deque>
#include <memory>
#include <new>
#include <string>

namespace {

// ---- The record ---------------------------------------------------------------------

// Lines waiting for the writer: enough for a few loads' worth while a viewer
// makes each line wait.
const size_t queuedLinesLimit = 256;
// The writer ends after this long with nothing to write; the next line starts another.
const DWORD writerIdleMilliseconds = 2000;

// Shared by the threads that log and the writer. The writer holds its own
// reference, so the record outlives the static that points to it (the end of
// a program linked with the toolkit destroys statics while the writer may
// still wait in OutputDebugStringA).
struct SkinLogQueue {
    SRWLOCK lock = SRWLOCK_INIT;  // guards every field below
    CONDITION_VARIABLE more = CONDITION_VARIABLE_INIT;
    std::deque<std::wstring> lines;  // oldest first
    // Lines refused while the queue was full. While above 0, every new line is
    // refused too, until the writer has written the queue and one line saying
    // how many were left out: the lines written stay in order.
    unsigned long long leftOut = 0;
    bool writerRunning = false;  // set by the thread that starts it, cleared by the writer as it ends
    bool ending = false;         // endSkinLog: the writer ends once the queue is empty, without idling
};

struct SkinLog {
    SkinLogSink sink = nullptr;
    void *context = nullptr;
    std::shared_ptr<SkinLogQueue> queue = std::make_shared<SkinLogQueue>();
};

// The sink is set by tests alone, while no load runs: loads on any thread read it.
SkinLog &skinLog()
{
    static SkinLog log;
    return log;
}

// The load whose lines the calling thread writes (a plain pointer: see
// runtime/thread_objects.h on thread_local).
thread_local SkinLogLoadScope *currentLoadLog = nullptr;

// ---- The debug output -----------------------------------------------------------------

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

// ---- The writer thread ------------------------------------------------------------------

struct WriterStart {
    std::shared_ptr<SkinLogQueue> queue;
    HMODULE module;  // a reference of the writer's own to the module it runs in
};

// Writes the queued lines, each outside the lock, until the queue has been
// empty for writerIdleMilliseconds or endSkinLog asked it to end.
void writeQueuedLines(SkinLogQueue &queue)
{
    AcquireSRWLockExclusive(&queue.lock);
    for (;;) {
        if (queue.lines.empty() && queue.leftOut == 0) {
            if (queue.ending)
                break;
            if (!SleepConditionVariableSRW(&queue.more, &queue.lock, writerIdleMilliseconds, 0) &&
                queue.lines.empty() && queue.leftOut == 0)
                break;
            continue;
        }
        std::wstring line;
        try {
            if (!queue.lines.empty()) {
                line = L"Ostrel skin: " + queue.lines.front();
                queue.lines.pop_front();
            } else {
                line = L"Ostrel skin: the debug output did not take the skin log in time: " +
                       std::to_wstring(queue.leftOut) + L" lines left out";
                queue.leftOut = 0;
            }
        } catch (const std::bad_alloc &) {
            if (!queue.lines.empty())
                queue.lines.pop_front();
            else
                queue.leftOut = 0;
            continue;
        }
        ReleaseSRWLockExclusive(&queue.lock);
        writeDebugLine(line);
        AcquireSRWLockExclusive(&queue.lock);
    }
    queue.writerRunning = false;
    queue.ending = false;
    ReleaseSRWLockExclusive(&queue.lock);
}

DWORD WINAPI skinLogWriterThreadMain(void *argument)
{
    WriterStart *start = static_cast<WriterStart *>(argument);
    const HMODULE module = start->module;
    writeQueuedLines(*start->queue);
    delete start;
    // The module may be unloaded the moment its reference goes: it goes as the
    // thread ends, with no code of the module left to run.
    FreeLibraryAndExitThread(module, 0);
}

// Starts the writer; called with the queue's lock held and no writer running.
// False when no thread could be made.
bool startWriter(const std::shared_ptr<SkinLogQueue> &queue)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&skinLogWriterThreadMain),
                            &module))
        return false;
    WriterStart *start = new (std::nothrow) WriterStart{queue, module};
    HANDLE thread = start ? CreateThread(nullptr, 0, skinLogWriterThreadMain, start, 0, nullptr) : nullptr;
    if (!thread) {
        delete start;
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    return true;
}

// Hands a line to the writer without waiting for it: the lock is only ever
// held for a queue operation, never across a write.
void queueLine(const std::wstring &line)
{
    const std::shared_ptr<SkinLogQueue> &queue = skinLog().queue;
    AcquireSRWLockExclusive(&queue->lock);
    bool queued = false;
    if (queue->leftOut == 0 && queue->lines.size() < queuedLinesLimit) {
        try {
            queue->lines.push_back(line);
            queued = true;
        } catch (const std::bad_alloc &) {
        }
    }
    if (queued && !queue->writerRunning) {
        queue->writerRunning = startWriter(queue);
        if (!queue->writerRunning) {
            queue->lines.pop_back();
            queued = false;
        }
    }
    if (!queued)
        ++queue->leftOut;
    else
        WakeConditionVariable(&queue->more);
    ReleaseSRWLockExclusive(&queue->lock);
}

// A line to the debug output and to the test sink.
void writeLine(const std::wstring &line)
{
    queueLine(line);
    const SkinLog &log = skinLog();
    if (log.sink)
        log.sink(line, log.context);
}

}  // namespace

// ---- The lines ------------------------------------------------------------------------------

void logSkinProblem(const std::wstring &line)
{
    if (SkinLogLoadScope *load = currentLoadLog) {
        if (load->written_ >= skinLogLinesPerLoad) {
            ++load->leftOut_;
            return;
        }
        ++load->written_;
    }
    writeLine(line);
}

SkinLogLoadScope::SkinLogLoadScope(const std::wstring &what) : what_(what), outer_(currentLoadLog)
{
    if (!outer_)
        currentLoadLog = this;
}

SkinLogLoadScope::~SkinLogLoadScope()
{
    if (outer_)
        return;
    currentLoadLog = nullptr;
    if (leftOut_ == 0)
        return;
    try {
        writeLine(what_ + L": " + std::to_wstring(leftOut_) + L" more lines left out (a load writes its first " +
                  std::to_wstring(skinLogLinesPerLoad) + L")");
    } catch (const std::bad_alloc &) {
    }
}

void endSkinLog()
{
    SkinLogQueue &queue = *skinLog().queue;
    AcquireSRWLockExclusive(&queue.lock);
    queue.lines.clear();
    queue.leftOut = 0;
    queue.ending = queue.writerRunning;
    WakeConditionVariable(&queue.more);
    ReleaseSRWLockExclusive(&queue.lock);
}

void setSkinLogSink(SkinLogSink sink, void *context)
{
    SkinLog &log = skinLog();
    log.sink = sink;
    log.context = context;
}
