// menu_fixtures.h - what the menu, bar-host and shortcut tests share: the
// started toolkit, solid icons, the record behind a native item, the
// registered shortcuts, an owner window that hosts menus, and detours of the
// native menu calls that fail on request (to drive the failure paths).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ostrel.h"
#include "barhost/bar_host.h"
#include "menus/menu.h"
#include "menus/menu_tracking.h"
#include "menus/shortcuts.h"
#include "core/toolkit.h"
#include "gdi_ledger.h"
#include "image_fixtures.h"
#include "testsupport.h"
#include "barhost/bar_lifecycle.h"

namespace menufixtures {

struct StartedToolkit : ::testing::Environment {
    void SetUp() override
    {
        testsupport::GdiLedger::install();
        ASSERT_EQ(InitialiseToolkit(), 0);
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
        InitCommonControlsEx(&icc);
    }
};

// The toolkit as a program starts it: with diverted rendering on, for tests
// that read the screen as a person sees it.
struct RealToolkit : ::testing::Environment {
    void SetUp() override
    {
        ASSERT_EQ(InitialiseToolkit(), 0);
        ASSERT_EQ(StartDivertedRendering(), 0);
    }
};

// A 16 x 16 opaque icon of one colour (0xRRGGBB).
inline HICON solidIcon(uint32_t rgb, int size = 16)
{
    return imagefixtures::makeIcon(32, size, size, std::vector<uint32_t>(size_t(size) * size, 0xFF000000u | rgb),
                                   std::vector<bool>(size_t(size) * size, false));
}

// The toolkit record behind a native item (by command), or 0.
inline MenuItemRecord *recordOf(HMENU menu, UINT command)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    if (!GetMenuItemInfoW(menu, command, FALSE, &info))
        return nullptr;
    return reinterpret_cast<MenuItemRecord *>(info.dwItemData);
}

inline MENUITEMINFOW nativeItem(HMENU menu, UINT item, bool byPosition)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
    EXPECT_TRUE(GetMenuItemInfoW(menu, item, byPosition, &info));
    return info;
}

// The command a shortcut of these keys sends in a window's table ("0":
// global), or -1 when none is registered.
inline int shortcutCommand(HWND window, uint64_t key, uint64_t flags)
{
    EnterCriticalSection(&shortcutLock);
    int command = -1;
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    wchar_t name[32];
    swprintf(name, 32, L"%lld", static_cast<long long>(reinterpret_cast<intptr_t>(root)));
    auto table = shortcutMap.find(name);
    if (table != shortcutMap.end())
        for (const KeyboardShortcut &entry : table->second.entries)
            if (entry.key == key && entry.flags == flags) {
                command = entry.commandId;
                break;
            }
    LeaveCriticalSection(&shortcutLock);
    return command;
}

inline void clearShortcuts()
{
    EnterCriticalSection(&shortcutLock);
    shortcutMap.clear();
    LeaveCriticalSection(&shortcutLock);
}

// The number of live object records of each list, for leak checks.
inline size_t menuRecordCount()
{
    return menuList.count();
}
inline size_t itemRecordCount()
{
    return menuItemList.count();
}

// A shown top-level window subclassed with the bar-host procedure, so that it
// can own tracked menus and receives their owner-draw messages.
inline HWND menuOwnerWindow()
{
    HWND window = testsupport::createTestWindow(300, 200, L"menu owner");
    EXPECT_TRUE(subclassBarHostWindow(window, false));
    return window;
}

// ---- Native menu calls that fail on request -----------------------------------------

inline std::atomic<int> &failInsertMenuItem()
{
    static std::atomic<int> n{0};
    return n;
}
inline std::atomic<int> &failRemoveMenu()
{
    static std::atomic<int> n{0};
    return n;
}
inline std::atomic<int> &failCreatePopupMenu()
{
    static std::atomic<int> n{0};
    return n;
}

inline bool takeFailure(std::atomic<int> &counter)
{
    int n = counter.load();
    while (n > 0)
        if (counter.compare_exchange_weak(n, n - 1))
            return true;
    return false;
}

inline BOOL(WINAPI *&realInsertMenuItemW())(HMENU, UINT, BOOL, LPCMENUITEMINFOW)
{
    static BOOL(WINAPI * real)(HMENU, UINT, BOOL, LPCMENUITEMINFOW) = nullptr;
    return real;
}
inline BOOL(WINAPI *&realRemoveMenu())(HMENU, UINT, UINT)
{
    static BOOL(WINAPI * real)(HMENU, UINT, UINT) = nullptr;
    return real;
}
inline HMENU(WINAPI *&realCreatePopupMenu())()
{
    static HMENU(WINAPI * real)() = nullptr;
    return real;
}

inline BOOL WINAPI failingInsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    if (takeFailure(failInsertMenuItem()))
        return FALSE;
    return realInsertMenuItemW()(menu, item, byPosition, info);
}
inline BOOL WINAPI failingRemoveMenu(HMENU menu, UINT item, UINT flags)
{
    if (takeFailure(failRemoveMenu()))
        return FALSE;
    return realRemoveMenu()(menu, item, flags);
}
inline HMENU WINAPI failingCreatePopupMenu()
{
    if (takeFailure(failCreatePopupMenu()))
        return nullptr;
    return realCreatePopupMenu()();
}

// Detours the three calls once; true when all are in place.
inline bool installFailingMenuCalls()
{
    static const bool installed = [] {
        struct Row {
            const char *name;
            void *detour;
            void **real;
        } rows[] = {
            {"InsertMenuItemW", reinterpret_cast<void *>(failingInsertMenuItemW),
             reinterpret_cast<void **>(&realInsertMenuItemW())},
            {"RemoveMenu", reinterpret_cast<void *>(failingRemoveMenu), reinterpret_cast<void **>(&realRemoveMenu())},
            {"CreatePopupMenu", reinterpret_cast<void *>(failingCreatePopupMenu),
             reinterpret_cast<void **>(&realCreatePopupMenu())},
        };
        bool all = true;
        for (const Row &row : rows)
            all = testsupport::detourSystemFunction(L"user32", row.name, row.detour, row.real) && all;
        return all;
    }();
    return installed;
}

// Number of create/free cycles for the leak loops: OSTREL_MENU_CYCLES, else the CI count.
inline int cycleCount(int ciCount)
{
    const char *value = std::getenv("OSTREL_MENU_CYCLES");
    int n = value ? std::atoi(value) : 0;
    return n > 0 ? n : ciCount;
}


// ---- A window that owns tracked menus -------------------------------------------------

// The owner of a menu tracked in a test. The menu loop sends WM_ENTERIDLE to
// the owner when its queue first runs empty (the popup has painted by then);
// from there the scripted steps run one per WM_TIMER, which the loop takes
// only after the posted input and the paints a step caused. Once the script
// is used up the menu is ended, and a generous time-out ends it in any case.
// Commands and owner-draw messages that reach the owner are recorded. One
// session at a time (the window procedure finds it through a global).
class ScriptedMenuOwner {
public:
    using Step = std::function<void()>;

    ScriptedMenuOwner()
    {
        current() = this;
        window_ = testsupport::createTestWindow(300, 200, L"menu owner", ownerProc);
    }
    ~ScriptedMenuOwner()
    {
        if (window_)
            DestroyWindow(window_);
        current() = nullptr;
    }
    ScriptedMenuOwner(const ScriptedMenuOwner &) = delete;
    ScriptedMenuOwner &operator=(const ScriptedMenuOwner &) = delete;

    HWND window() const { return window_; }
    // Steps run one per idle moment of the menu loop.
    void script(std::vector<Step> steps)
    {
        steps_ = std::move(steps);
        next_ = 0;
    }
    const std::vector<UINT> &commands() const { return commands_; }
    int drawItemCount() const { return drawItems_; }
    bool timedOut() const { return timedOut_; }

    // ShowStyledPopupMenu with the script, and the owner's queue emptied after.
    int show(INT_PTR menu, int x, int y)
    {
        return track([&] { return ShowStyledPopupMenu(menu, window_, x, y); });
    }
    // Any call that tracks a menu for the owner, with the script.
    template <typename Call>
    int track(Call call)
    {
        timedOut_ = false;
        started_ = false;
        UINT_PTR timer = SetTimer(nullptr, 0, 15000, timeoutProc);
        int result = int(call());
        KillTimer(nullptr, timer);
        KillTimer(window_, stepTimer);
        testsupport::pumpUntilIdle(10);
        return result;
    }

private:
    static ScriptedMenuOwner *&current()
    {
        static ScriptedMenuOwner *session = nullptr;
        return session;
    }
    static void CALLBACK timeoutProc(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current())
            current()->timedOut_ = true;
        EndMenu();
    }
    static LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        ScriptedMenuOwner *session = current();
        if (session) {
            switch (message) {
            case WM_ENTERIDLE:
                if (wParam == MSGF_MENU && !session->started_) {
                    session->started_ = true;
                    SetTimer(window, stepTimer, 1, nullptr);
                }
                break;
            case WM_TIMER:
                if (wParam == stepTimer) {
                    KillTimer(window, stepTimer);
                    if (session->next_ < session->steps_.size()) {
                        session->steps_[session->next_++]();
                        SetTimer(window, stepTimer, 1, nullptr);
                    } else {
                        EndMenu();
                    }
                    return 0;
                }
                break;
            case WM_COMMAND:
                session->commands_.push_back(LOWORD(wParam));
                break;
            case WM_DRAWITEM:
                ++session->drawItems_;
                break;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static const UINT_PTR stepTimer = 0x5E55;
    HWND window_ = nullptr;
    bool started_ = false;
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<UINT> commands_;
    int drawItems_ = 0;
    bool timedOut_ = false;
};

}  // namespace menufixtures
