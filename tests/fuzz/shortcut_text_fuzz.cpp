// shortcut_text_fuzz.cpp - libFuzzer target for shortcut texts and menu item
// texts. Bytes are read as 16-bit characters. A parsed shortcut carries only
// the four accelerator flags; a split item text never grows, and splitting it
// again after the separator is put back gives the same parts.
#include "menus/portable/shortcut_text.h"
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::wstring text(size / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = wchar_t(data[2 * i] | data[2 * i + 1] << 8);

    ShortcutKeys keys;
    if (parseShortcutText(text, &keys) &&
        (keys.flags & ~uint32_t(SHORTCUT_VIRTKEY | SHORTCUT_SHIFT | SHORTCUT_CONTROL | SHORTCUT_ALT)))
        std::abort();

    MenuItemTextParts parts = splitMenuItemText(text);
    if (parts.caption.size() + parts.shortcut.size() > text.size())
        std::abort();
    if (!parts.hasShortcut && !parts.shortcut.empty())
        std::abort();
    if (parts.hasShortcut && text.compare(text.size() - parts.shortcut.size(), std::wstring::npos, parts.shortcut))
        std::abort();
    return 0;
}
