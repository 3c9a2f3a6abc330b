// destroy_messages.cpp - see destroy_messages.h.
#include "runtime/destroy_messages.h"
#include "runtime/threads.h"
#include <algorithm>
#include <vector>

namespace {

// The windows a WM_DESTROY was taken as the window system's for. Their
// WM_NCDESTROY comes within the same DestroyWindow, to every toolkit
// procedure of the window in turn, so an entry stays until its window is
// gone; gone windows are dropped whenever the list has doubled.
struct EndingWindows {
    rt::Mutex lock;
    std::vector<HWND> windows;
    size_t dropAt = 64;
};

EndingWindows &endingWindows()
{
    static auto *ending = new EndingWindows;  // never destroyed: windows may end during static destruction
    return *ending;
}

void noteEnding(HWND window)
{
    EndingWindows &e = endingWindows();
    rt::MutexLock hold(e.lock);
    if (std::find(e.windows.begin(), e.windows.end(), window) != e.windows.end())
        return;
    if (e.windows.size() >= e.dropAt) {
        e.windows.erase(std::remove_if(e.windows.begin(), e.windows.end(), [](HWND w) { return !IsWindow(w); }),
                        e.windows.end());
        e.dropAt = std::max<size_t>(64, 2 * e.windows.size());
    }
    e.windows.push_back(window);
}

bool isEnding(HWND window)
{
    EndingWindows &e = endingWindows();
    rt::MutexLock hold(e.lock);
    return std::find(e.windows.begin(), e.windows.end(), window) != e.windows.end();
}

}  // namespace

void rt::noteRefusedCreation(HWND window)
{
    noteEnding(window);
}

bool rt::isStrayDestroyMessage(HWND window, UINT message)
{
    if (message == WM_DESTROY) {
        if (IsWindowVisible(window))
            return true;
        noteEnding(window);
        return false;
    }
    if (message == WM_NCDESTROY)
        return IsWindowVisible(window) || GetWindow(window, GW_CHILD) != nullptr || !isEnding(window);
    return false;
}
