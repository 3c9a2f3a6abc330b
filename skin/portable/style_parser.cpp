// style_parser.cpp - the style language of skin values: fields, items,
// parameters, the single-colour test, and the tests on file names that values
// carry. Plain text work, no Win32; see style_parser.h for the grammar.
#include "skin/portable/style_parser.h"
#include "runtime/portable/strings.h"
#include <algorithm>
#include <string_view>

// Calls visit(start, length) for each field of the text split at `separator`,
// until visit returns false or the text ends.
template <class Visit>
static void forEachField(const std::wstring &text, wchar_t separator, Visit visit)
{
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        size_t length = (end == std::wstring::npos ? text.size() : end) - start;
        if (!visit(start, length))
            return;
        if (end == std::wstring::npos)
            return;
        start = end + 1;
    }
}

// Item name (before the first ":") and parameters text (between the first and a
// second ":"), both trimmed views into the field.
static void splitSkinFieldView(std::wstring_view field, std::wstring_view &name, std::wstring_view &parameters)
{
    size_t colon = field.find(L':');
    if (colon == std::wstring_view::npos) {
        name = rt::trimmedView(field);
        parameters = std::wstring_view();
        return;
    }
    name = rt::trimmedView(field.substr(0, colon));
    size_t second = field.find(L':', colon + 1);
    size_t end = second == std::wstring_view::npos ? field.size() : second;
    parameters = rt::trimmedView(field.substr(colon + 1, end - colon - 1));
}

// The parameters text an item without one is given.
static const std::wstring_view impliedParameters = L"true";

bool parseSkinOptions(const std::wstring &value, std::vector<SkinOption> &options)
{
    bool found = false;
    options.reserve(options.size() + size_t(std::count(value.begin(), value.end(), L';')) + 1);
    const std::wstring_view text(value);
    forEachField(value, L';', [&](size_t start, size_t length) {
        if (length == 0)
            return false;  // the list ends at the first empty field
        std::wstring_view name, parameters;
        splitSkinFieldView(text.substr(start, length), name, parameters);
        if (name.empty())
            return true;
        options.push_back({std::wstring(name), std::wstring(parameters.empty() ? impliedParameters : parameters)});
        found = true;
        return true;
    });
    return found;
}

// rt::lowerCase(a) == rt::lowerCase(b), character by character, without the copies.
static bool sameLowerCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (rt::lowerChar(a[i]) != rt::lowerChar(b[i]))
            return false;
    return true;
}

const SkinOption *findSkinOption(const std::vector<SkinOption> &options, std::wstring_view item)
{
    for (const SkinOption &option : options)
        if (sameLowerCase(option.name, item))
            return &option;
    return nullptr;
}

bool findSkinItemParameters(std::wstring_view value, std::wstring_view item, std::wstring_view &parameters)
{
    for (size_t start = 0;;) {
        const size_t end = std::min(value.find(L';', start), value.size());
        if (end == start)
            return false;  // the list ends at the first empty field
        std::wstring_view name, text;
        splitSkinFieldView(value.substr(start, end - start), name, text);
        if (!name.empty() && sameLowerCase(name, item)) {
            parameters = text.empty() ? impliedParameters : text;
            return true;
        }
        if (end == value.size())
            return false;
        start = end + 1;
    }
}

// The parameter that starts at `start`, trimmed, and where it ends: at the
// first "," outside a bracketed or quoted run, or at the end of the text.
// `quote` carries a quoted run from one parameter into the next: a ")" inside
// quotes ends their protection of commas, but the next quote still closes them.
static std::wstring_view parameterAt(std::wstring_view text, size_t start, size_t &end, bool &quote)
{
    bool bracket = false;
    size_t i = start;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'"' || c == L'\'') {
            // A quote opens a run that protects commas like a bracket; a quote of
            // either kind closes it.
            if (!bracket && !quote)
                bracket = quote = true;
            else if (quote)
                bracket = quote = false;
        } else if (c == L'(' || c == L'{') {
            bracket = true;
        } else if (c == L')' || c == L'}') {
            bracket = false;
        } else if (c == L',' && !bracket) {
            break;
        }
    }
    end = i;
    return rt::trimmedView(text.substr(start, i - start));
}

std::vector<std::wstring> splitSkinParameters(const std::wstring &parameters, std::vector<size_t> *rawLengths)
{
    std::vector<std::wstring> out;
    bool quote = false;
    for (size_t start = 0;;) {
        size_t end = 0;
        out.emplace_back(parameterAt(parameters, start, end, quote));
        if (rawLengths)
            rawLengths->push_back(end - start);
        if (end == parameters.size())
            return out;
        start = end + 1;
    }
}

size_t countSkinParameters(const std::wstring &parameters)
{
    return SkinParameterList(parameters).count();
}

bool skinParameter(const std::wstring &parameters, int64_t n, std::wstring &out)
{
    SkinParameterList list(parameters);
    std::wstring_view parameter;
    if (!list.at(n, parameter))
        return false;
    out.assign(parameter);
    return true;
}

SkinParameterList::SkinParameterList(std::wstring_view parameters) : text_(parameters)
{
    // The count runs up to the first parameter with no characters before trimming.
    bool quote = false;
    for (size_t start = 0;;) {
        size_t end = 0;
        parameterAt(text_, start, end, quote);
        if (end == start)
            break;
        ++count_;
        if (end == text_.size())
            break;
        start = end + 1;
    }
}

bool SkinParameterList::at(int64_t n, std::wstring_view &parameter)
{
    if (n < 0)
        return false;
    if (n == 0)
        n = 1;
    if (n < read_) {
        // An earlier parameter: read from the start again.
        read_ = 0;
        next_ = 0;
        ended_ = false;
        quote_ = false;
    }
    while (read_ < n) {
        if (ended_)
            return false;
        size_t end = 0;
        last_ = parameterAt(text_, next_, end, quote_);
        ++read_;
        ended_ = end == text_.size();
        next_ = end + 1;
    }
    parameter = last_;
    return true;
}

bool isSingleSkinColour(const std::wstring &value, int64_t (*parseColour)(const std::wstring &), int64_t *colour)
{
    std::wstring working(value);
    for (const wchar_t *function : {L"rgba", L"rgb"}) {
        size_t at = value.find(function);
        if (at == std::wstring::npos)
            continue;
        size_t close = value.find(L')', at);
        if (close == std::wstring::npos)
            continue;
        std::wstring run = value.substr(at, close - at + 1);
        int64_t c = parseColour(run);
        if (c != -1)
            working = rt::replaceAll(working, run, rt::decimalText(c));
    }
    size_t semicolons = 0;
    for (wchar_t c : working) {
        if (c == L',' || c == L':')
            return false;
        if (c == L';' && ++semicolons > 1)
            return false;
    }
    int64_t c = parseColour(value);
    if (c == -1)
        return false;
    if (colour)
        *colour = c;
    return true;
}

std::wstring_view skinValueFileNameView(std::wstring_view text)
{
    const std::wstring_view first = text.substr(0, text.find(L';'));
    return rt::trimmedView(first.empty() ? text : first);
}

std::wstring getSkinValueFileName(const std::wstring &text)
{
    return std::wstring(skinValueFileNameView(text));
}

bool isPlainNumber(std::wstring_view text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || c == L'.'))
            return false;
    return rt::trimmedView(text) != L".";
}

static bool isForbiddenNameChar(wchar_t c)
{
    return uint32_t(c) < 0x20 || c == L'"' || c == L'*' || c == L'/' || c == L':' || c == L'<' || c == L'>' ||
           c == L'?' || c == L'\\' || c == L'|';
}

bool isUsableSkinFileName(std::wstring_view name)
{
    if (name.empty())
        return false;
    for (wchar_t c : name)
        if (isForbiddenNameChar(c))
            return false;
    return true;
}

bool isWholeColourFunction(const std::wstring &text, int64_t (*parseColour)(const std::wstring &))
{
    const std::wstring t = rt::lowerCase(rt::trim(text));
    const size_t open = t.find(L'(');
    if (open == std::wstring::npos || t.find(L')') != t.size() - 1)
        return false;
    const std::wstring name = rt::trim(t.substr(0, open));
    if (name != L"rgba" && name != L"rgb" && name != L"getuicolour")
        return false;
    return parseColour(t) != -1;
}

bool namesSkinFile(std::wstring_view f, int64_t (*parseColour)(const std::wstring &))
{
    size_t dot = f.find(L'.');
    if (dot == std::wstring_view::npos || dot == 0)
        return false;
    size_t second = f.find(L'.', dot + 1);
    size_t end = second == std::wstring_view::npos ? f.size() : second;
    if (end == dot + 1)
        return false;
    // The tests on the text in place come first: a long value that is no file
    // name (a gradient of thousands of stops) is never copied.
    if (isPlainNumber(f))
        return false;
    const size_t separator = f.find_last_of(L"\\/");
    if (!isUsableSkinFileName(separator == std::wstring_view::npos ? f : f.substr(separator + 1)))
        return false;
    return !isWholeColourFunction(std::wstring(f), parseColour);
}

// Windows opens these names (with any extension) as devices in every folder.
static bool isDeviceName(const std::wstring &component)
{
    std::wstring base = rt::lowerCase(component.substr(0, component.find(L'.')));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    static const wchar_t *const devices[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$", L"clock$"};
    for (const wchar_t *device : devices)
        if (base == device)
            return true;
    if (base.size() == 4 && (base.compare(0, 3, L"com") == 0 || base.compare(0, 3, L"lpt") == 0) && base[3] >= L'0' &&
        base[3] <= L'9')
        return true;
    return false;
}

bool isConfinedSkinPath(const std::wstring &path)
{
    if (path.empty() || path[0] == L'\\' || path[0] == L'/')
        return false;  // rooted, UNC, device prefix
    long depth = 0;
    bool ok = true;
    size_t start = 0;
    while (ok && start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == L".")
            continue;
        if (component == L"..") {
            if (--depth < 0)
                ok = false;
            continue;
        }
        for (wchar_t c : component)
            if (isForbiddenNameChar(c))
                ok = false;
        // Windows drops trailing dots and spaces from a name, so ".. " or "..."
        // would not mean what they seem to.
        if (component.back() == L'.' || component.back() == L' ')
            ok = false;
        if (isDeviceName(component))
            ok = false;
        ++depth;
    }
    return ok;
}

std::wstring replaceSkinItem(const std::wstring &value, const std::wstring &item, const std::wstring &itemValue)
{
    std::wstring wanted = rt::lowerCase(item);
    std::wstring result(value);
    bool replaced = false;
    forEachField(value, L';', [&](size_t start, size_t length) {
        if (length == 0)
            return false;
        std::wstring field = value.substr(start, length);
        std::wstring name = rt::trim(field.substr(0, field.find(L':')));
        if (rt::lowerCase(name) != wanted)
            return true;
        std::wstring replacement = (field[0] == L' ' ? L" " : L"") + item + L": " + itemValue;
        result = value.substr(0, start) + replacement + value.substr(start + length);
        replaced = true;
        return false;
    });
    if (replaced)
        return result;
    if (!result.empty() && result.back() != L';')
        result += L"; ";
    return result + item + L": " + itemValue + L";";
}

// ---- Problems for the debug log ---------------------------------------------------------

namespace {

bool startsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

// A parameter meant as a colour: a colour function or a "#" code. A load asks
// this of every field, so it compares in place.
bool looksLikeColour(std::wstring_view parameter)
{
    const auto startsLower = [&](std::wstring_view start) {
        return parameter.size() >= start.size() && sameLowerCase(parameter.substr(0, start.size()), start);
    };
    return startsLower(L"#") || startsLower(L"rgb(") || startsLower(L"rgba(") || startsLower(L"getuicolour(");
}

// The bracket or quote character that the parameters text opens and never
// closes (the splitting rules); 0 when every run is closed.
wchar_t unclosedRun(std::wstring_view parameters)
{
    wchar_t opened = 0;
    bool bracket = false, quote = false;
    for (wchar_t c : parameters) {
        if (c == L'"' || c == L'\'') {
            if (!bracket && !quote) {
                bracket = quote = true;
                opened = c;
            } else if (quote) {
                bracket = quote = false;
            }
        } else if (c == L'(' || c == L'{') {
            if (!bracket)
                opened = c;
            bracket = true;
        } else if (c == L')' || c == L'}') {
            bracket = false;
        }
    }
    return bracket || quote ? opened : 0;
}

// A text the integer reader takes digits from: after blanks and tabs, an
// optional sign, then a digit, or "$" and a hexadecimal digit, or "%" and 0 or 1.
bool startsAsNumber(std::wstring_view text)
{
    size_t i = text.find_first_not_of(L" \t");
    if (i == std::wstring_view::npos)
        return false;
    if (text[i] == L'+' || text[i] == L'-')
        ++i;
    auto isDigit = [&](size_t at, const wchar_t *digits) {
        return at < text.size() && std::wstring_view(digits).find(rt::lowerChar(text[at])) != std::wstring_view::npos;
    };
    if (i < text.size() && text[i] == L'$')
        return isDigit(i + 1, L"0123456789abcdef");
    if (i < text.size() && text[i] == L'%')
        return isDigit(i + 1, L"01");
    return isDigit(i, L"0123456789");
}

std::wstring quoted(std::wstring_view text)
{
    return L"\"" + std::wstring(text) + L"\"";
}

// A field of a colour function that the integer reader takes whole: an
// optional sign, then decimal digits, "$" and hexadecimal digits, or "%" and
// binary digits, and nothing after them.
bool isWholeInteger(std::wstring_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        ++i;
    std::wstring_view digits = L"0123456789";
    if (i < text.size() && text[i] == L'$') {
        digits = L"0123456789abcdef";
        ++i;
    } else if (i < text.size() && text[i] == L'%') {
        digits = L"01";
        ++i;
    }
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (digits.find(rt::lowerChar(text[i])) == std::wstring_view::npos)
            return false;
    return true;
}

// An opacity written as a fraction: digits with one ".", at least one digit.
bool isWholeFraction(std::wstring_view text)
{
    size_t digits = 0, dots = 0;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9')
            ++digits;
        else if (c == L'.')
            ++dots;
        else
            return false;
    }
    return digits > 0 && dots == 1;
}

// What the colour parser took without a word although the author cannot have
// meant it: a field of rgb() or rgba() that is no number (it reads as 0, or as
// the digits it starts with), or fields missing (they read as 0). "" when the
// text is no such function or every field reads whole.
std::wstring colourFunctionProblem(std::wstring_view text)
{
    std::wstring lower;
    for (wchar_t c : text)
        lower += rt::lowerChar(c);
    const bool rgba = startsWith(lower, L"rgba(");
    if (!rgba && !startsWith(lower, L"rgb("))
        return std::wstring();
    const size_t open = lower.find(L'('), close = lower.find(L')', open);
    const std::wstring inside = lower.substr(open + 1, close == std::wstring::npos ? close : close - open - 1);
    const std::vector<std::wstring> fields = splitSkinParameters(inside);
    const size_t wanted = rgba ? 4 : 3;
    for (size_t n = 0; n < fields.size() && n < wanted; ++n) {
        // Blanks and tabs around a field are not read (the parser drops spaces, the reader skips tabs).
        const size_t first = fields[n].find_first_not_of(L" \t"), last = fields[n].find_last_not_of(L" \t");
        const std::wstring field =
            first == std::wstring::npos ? std::wstring() : fields[n].substr(first, last - first + 1);
        const bool opacity = rgba && n == 3 && field.find(L'.') != std::wstring::npos;
        if (opacity ? isWholeFraction(field) : isWholeInteger(field))
            continue;
        return quoted(text) + L": " + quoted(field) +
               (startsAsNumber(field) ? L" is no whole number: only the digits it starts with are read"
                                      : L" is no number: it reads as 0");
    }
    if (fields.size() < wanted)
        return quoted(text) + L" has " + std::to_wstring(fields.size()) + L" of its " + std::to_wstring(wanted) +
               L" values: the missing ones read as 0" + (rgba ? L" (an opacity of 0 as 1, all but invisible)" : L"");
    return std::wstring();
}

// A style word of a font item, as the font maker reads them.
bool isFontStyleWord(const std::wstring &word)
{
    for (const wchar_t *style :
         {L"bold", L"italic", L"underline", L"underlined", L"strikethrough", L"strike", L"strikeout", L"striked"})
        if (word == style)
            return true;
    return false;
}

// A kind word of a gradient: the colours follow it.
bool isGradientKind(const std::wstring &word)
{
    return word == L"vertical" || word == L"rectangle" || word == L"ellipse";
}

}  // namespace

std::vector<std::wstring> skinValueProblems(const std::wstring &value, int64_t (*parseColour)(const std::wstring &))
{
    std::vector<std::wstring> problems;
    const std::wstring_view text(value);
    forEachField(value, L';', [&](size_t start, size_t length) {
        if (length == 0) {
            // The list ends here: anything but more ";" and blanks after it is lost.
            const size_t rest = text.find_first_not_of(L"; ", start);
            if (rest != std::wstring_view::npos)
                problems.push_back(L"the text after \";;\" is never read: " + quoted(rt::trim(text.substr(rest))));
            return false;
        }
        // Views of the value: most fields are plain numbers and words, and a
        // load checks every field of every value, so texts are made only for
        // a finding or a colour to read.
        const std::wstring_view field = text.substr(start, length);
        std::wstring_view name, parameters;
        splitSkinFieldView(field, name, parameters);
        if (name.empty()) {
            if (field.find_first_not_of(L' ') != std::wstring_view::npos)
                problems.push_back(L"a field without an item name is skipped: " + quoted(rt::trim(field)));
            return true;
        }
        // A bare word written as a colour is a whole value meant as one ("#12345").
        if (parameters.empty() && looksLikeColour(name)) {
            const std::wstring colour(name);
            if (parseColour(colour) == -1)
                problems.push_back(quoted(name) + L" is no colour");
            else if (std::wstring problem = colourFunctionProblem(name); !problem.empty())
                problems.push_back(problem);
            return true;
        }
        if (const wchar_t open = unclosedRun(parameters))
            problems.push_back(L"item " + quoted(name) + L": a " + quoted(std::wstring(1, open)) + L" is never closed");
        // The parameters are split only where they may hold a colour or must
        // hold two parameters.
        const bool isFont = sameLowerCase(name, L"font"), isGradient = sameLowerCase(name, L"gradient");
        // The controls read a "colour" item as a colour, else as a number: a
        // word that is neither gives black, which they show in the system's colour.
        if (sameLowerCase(name, L"colour") && !parameters.empty() && !looksLikeColour(parameters) &&
            parseColour(std::wstring(parameters)) == -1 && !startsAsNumber(parameters)) {
            problems.push_back(L"item " + quoted(name) + L": " + quoted(parameters) + L" is no colour and no number");
            return true;
        }
        const bool needsTwo = isFont || isGradient;
        if (!needsTwo && parameters.find_first_of(L"#(") == std::wstring_view::npos)
            return true;
        SkinParameterList list(parameters.empty() ? impliedParameters : parameters);
        for (size_t n = 1; n <= list.count(); ++n) {
            std::wstring_view found;
            list.at(int64_t(n), found);
            const std::wstring parameter(found);
            if (!looksLikeColour(parameter))
                continue;
            if (parseColour(parameter) == -1)
                problems.push_back(L"item " + quoted(name) + L": " + quoted(parameter) + L" is no colour");
            else if (std::wstring problem = colourFunctionProblem(parameter); !problem.empty())
                problems.push_back(L"item " + quoted(name) + L": " + problem);
        }
        if (needsTwo && list.count() < 2) {
            problems.push_back(L"item " + quoted(name) + (isFont ? L" needs a face and a size" : L" needs two colours"));
        } else if (isFont) {
            // After the face and the size only style words are read: anything
            // else, an item run on after a "," typed for ";" above all, is
            // lost. One line names the first such parameter and counts the rest.
            std::wstring stray;
            size_t strays = 0;
            for (size_t n = 3; n <= list.count(); ++n) {
                std::wstring_view found;
                list.at(int64_t(n), found);
                if (isFontStyleWord(rt::lowerCase(found)))
                    continue;
                if (strays++ == 0)
                    stray = found;
            }
            if (strays > 0)
                problems.push_back(
                    L"item " + quoted(name) + L": " + quoted(stray) +
                    L" is no style word (bold, italic, underline, strikethrough) and is not read" +
                    (strays > 1 ? L", nor " + std::to_wstring(strays - 1) + L" more parameters after the size" : L"") +
                    (field.find(L':', field.find(L':') + 1) != std::wstring_view::npos ? L" (a \",\" typed for \";\"?)"
                                                                                       : L""));
        } else if (std::wstring_view first; isGradient && list.count() == 2 && list.at(1, first) &&
                                            isGradientKind(rt::lowerCase(std::wstring(first)))) {
            // The kind takes the first place: the second colour is missing and reads as black.
            problems.push_back(L"item " + quoted(name) + L" needs two colours after its kind " +
                               quoted(std::wstring(first)) + L": the second reads as black");
        }
        return true;
    });
    return problems;
}
