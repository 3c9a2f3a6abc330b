// shortcut_text.cpp - see shortcut_text.h.
#include "menus/portable/shortcut_text.h"

#include <cstring>
#include <cwchar>

// The last member tells the parser how to use the value: false makes it a key code that replaces
// the current key, true a flag that is added to the others.
#define KEY(name, value)                                                                                               \
    {                                                                                                                  \
        name, value, false                                                                                             \
    }
#define MODIFIER(name, flag)                                                                                           \
    {                                                                                                                  \
        name, flag, true                                                                                               \
    }

// Names may share a value ("ret" and "enter" both give 13), but each must be lower case and free
// of separator characters, since the text is lower-cased and split before it is looked up here.
const ShortcutKeyName shortcutKeyNames[] = {
    MODIFIER("alt", SHORTCUT_ALT),
    MODIFIER("ctrl", SHORTCUT_CONTROL),
    MODIFIER("control", SHORTCUT_CONTROL),
    MODIFIER("shift", SHORTCUT_SHIFT),
    KEY("back", 8),
    KEY("tab", 9),
    KEY("clear", 12),
    KEY("return", 13),
    KEY("ret", 13),
    KEY("enter", 13),
    KEY("ent", 13),
    KEY("pause", 19),
    KEY("capital", 20),
    KEY("caps", 20),
    KEY("capslock", 20),
    KEY("escape", 27),
    KEY("esc", 27),
    KEY("space", 32),
    KEY("prior", 33),
    KEY("pgup", 33),
    KEY("pageup", 33),
    KEY("next", 34),
    KEY("pgdn", 34),
    KEY("pagedown", 34),
    KEY("end", 35),
    KEY("home", 36),
    KEY("left", 37),
    KEY("up", 38),
    KEY("right", 39),
    KEY("down", 40),
    KEY("select", 41),
    KEY("print", 42),
    KEY("execute", 43),
    KEY("snapshot", 44),
    KEY("prtsc", 44),
    KEY("insert", 45),
    KEY("ins", 45),
    KEY("delete", 46),
    KEY("del", 46),
    KEY("help", 47),
    KEY("lwin", 91),
    KEY("leftwin", 91),
    KEY("leftwindows", 91),
    KEY("rwin", 92),
    KEY("rightwin", 92),
    KEY("rightwindows", 92),
    KEY("apps", 93),
    KEY("numpad0", 96),
    KEY("numpad1", 97),
    KEY("numpad2", 98),
    KEY("numpad3", 99),
    KEY("numpad4", 100),
    KEY("numpad5", 101),
    KEY("numpad6", 102),
    KEY("numpad7", 103),
    KEY("numpad8", 104),
    KEY("numpad9", 105),
    KEY("num0", 96),
    KEY("num1", 97),
    KEY("num2", 98),
    KEY("num3", 99),
    KEY("num4", 100),
    KEY("num5", 101),
    KEY("num6", 102),
    KEY("num7", 103),
    KEY("num8", 104),
    KEY("num9", 105),
    KEY("pad0", 96),
    KEY("pad1", 97),
    KEY("pad2", 98),
    KEY("pad3", 99),
    KEY("pad4", 100),
    KEY("pad5", 101),
    KEY("pad6", 102),
    KEY("pad7", 103),
    KEY("pad8", 104),
    KEY("pad9", 105),
    KEY("multiply", 106),
    KEY("add", 107),
    KEY("separator", 108),
    KEY("subtract", 109),
    KEY("decimal", 110),
    KEY("divide", 111),
    KEY("f1", 112),
    KEY("f2", 113),
    KEY("f3", 114),
    KEY("f4", 115),
    KEY("f5", 116),
    KEY("f6", 117),
    KEY("f7", 118),
    KEY("f8", 119),
    KEY("f9", 120),
    KEY("f10", 121),
    KEY("f11", 122),
    KEY("f12", 123),
    KEY("f13", 124),
    KEY("f14", 125),
    KEY("f15", 126),
    KEY("f16", 127),
    KEY("f17", 128),
    KEY("f18", 129),
    KEY("f19", 130),
    KEY("f20", 131),
    KEY("f21", 132),
    KEY("f22", 133),
    KEY("f23", 134),
    KEY("f24", 135),
    KEY("numlock", 144),
    KEY("scroll", 145),
    KEY("plus", 187),
    KEY("comma", 188),
    KEY("minus", 189),
    KEY("period", 190),
};

#undef KEY
#undef MODIFIER

// Computed beside the table because the header declares the array without a size, so sizeof cannot
// count it elsewhere.
const size_t shortcutKeyNameCount = sizeof shortcutKeyNames / sizeof shortcutKeyNames[0];

wchar_t upperCaseAscii(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

namespace {

wchar_t lowerCaseAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

const ShortcutKeyName *findKeyName(const std::wstring &field)
{
    for (size_t i = 0; i < shortcutKeyNameCount; ++i) {
        const char *name = shortcutKeyNames[i].name;
        size_t length = std::strlen(name);
        // Equal lengths keep field[k] in range below and stop "f1" from matching the start of
        // "f10".
        if (field.size() != length)
            continue;
        size_t k = 0;
        while (k < length && field[k] == wchar_t(name[k]))
            ++k;
        if (k == length)
            return &shortcutKeyNames[i];
    }
    return nullptr;
}

// Lower-cased, without formatting codes, every separator made "+".
std::wstring normaliseShortcutText(const std::wstring &text)
{
    // Lower-casing comes first so that "\B" is dropped just like "\b".
    std::wstring lowered;
    lowered.reserve(text.size());
    for (wchar_t c : text)
        lowered += lowerCaseAscii(c);
    std::wstring out;
    out.reserve(lowered.size());
    static const wchar_t codes[] = L"biuscn";
    static const wchar_t separators[] = L"| -,.~^/\\:;";
    for (size_t i = 0; i < lowered.size(); ++i) {
        wchar_t c = lowered[i];
        // The backslash is also a separator, so the codes must be tested first: "\bctrl" becomes
        // "ctrl", while "ctrl\f5" becomes "ctrl+f5".
        if (c == L'\\' && i + 1 < lowered.size() && std::wcschr(codes, lowered[i + 1])) {
            ++i;  // a two-character code; what follows "\c" stays
            continue;
        }
        // Each separator gives its own "+", so "ctrl, s" becomes "ctrl++s" and the parser stops at
        // the empty field after "ctrl".
        out += std::wcschr(separators, c) ? L'+' : c;
    }
    return out;
}

}  // namespace

// For example, "ctrl+shift+f10" collects 0x8 and 0x4, sets the key to 121 and ends with flags 0xD.
// Callers that add and remove the same shortcut need the same upperCase, or the keys will not
// compare equal.
bool parseShortcutText(const std::wstring &text, ShortcutKeys *keys, UpperCaseFn upperCase)
{
    std::wstring normalised = normaliseShortcutText(text);
    // Filled locally and copied out only at the end, so a bad field leaves the caller's keys
    // untouched.
    ShortcutKeys parsed;
    bool characterKey = false;
    size_t start = 0;
    for (;;) {
        size_t end = normalised.find(L'+', start);
        std::wstring field = normalised.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (field.empty())
            break;
        if (const ShortcutKeyName *name = findKeyName(field)) {
            if (name->modifier)
                parsed.flags |= name->value;
            else
                parsed.key = name->value;
        } else if (field.size() == 1) {
            // The field was lower-cased above, so it is raised again here: "s" is stored as 83,
            // the code of "S".
            parsed.key = uint32_t(upperCase(field[0]));
            characterKey = true;
        } else {
            return false;
        }
        if (end == std::wstring::npos)
            break;
        // After a trailing "+" this equals the text's length, which substr accepts, giving the
        // empty field that ends the loop.
        start = end + 1;
    }
    // "ctrl+f5" gives key 116 with flags 0x9, "ctrl+s" key 83 with 0x8. Modifiers alone also get
    // the flag, with key 0.
    if (!characterKey)
        parsed.flags |= SHORTCUT_VIRTKEY;
    *keys = parsed;
    return true;
}

// "Save$ctrl+s" splits into "Save" and "ctrl+s"; "A$$B" is all caption, "A$B".
MenuItemTextParts splitMenuItemText(const std::wstring &text)
{
    MenuItemTextParts parts;
    size_t i = 0;
    // The last character is never a separator: a "$" there has nothing after it.
    for (; i + 1 < text.size(); ++i) {
        if (text[i] != L'$') {
            parts.caption += text[i];
        } else if (text[i + 1] == L'$') {
            parts.caption += L'$';
            // Steps over the second "$" so that it cannot start another pair or act as the
            // separator: in "$$$x" the third "$" separates.
            ++i;
        } else {
            // Never empty, as the loop condition guarantees a character after the "$". Any "$$" in
            // this part stays doubled.
            parts.shortcut = text.substr(i + 1);
            parts.hasShortcut = true;
            return parts;
        }
    }
    // Adds the last character the loop left over, such as the "$" of "Cost$". Nothing is left when
    // the text is empty or a final "$$" was already taken as a pair.
    if (i < text.size())
        parts.caption += text[i];
    return parts;
}
