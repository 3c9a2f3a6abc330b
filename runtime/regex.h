// regex.h - regular expressions on PCRE2 (8-bit, UTF mode): compile once,
// then match whole texts.
#pragma once
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace rt {

class Regex {
public:
    enum : unsigned { CaseInsensitive = 1 };

    Regex() = default;
    explicit Regex(std::wstring_view pattern, unsigned flags = 0) { compile(pattern, flags); }
    ~Regex();
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;

    // False (and error() says why) when the pattern does not compile.
    bool compile(std::wstring_view pattern, unsigned flags = 0);
    bool valid() const { return code_ != nullptr; }
    const std::wstring &error() const { return error_; }

    // True when the pattern matches the whole text (not only a part of it).
    bool matches(std::wstring_view text) const;

private:
    pcre2_real_code_8 *code_ = nullptr;
    std::wstring error_;
};

}  // namespace rt
