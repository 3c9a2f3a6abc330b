// memory_dc.h - MemoryDC: a memory device context for one scope, deleted on
// every way out of that scope (an early return included). Objects selected
// into it with SelectedObject (selected_object.h) are declared after it, so
// they are selected out before the DC goes.
#pragma once
#include <windows.h>

class MemoryDC {
public:
    // A memory DC compatible with `like`, or with the screen when it is 0.
    // get() answers 0 when none could be made.
    explicit MemoryDC(HDC like = nullptr) : dc_(CreateCompatibleDC(like)) {}
    ~MemoryDC() { reset(); }
    MemoryDC(const MemoryDC &) = delete;
    MemoryDC &operator=(const MemoryDC &) = delete;

    HDC get() const { return dc_; }
    // Deletes the DC before the scope ends; get() answers 0 afterwards.
    void reset()
    {
        if (dc_)
            DeleteDC(dc_);
        dc_ = nullptr;
    }

private:
    HDC dc_;
};
