// temporary_names.h - known names for the temporaries of file writes, so a
// test can plant files, links and folders exactly where a write will look.
//
// While a KnownTemporaryNames is in scope, rt::writeFileReplacing draws the
// values given, in order (the last one again once they run out), instead of
// asking the system's random generator; rt::temporaryNameBeside(target, value)
// is the name a value gives.
#pragma once
#include "runtime/files.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class KnownTemporaryNames {
public:
    explicit KnownTemporaryNames(std::vector<std::uint64_t> values) : values_(std::move(values))
    {
        rt::setTemporaryNameSource(&KnownTemporaryNames::draw, this);
    }
    ~KnownTemporaryNames() { rt::setTemporaryNameSource(nullptr, nullptr); }
    KnownTemporaryNames(const KnownTemporaryNames &) = delete;
    KnownTemporaryNames &operator=(const KnownTemporaryNames &) = delete;

    // How many values were drawn so far.
    int drawn() const { return int(next_); }

private:
    static std::uint64_t draw(void *context)
    {
        auto *self = static_cast<KnownTemporaryNames *>(context);
        std::size_t at = std::min(self->next_, self->values_.size() - 1);
        ++self->next_;
        return self->values_[at];
    }
    std::vector<std::uint64_t> values_;
    std::size_t next_ = 0;
};
