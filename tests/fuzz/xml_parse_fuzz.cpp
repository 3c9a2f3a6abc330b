// Fuzz target: parse any bytes as an XML document; a document that parses must
// export to text that parses again into the same export.
#include "runtime/portable/xml.h"
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    rt::XmlDocument doc;
    if (rt::parseXml(data, size, doc) != rt::XmlParseResult::Ok)
        return 0;
    std::string text = rt::exportXml(doc);
    rt::XmlDocument again;
    if (rt::parseXml(text.data(), text.size(), again) != rt::XmlParseResult::Ok)
        std::abort();  // the export must always be well-formed
    if (rt::exportXml(again) != text)
        std::abort();  // and a fixed point
    return 0;
}
