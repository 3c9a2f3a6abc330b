// menu_input_fixtures.h - what the tests of menu bars used as a person uses
// them share: a window with a menu bar made as an application makes it, the
// commands it received, what the screen shows of the bar and of its
// drop-downs, and where the pointer is.
#pragma once
#include "menu_fixtures.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace menuinput {

using namespace testsupport;

// The commands the window received (written on the window's thread, read on
// the person's).
inline std::mutex commandLock;
inline std::vector<UINT> commandList;

inline std::vector<UINT> commandsSeen()
{
    std::lock_guard<std::mutex> hold(commandLock);
    return commandList;
}

inline void clearCommands()
{
    std::lock_guard<std::mutex> hold(commandLock);
    commandList.clear();
}

inline LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        std::lock_guard<std::mutex> hold(commandLock);
        commandList.push_back(LOWORD(wParam));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

inline bool waitForPopup(bool shown)
{
    return waitUntil([shown] { return (shownPopup() != nullptr) == shown; });
}

// What a window shows once it has stopped changing (two reads 100 ms apart
// agree), its client area as captureClient reads it.
inline std::vector<uint32_t> settledPicture(HWND window, int *width, int *height)
{
    std::vector<uint32_t> last = captureClient(window, width, height);
    waitUntil(
        [&] {
            Sleep(100);
            std::vector<uint32_t> now = captureClient(window, width, height);
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        10000);
    return last;
}

// Pixels of a rectangle that stand out from the background colour: text,
// images, lines.
inline int inkIn(const std::vector<uint32_t> &picture, int width, int height, RECT r, uint32_t background)
{
    int ink = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
            if (rgbDistance(picture[size_t(y) * width + x], background) > 96)
                ++ink;
    return ink;
}

// Rows of a rectangle holding any ink.
inline int inkRows(const std::vector<uint32_t> &picture, int width, int height, RECT r, uint32_t background)
{
    int rows = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        RECT row = {r.left, y, r.right, y + 1};
        if (inkIn(picture, width, height, row, background) > 0)
            ++rows;
    }
    return rows;
}

inline uint32_t sysColour(int index)
{
    const COLORREF c = GetSysColor(index);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

inline RECT mapRect(RECT r, HWND from, HWND to)
{
    MapWindowPoints(from, to, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// A window with a menu bar, as an application makes it.
struct MenuWindow {
    HWND owner = nullptr;
    HWND toolbar = nullptr;
    int id = 0;
    std::vector<HMENU> menus;
    std::vector<std::wstring> titles;
    HICON red = menufixtures::solidIcon(0xFF0000), green = menufixtures::solidIcon(0x00FF00);

    // items[t]: the item texts of title t (empty: a separator); title t's
    // item i has the command 100 * (t + 1) + i + 1.
    MenuWindow(std::vector<std::wstring> titleTexts, std::vector<std::vector<std::wstring>> items)
        : titles(std::move(titleTexts))
    {
        clearCommands();
        owner = createTestWindow(520, 260, L"menu input", ownerProc);
        SetWindowPos(owner, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE);
        id = int(CreateMenuBar(Ostrel_Any, owner, 0));
        toolbar = reinterpret_cast<HWND>(GetMenuHandle(id));
        for (size_t t = 0; t < titles.size(); ++t) {
            AddMenuBarTitle(titles[t].c_str());
            menus.push_back(reinterpret_cast<HMENU>(currentMenuHandle));
            for (size_t i = 0; i < items[t].size(); ++i) {
                if (items[t][i].empty()) {
                    AddMenuSeparator();
                    continue;
                }
                HICON image = t == 0 && i < 2 ? (i == 0 ? red : green) : nullptr;
                AddMenuItem(int(100 * (t + 1) + i + 1), items[t][i].c_str(), image, nullptr, nullptr, 0);
            }
        }
        SetForegroundWindow(owner);
        SetFocus(owner);
        // Out of the way of the bar: a title under the pointer shows hot.
        moveMouseTo(owner, 400, 200);
        pumpUntilIdle(50, 3000);
    }
    ~MenuWindow()
    {
        FreeMenu(id);
        DestroyWindow(owner);
        DestroyIcon(red);
        DestroyIcon(green);
        pumpUntilIdle(20, 1000);
    }
    // The pointer, the window under it and the foreground window, as text.
    std::string whereThePointerIs() const
    {
        POINT at = {};
        GetCursorPos(&at);
        ScreenToClient(owner, &at);
        POINT screen = at;
        ClientToScreen(owner, &screen);
        HWND under = WindowFromPoint(screen);
        char text[160];
        snprintf(text, sizeof text, "pointer at (%ld,%ld) of the owner, over %s, the owner %s the foreground window",
                 at.x, at.y,
                 under == toolbar ? "the bar"
                 : under == owner ? "the owner"
                                  : "another window",
                 GetForegroundWindow() == owner ? "is" : "is not");
        return text;
    }
    // Title t's rectangle in the owner's client area.
    RECT titleRect(int t) const
    {
        RECT r = {};
        SendMessageW(toolbar, TB_GETITEMRECT, WPARAM(t), reinterpret_cast<LPARAM>(&r));
        return mapRect(r, toolbar, owner);
    }
    // The part of the owner's client area where the bar is seen: the
    // toolbar, clipped by the container it stands in.
    RECT visibleBar() const
    {
        RECT bar = {}, container = {}, seen = {};
        GetWindowRect(toolbar, &bar);
        GetWindowRect(GetParent(GetParent(toolbar)), &container);
        IntersectRect(&seen, &bar, &container);
        return mapRect(seen, nullptr, owner);
    }
    void clickTitle(int t) const
    {
        // With no menu open, the person clicks once the window has finished
        // with the last one (see waitForWindowThread).
        if (!shownPopup() && GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId())
            waitForWindowThread();
        const RECT r = titleRect(t);
        clickAt(owner, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Screen rectangle of item `position` of title t's menu in the popup's client area.
    RECT itemRect(HWND popup, int t, int position) const
    {
        RECT r = {};
        GetMenuItemRect(nullptr, menus[size_t(t)], UINT(position), &r);
        return mapRect(r, nullptr, popup);
    }
    int popupLeftToTitle(HWND popup, int t) const
    {
        RECT shown = {}, title = titleRect(t);
        GetWindowRect(popup, &shown);
        POINT left = {title.left, 0};
        ClientToScreen(owner, &left);
        return shown.left - left.x;
    }
};

inline const std::vector<std::wstring> fileItems = {L"&New$Ctrl+N", L"&Open...$Ctrl+O", L"&Save$Ctrl+S", L"", L"E&xit"};
inline const std::vector<std::wstring> editItems = {L"&Undo$Ctrl+Z", L"&Copy$Ctrl+C"};

// Ink of each item of an open drop-down, as the popup shows it.
inline std::vector<int> itemInk(const MenuWindow &w, HWND popup, int t, size_t count)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> picture = settledPicture(popup, &width, &height);
    std::vector<int> ink;
    for (size_t i = 0; i < count; ++i)
        ink.push_back(inkIn(picture, width, height, w.itemRect(popup, t, int(i)), sysColour(COLOR_MENU)));
    return ink;
}


// Waits for the first command, then a moment more for any that follows it.
inline std::vector<UINT> commandsAfterChoice()
{
    waitUntil([] { return !commandsSeen().empty(); }, 5000);
    waitUntil([] { return commandsSeen().size() > 1; }, 300);
    return commandsSeen();
}


inline const std::vector<std::wstring> viewItems = {L"&Zoom", L"&Status bar"};

// What the screen shows of a rectangle of a window's client area, read as a
// person sees it: from the screen, whatever window lies on top.
inline std::vector<uint32_t> screenPicture(HWND window, RECT r)
{
    const RECT onScreen = mapRect(r, window, nullptr);
    const int width = r.right - r.left, height = r.bottom - r.top;
    Dib dib(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(dib.dc(), 0, 0, width, height, screen, onScreen.left, onScreen.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    std::vector<uint32_t> out(dib.bits(), dib.bits() + size_t(width) * height);
    for (uint32_t &p : out)
        p &= 0xFFFFFF;
    return out;
}

// What the screen shows of the rectangle once it holds still: two reads
// 100 ms apart agree (a fade or a late paint has ended).
inline std::vector<uint32_t> settledPicture(HWND window, RECT r)
{
    std::vector<uint32_t> last = screenPicture(window, r);
    waitUntil([&] {
        Sleep(100);
        std::vector<uint32_t> now = screenPicture(window, r);
        const bool same = now == last;
        last = std::move(now);
        return same;
    });
    return last;
}

// Whether the bar shows as it did at rest: no title drawn hot or held.
inline bool barAsAtRest(const MenuWindow &w, const std::vector<uint32_t> &rest)
{
    return waitUntil([&] { return screenPicture(w.owner, w.visibleBar()) == rest; }, 3000);
}

// The open drop-down is the menu of title t.
inline bool titleMenuShown(const MenuWindow &w, int t)
{
    return waitUntil([&] {
        HWND popup = shownPopup();
        return popup && std::abs(w.popupLeftToTitle(popup, t)) <= 2;
    });
}


// Whether the pointer is at a point of a window's client area.
inline bool pointerAt(HWND window, POINT p)
{
    ClientToScreen(window, &p);
    POINT at = {};
    return GetCursorPos(&at) && at.x == p.x && at.y == p.y;
}

inline POINT middleOf(const RECT &r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Whether the bar shows as it did at rest, no title drawn hot or held; a
// repaint of the themed bar's background may shift its shading by a level.
inline bool barLooksAtRest(const MenuWindow &w, const std::vector<uint32_t> &rest)
{
    return waitUntil(
        [&] {
            const std::vector<uint32_t> now = screenPicture(w.owner, w.visibleBar());
            if (now.size() != rest.size())
                return false;
            for (size_t i = 0; i < now.size(); ++i)
                if (rgbDistance(now[i], rest[i]) > 8)
                    return false;
            return true;
        },
        3000);
}

// The title whose menu the open drop-down shows: it hangs from that title and
// holds that menu's first item; -1 when no popup shows, -2 when it is none.
inline int dropDownShown(const MenuWindow &w)
{
    HWND popup = shownPopup();
    if (!popup)
        return -1;
    RECT shown = {};
    GetWindowRect(popup, &shown);
    for (int t = 0; t < int(w.menus.size()); ++t) {
        RECT item = {};
        if (std::abs(w.popupLeftToTitle(popup, t)) <= 2 && GetMenuItemRect(nullptr, w.menus[size_t(t)], 0, &item) &&
            item.left >= shown.left && item.right <= shown.right && item.top >= shown.top &&
            item.bottom <= shown.bottom)
            return t;
    }
    return -2;
}


}  // namespace menuinput
