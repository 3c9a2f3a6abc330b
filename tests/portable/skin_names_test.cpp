// skin_names_test.cpp - the check of a skin document's names against what the
// controls read: each kind of slip gets one finding, at its first property
// for a component or state, and names the controls read get none.
#include "skin/portable/skin_names.h"
#include "core/portable/colour_text.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int64_t parseColour(const std::wstring &text)
{
    return parseColourText(text, ColourTextLookups{nullptr, nullptr});
}

struct Property {
    const wchar_t *component, *state, *property, *value;
    std::vector<std::wstring> findings;  // each expected text is one finding, whole
};

void expectFindings(const std::vector<Property> &document)
{
    SkinNameCheck check;
    for (const Property &p : document) {
        const std::vector<std::wstring> found = check.check(p.component, p.state, p.property, p.value, parseColour);
        EXPECT_EQ(found, p.findings) << testing::PrintToString(std::wstring(p.component) + L" / " + p.state + L" / " +
                                                               p.property + L": " + p.value);
    }
}

TEST(SkinNames, SlipsAreFoundOnceEach)
{
    expectFindings({
        {L"buttonex",
         L"normal",
         L"backgound",
         L"#3366cc",
         {L"a button reads no property \"backgound\" (did you mean \"background\"?)"}},
        {L"buttonex",
         L"presed",
         L"background",
         L"#224499",
         {L"a button reads no state \"presed\" (did you mean \"pressed\"?)"}},
        {L"buttonex", L"presed", L"text", L"font: tahoma, 9", {}},  // the state once
        {L"buttonx",
         L"normal",
         L"background",
         L"#3366cc",
         {L"no control reads the component \"buttonx\" unless a program names it (did you mean \"buttonex\"?)"}},
        {L"buttonx", L"hot", L"backgound", L"#3366cc", {}},  // the component once, nothing under it
        {L"buttonex",
         L"normal",
         L"text",
         L"font: tahoma, 9; colur: white; color: red;",
         {L"a button reads no item \"colur\" of \"text\" (did you mean \"colour\"?)",
          L"a button reads no item \"color\" of \"text\" (did you mean \"colour\"?)"}},
        // A bare word after the first field is an item too ("&amp;" in a document).
        {L"buttonex",
         L"normal",
         L"text",
         L"font: tahoma, 9; &; colour: white;",
         {L"a button reads no item \"&\" of \"text\""}},
        {L"explorerbar", L"hot", L"background", L"red", {L"an explorer bar reads no state \"hot\""}},
        {L"splitterex", L"normal", L"group background", L"red", {L"a splitter reads no property \"group background\""}},
        {L"mypage", L"normal", L"fill", L"red", {L"no control reads the component \"mypage\" unless a program names it"}},
    });
}

TEST(SkinNames, NamesTheControlsReadPass)
{
    expectFindings({
        {L"buttonex:blue", L"selected hot", L"text", L"font: tahoma, 9, bold; colour: white;", {}},
        {L"checkbuttonex", L"inbetween pressed", L"image", L"check.png; noclip: true; width: 16; height: 16", {}},
        {L"explorerbar group item", L"disabled", L"text position", L"left: 4; y: centre;", {}},
        {L"splitterex", L"hot vertical", L"gripper border image", L"grip.png; left: 2; top: 2; right: 6; bottom: 6;", {}},
        {L"explorerbar", L"normal", L"group border mask", L"mask.png; left: 2; top: 2; right: 18; bottom: 16;", {}},
        {L"explorerbar", L"normal", L"margin", L"left: 8; top: 8; right: 8;", {}},
        // A first field that names a file is no item, whatever ":" it holds; bare words are values.
        {L"buttonex", L"normal", L"border image", L"c:\\skins\\frame.png; stretch: top, bottom", {}},
        {L"buttonex", L"normal", L"background", L"gradient: vertical, #5588ee, #3366cc;", {}},
        {L"buttonex", L"normal", L"cursor", L"hand;", {}},
        {L"buttonex", L"normal", L"background position", L"right: 4; top: 50%; masked", {}},
    });
}

}  // namespace
