// style_language.h - the value readers of the skin engine: they locate a property
// of a skin (scheme-qualified component first) and take its value text apart with
// the portable style-language parser. They never change a skin and put the
// skinList cursor back on every path.
#pragma once
#include "skin/skin_tree.h"
#include "skin/portable/style_parser.h"
#include <string>

// parseColourValue of a text: the colour parser the style-language tests take.
int64_t skinColourOfText(const std::wstring &text);
// The value text, or the decimal text of its colour when it is one single colour;
// "" when the property is absent.
std::wstring readSkinPropertyText(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                  const std::wstring &property);
// The colour when the value is one single colour; -1 otherwise.
int64_t readSkinPropertyColour(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                               const std::wstring &property);
// Empty item: the first field, trimmed. Else the item's parameters text (a single
// colour parameter as decimal text); "" when absent.
std::wstring readSkinPropertyItem(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                  const std::wstring &property, const std::wstring &item);
int64_t countSkinItemParameters(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                const std::wstring &property, const std::wstring &item);
// Parameter n (0 taken as 1) of the item, a colour as decimal text; "" when absent.
std::wstring readSkinItemParameter(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                   const std::wstring &property, const std::wstring &item, int64_t n);
// The colour of parameter n; -1 for every failure.
int64_t readSkinItemColour(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                           const std::wstring &property, const std::wstring &item, int64_t n);
