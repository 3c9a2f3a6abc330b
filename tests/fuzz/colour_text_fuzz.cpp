// Fuzz target: colour text and the integer reader on arbitrary wide texts.
// Every input byte pair becomes one wide character, so texts reach both the
// grammar's ASCII and characters beyond it. The lookups check their arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "core/portable/colour_text.h"

namespace {

int64_t systemColour(int index)
{
    if (index < 0 || index > 30)
        std::abort();
    return index;
}

int64_t uiColour(int style, int role, int mode)
{
    if (role < 0 || role >= COLOUR_ROLE_COUNT || mode < 0 || mode > 9)
        std::abort();
    if (style != 0 && style != 5 && style != 0x1000000 && style != 0x2000000)
        std::abort();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += wchar_t(data[i] | (data[i + 1] << 8));
    static const ColourTextLookups lookups = {systemColour, uiColour};
    int64_t colour = parseColourText(text, lookups);
    // Every result is a 32-bit value sign-extended.
    if (colour != int64_t(int32_t(colour)))
        std::abort();
    readTextInteger(text);
    readTextFraction(text);
    return 0;
}
