// strings.h - the text helpers of the toolkit: case mapping, trimming, fields,
// find and replace, decimal texts, path parts, and UTF-8 <-> wide conversion.
//
// Texts are std::wstring. Nothing here assumes the width of wchar_t: on
// Windows it holds UTF-16 (surrogate pairs for characters above U+FFFF), on
// the native build UTF-32; the conversions handle both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// Case mapping for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; other
// characters are kept. The same result on every platform and locale.
wchar_t lowerChar(wchar_t c);
wchar_t upperChar(wchar_t c);
std::wstring lowerCase(std::wstring_view text);
std::wstring upperCase(std::wstring_view text);

// Trimming removes the space character only (U+0020); tabs and line breaks stay.
std::wstring trim(std::wstring_view text);
// The same trimming of both ends as a view into the text, without a copy.
std::wstring_view trimmedView(std::wstring_view text);
std::wstring trimLeft(std::wstring_view text);
std::wstring trimRight(std::wstring_view text);

// Field n (counted from 1) of the text split at every separator; an empty text
// when n is below 1 or past the last field. countFields("") is 1: one empty field.
std::wstring field(std::wstring_view text, int n, std::wstring_view separator);
int countFields(std::wstring_view text, std::wstring_view separator);

// Position of the first occurrence of what at or after start, or npos. An
// empty what is found at start (when start is within the text).
std::size_t find(std::wstring_view text, std::wstring_view what, std::size_t start = 0);
std::size_t findNoCase(std::wstring_view text, std::wstring_view what, std::size_t start = 0);
inline constexpr std::size_t npos = std::wstring_view::npos;

// Every occurrence of what replaced by with, left to right, without rescanning
// what was inserted. An empty what changes nothing.
std::wstring replaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with);

// Decimal texts: integers plainly ("-42"); reals with the given number of
// decimals, rounded to nearest with ties to even ("2.50" for 2.5 and 2).
std::wstring decimalText(std::int64_t value);
std::wstring decimalText(double value, int decimals);
// Upper-case hexadecimal digits, no prefix, at least minDigits of them.
std::wstring hexText(std::uint64_t value, int minDigits = 1);

// Decimal readers: leading spaces and tabs skipped, an optional sign, digits
// (for readDecimal also a "." fraction and an exponent); reading stops at the
// first character that does not fit; no digits give 0. Out-of-range integers
// saturate.
std::int64_t readInteger(std::wstring_view text);
double readDecimal(std::wstring_view text);

// Path parts (both "\" and "/" separate): the file part after the last
// separator; the folder part up to and including it; the extension after the
// last "." of the file part (without the "."; empty when there is none).
std::wstring pathFilePart(std::wstring_view path);
std::wstring pathFolderPart(std::wstring_view path);
std::wstring pathExtension(std::wstring_view path);

// UTF-8 <-> wide. Malformed input (bad or overlong sequences, surrogates
// encoded in UTF-8, unpaired surrogates in UTF-16) becomes U+FFFD.
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

}  // namespace rt
