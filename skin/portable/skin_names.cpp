// skin_names.cpp - the names the skinned controls read, and the check of a
// document's names against them for the debug log (see skin_names.h).
//
// The tables follow what the controls' skin functions read (controls/): a
// ButtonEx reads ten states of its component, a SplitterEx four (or the same
// followed by " vertical"), an ExplorerBar "normal" alone; each reads a page
// look (two layers and a border) under the plain property names, a splitter
// also under "gripper " and a bar under "group ". Items are those the
// controls read from each property, and the icon sizes the engine reads from
// a value that names a file.
#include "skin/portable/skin_names.h"
#include "skin/portable/style_parser.h"
#include "runtime/portable/strings.h"
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string_view>

const wchar_t *const buttonExStateNames[buttonExStateCount] = {
    L"normal",           L"hot",       L"pressed",       L"disabled",         L"selected", L"selected hot",
    L"selected pressed", L"inbetween", L"inbetween hot", L"inbetween pressed"};

namespace {

enum class Reader { Button, Splitter, Bar };

struct ComponentName {
    const wchar_t *name;
    Reader reader;
};

const ComponentName componentNames[] = {
    {L"buttonex", Reader::Button},
    {L"togglebuttonex", Reader::Button},
    {L"radiobuttonex", Reader::Button},
    {L"checkbuttonex", Reader::Button},
    {L"imagebuttonex", Reader::Button},
    {L"explorerbar group header", Reader::Button},
    {L"explorerbar group item", Reader::Button},
    {L"splitterex", Reader::Splitter},
    {L"explorerbar", Reader::Bar},
};

const wchar_t *const splitterStates[] = {
    L"normal",          L"hot",          L"pressed",          L"disabled",
    L"normal vertical", L"hot vertical", L"pressed vertical", L"disabled vertical"};
const wchar_t *const barStates[] = {L"normal"};

// The page look every control reads, under a prefix of its own or none.
const wchar_t *const pageLook[] = {L"background",    L"background image", L"background position", L"overlay",
                                   L"overlay image", L"overlay position", L"border image",        L"border mask"};
const wchar_t *const buttonOwn[] = {L"image",         L"image position", L"image padding", L"text",
                                    L"text position", L"text padding",   L"cursor"};
const wchar_t *const splitterOwn[] = {L"gripper size", L"first padding", L"second padding"};
const wchar_t *const barOwn[] = {L"margin",       L"group padding", L"header height",
                                 L"group margin", L"item height",   L"item padding"};

// The layer prefix each reader puts before a page look of its parts.
const wchar_t *partPrefix(Reader reader)
{
    return reader == Reader::Splitter ? L"gripper " : reader == Reader::Bar ? L"group " : nullptr;
}

struct PropertyItems {
    const wchar_t *property;
    std::vector<const wchar_t *> items;
};

// The items read from each property (a page look's under its plain name).
const PropertyItems propertyItems[] = {
    {L"background", {L"gradient"}},
    {L"overlay", {L"gradient"}},
    {L"background position", {L"x", L"y", L"left", L"top", L"right", L"bottom", L"stretch", L"tile", L"masked"}},
    {L"overlay position", {L"x", L"y", L"left", L"top", L"right", L"bottom", L"stretch", L"tile", L"masked"}},
    {L"background image", {L"width", L"height"}},
    {L"overlay image", {L"width", L"height"}},
    {L"image", {L"noclip", L"width", L"height"}},
    {L"border image", {L"left", L"top", L"right", L"bottom", L"stretch", L"width", L"height"}},
    {L"border mask", {L"left", L"top", L"right", L"bottom", L"width", L"height"}},
    {L"image position", {L"x", L"y", L"left", L"top", L"bottom", L"right"}},
    {L"text position", {L"x", L"y", L"left", L"top", L"bottom", L"right"}},
    {L"image padding", {L"left", L"top", L"right", L"bottom"}},
    {L"text padding", {L"left", L"top", L"right", L"bottom"}},
    {L"first padding", {L"left", L"top", L"right", L"bottom"}},
    {L"second padding", {L"left", L"top", L"right", L"bottom"}},
    {L"margin", {L"left", L"top", L"right", L"bottom"}},
    {L"group padding", {L"left", L"top", L"right", L"bottom"}},
    {L"group margin", {L"left", L"top", L"right", L"bottom"}},
    {L"item padding", {L"left", L"top", L"right", L"bottom"}},
    {L"text", {L"font", L"colour"}},
    {L"gripper size", {L"width", L"height"}},
    {L"cursor", {}},
    {L"header height", {}},
    {L"item height", {}},
};

const wchar_t *readerName(Reader reader)
{
    return reader == Reader::Button ? L"a button" : reader == Reader::Splitter ? L"a splitter" : L"an explorer bar";
}

const std::vector<const wchar_t *> &statesOf(Reader reader)
{
    static const std::vector<const wchar_t *> button(std::begin(buttonExStateNames), std::end(buttonExStateNames)),
        splitter(std::begin(splitterStates), std::end(splitterStates)), bar(std::begin(barStates), std::end(barStates));
    return reader == Reader::Button ? button : reader == Reader::Splitter ? splitter : bar;
}

std::vector<std::wstring> makePropertiesOf(Reader reader)
{
    std::vector<std::wstring> out(std::begin(pageLook), std::end(pageLook));
    if (const wchar_t *prefix = partPrefix(reader))
        for (const wchar_t *p : pageLook)
            out.push_back(std::wstring(prefix) + p);
    if (reader == Reader::Button)
        out.insert(out.end(), std::begin(buttonOwn), std::end(buttonOwn));
    else if (reader == Reader::Splitter)
        out.insert(out.end(), std::begin(splitterOwn), std::end(splitterOwn));
    else
        out.insert(out.end(), std::begin(barOwn), std::end(barOwn));
    return out;
}

// Made once: a load checks every property it sets.
const std::vector<std::wstring> &propertiesOf(Reader reader)
{
    static const std::vector<std::wstring> button = makePropertiesOf(Reader::Button),
                                           splitter = makePropertiesOf(Reader::Splitter),
                                           bar = makePropertiesOf(Reader::Bar);
    return reader == Reader::Button ? button : reader == Reader::Splitter ? splitter : bar;
}

// The items of a property the reader reads; the property is one it reads.
const std::vector<const wchar_t *> &itemsOf(Reader reader, const std::wstring &property)
{
    std::wstring base = property;
    if (const wchar_t *prefix = partPrefix(reader); prefix && base.compare(0, wcslen(prefix), prefix) == 0) {
        const std::wstring rest = base.substr(wcslen(prefix));
        if (std::find_if(std::begin(pageLook), std::end(pageLook), [&](const wchar_t *p) { return rest == p; }) !=
            std::end(pageLook))
            base = rest;
    }
    for (const PropertyItems &p : propertyItems)
        if (base == p.property)
            return p.items;
    static const std::vector<const wchar_t *> none;
    return none;
}

// Edits (insert, delete, replace) from one text to another, capped: the
// suggestions want only the near ones.
size_t editDistance(std::wstring_view a, std::wstring_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean "x"?)" for the nearest known name within two edits, and
// fewer edits than half the name; "" when none is that near.
template <class Names>
std::wstring suggestion(const std::wstring &name, const Names &known)
{
    size_t best = 3;
    std::wstring nearest;
    for (const auto &candidate : known) {
        const std::wstring_view text(candidate);
        const size_t d = editDistance(name, text);
        if (d < best && 2 * d < name.size()) {
            best = d;
            nearest = std::wstring(text);
        }
    }
    return nearest.empty() ? std::wstring() : L" (did you mean \"" + nearest + L"\"?)";
}

template <class Names>
bool contains(const Names &names, std::wstring_view name)
{
    for (const auto &n : names)
        if (name == std::wstring_view(n))
            return true;
    return false;
}

std::wstring quoted(std::wstring_view text)
{
    return L"\"" + std::wstring(text) + L"\"";
}

// Calls visit(name) for each item of a value (a field written "name: ...",
// the name trimmed, or a bare word after the first field, an item that reads
// as "true"), as the readers see them: up to the first empty field, the first
// one left out when it names a file (a drive's ":" is no item), or when it is
// bare (the value itself: a file, a number, a colour). Views into the value,
// no copies: a load checks every value.
template <class Visit>
void forEachExplicitItem(const std::wstring &value, int64_t (*parseColour)(const std::wstring &), Visit visit)
{
    if (value.find(L';') == std::wstring::npos && value.find(L':') == std::wstring::npos)
        return;
    const std::wstring_view text(value);
    size_t start = 0;
    for (bool first = true;; first = false) {
        const size_t end = std::min(text.find(L';', start), text.size());
        if (end == start)
            return;
        const std::wstring_view field = text.substr(start, end - start);
        const size_t colon = field.find(L':');
        if (colon != std::wstring_view::npos && !(first && namesSkinFile(getSkinValueFileName(value), parseColour))) {
            const std::wstring_view name = rt::trimmedView(field.substr(0, colon));
            if (!name.empty())
                visit(name);
        } else if (colon == std::wstring_view::npos && !first) {
            const std::wstring_view name = rt::trimmedView(field);
            if (!name.empty())
                visit(name);
        }
        if (end == text.size())
            return;
        start = end + 1;
    }
}

}  // namespace

std::vector<std::wstring> SkinNameCheck::check(const std::wstring &componentText, const std::wstring &state,
                                               const std::wstring &property, const std::wstring &value,
                                               int64_t (*parseColour)(const std::wstring &))
{
    std::vector<std::wstring> findings;
    // "buttonex:blue" is the button's look under the colour scheme "blue".
    const std::wstring_view component =
        rt::trimmedView(std::wstring_view(componentText).substr(0, componentText.find(L':')));
    const ComponentName *known = nullptr;
    for (const ComponentName &c : componentNames)
        if (component == c.name)
            known = &c;
    if (!known) {
        // A program may read it, or name it to a control: reported once, nothing under it.
        if (componentsSeen_.find(component) == componentsSeen_.end()) {
            // cppcheck-suppress stlFindInsert ; the find takes the view without making a string
            componentsSeen_.emplace(component);
            std::vector<const wchar_t *> names;
            for (const ComponentName &c : componentNames)
                names.push_back(c.name);
            findings.push_back(L"no control reads the component " + quoted(component) + L" unless a program names it" +
                               suggestion(std::wstring(component), names));
        }
        return findings;
    }
    const Reader reader = known->reader;
    const std::vector<const wchar_t *> &states = statesOf(reader);
    if (!contains(states, state)) {
        if (statesSeen_.insert({known->name, state}).second)
            findings.push_back(std::wstring(readerName(reader)) + L" reads no state " + quoted(state) +
                               suggestion(state, states));
        return findings;
    }
    const std::vector<std::wstring> &properties = propertiesOf(reader);
    if (!contains(properties, property)) {
        findings.push_back(std::wstring(readerName(reader)) + L" reads no property " + quoted(property) +
                           suggestion(property, properties));
        return findings;
    }
    const std::vector<const wchar_t *> &items = itemsOf(reader, property);
    forEachExplicitItem(value, parseColour, [&](std::wstring_view name) {
        // Names are compared in lower case, as the readers compare them.
        const auto same = [&](const wchar_t *known) {
            size_t i = 0;
            for (; i < name.size() && known[i]; ++i)
                if (rt::lowerChar(name[i]) != known[i])
                    return false;
            return i == name.size() && !known[i];
        };
        if (std::any_of(items.begin(), items.end(), same))
            return;
        std::wstring lower(name);
        for (wchar_t &c : lower)
            c = rt::lowerChar(c);
        findings.push_back(std::wstring(readerName(reader)) + L" reads no item " + quoted(lower) + L" of " +
                           quoted(property) + suggestion(lower, items));
    });
    return findings;
}
