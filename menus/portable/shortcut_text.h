// shortcut_text.h - the texts of keyboard shortcuts: "ctrl+shift+f10" and the
// like, and the shortcut part of a menu item text after its first single "$".
//
// Win32-free: the Win32 side (menus/shortcuts.cpp) registers and looks up what
// these functions parse. Key codes are the Windows virtual-key codes; a
// single-character key is the character code of its upper-case form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Accelerator flags of a parsed shortcut (the values of FALT, FCONTROL, FSHIFT
// and FVIRTKEY).
enum : uint32_t {
    SHORTCUT_VIRTKEY = 0x1,  // the key is a named key (a virtual-key code)
    SHORTCUT_SHIFT = 0x4,
    SHORTCUT_CONTROL = 0x8,
    SHORTCUT_ALT = 0x10,
};

struct ShortcutKeys {
    uint32_t key = 0;    // virtual-key code, character code, or 0 (modifiers only)
    uint32_t flags = 0;  // SHORTCUT_* modifiers, SHORTCUT_VIRTKEY unless a character key was given
};

// One name of the key-name table: a modifier (value = its flag) or a key
// (value = its virtual-key code).
struct ShortcutKeyName {
    const char *name;  // lower case
    uint32_t value;
    bool modifier;
};

// The 113 names: 4 modifier names and 109 key names.
extern const ShortcutKeyName shortcutKeyNames[];
extern const size_t shortcutKeyNameCount;

// Upper-cases one character (the Win32 side passes the system's mapping).
using UpperCaseFn = wchar_t (*)(wchar_t);
wchar_t upperCaseAscii(wchar_t c);

// Parses a non-empty shortcut text: lower-cases it, drops the formatting codes
// \b \i \u \s \c \n, turns each of | space - , . ~ ^ / \ : ; into "+", and
// reads the "+"-separated fields up to the first empty one. A modifier name
// adds its flag, a key name sets the key (a later key replaces an earlier one),
// a one-character field sets the key to upperCase of it. False, with *keys
// unchanged, when a field is none of these.
bool parseShortcutText(const std::wstring &text, ShortcutKeys *keys, UpperCaseFn upperCase = upperCaseAscii);

// A menu item text taken apart: the caption before the first single "$"
// ("$$" standing for one "$") and the shortcut text after it. A "$" that is
// the text's last character separates nothing and stays in the caption.
struct MenuItemTextParts {
    std::wstring caption;   // with each "$$" before the separator made one "$"
    std::wstring shortcut;  // the rest of the text after the separator, as given
    bool hasShortcut = false;
};
MenuItemTextParts splitMenuItemText(const std::wstring &text);
