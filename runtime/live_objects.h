// live_objects.h - the set of live objects of one kind (images, fonts), so that
// an address can be told apart from anything else (isImage, isFont) and a
// second release is ignored. Objects may be made and freed on any thread.
#pragma once
#include "runtime/threads.h"
#include <unordered_set>

namespace rt {

class LiveObjects {
public:
    void add(const void *object)
    {
        MutexLock hold(lock_);
        objects_.insert(object);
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
    size_t count()
    {
        MutexLock hold(lock_);
        return objects_.size();
    }

private:
    Mutex lock_;
    std::unordered_set<const void *> objects_;
};

} // namespace rt
