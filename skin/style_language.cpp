// style_language.cpp - the value readers of the skin engine and the four public
// getters. Each reader locates the property (scheme-qualified component first),
// hands the value text to the portable style-language parser and puts the
// skinList cursor back on every path.
#include "skin/style_language.h"
#include "core/colour.h"
#include "runtime/strings.h"

// The readers below take -1 from here as "not a colour". The same function is also handed to
// isSingleSkinColour as its colour parser, so both routes judge a text alike.
int64_t skinColourOfText(const std::wstring &text)
{
    return parseColourValue(std::wstring_view(text));
}

// A null argument of a public getter becomes an empty string here, because building a std::wstring
// from a null pointer is undefined.
static std::wstring textOf(const wchar_t *text)
{
    return text ? std::wstring(text) : std::wstring();
}

// Finds the property the reader is asked for in the skin and copies its value
// text. The caller keeps the skinList cursor (SkinListCursorGuard).
static bool locateSkinProperty(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                               const std::wstring &property, std::wstring &value)
{
    std::wstring c = lowerSkinText(component), s = lowerSkinText(state), p = lowerSkinText(property);
    if (!walkToSkin(skin))
        return false;
    // The component is qualified only after the walk to the skin has succeeded, and from the
    // lower-case names, so the search sees one spelling whatever case the caller used.
    c = qualifySkinComponentName(c, s, p);
    if (!findSkinProperty(c, s, p))
        return false;
    // The text is copied out because the current property depends on the cursor, which the
    // caller's guard puts back on return.
    value = currentSkinProperty()->value;
    return true;
}

// The parameters text of the first item of that name; false when the property or
// the item is missing or the item name is empty.
static bool locateSkinItem(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                           const std::wstring &property, const std::wstring &item, std::wstring &parameters)
{
    std::wstring value;
    if (item.empty() || !locateSkinProperty(skin, component, state, property, value))
        return false;
    std::vector<SkinOption> options;
    // The parser's answer is not used here: only whether the item is found decides.
    // readSkinPropertyItem does test it and falls back to the raw value.
    parseSkinOptions(value, options);
    const SkinOption *option = findSkinOption(options, item);
    if (!option)
        return false;
    // Lower-casing here means readSkinItemParameter gives "bold.png" for a parameter written
    // "Bold.PNG", while readSkinPropertyItem does not lower-case its result.
    parameters = rt::lowerCase(option->parameters);
    return true;
}

std::wstring readSkinPropertyText(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                  const std::wstring &property)
{
    // Lock first, guard second: locals are destroyed in reverse order, so the cursor is put back
    // while the tree is still locked. The other readers keep the same order.
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring value;
    if (!locateSkinProperty(skin, component, state, property, value))
        return std::wstring();
    int64_t colour;
    if (isSingleSkinColour(value, skinColourOfText, &colour))
        return rt::decimalText(colour);
    return value;
}

int64_t readSkinPropertyColour(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                               const std::wstring &property)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring value;
    int64_t colour;
    if (!locateSkinProperty(skin, component, state, property, value))
        return -1;
    // colour has no initial value, so it may be read only when the test succeeds.
    return isSingleSkinColour(value, skinColourOfText, &colour) ? colour : -1;
}

// Trims spaces, then ";" characters at both ends.
static std::wstring trimSpacesAndSemicolons(const std::wstring &text)
{
    // Spaces go first and are not trimmed again: ";; a=1 ;" loses its semicolons but comes back as
    // " a=1 " with the inner spaces.
    std::wstring out = rt::trim(text);
    size_t first = out.find_first_not_of(L';');
    // Reached for an empty text or one of semicolons only; substr would throw with npos as its
    // start.
    if (first == std::wstring::npos)
        return std::wstring();
    // For ";ab;;" first is 1 and the last other character is at 2, so the length is 2 - 1 + 1 = 2,
    // giving "ab".
    return out.substr(first, out.find_last_not_of(L';') - first + 1);
}

std::wstring readSkinPropertyItem(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                  const std::wstring &property, const std::wstring &item)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring value;
    if (!locateSkinProperty(skin, component, state, property, value))
        return std::wstring();
    if (item.empty())
        return rt::trim(rt::field(value, 1, L";"));
    std::vector<SkinOption> options;
    // A value that does not parse as options is returned whole, whichever item was asked for.
    if (!parseSkinOptions(value, options))
        return trimSpacesAndSemicolons(value);
    const SkinOption *option = findSkinOption(options, item);
    if (!option)
        return std::wstring();
    // Only a lone parameter is tried as a colour; a longer list is returned as text, even if it
    // contains colours.
    if (countSkinParameters(option->parameters) == 1) {
        int64_t colour = skinColourOfText(option->parameters);
        if (colour != -1)
            return rt::decimalText(colour);
    }
    return option->parameters;
}

int64_t countSkinItemParameters(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                const std::wstring &property, const std::wstring &item)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring parameters;
    // A missing property, a missing item and an empty item name all count as 0.
    if (!locateSkinItem(skin, component, state, property, item, parameters))
        return 0;
    return int64_t(countSkinParameters(parameters));
}

std::wstring readSkinItemParameter(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                   const std::wstring &property, const std::wstring &item, int64_t n)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring parameters, parameter;
    if (!locateSkinItem(skin, component, state, property, item, parameters))
        return std::wstring();
    if (!skinParameter(parameters, n, parameter))
        return std::wstring();
    // Parameter n is converted on its own, however many others the item has.
    int64_t colour = skinColourOfText(parameter);
    return colour != -1 ? rt::decimalText(colour) : parameter;
}

int64_t readSkinItemColour(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                           const std::wstring &property, const std::wstring &item, int64_t n)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring parameters, parameter;
    if (!locateSkinItem(skin, component, state, property, item, parameters))
        return -1;
    if (!skinParameter(parameters, n, parameter))
        return -1;
    // A parameter that is no colour gives the same -1 as a missing one.
    return skinColourOfText(parameter);
}

// ---- Public getters ------------------------------------------------------------------

const wchar_t *GetSkinProperty(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *property)
{
    // The reader's string is a temporary that ends with this statement, so its own buffer would
    // dangle in the caller; the pointer comes from returnPublicText, called after the reader has
    // released its lock.
    return returnPublicText(readSkinPropertyText(skin, textOf(component), textOf(state), textOf(property)));
}

const wchar_t *GetSkinPropertyItem(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                   const wchar_t *property, const wchar_t *item)
{
    // A null item arrives as "" and so selects the first field of the value.
    return returnPublicText(
        readSkinPropertyItem(skin, textOf(component), textOf(state), textOf(property), textOf(item)));
}

const wchar_t *GetSkinItemParameter(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                    const wchar_t *property, const wchar_t *item, LONGLONG n)
{
    // Here a null item finds nothing, so the answer is the empty text.
    return returnPublicText(
        readSkinItemParameter(skin, textOf(component), textOf(state), textOf(property), textOf(item), n));
}

LONGLONG GetSkinItemColour(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *property,
                           const wchar_t *item, LONGLONG n)
{
    return readSkinItemColour(skin, textOf(component), textOf(state), textOf(property), textOf(item), n);
}
