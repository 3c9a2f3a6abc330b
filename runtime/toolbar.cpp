// toolbar.cpp - see toolbar.h.
#include "runtime/toolbar.h"
#include "runtime/threads.h"
#include <commctrl.h>
#include <unordered_map>
#include <vector>

namespace rt {

namespace {

struct ToolbarTable {
    Mutex lock;
    std::unordered_map<int64_t, HWND> windows;
    int64_t nextDynamic = 2147483647;
};

// Never destroyed: a look-up from a late window message stays safe.
ToolbarTable &table()
{
    static ToolbarTable *toolbars = new ToolbarTable;
    return *toolbars;
}

// The next free dynamic number; 0 when every number is taken (never in practice).
int64_t takeDynamicNumber(ToolbarTable &toolbars)
{
    for (int64_t tries = 0; tries < 2147483647; ++tries) {  // 0 is never handed out
        int64_t number = toolbars.nextDynamic;
        toolbars.nextDynamic = number > 1 ? number - 1 : 2147483647;
        if (!toolbars.windows.count(number))
            return number;
    }
    return 0;
}

}  // namespace

int64_t createToolbar(int64_t number, HWND parent)
{
    if (number < -1 || !IsWindow(parent))
        return 0;
    const bool dynamic = number == -1;
    ToolbarTable &toolbars = table();
    {
        MutexLock hold(toolbars.lock);
        if (dynamic)
            number = takeDynamicNumber(toolbars);
        if (number < 0 || (dynamic && number == 0) || toolbars.windows.count(number))
            return 0;
        toolbars.windows[number] = nullptr;  // reserved while the window is made
    }
    // Made outside the lock: creation sends messages, and a window procedure
    // may look numbers up.
    HWND window = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0,
                                  0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    MutexLock hold(toolbars.lock);
    if (!window) {
        toolbars.windows.erase(number);
        return 0;
    }
    SendMessageW(window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    toolbars.windows[number] = window;
    return dynamic ? number : reinterpret_cast<intptr_t>(window);
}

HWND toolbarWindow(int64_t number)
{
    ToolbarTable &toolbars = table();
    MutexLock hold(toolbars.lock);
    auto found = toolbars.windows.find(number);
    return found == toolbars.windows.end() ? nullptr : found->second;
}

bool isToolbar(int64_t number)
{
    return toolbarWindow(number) != nullptr;
}

void freeToolbar(int64_t number)
{
    HWND window;
    {
        ToolbarTable &toolbars = table();
        MutexLock hold(toolbars.lock);
        auto found = toolbars.windows.find(number);
        if (found == toolbars.windows.end() || !found->second)
            return;
        window = found->second;
        toolbars.windows.erase(found);
    }
    // The tooltip is a top-level window owned by the toolbar's root window, not
    // by the toolbar: it would outlive a toolbar destroyed on its own.
    HWND tooltip = IsWindow(window) ? reinterpret_cast<HWND>(SendMessageW(window, TB_GETTOOLTIPS, 0, 0)) : nullptr;
    if (IsWindow(window))
        DestroyWindow(window);
    if (tooltip && IsWindow(tooltip))
        DestroyWindow(tooltip);
}

void freeAllToolbars()
{
    std::vector<int64_t> numbers;
    {
        ToolbarTable &toolbars = table();
        MutexLock hold(toolbars.lock);
        for (const auto &entry : toolbars.windows)
            numbers.push_back(entry.first);
    }
    for (int64_t number : numbers)
        freeToolbar(number);
}

int enableToolbarButton(int64_t number, int commandId, bool enable)
{
    HWND window = toolbarWindow(number);
    if (!window)
        return 0;
    SendMessageW(window, TB_ENABLEBUTTON, WPARAM(commandId), MAKELPARAM(enable ? TRUE : FALSE, 0));
    return 1;
}

}  // namespace rt
