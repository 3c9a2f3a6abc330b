// skin_log.h - the debug log of skin loads: what LoadSkin could not read or
// use (a document that is no skin, a foreign node, a name no control reads, a
// value the readers cannot read or read otherwise than written, a slice
// rectangle its image cannot hold, a file a value names that is missing,
// empty, no image though named as one, or unreadable), and what
// SetSkinProperty had to bound (an icon size), one line each, naming the
// file, the line and the property. The answers of LoadSkin stay as they are;
// the log says why.
//
// Each line goes to the system's debug output as "Ostrel skin: <line>", in the
// A form (OutputDebugStringA): a debugger or a debug-output viewer shows it,
// and so does Wine's "debugstr" channel (WINEDEBUG=+debugstr), which prints
// the A form only, and at most some 290 characters of it: a longer line goes
// in pieces that Wine prints whole, the line end after the last.
//
// The log never makes a load wait for another program. OutputDebugStringA
// waits up to 10 s a call for a viewer that stopped reading, and for ever for
// a program that holds the viewers' mutex; so the lines go through a bounded
// queue to a writer thread of the log's own, and the calling thread only
// queues them. When the queue is full, lines are left out until the writer
// has caught up, which then writes one line saying how many. One load writes
// at most skinLogLinesPerLoad lines, then one saying how many more there
// were. The writer ends when it has had nothing to write for a while, and at
// FreeToolkit (endSkinLog), whose queued lines are then not written; it holds
// the module while it runs, so the DLL is not unloaded under it.
#pragma once
#include <string>

// Writes one line (a line end is added).
void logSkinProblem(const std::wstring &line);

// The lines of one load: at most this many are written.
const unsigned skinLogLinesPerLoad = 100;

// The log of one load on the calling thread, for its lifetime: the lines past
// skinLogLinesPerLoad are left out, and its end writes one line naming the
// load (`what`) and how many were left out. A scope inside another counts
// with the outer one.
class SkinLogLoadScope {
public:
    explicit SkinLogLoadScope(const std::wstring &what);
    ~SkinLogLoadScope();
    SkinLogLoadScope(const SkinLogLoadScope &) = delete;
    SkinLogLoadScope &operator=(const SkinLogLoadScope &) = delete;

private:
    std::wstring what_;
    unsigned long long written_ = 0, leftOut_ = 0;
    SkinLogLoadScope *outer_;
    friend void logSkinProblem(const std::wstring &line);
};

// At FreeToolkit: lines still queued are dropped, and the writer ends as soon
// as its current line is written. Never waits for it.
void endSkinLog();

// Test seam: while a sink is set, every line written (or queued) also goes to
// it, on the calling thread.
using SkinLogSink = void (*)(const std::wstring &line, void *context);
void setSkinLogSink(SkinLogSink sink, void *context);
