// colour_text.cpp - the colour-text grammar, the integer reader, the named-colour
// and colour-role tables. No Win32 here: system colours and palette colours are
// asked for through ColourTextLookups.
#include "core/portable/colour_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/portable/strings.h"

// ---- Channel packing --------------------------------------------------------

int64_t packARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    // Unsigned shifts: the sign-extended channels spill into their neighbours
    // exactly as signed ones would, without undefined shifts of negatives.
    uint32_t v = (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    // The conversion to int32_t before widening gives the sign extension: alpha 128 with all other
    // channels 0 packs to 0x80000000 and returns -2147483648. Widening the unsigned value directly
    // would return +2147483648.
    return int64_t(int32_t(v));
}

// Red lands in the low byte, the reverse of packARGB, so the two results are not interchangeable.
// For example (255, 128, 0) gives 0x0080FF, which is 33023.
int64_t packRGB(int32_t red, int32_t green, int32_t blue)
{
    uint32_t v = uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
    return int64_t(int32_t(v));
}

// ---- Integer reader ---------------------------------------------------------

static int hexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    // -1 keeps a non-digit apart from the digit 0; both readers that call this stop at the first
    // negative value.
    return -1;
}

// Works in one pass: blanks, sign, base prefix, digits. "-$1f" gives -31, "%101" gives 5, "12px"
// gives 12, and an empty text gives 0. The sign must come before the prefix: in "$-5" the "-" is
// no digit, so the result is 0.
int64_t readTextInteger(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    // The index moves past either sign, but only "-" sets the flag.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    unsigned base = 10;
    if (i < text.size() && text[i] == L'$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == L'%') {
        base = 2;
        ++i;
    }
    uint64_t value = 0;  // unsigned: long inputs wrap instead of overflowing
    for (; i < text.size(); ++i) {
        int d = hexDigitValue(text[i]);
        // hexDigitValue accepts a to f whatever the base is, so the comparison with base is what
        // ends a decimal number at "a" (10) and a binary one at "2".
        if (d < 0 || unsigned(d) >= base)
            break;
        value = value * base + unsigned(d);
    }
    // Negating in unsigned arithmetic is defined for every value, including 2^63; 5 becomes 2^64 -
    // 5, which converts to -5.
    if (negative)
        value = 0 - value;
    return int64_t(value);
}

// Copies only a sign, digits and one point, then converts the copy in one go. Exponents are not
// part of the grammar: "1e3" gives 1, and "1.2.3" gives 1.2 because the second point ends the
// number.
float readTextFraction(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    std::string ascii;  // the accepted characters, for a correctly rounded strtof
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        ascii += char(text[i++]);
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            ascii += char(c);
            digits = true;
        } else if (c == L'.' && !point) {
            ascii += '.';
            point = true;
        } else
            break;
    }
    // A sign or a point alone does not count as a number; at least one digit is needed on either
    // side of the point.
    if (!digits)
        return 0.0f;
    return std::strtof(ascii.c_str(), nullptr);
}

// ---- Colour roles -------------------------------------------------------------

const wchar_t *const colourRoleNames[COLOUR_ROLE_COUNT] = {
    L"menutitletextcolor",
    L"menutitlehottextcolor",
    L"menutitleheldtextcolor",
    L"menutitleinactivetextcolor",
    L"menutextcolor",
    L"menuhotcolor",
    L"menuhotgradientcolor1",
    L"menuhotgradientcolor2",
    L"menuhotborder",
    L"menuheldcolor",
    L"menuheldgradientcolor1",
    L"menuheldgradientcolor2",
    L"menuheldborder",
    L"menubarcolor",
    L"menucheckboxbackground",
    L"menucheckboxborder",
    L"menucheckboxselectedbackground",
    L"menucheckboxselectedborder",
    L"menucheckboxdisabledbackground",
    L"menucheckboxdisabledborder",
    L"menudropshadow",
    L"bargradientcolor1",
    L"bargradientcolor2",
    L"bargradientcolor3",
    L"bargradientcolor4",
    L"separatorbar",
    L"selectedcolor",
    L"selectedtextcolor",
    L"selectedborder",
    L"disabledcolor",
    L"background",
    L"rebarbackground1",
    L"rebarbackground2",
    L"toolstripbackground1",
    L"toolstripbackground2",
    L"toolstripbackground3",
    L"toolstripbackground4",
    L"toolstripdropdowngradient1",
    L"toolstripdropdowngradient2",
    L"toolstripdropdowngradient3",
    L"toolstripdropdowngradient4",
    L"toolstripshadow",
    L"grippersolid",
    L"grippershadow",
    L"selectgradientcolor1",
    L"selectgradientcolor2",
    L"stickyselectgradientcolor1",
    L"stickyselectgradientcolor2",
    L"stickyselectbordercolor",
    L"toolbarbuttontextcolor",
    L"toolbarbuttonhottextcolor",
    L"toolbarbuttondisabledtextcolor",
    L"toolbarhotgradientcolor1",
    L"toolbarhotgradientcolor2",
    L"toolbarseparator",
    L"toolbarseparatorshadow",
};

// The position in colourRoleNames is the role number, so reordering or inserting names changes
// what this returns; "menutextcolor" is 4. The comparison is exact, so the caller must pass
// lower-case text without blanks.
int findColourRole(std::wstring_view name)
{
    for (int i = 0; i < COLOUR_ROLE_COUNT; ++i)
        if (name == colourRoleNames[i])
            return i;
    return -1;
}

// ---- Named colours ------------------------------------------------------------
// The standard colour keywords. Two values differ from the usual list on
// purpose and must stay so: stored skins rely on them ("mediumpurple" 9370d8,
// "palevioletred" d87093).

const NamedColour namedColours[] = {
    {L"aliceblue", 0xf0f8ff},
    {L"antiquewhite", 0xfaebd7},
    {L"aqua", 0x00ffff},
    {L"aquamarine", 0x7fffd4},
    {L"azure", 0xf0ffff},
    {L"beige", 0xf5f5dc},
    {L"bisque", 0xffe4c4},
    {L"black", 0x000000},
    {L"blanchedalmond", 0xffebcd},
    {L"blue", 0x0000ff},
    {L"blueviolet", 0x8a2be2},
    {L"brown", 0xa52a2a},
    {L"burlywood", 0xdeb887},
    {L"cadetblue", 0x5f9ea0},
    {L"chartreuse", 0x7fff00},
    {L"chocolate", 0xd2691e},
    {L"coral", 0xff7f50},
    {L"cornflowerblue", 0x6495ed},
    {L"cornsilk", 0xfff8dc},
    {L"crimson", 0xdc143c},
    {L"cyan", 0x00ffff},
    {L"darkblue", 0x00008b},
    {L"darkcyan", 0x008b8b},
    {L"darkgoldenrod", 0xb8860b},
    {L"darkgray", 0xa9a9a9},
    {L"darkgreen", 0x006400},
    {L"darkgrey", 0xa9a9a9},
    {L"darkkhaki", 0xbdb76b},
    {L"darkmagenta", 0x8b008b},
    {L"darkolivegreen", 0x556b2f},
    {L"darkorange", 0xff8c00},
    {L"darkorchid", 0x9932cc},
    {L"darkred", 0x8b0000},
    {L"darksalmon", 0xe9967a},
    {L"darkseagreen", 0x8fbc8f},
    {L"darkslateblue", 0x483d8b},
    {L"darkslategray", 0x2f4f4f},
    {L"darkslategrey", 0x2f4f4f},
    {L"darkturquoise", 0x00ced1},
    {L"darkviolet", 0x9400d3},
    {L"deeppink", 0xff1493},
    {L"deepskyblue", 0x00bfff},
    {L"dimgray", 0x696969},
    {L"dimgrey", 0x696969},
    {L"dodgerblue", 0x1e90ff},
    {L"firebrick", 0xb22222},
    {L"floralwhite", 0xfffaf0},
    {L"forestgreen", 0x228b22},
    {L"fuchsia", 0xff00ff},
    {L"gainsboro", 0xdcdcdc},
    {L"ghostwhite", 0xf8f8ff},
    {L"gold", 0xffd700},
    {L"goldenrod", 0xdaa520},
    {L"gray", 0x808080},
    {L"green", 0x008000},
    {L"greenyellow", 0xadff2f},
    {L"grey", 0x808080},
    {L"honeydew", 0xf0fff0},
    {L"hotpink", 0xff69b4},
    {L"indianred", 0xcd5c5c},
    {L"indigo", 0x4b0082},
    {L"ivory", 0xfffff0},
    {L"khaki", 0xf0e68c},
    {L"lavender", 0xe6e6fa},
    {L"lavenderblush", 0xfff0f5},
    {L"lawngreen", 0x7cfc00},
    {L"lemonchiffon", 0xfffacd},
    {L"lightblue", 0xadd8e6},
    {L"lightcoral", 0xf08080},
    {L"lightcyan", 0xe0ffff},
    {L"lightgoldenrodyellow", 0xfafad2},
    {L"lightgray", 0xd3d3d3},
    {L"lightgreen", 0x90ee90},
    {L"lightgrey", 0xd3d3d3},
    {L"lightpink", 0xffb6c1},
    {L"lightsalmon", 0xffa07a},
    {L"lightseagreen", 0x20b2aa},
    {L"lightskyblue", 0x87cefa},
    {L"lightslategray", 0x778899},
    {L"lightslategrey", 0x778899},
    {L"lightsteelblue", 0xb0c4de},
    {L"lightyellow", 0xffffe0},
    {L"lime", 0x00ff00},
    {L"limegreen", 0x32cd32},
    {L"linen", 0xfaf0e6},
    {L"magenta", 0xff00ff},
    {L"maroon", 0x800000},
    {L"mediumaquamarine", 0x66cdaa},
    {L"mediumblue", 0x0000cd},
    {L"mediumorchid", 0xba55d3},
    {L"mediumpurple", 0x9370d8},
    {L"mediumseagreen", 0x3cb371},
    {L"mediumslateblue", 0x7b68ee},
    {L"mediumspringgreen", 0x00fa9a},
    {L"mediumturquoise", 0x48d1cc},
    {L"mediumvioletred", 0xc71585},
    {L"midnightblue", 0x191970},
    {L"mintcream", 0xf5fffa},
    {L"mistyrose", 0xffe4e1},
    {L"moccasin", 0xffe4b5},
    {L"navajowhite", 0xffdead},
    {L"navy", 0x000080},
    {L"oldlace", 0xfdf5e6},
    {L"olive", 0x808000},
    {L"olivedrab", 0x6b8e23},
    {L"orange", 0xffa500},
    {L"orangered", 0xff4500},
    {L"orchid", 0xda70d6},
    {L"palegoldenrod", 0xeee8aa},
    {L"palegreen", 0x98fb98},
    {L"paleturquoise", 0xafeeee},
    {L"palevioletred", 0xd87093},
    {L"papayawhip", 0xffefd5},
    {L"peachpuff", 0xffdab9},
    {L"peru", 0xcd853f},
    {L"pink", 0xffc0cb},
    {L"plum", 0xdda0dd},
    {L"powderblue", 0xb0e0e6},
    {L"purple", 0x800080},
    {L"red", 0xff0000},
    {L"rosybrown", 0xbc8f8f},
    {L"royalblue", 0x4169e1},
    {L"saddlebrown", 0x8b4513},
    {L"salmon", 0xfa8072},
    {L"sandybrown", 0xf4a460},
    {L"seagreen", 0x2e8b57},
    {L"seashell", 0xfff5ee},
    {L"sienna", 0xa0522d},
    {L"silver", 0xc0c0c0},
    {L"skyblue", 0x87ceeb},
    {L"slateblue", 0x6a5acd},
    {L"slategray", 0x708090},
    {L"slategrey", 0x708090},
    {L"snow", 0xfffafa},
    {L"springgreen", 0x00ff7f},
    {L"steelblue", 0x4682b4},
    {L"tan", 0xd2b48c},
    {L"teal", 0x008080},
    {L"thistle", 0xd8bfd8},
    {L"tomato", 0xff6347},
    {L"turquoise", 0x40e0d0},
    {L"violet", 0xee82ee},
    {L"wheat", 0xf5deb3},
    {L"white", 0xffffff},
    {L"whitesmoke", 0xf5f5f5},
    {L"yellow", 0xffff00},
    {L"yellowgreen", 0x9acd32},
};
// Taken from the array itself, so the count follows when entries are added. findNamedColour
// searches exactly this many.
const int namedColourCount = int(sizeof namedColours / sizeof namedColours[0]);

// A binary search, which works only while namedColours stays sorted by character code. An entry
// put in the wrong place can make itself or its neighbours impossible to find.
int64_t findNamedColour(std::wstring_view name)
{
    const NamedColour *end = namedColours + namedColourCount;
    const NamedColour *it = std::lower_bound(namedColours, end, name, [](const NamedColour &c, std::wstring_view n) {
        return std::wstring_view(c.name) < n;
    });
    // lower_bound gives the first entry not less than the name, which need not be a match: "blu"
    // lands on "blue". A name after "yellowgreen" lands on end, which must not be dereferenced, so
    // that test comes first.
    if (it != end && name == it->name)
        return it->rgb;
    // No table value can be mistaken for -1, since rgb is unsigned; black is 0 and counts as
    // found.
    return -1;
}

// ---- System colour names ------------------------------------------------------
// Indexes are the Windows COLOR_* constants of the same names.

namespace {
struct SystemColourName {
    const wchar_t *name;
    int index;
};
// Several names share an index, such as COLOR_3DFACE and COLOR_BTNFACE with 15. The lookup is a
// linear scan, so this table, unlike namedColours, needs no sorting.
const SystemColourName systemColourNames[] = {
    {L"COLOR_3DDKSHADOW", 21},
    {L"COLOR_3DFACE", 15},
    {L"COLOR_3DHIGHLIGHT", 20},
    {L"COLOR_3DLIGHT", 22},
    {L"COLOR_3DSHADOW", 16},
    {L"COLOR_ACTIVEBORDER", 10},
    {L"COLOR_ACTIVECAPTION", 2},
    {L"COLOR_APPWORKSPACE", 12},
    {L"COLOR_BACKGROUND", 1},
    {L"COLOR_BTNFACE", 15},
    {L"COLOR_BTNHIGHLIGHT", 20},
    {L"COLOR_BTNHILIGHT", 20},
    {L"COLOR_BTNSHADOW", 16},
    {L"COLOR_BTNTEXT", 18},
    {L"COLOR_CAPTIONTEXT", 9},
    {L"COLOR_DESKTOP", 1},
    {L"COLOR_GRADIENTACTIVECAPTION", 27},
    {L"COLOR_GRADIENTINACTIVECAPTION", 28},
    {L"COLOR_GRAYTEXT", 17},
    {L"COLOR_HIGHLIGHT", 13},
    {L"COLOR_HIGHLIGHTTEXT", 14},
    {L"COLOR_HOTLIGHT", 26},
    {L"COLOR_INACTIVEBORDER", 11},
    {L"COLOR_INACTIVECAPTION", 3},
    {L"COLOR_INACTIVECAPTIONTEXT", 19},
    {L"COLOR_INFOBK", 24},
    {L"COLOR_INFOTEXT", 23},
    {L"COLOR_MENU", 4},
    {L"COLOR_MENUHILIGHT", 29},
    {L"COLOR_MENUBAR", 30},
    {L"COLOR_MENUTEXT", 7},
    {L"COLOR_SCROLLBAR", 0},
    {L"COLOR_WINDOW", 5},
    {L"COLOR_WINDOWFRAME", 6},
    {L"COLOR_WINDOWTEXT", 8},
};
}  // namespace

int findSystemColourName(std::wstring_view name)
{
    for (const SystemColourName &s : systemColourNames)
        if (name == s.name)
            return s.index;
    return -1;
}

// ---- Colour text ----------------------------------------------------------------

namespace {

// Every occurrence of what removed.
void removeAll(std::wstring &s, std::wstring_view what)
{
    s = rt::replaceAll(s, what, L"");
}

// Field n (0-based) of a comma-separated argument list; empty past the last.
std::wstring field(const std::wstring &args, int n)
{
    // rt::field counts from 1, while the parsers here count arguments from 0.
    return rt::field(args, n + 1, L",");
}

// The three function forms need the first ")" after the first "("; a missing
// character counts as position 0, so a ")" without any "(" passes too.
bool bracketsInOrder(const std::wstring &s)
{
    // Positions are made 1-based so that 0 is free to mean "missing". "rgb(1,2,3" gives open 4 and
    // close 0 and fails; a text without brackets gives 0 and 0 and fails as well.
    size_t open = s.find(L'('), close = s.find(L')');
    size_t openPos = open == std::wstring::npos ? 0 : open + 1;
    size_t closePos = close == std::wstring::npos ? 0 : close + 1;
    return closePos > openPos;
}

// The function form's argument list: spaces, the keyword, brackets and ";" removed.
std::wstring functionArguments(std::wstring s, std::wstring_view keyword, bool dropHashes)
{
    // Spaces go everywhere, also inside a number, so "rgb( 255, 12 8, 0 );" ends up as
    // "255,128,0".
    removeAll(s, L" ");
    if (dropHashes)
        removeAll(s, L"#");
    // The keyword has to go before the fields are read: "rgb255" would read as 0, because the
    // integer reader stops at the "r".
    removeAll(s, keyword);
    removeAll(s, L"(");
    removeAll(s, L")");
    removeAll(s, L";");
    return s;
}

// An integer field as the 32-bit argument of the packers (low 32 bits).
int32_t fieldInteger(const std::wstring &args, int n)
{
    // Narrowing through unsigned types keeps the low 32 bits: 4294967301 becomes 5. A missing or
    // unreadable field gives 0.
    return int32_t(uint32_t(uint64_t(readTextInteger(field(args, n)))));
}

// A fraction of 255 rounded to the nearest integer, halves to even. Only the low
// 8 bits of an alpha survive packing, so a value beyond 64 bits reads as 0.
int32_t fractionAlpha(std::wstring_view text)
{
    // "1.0" gives 255. "0.5" gives 127.5, which the tie rule rounds to the even 128.
    float a = readTextFraction(text) * 255.0f;
    float r = std::nearbyint(a);  // the default rounding mode: to nearest, ties to even
    // Converting a float outside the int64_t range is undefined, so the limit sits just under
    // 2^63. The negated form also catches a NaN, and infinity from a very long digit string fails
    // the comparison too.
    if (!(std::fabs(r) < 9.2e18f))
        return 0;
    return int32_t(uint32_t(uint64_t(int64_t(r))));
}

// A point in the alpha field decides how it is read: "1" is 1 out of 255, but "1.0" is fully
// opaque. "rgba(255,0,0,0.5)" packs to 0x80FF0000 and returns -2130771968.
int64_t parseRgba(const std::wstring &lowered)
{
    std::wstring args = functionArguments(lowered, L"rgba", false);
    std::wstring alphaText = field(args, 3);
    int32_t alpha = alphaText.find(L'.') != std::wstring::npos ? fractionAlpha(alphaText) : fieldInteger(args, 3);
    // An alpha of 0, whether written, missing or rounded down from something like "0.001", is
    // packed as 1.
    if (alpha == 0)
        alpha = 1;
    return packARGB(alpha, fieldInteger(args, 0), fieldInteger(args, 1), fieldInteger(args, 2));
}

// Missing components read as 0, so "rgb(255)" is pure red, and each component may use the "$" or
// "%" prefix. Nothing is clamped: "rgb(256,0,0)" gives 256, the same value as "rgb(0,1,0)".
int64_t parseRgb(const std::wstring &lowered)
{
    std::wstring args = functionArguments(lowered, L"rgb", false);
    return packRGB(fieldInteger(args, 0), fieldInteger(args, 1), fieldInteger(args, 2));
}

int uiStyleByName(std::wstring_view upperName)
{
    if (upperName == L"UISTYLE_WHIDBEY")
        return 5;
    if (upperName == L"UISTYLE_OFFICE2003")
        return 0x1000000;
    if (upperName == L"UISTYLE_OFFICE2007")
        return 0x2000000;
    // Unknown and missing style names share the result 0, so the colour lookup is still made.
    return 0;
}

// The array position is the mode number, so the order of the names matters. An unknown name gives
// 0, the same as UICOLOURMODE_DEFAULT.
int colourModeByName(std::wstring_view upperName)
{
    static const wchar_t *const modes[] = {
        L"UICOLOURMODE_DEFAULT",        L"UICOLOURMODE_DEFAULT_BLUE", L"UICOLOURMODE_DEFAULT_OLIVE",
        L"UICOLOURMODE_DEFAULT_SILVER", L"UICOLOURMODE_DEFAULT_GREY", L"UICOLOURMODE_CUSTOM",
        L"UICOLOURMODE_CUSTOM_BLUE",    L"UICOLOURMODE_CUSTOM_OLIVE", L"UICOLOURMODE_CUSTOM_SILVER",
        L"UICOLOURMODE_CUSTOM_GREY",
    };
    for (int i = 0; i < 10; ++i)
        if (upperName == modes[i])
            return i;
    return 0;
}

// Unrecognised arguments fall back to 0 instead of rejecting the text.
// "getuicolour(uistyle_office2003, menubarcolor, uicolourmode_default)" calls uiColour(0x1000000,
// 13, 0).
int64_t parseGetUIColour(const std::wstring &lowered, const ColourTextLookups &lookups)
{
    std::wstring args = functionArguments(lowered, L"getuicolour", true);
    // The text arrives lower-cased, so the style and mode names are raised again to match their
    // tables; role names are stored in lower case and need no change.
    int style = uiStyleByName(rt::upperCase(field(args, 0)));
    // findColourRole returns -1 for an unknown name; max turns that into role 0, so the callback
    // never receives a negative role.
    int role = std::max(0, findColourRole(field(args, 1)));
    int mode = colourModeByName(rt::upperCase(field(args, 2)));
    if (!lookups.uiColour)
        return -1;
    return lookups.uiColour(style, role, mode);
}

int64_t parseName(const std::wstring &lowered, const ColourTextLookups &lookups)
{
    // Trimming comes before the ";" is removed: "orange ;" keeps its space.
    std::wstring name = rt::trim(lowered);
    removeAll(name, L";");
    int index = findSystemColourName(rt::upperCase(name));
    // System names are tried first, and once one matches, the named colours are not consulted,
    // even when the lookup is null.
    if (index >= 0)
        return lookups.systemColour ? lookups.systemColour(index) : -1;
    int64_t rgb = findNamedColour(name);
    if (rgb < 0)
        return -1;
    // The table holds 0xRRGGBB, so the bytes are taken apart and repacked as a COLORREF: orange
    // 0xffa500 becomes 0x00A5FF, which is 42495.
    return packRGB(int32_t((rgb >> 16) & 0xff), int32_t((rgb >> 8) & 0xff), int32_t(rgb & 0xff));
}

int64_t parseHex(const std::wstring &lowered)
{
    // Relies on parseColourText having found a "#". Anything before the first one is ignored.
    size_t at = lowered.find(L'#') + 1;
    int digits[7];
    int count = 0;
    // Room for a seventh digit lets the count check reject overlong values: "#ff80001" stops at 7
    // and "#fff" at 3, both giving -1, while "#ff8000;" stops at the ";" with 6 and passes.
    while (count < 7 && at + count < lowered.size()) {
        int d = hexDigitValue(lowered[at + count]);
        if (d < 0)
            break;
        digits[count++] = d;
    }
    if (count != 6)
        return -1;
    return packRGB(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
}

}  // namespace

// Lower-cases once, then tries the forms in a fixed order. A function keyword without brackets in
// order falls through to the name or hex form, so "rgb(1,2,3" is looked up as a name and gives -1.
int64_t parseColourText(std::wstring_view text, const ColourTextLookups &lookups)
{
    std::wstring lowered = rt::lowerCase(text);

    bool brackets = bracketsInOrder(lowered);
    // "rgba" must be tested before "rgb", which it contains; otherwise the alpha field would be
    // lost and a COLORREF returned.
    if (brackets && lowered.find(L"rgba") != std::wstring::npos)
        return parseRgba(lowered);
    if (brackets && lowered.find(L"rgb") != std::wstring::npos)
        return parseRgb(lowered);
    if (brackets && lowered.find(L"getuicolour") != std::wstring::npos)
        return parseGetUIColour(lowered, lookups);
    // Tested after the function forms, so that a "#" inside their arguments does not send them to
    // parseHex.
    if (lowered.find(L'#') == std::wstring::npos)
        return parseName(lowered, lookups);
    return parseHex(lowered);
}
