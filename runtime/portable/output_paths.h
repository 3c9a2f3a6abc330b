// output_paths.h - whether a path the program is about to write names a plain
// file. A name typed by a user or given by an application must not reach a
// device or bypass the file system's name rules: device and raw namespaces
// ("\\.\", "\\?\", "\??\", also with "/"), reserved device names in any part
// of the path (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, CLOCK$,
// also with an extension or trailing dots and spaces, as the system reads
// them), alternate data streams (a ":" other than a drive's) and control
// characters are refused.
#pragma once
#include <string_view>

namespace rt {

bool isPlainFilePath(std::wstring_view path);

}  // namespace rt
