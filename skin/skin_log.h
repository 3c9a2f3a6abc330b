// skin_log.h - the debug log of skin loads: what LoadSkin could not read
// (a document that is no skin, a foreign node, a value the readers cannot
// read, a file a value names that is missing, empty or of no kind the loaders
// take), one line each, naming the file, the line and the property. The
// answers of LoadSkin stay as they are; the log says why.
//
// Each line goes to the system's debug output (OutputDebugStringW: a debugger,
// a debug-output viewer, or Wine's "debugstr" channel shows it).
#pragma once
#include <string>

// Writes one line (a line end is added).
void logSkinProblem(const std::wstring &line);

// Test seam: while a sink is set, every line also goes to it.
using SkinLogSink = void (*)(const std::wstring &line, void *context);
void setSkinLogSink(SkinLogSink sink, void *context);
