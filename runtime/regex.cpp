// regex.cpp - see regex.h.
#include "runtime/regex.h"
#include "runtime/strings.h"
#include <pcre2.h>

namespace rt {

Regex::~Regex()
{
    if (code_)
        pcre2_code_free(code_);
}

// Any earlier pattern is freed first, so after a failed compile code_ is null, valid() is false
// and matches() rejects every text.
bool Regex::compile(std::wstring_view pattern, unsigned flags)
{
    if (code_) {
        pcre2_code_free(code_);
        code_ = nullptr;
    }
    error_.clear();
    std::string utf8 = toUtf8(pattern);
    // PCRE2_UCP makes classes such as \w and \d follow Unicode properties instead of ASCII only.
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (flags & CaseInsensitive)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), options, &errorCode, &errorOffset,
                          nullptr);
    if (!code_) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        // The offset counts UTF-8 bytes, not wide characters: the unclosed pattern "é(" reports 3,
        // as é takes two bytes.
        error_ = fromUtf8(reinterpret_cast<const char *>(message)) + L" at offset " +
                 decimalText(static_cast<std::int64_t>(errorOffset));
        return false;
    }
    return true;
}

// The end anchor takes part in backtracking: the pattern a|ab accepts "ab", because the first
// alternative stops short and the second is tried.
bool Regex::matches(std::wstring_view text) const
{
    if (!code_)
        return false;
    std::string utf8 = toUtf8(text);
    pcre2_match_data *match = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!match)
        return false;
    // Anchored at both ends: the whole text must match, not a part of it.
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), 0,
                         PCRE2_ANCHORED | PCRE2_ENDANCHORED, match, nullptr);
    pcre2_match_data_free(match);
    // Negative codes cover both "no match" and matching errors such as an exceeded limit; both
    // give false.
    return rc >= 0;
}

}  // namespace rt
