// live_objects.h - the set of live objects of one kind (images, fonts,
// gradient fills), so that an address can be told apart from anything else
// (isImage, isFont) and a second release is ignored. Objects may be made and
// freed on any thread.
//
// Each object gets a serial number when it is added, never given twice by one
// set: a holder that keeps an address together with its serial can tell the
// object it was given from a later object made at the same address.
#pragma once
#include "runtime/threads.h"
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rt {

class LiveObjects {
public:
    // Registers the object; returns its serial (never 0).
    uint64_t add(const void *object)
    {
        MutexLock hold(lock_);
        uint64_t serial = ++lastSerial_;
        objects_[object] = serial;
        return serial;
    }
    // False when the object was not live (nothing to release then).
    bool remove(const void *object)
    {
        MutexLock hold(lock_);
        return object && objects_.erase(object) != 0;
    }
    bool contains(const void *object)
    {
        MutexLock hold(lock_);
        return object && objects_.count(object) != 0;
    }
    // The serial of a live object, 0 when the address holds none.
    uint64_t serialOf(const void *object)
    {
        MutexLock hold(lock_);
        auto found = object ? objects_.find(object) : objects_.end();
        return found == objects_.end() ? 0 : found->second;
    }
    // How many objects are live.
    size_t count()
    {
        MutexLock hold(lock_);
        return objects_.size();
    }
    // The live objects at this moment, for a library's end that releases
    // what the program left.
    std::vector<const void *> snapshot()
    {
        MutexLock hold(lock_);
        std::vector<const void *> all;
        all.reserve(objects_.size());
        for (const auto &entry : objects_)
            all.push_back(entry.first);
        return all;
    }

private:
    Mutex lock_;
    std::unordered_map<const void *, uint64_t> objects_;
    uint64_t lastSerial_ = 0;
};

}  // namespace rt
