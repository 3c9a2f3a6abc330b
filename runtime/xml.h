// xml.h - XML documents (the tree, parser and export of portable/xml.h) read
// from and written to files.
#pragma once
#include "runtime/portable/xml.h"

namespace rt {

// Reads and parses a file; a missing, empty or unreadable file is Malformed
// unless exists is given, which then tells whether the file had any bytes.
XmlParseResult loadXmlFile(const std::wstring &path, XmlDocument &document, bool *exists = nullptr);
// Writes the export of the document; false when it cannot be written.
bool saveXmlFile(const std::wstring &path, const XmlDocument &document);

}  // namespace rt
