// Shortcut texts: the 113 key and modifier names matched case-blind, the
// separators and formatting codes, fields after an empty one, unknown names;
// and menu item texts split at their first single "$".
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "menus/portable/shortcut_text.h"

namespace {

std::wstring widen(const char *text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

std::wstring upperCased(std::wstring text)
{
    for (wchar_t &c : text)
        c = upperCaseAscii(c);
    return text;
}

// "pagedown" -> "PaGeDoWn"
std::wstring mixedCase(std::wstring text)
{
    for (size_t i = 0; i < text.size(); i += 2)
        text[i] = upperCaseAscii(text[i]);
    return text;
}

}  // namespace

TEST(ShortcutText, TheTableHoldsTheFourModifiersAnd109DistinctKeyNames)
{
    EXPECT_EQ(shortcutKeyNameCount, 113u);
    std::set<std::string> names;
    size_t modifiers = 0;
    for (size_t i = 0; i < shortcutKeyNameCount; ++i) {
        EXPECT_TRUE(names.insert(shortcutKeyNames[i].name).second) << shortcutKeyNames[i].name;
        modifiers += shortcutKeyNames[i].modifier;
    }
    EXPECT_EQ(modifiers, 4u);
}

TEST(ShortcutText, EveryNameParsesToItsValueInAnyCase)
{
    for (size_t i = 0; i < shortcutKeyNameCount; ++i) {
        const ShortcutKeyName &name = shortcutKeyNames[i];
        std::wstring text = widen(name.name);
        for (const std::wstring &form : {text, upperCased(text), mixedCase(text)}) {
            ShortcutKeys keys;
            ASSERT_TRUE(parseShortcutText(form, &keys)) << name.name;
            if (name.modifier) {
                EXPECT_EQ(keys.key, 0u) << name.name;
                EXPECT_EQ(keys.flags, name.value | SHORTCUT_VIRTKEY) << name.name;
            } else {
                EXPECT_EQ(keys.key, name.value) << name.name;
                EXPECT_EQ(keys.flags, uint32_t(SHORTCUT_VIRTKEY)) << name.name;
            }
        }
    }
}

TEST(ShortcutText, SpotChecksOfTheTable)
{
    const struct {
        const wchar_t *text;
        uint32_t key;
    } cases[] = {
        {L"pgup", 33},    {L"pageup", 33}, {L"pgdn", 34},   {L"pagedown", 34}, {L"numpad7", 103}, {L"num0", 96},
        {L"pad9", 105},   {L"f1", 112},    {L"f24", 135},   {L"enter", 13},    {L"esc", 27},      {L"leftwindows", 91},
        {L"period", 190}, {L"plus", 187},  {L"minus", 189}, {L"comma", 188},
    };
    for (const auto &c : cases) {
        ShortcutKeys keys;
        ASSERT_TRUE(parseShortcutText(c.text, &keys));
        EXPECT_EQ(keys.key, c.key) << std::string(c.text, c.text + wcslen(c.text));
    }
}

TEST(ShortcutText, SeparatorsCodesAndEmptyFields)
{
    constexpr uint32_t C = SHORTCUT_CONTROL, S = SHORTCUT_SHIFT, A = SHORTCUT_ALT, V = SHORTCUT_VIRTKEY;
    const struct {
        const wchar_t *text;
        uint32_t key, flags;
    } cases[] = {
        {L"Ctrl+Shift+F10", 121, C | S | V},
        {L"ctrl shift f10", 121, C | S | V},
        {L"CTRL-SHIFT-F10", 121, C | S | V},
        {L"control|shift,f10", 121, C | S | V},
        {L"ctrl~shift^f10", 121, C | S | V},
        {L"ctrl/shift\\f10", 121, C | S | V},
        {L"ctrl:shift;f10", 121, C | S | V},
        {L"ctrl+a", 'A', C},  // a character key: no FVIRTKEY
        {L"Ctrl+A", 'A', C},
        {L"alt+x", 'X', A},
        {L"ctrl+.", 0, C | V},  // "." separates: nothing after it
        {L"ctrl+period", 190, C | V},
        {L"ctrl++s", 0, C | V},         // stops at the empty field
        {L"+ctrl", 0, V},               // the first field is already empty
        {L"ctrl+shift", 0, C | S | V},  // modifiers only
        {L"f1+f2", 113, V},             // a later key replaces an earlier one
        {L"\\bctrl\\b+s", 'S', C},      // formatting codes are dropped
        {L"\\cff0000ctrl+s", 0, 0},     // what follows \c stays: "ff0000ctrl" is no name
        {L"\\nshift+\\u1", '1', S},
    };
    for (const auto &c : cases) {
        ShortcutKeys keys;
        bool parsed = parseShortcutText(c.text, &keys);
        std::string label(c.text, c.text + wcslen(c.text));
        if (c.key == 0 && c.flags == 0) {
            EXPECT_FALSE(parsed) << label;
            continue;
        }
        ASSERT_TRUE(parsed) << label;
        EXPECT_EQ(keys.key, c.key) << label;
        EXPECT_EQ(keys.flags, c.flags) << label;
    }
}

TEST(ShortcutText, UnknownNamesAreRefusedAndLeaveTheKeysAlone)
{
    for (const wchar_t *text : {L"ctrl+foo", L"ctrl+f25", L"numpad10", L"ctrlx", L"shift+ab"}) {
        ShortcutKeys keys;
        keys.key = 77;
        keys.flags = 5;
        EXPECT_FALSE(parseShortcutText(text, &keys)) << std::string(text, text + wcslen(text));
        EXPECT_EQ(keys.key, 77u);
        EXPECT_EQ(keys.flags, 5u);
    }
}

TEST(ShortcutText, TheSingleCharacterIsUpperCasedByTheGivenMapping)
{
    ShortcutKeys keys;
    ASSERT_TRUE(parseShortcutText(L"ctrl+q", &keys, [](wchar_t) { return wchar_t(0x42); }));
    EXPECT_EQ(keys.key, 0x42u);
}

TEST(ShortcutText, MenuItemTextsSplitAtTheFirstSingleDollar)
{
    const struct {
        const wchar_t *text, *caption, *shortcut;
        bool hasShortcut;
    } cases[] = {
        {L"Open$Ctrl+O", L"Open", L"Ctrl+O", true},
        {L"Save $$ As$Ctrl+S", L"Save $ As", L"Ctrl+S", true},
        {L"Price $$5", L"Price $5", L"", false},
        {L"Ends in$", L"Ends in$", L"", false},
        {L"$$$x", L"$", L"x", true},
        {L"$F1", L"", L"F1", true},
        {L"a$b$c", L"a", L"b$c", true},
        {L"Cost$$", L"Cost$", L"", false},
        {L"", L"", L"", false},
        {L"$", L"$", L"", false},
    };
    for (const auto &c : cases) {
        MenuItemTextParts parts = splitMenuItemText(c.text);
        std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(parts.caption, c.caption) << label;
        EXPECT_EQ(parts.shortcut, c.shortcut) << label;
        EXPECT_EQ(parts.hasShortcut, c.hasShortcut) << label;
    }
}
