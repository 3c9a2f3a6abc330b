// shortcuts.cpp - see shortcuts.h. The texts themselves are parsed by
// menus/portable/shortcut_text.cpp.
#include "menus/shortcuts.h"
#include "barhost/bar_host_seam.h"
#include "menus/menu.h"
#include "menus/portable/shortcut_text.h"
#include "core/image_convert.h"

std::unordered_map<std::wstring, ShortcutTable> shortcutMap;

namespace {

struct ShortcutLockHolder {
    ShortcutLockHolder() { EnterCriticalSection(&shortcutLock); }
    ~ShortcutLockHolder() { LeaveCriticalSection(&shortcutLock); }
    ShortcutLockHolder(const ShortcutLockHolder &) = delete;
    ShortcutLockHolder &operator=(const ShortcutLockHolder &) = delete;
};

wchar_t systemUpperCase(wchar_t c)
{
    return wchar_t(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(c)))));
}

// The key of a window's table: its root window as decimal text, "0" for none.
std::wstring tableKey(HWND window)
{
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    return handleKey(root);
}

bool isWindowArgument(HWND window)
{
    return !window || IsWindow(window);
}

// Registers (or, with command -1, removes) the keys in the window's table.
void registerKeys(HWND window, int64_t commandId, const ShortcutKeys &keys)
{
    ShortcutLockHolder lock;
    const bool remove = (commandId & 0xFFFF) == 0xFFFF;
    // A removal makes no table, and a table left empty goes: windows come
    // and go, and their empty tables would stay for the whole run.
    auto table = remove ? shortcutMap.find(tableKey(window)) : shortcutMap.try_emplace(tableKey(window)).first;
    if (table == shortcutMap.end())
        return;
    std::vector<KeyboardShortcut> &entries = table->second.entries;
    bool found = false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->flags != keys.flags || it->key != keys.key)
            continue;
        if (!remove)
            it->commandId = int16_t(commandId);
        else
            entries.erase(it);
        found = true;
        break;
    }
    if (!remove && !found)
        entries.push_back(KeyboardShortcut{keys.key, keys.flags, int16_t(commandId)});
    if (entries.empty())
        shortcutMap.erase(table);
}

void installShortcutHook()
{
    if (!shortcutHook)
        shortcutHook = SetWindowsHookExW(WH_GETMESSAGE, shortcutMessageHookProc, nullptr, GetCurrentThreadId());
}

// The modifiers held as of the message being taken.
uint64_t modifiersHeld()
{
    uint64_t flags = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= FCONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= FSHIFT;
    if (GetKeyState(VK_MENU) < 0)
        flags |= FALT;
    return flags;
}

const KeyboardShortcut *findShortcut(const std::wstring &key, UINT virtualKey, uint64_t wanted)
{
    auto table = shortcutMap.find(key);
    if (table == shortcutMap.end())
        return nullptr;
    for (const KeyboardShortcut &entry : table->second.entries) {
        uint64_t virtualFlag = entry.flags & FVIRTKEY;
        if (entry.flags != (wanted | virtualFlag))
            continue;
        uint64_t pressed = virtualFlag ? virtualKey : MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR);
        if (entry.key == pressed)
            return &entry;
    }
    return nullptr;
}

// Sends the command of the first matching shortcut: the message window's own
// table first, then the global one (for the active window of the thread).
bool fireShortcut(MSG *msg, uint64_t wanted)
{
    HWND target = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
    int16_t command = 0;
    {
        ShortcutLockHolder lock;
        const KeyboardShortcut *entry = findShortcut(handleKey(target), UINT(msg->wParam), wanted);
        if (!entry) {
            entry = findShortcut(L"0", UINT(msg->wParam), wanted);
            if (entry) {
                GUITHREADINFO info = {};
                info.cbSize = sizeof info;
                if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndActive)
                    target = GetAncestor(info.hwndActive, GA_ROOT);
            }
        }
        if (!entry)
            return false;
        command = entry->commandId;
    }
    SendMessageW(target, WM_COMMAND, MAKEWPARAM(uint16_t(command), 0), 0);
    msg->message = WM_NULL;
    return true;
}

// While a menu is tracked its loop takes the keys: they choose items, and a
// shortcut firing under an open menu would act behind it.
bool menuLoopRunning()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

bool isModifierKey(WPARAM key)
{
    return key == VK_CONTROL || key == VK_SHIFT || key == VK_MENU;
}

}  // namespace

int SetKeyboardShortcut(HWND window, int commandId, const wchar_t *text)
{
    if (!isWindowArgument(window))
        return 0;
    if (!text || !*text) {
        ShortcutLockHolder lock;
        shortcutMap.erase(tableKey(window));
        return 1;
    }
    ShortcutKeys keys;
    if (!parseShortcutText(text, &keys, systemUpperCase))
        return 0;
    registerKeys(window, commandId, keys);
    installShortcutHook();
    return 1;
}

int registerMenuItemShortcut(HWND owner, int64_t commandId, const std::wstring &text)
{
    if (menuShortcutsDisabled)
        return 0;
    MenuItemTextParts parts = splitMenuItemText(text);
    if (!parts.hasShortcut)
        return 0;
    return SetKeyboardShortcut(owner, int(commandId), parts.shortcut.c_str());
}

void unregisterMenuItemShortcut(HWND owner, int64_t commandId, const std::wstring &text)
{
    MenuItemTextParts parts = splitMenuItemText(text);
    ShortcutKeys keys;
    if (!parts.hasShortcut || parts.shortcut.empty() || !isWindowArgument(owner) ||
        !parseShortcutText(parts.shortcut, &keys, systemUpperCase))
        return;
    ShortcutLockHolder lock;
    auto table = shortcutMap.find(tableKey(owner));
    if (table == shortcutMap.end())
        return;
    std::vector<KeyboardShortcut> &entries = table->second.entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->flags == keys.flags && it->key == keys.key) {
            if (it->commandId == int16_t(commandId))
                entries.erase(it);
            break;
        }
    }
    if (entries.empty())
        shortcutMap.erase(table);
}

LRESULT CALLBACK shortcutMessageHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code > 0)
        return 0;
    auto *msg = reinterpret_cast<MSG *>(lParam);
    // Only a message taken off the queue counts; a peek that leaves it there
    // would otherwise fire the shortcut a second time.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg && !menuLoopRunning()) {
        if (msg->message == WM_KEYDOWN && !isModifierKey(msg->wParam)) {
            fireShortcut(msg, modifiersHeld());
        } else if (msg->message == WM_SYSKEYDOWN && !isModifierKey(msg->wParam) && (msg->lParam & (1 << 29))) {
            fireShortcut(msg, (modifiersHeld() & (FCONTROL | FSHIFT)) | FALT);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
