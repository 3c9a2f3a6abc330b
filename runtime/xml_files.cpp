// xml_files.cpp - XML documents read from and written to files (see xml.h).
#include "runtime/files.h"
#include "runtime/xml.h"

namespace rt {

XmlParseResult loadXmlFile(const std::wstring &path, XmlDocument &document, bool *exists)
{
    document = XmlDocument();
    std::vector<unsigned char> bytes;
    bool read = readWholeFile(path, bytes, maxXmlBytes + 1);
    if (exists)
        *exists = read && !bytes.empty();
    if (!read) {
        // Tell an oversized file apart from a missing one.
        return fileSize(path) > std::int64_t(maxXmlBytes) ? XmlParseResult::TooLarge : XmlParseResult::Malformed;
    }
    return parseXml(bytes.data(), bytes.size(), document);
}

bool saveXmlFile(const std::wstring &path, const XmlDocument &document)
{
    if (document.empty())
        return false;
    std::string text = exportXml(document);
    return writeWholeFile(path, text.data(), text.size());
}

}  // namespace rt
