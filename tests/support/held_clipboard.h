// held_clipboard.h - the system clipboard, opened the way a test can rely on.
//
// Right after any change, Wine's X11 clipboard sync (and, with two Wine
// sessions on one display, the other session's sync) may hold the clipboard
// for a moment while it hands the data over: an OpenClipboard at once can
// fail. Every test that opens the clipboard does so through HeldClipboard,
// which retries for a bounded time, as the toolkit's own writer
// (runtime/clipboard.cpp) does.
//
// tests/CMakeLists.txt gives the CTest RESOURCE_LOCK "clipboard" to every
// test whose source names HeldClipboard, OpenClipboard or a toolkit call that
// replaces the clipboard; a test that changes it by another way (a menu
// command chosen with the mouse, say) writes OSTREL_CHANGES_CLIPBOARD.
#pragma once
#include <windows.h>

// Marks a test source that changes the clipboard (see tests/CMakeLists.txt).
#define OSTREL_CHANGES_CLIPBOARD

namespace testsupport {

// Opens the clipboard for its lifetime. Retries until maxMs have passed,
// answering messages sent to this thread meanwhile (a holder may be waiting on
// one); isOpen() tells whether it succeeded. The destructor closes it.
class HeldClipboard {
public:
    explicit HeldClipboard(HWND owner = nullptr, DWORD maxMs = 10000);
    ~HeldClipboard();
    HeldClipboard(const HeldClipboard &) = delete;
    HeldClipboard &operator=(const HeldClipboard &) = delete;
    bool isOpen() const { return open_; }
    // Closes the clipboard before the end of the scope.
    void close();

private:
    bool open_ = false;
};

}  // namespace testsupport
