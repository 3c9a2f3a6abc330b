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
#pragma once
#include <string>

// Writes one line (a line end is added).
void logSkinProblem(const std::wstring &line);

// Test seam: while a sink is set, every line also goes to it.
using SkinLogSink = void (*)(const std::wstring &line, void *context);
void setSkinLogSink(SkinLogSink sink, void *context);
