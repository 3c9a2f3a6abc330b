// style_parser_fuzz.cpp - libFuzzer target for the style language of skin values:
// every splitter and the reading of items and parameters in place, the
// single-colour test, the file-name and path tests and the item replacement,
// the problems of a value and the check of a property's names, on arbitrary
// texts.
#include "skin/portable/skin_names.h"
#include "skin/portable/style_parser.h"
#include "core/portable/colour_text.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

static int64_t parseColour(const std::wstring &text)
{
    return parseColourText(text, ColourTextLookups{nullptr, nullptr});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two bytes per character, as the texts arrive from UTF-16 skin files.
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(wchar_t(data[i] | (data[i + 1] << 8)));

    std::vector<SkinOption> options;
    parseSkinOptions(text, options);
    for (const SkinOption &option : options) {
        std::vector<size_t> raw;
        std::vector<std::wstring> all = splitSkinParameters(option.parameters, &raw);
        size_t count = countSkinParameters(option.parameters);
        if (count > all.size() || raw.size() != all.size())
            abort();
        std::wstring out;
        if (skinParameter(option.parameters, int64_t(all.size()) + 1, out))
            abort();
        if (!skinParameter(option.parameters, int64_t(all.size()), out))
            abort();
        if (findSkinOption(options, option.name) == nullptr)
            abort();
        // Found in place as among the items taken apart, and read in place
        // from the last parameter back as the split gives them.
        std::wstring_view inPlace;
        if (!findSkinItemParameters(text, option.name, inPlace) ||
            inPlace != findSkinOption(options, option.name)->parameters)
            abort();
        SkinParameterList list(option.parameters);
        if (list.count() != count)
            abort();
        for (size_t n = all.size(); n >= 1; --n) {
            std::wstring_view parameter;
            if (!list.at(int64_t(n), parameter) || parameter != all[n - 1])
                abort();
        }
    }
    int64_t colour;
    isSingleSkinColour(text, parseColour, &colour);
    std::wstring f = getSkinValueFileName(text);
    namesSkinFile(f, parseColour);
    // A confined path never starts at a root and never contains a drive or stream colon.
    if (isConfinedSkinPath(f) && (f[0] == L'\\' || f[0] == L'/' || f.find(L':') != std::wstring::npos))
        abort();
    std::wstring item = options.empty() ? std::wstring(L"x") : options[0].name;
    std::wstring replaced = replaceSkinItem(text, item, L"1");
    std::vector<SkinOption> after;
    parseSkinOptions(replaced, after);
    // Every problem the debug log would get is a text of its own.
    for (const std::wstring &problem : skinValueProblems(text, parseColour))
        if (problem.empty())
            abort();
    // The names of a property, taken from the text: as component, state and
    // property of known and unknown controls.
    SkinNameCheck names;
    for (const std::wstring &component : {std::wstring(L"buttonex"), std::wstring(L"splitterex"), item})
        for (const std::wstring &finding : names.check(component, item, item, text, parseColour))
            if (finding.empty())
                abort();
    for (const std::wstring &finding : names.check(L"explorerbar", L"normal", L"margin", text, parseColour))
        if (finding.empty())
            abort();
    return 0;
}
