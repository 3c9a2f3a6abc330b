// rebar_fixtures.h - what the rebar tests share: a shown top-level window
// that records the height announcements and commands it receives, with a
// toolkit rebar on it, and the band information read back.
#pragma once
#include "toolbar_fixtures.h"
#include "rebars/rebar.h"

namespace rebarfixtures {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Height announcements and commands, in the order the windows received them.
inline std::vector<Received> &received()
{
    static std::vector<Received> log;
    return log;
}

inline LRESULT CALLBACK recordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_REBARHEIGHTCHANGED || message == WM_COMMAND)
        received().push_back({window, message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

inline std::vector<Received> receivedOf(UINT message)
{
    std::vector<Received> found;
    for (const Received &r : received())
        if (r.message == message)
            found.push_back(r);
    return found;
}

inline REBARBANDINFOW bandInfo(HWND rebar, int index, UINT mask)
{
    REBARBANDINFOW info = {};
    info.cbSize = REBAR_BAND_INFO_SIZE;
    info.fMask = mask;
    EXPECT_TRUE(SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info))) << index;
    return info;
}

inline int bandCount(HWND rebar)
{
    return int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
}

// Band ids in band order.
inline std::vector<int> bandIds(HWND rebar)
{
    std::vector<int> ids;
    for (int i = 0; i < bandCount(rebar); ++i)
        ids.push_back(int(bandInfo(rebar, i, RBBIM_ID).wID));
    return ids;
}

inline RECT bandRect(HWND rebar, int index)
{
    RECT r = {};
    SendMessageW(rebar, RB_GETRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// A solid 32-bit bitmap, deleted at the end of the scope (after the rebars that show it).
class OwnedBitmap {
public:
    OwnedBitmap(int width, int height, uint32_t argb) : bitmap_(imagefixtures::makeSolidDib(32, width, height, argb)) {}
    ~OwnedBitmap() { DeleteObject(bitmap_); }
    OwnedBitmap(const OwnedBitmap &) = delete;
    OwnedBitmap &operator=(const OwnedBitmap &) = delete;
    HBITMAP get() const { return bitmap_; }

private:
    HBITMAP bitmap_;
};

// A shown window with a toolkit rebar (Ostrel_Any) on it; both go at the end of the scope.
class RebarWindow {
public:
    explicit RebarWindow(int flags = RBS_VARHEIGHT | RBS_BANDBORDERS, HBITMAP background = nullptr, int width = 400,
                         int height = 300)
        : window_(testsupport::createTestWindow(width, height, L"rebar", recordingWindowProc))
    {
        id_ = CreateRebar(Ostrel_Any, window_, background, flags, 0);
        rebar_ = GetRebarHandle(int(id_));
    }
    ~RebarWindow()
    {
        FreeRebar(id_);
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    RebarWindow(const RebarWindow &) = delete;
    RebarWindow &operator=(const RebarWindow &) = delete;
    HWND window() const { return window_; }
    INT_PTR id() const { return id_; }
    HWND rebar() const { return rebar_; }
    RebarRecord *record() const { return findRebarOfWindow(rebar_); }
    // A visible static child of the window, a stand-in for any band child.
    HWND child(int width, int height) const
    {
        return CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, window_, nullptr, nullptr,
                               nullptr);
    }

private:
    HWND window_;
    INT_PTR id_ = 0;
    HWND rebar_ = nullptr;
};

}  // namespace rebarfixtures
