// window_records.h - the index from a window to the record the container
// code hangs on it (a PanelEx, a page, a TrackedWindow).
//
// Each record is also attached as the window property its kind is named by,
// which is how other code finds it. The container code itself looks records up
// here: a property read is a window-system call (tens of microseconds under
// Wine) and comes with every message a tracked window receives, where this is
// a hash look-up. The index holds only records this process made, so a window
// of another process that carries a property of the same global name is
// never taken for one of ours. Records are attached and detached on the thread
// that owns the window; look-ups may come from any thread.
#pragma once
#include <windows.h>
#include <unordered_map>
#include "runtime/threads.h"

template <typename Record>
class WindowRecords {
public:
    void attach(HWND window, Record *record)
    {
        rt::MutexLock hold(lock_);
        records_[window] = record;
    }
    void detach(HWND window)
    {
        rt::MutexLock hold(lock_);
        records_.erase(window);
    }
    // The record of the window, or 0.
    Record *find(HWND window)
    {
        if (!window)
            return nullptr;
        rt::MutexLock hold(lock_);
        auto found = records_.find(window);
        return found == records_.end() ? nullptr : found->second;
    }

private:
    rt::Mutex lock_;
    std::unordered_map<HWND, Record *> records_;
};
