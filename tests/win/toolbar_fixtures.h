// toolbar_fixtures.h - what the toolbar tests share: the started toolkit with
// window tracking, a top-level window with a toolbar on it, the colour an
// image of an image list shows, the native button at an index, and a rebar
// record that gives a toolbar its bar style.
#pragma once
#include "menu_fixtures.h"
#include "rebars/rebar.h"
#include "toolbars/toolbar.h"
#include "render/containers/panelex.h"

namespace toolbarfixtures {

using menufixtures::solidIcon;

struct TrackingToolkit : ::testing::Environment {
    void SetUp() override
    {
        testsupport::GdiLedger::install();
        ASSERT_EQ(InitialiseToolkit(), 0);
        ASSERT_EQ(StartDivertedRendering(), 0);
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_USEREX_CLASSES};
        InitCommonControlsEx(&icc);
    }
};

// Distinct opaque colours (0xRRGGBB) for button images.
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00, CYAN = 0x00FFFF,
                   MAGENTA = 0xFF00FF, ORANGE = 0xFF8000;

// Solid icons that are destroyed at the end of the scope.
class IconSet {
public:
    HICON operator()(uint32_t rgb, int size = 16)
    {
        icons_.push_back(solidIcon(rgb, size));
        return icons_.back();
    }
    ~IconSet()
    {
        for (HICON icon : icons_)
            DestroyIcon(icon);
    }

private:
    std::vector<HICON> icons_;
};

// The colour an image list shows at the middle of image `index` (0xRRGGBB),
// drawn over paper; `paper` itself where the image is transparent.
constexpr uint32_t PAPER = 0x808080;
inline uint32_t imageRgb(HIMAGELIST list, int index)
{
    int w = 0, h = 0;
    ImageList_GetIconSize(list, &w, &h);
    testsupport::Dib dib(w, h);
    dib.fill(0xFF000000u | PAPER);
    ImageList_Draw(list, index, dib.dc(), 0, 0, ILD_TRANSPARENT);
    GdiFlush();
    return dib.pixel(w / 2, h / 2) & 0xFFFFFF;
}

inline TBBUTTON buttonAt(HWND toolbar, int index)
{
    TBBUTTON button = {};
    SendMessageW(toolbar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button));
    return button;
}

inline int buttonCount(HWND toolbar)
{
    return int(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
}

inline std::wstring nativeText(HWND toolbar, int command)
{
    wchar_t text[256] = {};
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, WPARAM(command), reinterpret_cast<LPARAM>(text));
    return text;
}

// A shown top-level window with a toolbar made on it; both go at the end of the scope.
class ToolbarWindow {
public:
    explicit ToolbarWindow(int imageWidth = 16, int imageHeight = 16, int flags = 0, int width = 400, int height = 120)
        : window_(testsupport::createTestWindow(width, height, L"toolbar"))
    {
        id_ = CreateToolbar(-1, window_, imageWidth, imageHeight, flags);
        record_ = findToolbar(id_);
    }
    ~ToolbarWindow()
    {
        FreeToolbar(id_);
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    ToolbarWindow(const ToolbarWindow &) = delete;
    ToolbarWindow &operator=(const ToolbarWindow &) = delete;
    HWND window() const { return window_; }
    INT_PTR id() const { return id_; }
    ToolbarRecord *record() const { return record_; }
    HWND toolbar() const { return record_ ? record_->window : nullptr; }
    HWND page() const { return record_ ? record_->page : nullptr; }
    // The toolbar as a function argument given by its window.
    INT_PTR byWindow() const { return reinterpret_cast<INT_PTR>(toolbar()); }
    // Makes this toolbar the current one again.
    void makeCurrent() const { currentToolbarId = id_; }
    // The colours of the normal images of every button, in button order.
    std::vector<uint32_t> normalColours() const
    {
        std::vector<uint32_t> colours;
        for (int i = 0; i < buttonCount(toolbar()); ++i)
            colours.push_back(imageRgb(record_->normalImages, i));
        return colours;
    }

private:
    HWND window_;
    INT_PTR id_ = 0;
    ToolbarRecord *record_ = nullptr;
};

// A rebar holding the toolbar in a band, listed with a UI style: the Office
// looks of the toolbar's buttons come from it. Unlisted and destroyed at the
// end of the scope (the toolbar goes back to its page).
class StyledRebar {
public:
    StyledRebar(const ToolbarWindow &host, int64_t uiStyle) : toolbar_(host.toolbar()), page_(host.page())
    {
        rebar_ = CreateWindowExW(0, REBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NODIVIDER, 0, 40, 380, 40,
                                 host.window(), nullptr, nullptr, nullptr);
        REBARBANDINFOW band = {};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE;
        band.fStyle = RBBS_GRIPPERALWAYS;
        band.hwndChild = toolbar_;
        band.cyMinChild = 26;
        band.cxMinChild = 200;
        SendMessageW(rebar_, RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band));
        RebarRecord record = {};
        record.id = 0;
        record.window = rebar_;
        record.parent = host.window();
        record.uiStyle = uiStyle;
        rebarList.append(record);
    }
    ~StyledRebar()
    {
        for (auto it = rebarList.begin(); it != rebarList.end(); ++it)
            if (it->window == rebar_) {
                rt::CursorKeeper<RebarRecord> keep(rebarList);
                rebarList.select(&*it);
                rebarList.deleteCurrent();
                break;
            }
        if (IsWindow(toolbar_))
            SetParent(toolbar_, page_);
        DestroyWindow(rebar_);
    }
    StyledRebar(const StyledRebar &) = delete;
    StyledRebar &operator=(const StyledRebar &) = delete;
    HWND get() const { return rebar_; }

private:
    HWND toolbar_, page_, rebar_;
};

}  // namespace toolbarfixtures
