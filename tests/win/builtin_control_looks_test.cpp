// The built-in looks of the skinned controls as a person sees them: every
// state of the built-in button skins, reached by real pointer input (the
// pressed states read while the button is held), shows its caption and its
// image; the ExplorerBar's built-in skin draws a chevron on each group header
// in every state a person can reach, never a filled square. A toggle keeps
// the system's push-button face through a change of the visual style.
#include <windows.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "control_fixtures.h"
#include "controls/buttonex.h"
#include "controls/explorerbar.h"
#include "core/system_access.h"

using namespace testsupport;
using namespace panelfixtures;
using namespace controlfixtures;

OSTREL_ALSO_CLASSIC

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

const int bx = 20, by = 20, bw = 140, bh = 34;  // where the buttons stand
const uint32_t imageColour = 0xFF00FF;          // the magenta of the buttons' image

int sumOf(uint32_t c)
{
    return int((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF));
}

// Pixels of a screen area that pass a test.
int countIn(const Screen &screen, const RECT &area, const std::function<bool(uint32_t)> &test)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += test(screen.at(x, y)) ? 1 : 0;
    return n;
}

enum Input { Away, Over, Held, Disabled };

struct ButtonState {
    const char *name;
    Input input;
    int drawn;  // the state the button shows then
};

struct ButtonKind {
    const char *name;
    std::function<INT_PTR(HWND, HBITMAP)> make;
    bool ownImage;   // shows the image it was given (radio and check show the skin's glyph)
    uint8_t toggle;  // the toggle state set before the states are visited
};

}  // namespace

// Each state, as the pointer brings it about, with the caption's ink and the
// image on the screen: the caption in the system text colour (grey text when
// disabled) and the image in its own colour.
TEST(BuiltInLooks, ButtonSkinsShowCaptionAndImageInEveryState)
{
    HBITMAP image = solidBitmap(16, 16, 0xFF000000u | imageColour);
    const ButtonKind kinds[] = {
        {"push",
         [](HWND parent, HBITMAP i) {
             return CreateButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", i, nullptr, nullptr, nullptr,
                                   0);
         },
         true, BUTTONEX_TOGGLE_OFF},
        {"toggle off",
         [](HWND parent, HBITMAP i) {
             return CreateToggleButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", i, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, 0);
         },
         true, BUTTONEX_TOGGLE_OFF},
        {"toggle on",
         [](HWND parent, HBITMAP i) {
             return CreateToggleButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", i, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, 0);
         },
         true, BUTTONEX_TOGGLE_ON},
        {"sticky on",
         [](HWND parent, HBITMAP i) {
             return CreateToggleButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", i, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, BUTTONEX_STICKYSKIN);
         },
         true, BUTTONEX_TOGGLE_ON},
        {"radio",
         [](HWND parent, HBITMAP) {
             return CreateRadioButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", 0);
         },
         false, BUTTONEX_TOGGLE_OFF},
        {"check in between",
         [](HWND parent, HBITMAP) {
             return CreateCheckButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", 0);
         },
         false, BUTTONEX_TOGGLE_INBETWEEN},
    };
    const uint32_t buttonText = rgbOf(GetSysColor(COLOR_BTNTEXT)), grayText = rgbOf(GetSysColor(COLOR_GRAYTEXT));
    for (const ButtonKind &kind : kinds) {
        NotifiedWindow w(360, 120);
        w.pointerAway();
        INT_PTR button = kind.make(w.top, image);
        ASSERT_NE(button, 0) << kind.name;
        if (kind.toggle != BUTTONEX_TOGGLE_OFF) {
            ASSERT_EQ(SetButtonExToggleState(button, kind.toggle), 1);
        }
        ButtonEx *record = getButtonEx(button);
        const int resting = kind.toggle == BUTTONEX_TOGGLE_OFF  ? BUTTONEX_STATE_NORMAL
                            : kind.toggle == BUTTONEX_TOGGLE_ON ? BUTTONEX_STATE_SELECTED
                                                                : BUTTONEX_STATE_INBETWEEN;
        const ButtonState states[] = {
            {"resting", Away, resting},
            {"hot", Over, resting + 1},
            {"pressed (held)", Held, resting + 2},
            {"disabled", Disabled, BUTTONEX_STATE_DISABLED},
        };
        HWND page = GetPanelExWindow(button, 0);
        for (const ButtonState &state : states) {
            SCOPED_TRACE(std::string(kind.name) + ", " + state.name);
            switch (state.input) {
            case Away:
                w.pointerAway();
                break;
            case Over:
                moveMouseTo(page, bw - 4, 4);
                break;
            case Held:
                leftButtonAt(page, bw - 4, 4, true);
                break;
            case Disabled:
                DisableButtonEx(button, 1);
                break;
            }
            EXPECT_TRUE(pumpUntil([&] { return record->drawnState == state.drawn; }))
                << "shows state " << int(record->drawnState);
            Screen screen(w.top);
            // Inside the face's frame: what is there besides the face is the caption and the image.
            const RECT inner = {bx + 5, by + 5, bx + bw - 5, by + bh - 5};
            const uint32_t ink = state.input == Disabled ? grayText : buttonText;
            const int inked = countIn(screen, inner, [&](uint32_t c) { return rgbDistance(c, ink) <= 40; });
            EXPECT_GE(inked, 25) << "caption ink pixels";
            if (kind.ownImage) {
                const int shown = countIn(screen, inner, [&](uint32_t c) {
                    if (state.input == Disabled)  // drawn half blended: still far more red and blue than green
                        return int(c >> 16 & 0xFF) > int(c >> 8 & 0xFF) + 40 && int(c & 0xFF) > int(c >> 8 & 0xFF) + 40;
                    return closeTo(c, imageColour, 12);
                });
                EXPECT_GE(shown, 16 * 16 * 3 / 4) << "image pixels";
            }
            if (state.input == Held)
                leftButtonAt(w.top, 300, 100, false);  // let go elsewhere: no click
        }
        FreeButtonEx(button);
    }
    DeleteObject(image);
}

BOOL CALLBACK sendThemeChanged(HWND window, LPARAM)
{
    SendMessageW(window, WM_THEMECHANGED, 0, 0);
    return TRUE;
}

// A toggle button's first look is the push-button face of the system's look
// (the visual style's, or the classic face colour without one), with its
// caption; a change of the visual style, told to every window as the system
// tells it, leaves the same look while the system names the same style.
TEST(BuiltInLooks, AToggleShowsThePushButtonFaceOfTheSystemLookBeforeAndAfterAThemeChange)
{
    NotifiedWindow w(360, 120);
    w.pointerAway();
    const int visualStyles = visualStylesActive;
    // The face as the system draws it, over the window's white, at two points
    // of its inside away from the caption.
    const POINT probes[2] = {{6, 6}, {bw - 7, bh - 7}};
    uint32_t face[2];
    if (visualStyles) {
        Dib drawn(bw, bh);
        drawn.fill(0xFFFFFFFF);
        RECT all = {0, 0, bw, bh};
        ASSERT_NE(drawThemeBackgroundProc, nullptr);
        drawThemeBackgroundProc(buttonTheme, drawn.dc(), 1, 0, &all, nullptr);
        GdiFlush();
        for (int i = 0; i < 2; ++i)
            face[i] = drawn.pixel(probes[i].x, probes[i].y) & 0xFFFFFF;
    } else {
        face[0] = face[1] = rgbOf(GetSysColor(COLOR_BTNFACE));
    }
    INT_PTR button = CreateToggleButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"Wide Caption", nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(button, 0);
    const uint32_t buttonText = rgbOf(GetSysColor(COLOR_BTNTEXT));
    const RECT inner = {bx + 5, by + 5, bx + bw - 5, by + bh - 5};
    for (const char *when : {"first look", "after the theme change"}) {
        SCOPED_TRACE(when);
        if (when[0] == 'a') {
            sendThemeChanged(w.top, 0);
            EnumChildWindows(w.top, sendThemeChanged, 0);
            pumpUntilIdle();
        }
        Screen screen(w.top);
        for (int i = 0; i < 2; ++i)
            EXPECT_PRED3(closeTo, screen.at(bx + probes[i].x, by + probes[i].y), face[i], 6) << "probe " << i;
        EXPECT_GE(countIn(screen, inner, [&](uint32_t c) { return rgbDistance(c, buttonText) <= 40; }), 25)
            << "caption ink pixels";
        EXPECT_EQ(visualStylesActive, visualStyles);
    }
    FreeButtonEx(button);
}

// The header glyph sits 4 pixels from the header's right edge, vertically
// centred. Whatever the look (theme or classic), it is a chevron: a few dark
// strokes on the header, not a dark square and not nothing.
TEST(BuiltInLooks, ExplorerBarHeadersShowChevronsInEveryState)
{
    NotifiedWindow w(300, 260);
    w.pointerAway();
    INT_PTR bar = CreateExplorerBar(w.top, Ostrel_Any, 10, 10, 260, 230, 0);
    ASSERT_NE(bar, 0);
    ASSERT_NE(AddExplorerBarGroup(bar, L"Expanded", 0), 0);
    ASSERT_NE(AddExplorerBarItem(bar, 0, -1, L"An item"), 0);
    ASSERT_NE(AddExplorerBarGroup(bar, L"Collapsed", 1), 0);
    ExplorerBar *record = getExplorerBar(bar);
    ASSERT_NE(record, nullptr);

    struct HeaderState {
        const char *name;
        int group;
        Input input;
        int drawn;
    };
    const HeaderState states[] = {
        {"expanded", 0, Away, BUTTONEX_STATE_NORMAL},
        {"expanded, hot", 0, Over, BUTTONEX_STATE_HOT},
        {"expanded, held", 0, Held, BUTTONEX_STATE_PRESSED},
        {"collapsed", 1, Away, BUTTONEX_STATE_SELECTED},
        {"collapsed, hot", 1, Over, BUTTONEX_STATE_SELECTEDHOT},
        {"collapsed, held", 1, Held, BUTTONEX_STATE_SELECTEDPRESSED},
    };
    for (const HeaderState &state : states) {
        SCOPED_TRACE(state.name);
        ExplorerBarGroup *group = explorerBarGroupAt(record, state.group);
        ASSERT_NE(group, nullptr);
        HWND header = group->headerWindow;
        RECT r = {};
        GetClientRect(header, &r);
        switch (state.input) {
        case Over:
            moveMouseTo(header, 10, r.bottom / 2);
            break;
        case Held:
            leftButtonAt(header, 10, r.bottom / 2, true);
            break;
        default:
            w.pointerAway();
            break;
        }
        ButtonEx *button = getButtonEx(reinterpret_cast<INT_PTR>(header));
        EXPECT_TRUE(pumpUntil([&] { return button->drawnState == state.drawn; }))
            << "shows state " << int(button->drawnState);
        Screen screen(w.top);
        RECT glyph = {r.right - 4 - 19, (r.bottom - 19) / 2, r.right - 4, (r.bottom - 19) / 2 + 19};
        MapWindowPoints(header, w.top, reinterpret_cast<POINT *>(&glyph), 2);
        const int dark = countIn(screen, glyph, [](uint32_t c) { return sumOf(c) < 3 * 110; });
        EXPECT_GE(dark, 8) << "chevron strokes";
        EXPECT_LE(dark, 19 * 19 / 3) << "a dark block, not a chevron";
        if (state.input == Held)
            leftButtonAt(w.top, 290, 250, false);  // let go elsewhere: no click
    }
    FreeExplorerBar(bar);
}
