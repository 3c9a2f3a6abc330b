// format_codes_fuzz.cpp - libFuzzer target for the formatted-text code parser.
// Bytes are read as UTF-16 code units; the parser must stay inside the text and
// never make a text longer than its input.
#include "core/portable/format_codes.h"
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(&text[0], data, text.size() * 2);
    std::vector<formatcodes::Step> steps = formatcodes::parseFormatCodes(text);
    size_t total = 0;
    for (size_t i = 0; i < steps.size(); i++) {
        // Only the last step may lack a code.
        if (steps[i].code == formatcodes::Code::End && i + 1 != steps.size())
            std::abort();
        if (steps[i].linkText.size() > text.size())
            std::abort();
        total += steps[i].segment.size();
    }
    if (total > text.size() || formatcodes::stripFormatCodes(text).size() != total)
        std::abort();
    return 0;
}
