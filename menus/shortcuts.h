// shortcuts.h - the toolkit's keyboard shortcuts: a table of shortcuts per
// top-level window (and one of global shortcuts), filled by SetKeyboardShortcut
// and by menu item texts, and the WH_GETMESSAGE hook that turns a matching key
// message into WM_COMMAND for its top-level window.
//
// The hook reads the modifier keys' state when it looks a key up (GetKeyState:
// the state as of the message being taken), so a modifier released while
// another thread had the focus cannot leave a stale Ctrl behind; it acts only
// on messages taken off the queue, so a PeekMessage without PM_REMOVE followed
// by the real removal fires once.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct KeyboardShortcut {
    uint64_t key;       // virtual-key code, or the upper-case character code
    uint64_t flags;     // FALT, FCONTROL, FSHIFT; FVIRTKEY for a named key
    int16_t commandId;  // sent as the low word of WM_COMMAND
};

// The shortcuts of one top-level window, in the order they were registered.
struct ShortcutTable {
    std::vector<KeyboardShortcut> entries;
};

// Tables by the top-level window's handle as decimal text; "0" holds the
// global shortcuts. Guarded by shortcutLock (menus_for_bars.h).
extern std::unordered_map<std::wstring, ShortcutTable> shortcutMap;

// The shortcut of a menu item's text (after its first single "$") registered
// for the command and the menu's owner window (0: global). The result of
// SetKeyboardShortcut, or 0 when the text holds no shortcut or menu shortcuts
// are disabled.
int registerMenuItemShortcut(HWND owner, int64_t commandId, const std::wstring &text);
// Removes the shortcut of a menu item's text, but only the entry that sends
// this item's command: another item's identical keys stay registered.
void unregisterMenuItemShortcut(HWND owner, int64_t commandId, const std::wstring &text);

LRESULT CALLBACK shortcutMessageHookProc(int code, WPARAM wParam, LPARAM lParam);
