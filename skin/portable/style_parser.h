// style_parser.h - the style language of skin values, as plain text work with no
// Win32 in it (it also builds natively, under the sanitizers and a fuzzer).
//
//   value      = field { ";" field }     split at every ";"; the list ends at the
//                                         first field with no characters
//   field      = name [ ":" params [ ":" dropped ] ]
//                                         a bare word or an empty params text has
//                                         the params text "true"
//   params     = param { "," param }     a "," inside a bracketed or quoted run
//                                         does not split; brackets and quotes do
//                                         not nest
// Trimming removes the space character only; tabs are text (rt::trim).
#pragma once
#include "runtime/portable/strings.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One item of a value: its name (case as written) and its parameters text.
struct SkinOption {
    std::wstring name;
    std::wstring parameters;
};

// Splits a value into items, in order; true when at least one item was found.
bool parseSkinOptions(const std::wstring &value, std::vector<SkinOption> &options);
// The first option whose lower-cased name equals the lower-cased item; nullptr when none.
const SkinOption *findSkinOption(const std::vector<SkinOption> &options, std::wstring_view item);
// The parameters text of the item findSkinOption would find among the value's
// items, as a view into the value ("true" for an item written without one),
// without taking the value apart; false when no item has the name.
bool findSkinItemParameters(std::wstring_view value, std::wstring_view item, std::wstring_view &parameters);
// Splits a parameters text into parameters, each trimmed (the bracket and quote rules).
// The raw (untrimmed) lengths go to rawLengths when given.
std::vector<std::wstring> splitSkinParameters(const std::wstring &parameters,
                                              std::vector<size_t> *rawLengths = nullptr);
// The number of parameters up to, not including, the first one with no characters
// before trimming.
size_t countSkinParameters(const std::wstring &parameters);
// Parameter n (0 taken as 1; negative or past the end: false).
bool skinParameter(const std::wstring &parameters, int64_t n, std::wstring &out);

// A parameters text read one parameter after another, for readers that visit
// many of its parameters: asking skinParameter for each n would split the
// whole text n times. The parameters are views into the text, which must
// outlive the list; nothing is stored per parameter, since an item may hold
// tens of thousands and under Wine a block of 128 KB or more costs the
// system's mapping and unmapping of its pages at every allocation.
class SkinParameterList {
public:
    explicit SkinParameterList(std::wstring_view parameters);
    // countSkinParameters of the text.
    size_t count() const { return count_; }
    // skinParameter of the text: parameter n (0 taken as 1), trimmed; false
    // past the last one. Asked in rising order of n, the reading passes over
    // the text once in all; a lower n reads it from the start again.
    bool at(int64_t n, std::wstring_view &parameter);

private:
    std::wstring_view text_;
    size_t count_ = 0;
    int64_t read_ = 0;        // parameters read so far
    size_t next_ = 0;         // where the one after the last read starts
    bool ended_ = false;      // the last read one ends the text
    bool quote_ = false;      // a quoted run goes on where the next one starts
    std::wstring_view last_;  // the last read one
};

// Whether a value is one single colour, given the colour parser (text -> colour or -1):
// rgba(...) and rgb(...) runs are replaced by numbers, then the value may contain no
// ",", no ":" and at most one ";". The colour is parsed from the whole value.
bool isSingleSkinColour(const std::wstring &value, int64_t (*parseColour)(const std::wstring &), int64_t *colour);

// The first ";" field when it has characters, else the whole text; trimmed.
std::wstring getSkinValueFileName(const std::wstring &text);
// getSkinValueFileName as a view into the text.
std::wstring_view skinValueFileNameView(std::wstring_view text);
// True for a non-empty text of digits and dots that is not "." alone.
bool isPlainNumber(std::wstring_view text);
// The text after the last "\\" or "/".
inline std::wstring skinFilePart(const std::wstring &path)
{
    return rt::pathFilePart(path);
}
// True when the name is not empty and has no control character and none of " * / : < > ? \ |.
bool isUsableSkinFileName(std::wstring_view name);
// Whether a text is one colour written whole: a colour function ("rgba",
// "rgb", "getuicolour") whose first ")" ends the text, and which the colour
// parser (text -> colour or -1) accepts. Such a text may hold a "." (an
// opacity of 0.5) and still never names a file.
bool isWholeColourFunction(const std::wstring &text, int64_t (*parseColour)(const std::wstring &));
// Whether a value's first field names a file: it has a ".", text before the first
// "." and between the first and second ".", is no plain number and no colour
// written whole (isWholeColourFunction), and its file part is usable.
bool namesSkinFile(std::wstring_view fileName, int64_t (*parseColour)(const std::wstring &));
// A relative path that stays inside its base folder: no drive, root, UNC or device
// prefix, no ":" (streams), no device name, no control or wildcard character, and no
// ".." step that climbs above the start once "." and ".." are resolved.
bool isConfinedSkinPath(const std::wstring &path);

// What in a value the readers cannot read, one text per problem (none: an
// empty list), for the debug log of skin loads. It finds text after ";;"
// (never read), a field with no item name, a bracket or quote that is never
// closed, a bare word or a parameter written as a colour (rgb(, rgba(,
// getuicolour(, "#") that the colour parser (text -> colour or -1) refuses, a
// "colour" item that is neither a colour nor a number, and a "font" or
// "gradient" item with fewer than the two parameters it needs.
std::vector<std::wstring> skinValueProblems(const std::wstring &value, int64_t (*parseColour)(const std::wstring &));

// Replaces (in place) or appends one item of a value, the way SetSkinPropertyItem does.
std::wstring replaceSkinItem(const std::wstring &value, const std::wstring &item, const std::wstring &itemValue);
