// ButtonEx: the state machine of every kind driven by real pointer input, with
// the WM_COMMAND reports and the state looks read back as pixels; skin
// application into the record; skin changes; the lifetime of the one-colour
// fills; the creators and public functions; failed creations giving their
// IDs back; and create/free cycles that leave no object behind.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>
#include "control_fixtures.h"
#include "gdi_ledger.h"
#include "controls/buttonex.h"
#include "core/control_ids.h"
#include "core/formatted_text.h"
#include "core/gradient.h"
#include "core/toolkit.h"
#include "skin/builtin_skins.h"
#include "skin/skin_tree.h"

using namespace testsupport;
using namespace panelfixtures;
using namespace controlfixtures;

OSTREL_ALSO_CLASSIC

namespace {

// The variable exists so that its initialiser registers the environment during static
// initialisation, before the tests run. GoogleTest takes ownership of the object and deletes it
// itself, so nothing here may delete it through this pointer.
const auto *toolkit = ::testing::AddGlobalTestEnvironment(new TrackingToolkit);

// The index is the number a button keeps in drawnState, so the order is fixed: 0 to 2 are off, 3
// is disabled, 4 to 6 are on, 7 to 9 are in between. Within each group of three come the resting,
// hot and pressed looks, so a toggle that is on and hot is 4 + 1 = 5, and one in between and
// pressed is 7 + 2 = 9. stateColours uses the same index.
const wchar_t *const stateNames[10] = {
    L"normal",           L"hot",       L"pressed",       L"disabled",         L"selected", L"selected hot",
    L"selected pressed", L"inbetween", L"inbetween hot", L"inbetween pressed"};
// One distinct colour per state (0x00RRGGBB), as the skin below gives them.
const uint32_t stateColours[10] = {0xC80000, 0x00C800, 0x0000C8, 0x808080, 0xC8C800,
                                   0x00C8C8, 0xC800C8, 0x643200, 0x006432, 0x320064};

// Splits the colour into its three bytes in decimal, the form the skin parser is given: 0x643200
// becomes "rgb(100,50,0)". The top byte is masked away.
std::wstring rgbText(uint32_t colour)
{
    return L"rgb(" + std::to_wstring((colour >> 16) & 0xFF) + L"," + std::to_wstring((colour >> 8) & 0xFF) + L"," +
           std::to_wstring(colour & 0xFF) + L")";
}

// A skin whose states have one background colour each, in every button component.
INT_PTR colourSkin(const wchar_t *name)
{
    INT_PTR skin = CreateSkin(name);
    // Updating is held back while the 40 backgrounds (4 components by 10 states) are written, and
    // is switched on again before the skin is returned. Tests that need silent changes afterwards
    // must switch it off themselves. The caller frees the skin.
    SetSkinAutoUpdate(skin, 0);
    for (const wchar_t *component : {L"buttonex", L"togglebuttonex", L"radiobuttonex", L"checkbuttonex"})
        for (int s = 0; s < 10; ++s)
            SetSkinProperty(skin, component, stateNames[s], L"background", rgbText(stateColours[s]).c_str());
    SetSkinAutoUpdate(skin, 1);
    return skin;
}

// Gives the live record, which the tests read and in places write directly. The result is
// dereferenced without a check, so the button must exist, and a pointer kept from here must not be
// used once the button is freed.
ButtonEx *record(INT_PTR button)
{
    return getButtonEx(button);
}

// Two coordinate systems meet in these tests. The middle of the button is 40,15 for its own page
// window but 60,35 for the top window, so pointer helpers given the page use bw / 2, and pixel
// reads from the top window add bx and by. A second button at by + 40 starts at 60, leaving a gap
// of 10 below the first, which ends at 50.
const int bx = 20, by = 20, bw = 80, bh = 30;  // where the buttons of the input tests stand

}  // namespace

// ---- The state machine, by input ------------------------------------------------------------

namespace {

// The first three act at the middle of the button in its page's coordinates. PressAway and
// ReleaseAway act at 300,190 of the top window, well outside the button's 20..100 by 20..50, so
// that one click can be split between the button and elsewhere.
enum Action { Move, Press, Release, Away, PressAway, ReleaseAway };

// What must hold once the action has been handled. The command count is the running total since
// the window was made, not the number this step adds, so a step that must report nothing repeats
// the count of the step before.
struct Step {
    Action action;
    int drawn;     // the drawn state afterwards
    int toggle;    // the toggle state afterwards
    int commands;  // WM_COMMAND reports so far
};

// Plays the steps in order on one button, each starting from the state the last one left. The
// button must stand at bx, by in a window that has received no WM_COMMAND yet, with the pointer
// away, an empty caption and the colours of colourSkin, because the pixel in its middle is
// compared with the colour of the expected state.
void runSteps(NotifiedWindow &w, INT_PTR button, const std::vector<Step> &steps, const char *kind)
{
    HWND page = GetPanelExWindow(button, 0);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        switch (step.action) {
        case Move:
            moveMouseTo(page, bw / 2, bh / 2);
            break;
        case Press:
            leftButtonAt(page, bw / 2, bh / 2, true);
            break;
        case Release:
            leftButtonAt(page, bw / 2, bh / 2, false);
            break;
        case Away:
            w.pointerAway();
            break;
        case PressAway:
            // The coordinates are the top window's here, not the page's, so the press lands
            // outside the button and the button gets no button-down message for it.
            leftButtonAt(w.top, 300, 190, true);
            break;
        case ReleaseAway:
            leftButtonAt(w.top, 300, 190, false);
            break;
        }
        // Wine posts WM_MOUSELEAVE from a timer: wait for the state rather than a time.
        pumpUntil([&] {
            // All three values must match together before the wait ends. Its result is dropped on
            // purpose: if the time runs out, the separate expectations below fail and show which
            // value differs, with the kind and step number from the trace.
            return record(button)->drawnState == step.drawn && GetButtonExToggleState(button) == step.toggle &&
                   w.received(WM_COMMAND).size() == size_t(step.commands);
        });
        SCOPED_TRACE(std::string(kind) + " step " + std::to_string(i));
        EXPECT_EQ(record(button)->drawnState, step.drawn);
        EXPECT_EQ(GetButtonExToggleState(button), step.toggle);
        EXPECT_EQ(w.received(WM_COMMAND).size(), size_t(step.commands));
        // The record alone would not prove that the new state was painted, so the colour on the
        // screen is checked too. The caption is empty, which leaves plain background in the
        // middle; a difference of up to 4 is allowed.
        EXPECT_TRUE(closeTo(shownAt(w.top, bx + bw / 2, by + bh / 2), stateColours[step.drawn], 4))
            << std::hex << shownAt(w.top, bx + bw / 2, by + bh / 2);
    }
    // The whole WPARAM is compared, not just its low word. The high word carries the notification
    // code, so equality with the ID also demands that the code is 0, which is BN_CLICKED.
    for (WPARAM id : w.received(WM_COMMAND))
        EXPECT_EQ(id, WPARAM(record(button)->id)) << kind;
}

}  // namespace

// Runs one table of steps per kind against a shared skin. The skin outlives all the buttons that
// read it and is freed after the loop.
TEST(ButtonExInput, EachKindFollowsThePointerAndReportsClicks)
{
    INT_PTR skin = colourSkin(L"stateColours");
    struct Kind {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing: bx, by, bw
        // and bh are constants at namespace scope, and the parent and skin come in as arguments.
        INT_PTR (*make)(HWND, INT_PTR skin);
        std::vector<Step> steps;
    };
    const Kind kinds[] = {
        {"plain",
         [](HWND parent, INT_PTR s) {
             return CreateButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, s);
         },
         {{Move, 1, 0, 0},
          {Press, 2, 0, 0},
          {Release, 1, 0, 1},
          {Away, 0, 0, 1},
          // Pressed elsewhere and released over the button: a click all the same.
          {PressAway, 0, 0, 1},
          {Move, 1, 0, 1},
          {Release, 1, 0, 2},
          // Pressed on the button and released elsewhere: none.
          {Press, 2, 0, 2},
          {ReleaseAway, 0, 0, 2}}},
        {"toggle",
         [](HWND parent, INT_PTR s) {
             // The click takes effect at the release. Pressed shows 2 while the toggle is still 0;
             // the release then gives 1 and the look 5, on and hot, since the pointer is still
             // over the button. The second click goes 6 while pressed, then back to 1 and toggle
             // 0.
             return CreateToggleButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, s);
         },
         {{Move, 1, 0, 0},
          {Press, 2, 0, 0},
          {Release, 5, 1, 1},
          {Away, 4, 1, 1},
          {Move, 5, 1, 1},
          {Press, 6, 1, 1},
          {Release, 1, 0, 2},
          {Away, 0, 0, 2}}},
        {"sticky",
         [](HWND parent, INT_PTR s) {
             // The special skin value is passed at creation, so the button first gets the sticky
             // look. The component must be named in the next call because colourSkin fills four
             // components and "togglebuttonex" is the one wanted here. The steps expected are
             // those of the toggle button up to its first leave.
             INT_PTR made = CreateToggleButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, BUTTONEX_STICKYSKIN);
             SetButtonExSkin(made, s, L"togglebuttonex", 0);  // the state colours on the sticky button
             return made;
         },
         {{Move, 1, 0, 0}, {Press, 2, 0, 0}, {Release, 5, 1, 1}, {Away, 4, 1, 1}}},
        {"image",
         [](HWND parent, INT_PTR s) {
             // This creator takes no skin, so the colours are applied afterwards. An image button
             // reads the component "imagebuttonex", which colourSkin does not write, hence the
             // explicit "buttonex". With that look it steps through 1, 2, 1, 0 like a plain
             // button.
             INT_PTR made = CreateImageButtonEx(parent, Ostrel_Any, bx, by, bw, bh, nullptr, nullptr, nullptr, nullptr);
             SetButtonExSkin(made, s, L"buttonex", 0);
             return made;
         },
         {{Move, 1, 0, 0}, {Press, 2, 0, 0}, {Release, 1, 0, 1}, {Away, 0, 0, 1}}},
        {"check in between",
         [](HWND parent, INT_PTR s) {
             INT_PTR made = CreateCheckButtonEx(parent, Ostrel_Any, bx, by, bw, bh, L"", s);
             // The state is set before the first step and must not report: the first step still
             // expects 0 commands. From in between, hot is 7 + 1 = 8 and pressed 7 + 2 = 9, and
             // one click goes to on, which shows 5 under the pointer.
             SetButtonExToggleState(made, BUTTONEX_TOGGLE_INBETWEEN);
             return made;
         },
         {{Move, 8, 2, 0}, {Press, 9, 2, 0}, {Release, 5, 1, 1}, {Away, 4, 1, 1}}},
    };
    for (const Kind &kind : kinds) {
        // A window per kind starts the count of WM_COMMAND reports at 0 again. The pointer is
        // moved away before the button is made, so that the first Move is a real entry and not a
        // pointer already resting there.
        NotifiedWindow w;
        w.pointerAway();
        INT_PTR button = kind.make(w.top, skin);
        ASSERT_NE(button, 0) << kind.name;
        runSteps(w, button, kind.steps, kind.name);
        FreeButtonEx(button);
    }
    FreeSkin(skin);
}

// A quick flick from one button to the next and back with a key tapped on
// the way (the key keeps the two moves from being merged into one): all of
// it is in the queue before the first move is handled, so the second button
// hears of the pointer after it has gone back to the first. Only the button
// under the pointer shows hot, and when the pointer leaves both, neither does.
TEST(ButtonExInput, AFlickToTheNextButtonAndBackLeavesOneHot)
{
    INT_PTR skin = colourSkin(L"flickColours");
    NotifiedWindow w;
    w.pointerAway();
    const INT_PTR buttons[2] = {
        CreateButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, skin),
        CreateButtonEx(w.top, Ostrel_Any, bx, by + 40, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, skin)};
    ASSERT_TRUE(buttons[0] && buttons[1]);
    pumpUntilIdle();
    // Reads the middle of button i in the top window: y is 20 + 0 + 15 = 35 for the first and 20 +
    // 40 + 15 = 75 for the second. The checks use these pixels and not drawnState, since what
    // counts is which button looks hot.
    auto shown = [&](int i) { return shownAt(w.top, bx + bw / 2, by + 40 * i + bh / 2); };
    auto shows = [&](int i, int state) { return closeTo(shown(i), stateColours[state], 4); };

    moveMouseTo(w.top, bx + bw / 2, by + bh / 2);
    // The flick has to start from a first button that is already hot. Without that the test would
    // exercise a plain entry, so a failure here ends it.
    ASSERT_TRUE(pumpUntil([&] { return shows(0, 1); })) << "the first button hot";
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The four inputs in the order sent: 0 moves to the second button, 1 and 2 press and release a
    // key, 3 moves back to the first button. The two loops fill the mouse and the keyboard entries
    // separately.
    INPUT flick[4] = {};
    for (int i : {0, 3}) {
        POINT at = {bx + bw / 2, by + (i == 0 ? 40 : 0) + bh / 2};
        ClientToScreen(w.top, &at);
        flick[i].type = INPUT_MOUSE;
        flick[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        // Absolute mouse input runs over 0..65535 across the primary screen, whatever its size.
        // Half the screen width is added before dividing so that the result is rounded, not cut.
        // At 1920 wide, x = 50 gives 1707, which maps back to column 50; cutting would give 1706,
        // which maps back to 49.98 and so to column 49.
        flick[i].mi.dx = LONG((at.x * 65536 + screenWidth / 2) / screenWidth);
        flick[i].mi.dy = LONG((at.y * 65536 + screenHeight / 2) / screenHeight);
    }
    // Shift enters no text by itself, and the key-up in entry 2 leaves no key held down for the
    // tests that follow.
    for (int i : {1, 2}) {
        flick[i].type = INPUT_KEYBOARD;
        flick[i].ki.wVk = VK_SHIFT;
        flick[i].ki.dwFlags = i == 2 ? KEYEVENTF_KEYUP : 0;
    }
    // One call for all four: SendInput inserts them as an uninterrupted series, and this thread
    // handles no message in between, which is what makes the second button hear of the pointer
    // late.
    SendInput(4, flick, sizeof(INPUT));
    // This pumps for a quiet period and does not wait for a condition. The expected end, first hot
    // and second normal, is also the state before the flick, so a wait for it could succeed before
    // the queued input had been handled and would prove nothing.
    pumpUntilIdle(200);
    EXPECT_TRUE(shows(0, 1)) << std::hex << shown(0);
    EXPECT_TRUE(shows(1, 0)) << "the pointer went on: " << std::hex << shown(1);

    w.pointerAway();
    EXPECT_TRUE(pumpUntil([&] { return shows(0, 0) && shows(1, 0); }))
        << "after the pointer left both: " << std::hex << shown(0) << " " << shown(1);
    for (INT_PTR b : buttons)
        FreeButtonEx(b);
    FreeSkin(skin);
}

// The pointer over a button in its hot state: with a cursor in "normal",
// each state shows its own and a state without one the arrow; with none in
// "normal", the button keeps the cursor of the last state that has one.
TEST(ButtonExInput, TheCursorOverAButtonIsItsStatesOrTheArrow)
{
    // With no module given, LoadCursorW returns shared system cursors: the same name gives the
    // same handle each time, so handles can be compared directly, and none of them is to be
    // destroyed here.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), hand = LoadCursorW(nullptr, IDC_HAND),
            cross = LoadCursorW(nullptr, IDC_CROSS);
    struct Case {
        const char *what;
        const wchar_t *normal, *hot, *pressed;  // the "cursor" values; nullptr: none
        HCURSOR shown;                          // over the button, hot
    };
    const Case cases[] = {
        {"a hand in normal alone: the arrow when hot", L"hand;", nullptr, nullptr, arrow},
        {"a hand in normal, a cross when hot", L"hand;", L"cross;", nullptr, cross},
        {"a hand in every state", L"hand;", L"hand;", L"hand;", hand},
        {"none in normal: the last state's everywhere", nullptr, nullptr, L"hand;", hand},
    };
    for (const Case &c : cases) {
        // A fresh skin per case, since a cursor value left from the case before would change which
        // state is the last one with a cursor.
        const INT_PTR skin = colourSkin(L"cursorColours");
        // The values line up with stateNames 0, 1 and 2. A null entry leaves the property
        // unwritten, so that the skin has no cursor value for that state at all.
        const wchar_t *const values[3] = {c.normal, c.hot, c.pressed};
        for (int s = 0; s < 3; ++s)
            if (values[s])
                SetSkinProperty(skin, L"buttonex", stateNames[s], L"cursor", values[s]);
        NotifiedWindow w;
        w.pointerAway();
        const INT_PTR button =
            CreateButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, skin);
        ASSERT_NE(button, 0) << c.what;
        pumpUntilIdle();
        moveMouseTo(GetPanelExWindow(button, 0), bw / 2, bh / 2);
        ASSERT_TRUE(pumpUntil([&] { return record(button)->drawnState == BUTTONEX_STATE_HOT; })) << c.what;
        // Windows asks for the cursor as the mouse moves, and the first move may have been
        // answered while the button was still becoming hot. A second move, 2 pixels to the side so
        // that the position really changes, makes it ask again with the hot state settled.
        moveMouseTo(GetPanelExWindow(button, 0), bw / 2 + 2, bh / 2);  // a move over the hot button
        pumpUntilIdle();
        EXPECT_EQ(GetCursor(), c.shown) << c.what;
        w.pointerAway();
        FreeButtonEx(button);
        FreeSkin(skin);
    }
}

// Drives two radio buttons by click and by function, then frees them one at a time to check how
// long their group lives. The group is shared through currentRadioGroup, so the buttons made here
// must all be freed before the test ends or a later radio button would join them.
TEST(ButtonExInput, ARadioGroupStaysExclusive)
{
    INT_PTR skin = colourSkin(L"radioColours");
    NotifiedWindow w;
    // No button is made, hence the 0. The call matters for its effect: the next radio button opens
    // a new group and does not join one that is still current.
    EXPECT_EQ(CreateRadioButtonEx(nullptr, Ostrel_Any, 0, 0, 0, 0, nullptr, skin), 0) << "parent 0 starts a group";
    INT_PTR a = CreateRadioButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", skin);
    INT_PTR b = CreateRadioButtonEx(w.top, Ostrel_Any, bx, by + 40, bw, bh, L"", skin);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(record(a)->radioGroup, record(b)->radioGroup);
    HWND pageA = GetPanelExWindow(a, 0), pageB = GetPanelExWindow(b, 0);

    clickAt(pageA, 10, 10);
    EXPECT_TRUE(pumpUntil([&] { return GetButtonExToggleState(a) == 1; }));
    clickAt(pageB, 10, 10);
    // Once b reads on, a is checked without pumping again. So a must already be off by the time b
    // is seen to be on, with no moment in which both count as selected.
    EXPECT_TRUE(pumpUntil([&] { return GetButtonExToggleState(b) == 1; }));
    EXPECT_EQ(GetButtonExToggleState(a), 0);
    EXPECT_EQ(record(a)->drawnState, 0);
    EXPECT_EQ(GetButtonExToggleState(b), 1);
    // State 5, not 4, because the pointer still rests on b after the click. The button that was
    // turned off shows plain 0, as the pointer has left it.
    EXPECT_EQ(record(b)->drawnState, 5);
    clickAt(pageB, 10, 10);  // on again: stays on, reports again
    EXPECT_TRUE(pumpUntil([&] { return w.received(WM_COMMAND).size() == 3; }));
    EXPECT_EQ(GetButtonExToggleState(b), 1);
    EXPECT_EQ(GetButtonExToggleState(a), 0);
    // One report per click, from the button clicked. Button a being turned off by the click on b
    // sends nothing, otherwise there would be a fourth entry; the click on a button already on
    // does report.
    const std::vector<WPARAM> expected = {WPARAM(record(a)->id), WPARAM(record(b)->id), WPARAM(record(b)->id)};
    EXPECT_EQ(w.received(WM_COMMAND), expected);
    w.pointerAway();
    EXPECT_TRUE(pumpUntil([&] { return record(b)->drawnState == 4; }));
    // Sampled 5 pixels inside each top left corner; by + 45 is the second button's top, by + 40,
    // plus 5. Selected without the pointer is colour 4.
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), stateColours[0], 4));
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 45), stateColours[4], 4));

    // Setting a member on by function turns the other off; off changes nobody else.
    EXPECT_EQ(SetButtonExToggleState(a, 1), 1);
    EXPECT_EQ(GetButtonExToggleState(b), 0);
    // b is already off at this point, because setting a on has just done that. The call still
    // returns 1, and a must stay on.
    EXPECT_EQ(SetButtonExToggleState(b, 0), 1);
    EXPECT_EQ(GetButtonExToggleState(a), 1);

    // The last member of the current group going ends it: the next radio button starts another.
    RadioGroup *group = record(a)->radioGroup;
    // The group pointer was read from a's record beforehand, as that record goes with the button.
    // From here on the pointer is compared and not followed.
    FreeButtonEx(a);
    EXPECT_EQ(currentRadioGroup, group) << "one member left";
    FreeButtonEx(b);
    EXPECT_EQ(currentRadioGroup, nullptr);
    INT_PTR c = CreateRadioButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", skin);
    ASSERT_NE(c, 0);
    EXPECT_EQ(record(c)->radioGroup, currentRadioGroup);
    EXPECT_EQ(currentRadioGroup->memberCount, 1);
    FreeButtonEx(c);
    FreeSkin(skin);
}

// The check button is on before it is disabled, so that a click which wrongly got through would
// show as a changed toggle state as well as a WM_COMMAND.
TEST(ButtonExInput, ADisabledButtonIgnoresThePointer)
{
    INT_PTR skin = colourSkin(L"disabledColours");
    NotifiedWindow w;
    INT_PTR button = CreateCheckButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", skin);
    ASSERT_EQ(SetButtonExToggleState(button, 1), 1);
    ASSERT_EQ(DisableButtonEx(button, 1), 1);
    pumpUntilIdle();
    // Colour 3 for a button that is on: disabled has a single look, which hides the toggle state
    // without clearing it. The state comes back as 4 when the button is enabled further down.
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + bw / 2, by + bh / 2), stateColours[3], 4));
    HWND page = GetPanelExWindow(button, 0);
    clickAt(page, bw / 2, bh / 2);
    pumpUntilIdle();
    EXPECT_EQ(record(button)->drawnState, 3);
    EXPECT_EQ(GetButtonExToggleState(button), 1);
    EXPECT_TRUE(w.received(WM_COMMAND).empty());
    // Enabled again, the check button shows its resting state of "on".
    ASSERT_EQ(DisableButtonEx(button, 0), 1);
    // The click above left the pointer over the button. It is taken away so that the resting look,
    // 4, is what must be seen, and not the hot one.
    w.pointerAway();
    EXPECT_EQ(record(button)->drawnState, 4);
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + bw / 2, by + bh / 2), stateColours[4], 4));
    // A number that names no button gives 0, where the calls on a real button give 1.
    EXPECT_EQ(DisableButtonEx(12345, 1), 0);

    // Disabled while hot (as by its own click), enabled after the pointer left:
    // the next entry shows the hot look again.
    moveMouseTo(page, bw / 2, bh / 2);
    EXPECT_TRUE(pumpUntil([&] { return record(button)->drawnState == 5; }));
    ASSERT_EQ(DisableButtonEx(button, 1), 1);
    w.pointerAway();
    // hover must be cleared although the drawn state stays at 3. If it stayed set, the button
    // would take the next entry for a move of a pointer already inside and would not turn hot
    // again.
    EXPECT_TRUE(pumpUntil([&] { return record(button)->hover == 0; })) << "the pointer left a disabled button";
    EXPECT_EQ(record(button)->drawnState, 3);
    ASSERT_EQ(DisableButtonEx(button, 0), 1);
    moveMouseTo(page, bw / 2, bh / 2);
    EXPECT_TRUE(pumpUntil([&] { return record(button)->drawnState == 5; })) << "hot again";
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + bw / 2, by + bh / 2), stateColours[5], 4));
    FreeButtonEx(button);
    FreeSkin(skin);
}

// ---- Skin changes ----------------------------------------------------------------------------

TEST(ButtonExSkin, ASkinChangeRepaintsOnlyForItsOwnSkin)
{
    INT_PTR skin = colourSkin(L"changingColours");
    INT_PTR other = CreateSkin(L"otherSkin");
    NotifiedWindow w;
    w.pointerAway();
    INT_PTR button = CreateButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, skin);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), stateColours[0], 4));

    // A change broadcast for the skin reaches the button, which re-reads and repaints.
    ASSERT_EQ(SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(10,20,250)"), 1);
    pumpUntilIdle();
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), 0x0A14FA, 4));

    // A change of another skin leaves it as it is.
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(250,250,0)");
    HWND page = GetPanelExWindow(button, 0);
    // The skin that changed travels in lParam, and 0 stands for all skins. SendMessageW returns
    // after the page has handled it; the refresh then repaints, so a look that was re-read but not
    // yet painted could not go unnoticed.
    SendMessageW(page, WM_SKINCHANGED, 0, other);
    RefreshPanelEx(button, nullptr, 0);
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), 0x0A14FA, 4));
    // Nor does a skin that no longer updates automatically follow a change for all skins.
    SendMessageW(page, WM_SKINCHANGED, 0, 0);
    RefreshPanelEx(button, nullptr, 0);
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), 0x0A14FA, 4));
    SetSkinAutoUpdate(skin, 1);
    // The same message as before, now with updating on, makes the button read the yellow,
    // 0xFAFA00. So it was the skin's switch that held it back, not the message.
    SendMessageW(page, WM_SKINCHANGED, 0, 0);
    RefreshPanelEx(button, nullptr, 0);
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), 0xFAFA00, 4));
    FreeButtonEx(button);
    FreeSkin(skin);
    FreeSkin(other);
}

// ---- Skin application into the record ------------------------------------------------------

TEST(ButtonExSkin, ValuesBecomeTheLookOfEachState)
{
    INT_PTR skin = CreateSkin(L"lookValues");
    SetSkinAutoUpdate(skin, 0);
    HBITMAP frame = solidBitmap(16, 16, 0xFF303030);
    // An ASSERT in a lambda leaves the lambda, not the test. A value that cannot be set is
    // reported with its property name, and the test goes on.
    auto set = [&](const wchar_t *state, const wchar_t *property, const wchar_t *value) {
        ASSERT_NE(SetSkinProperty(skin, L"buttonex", state, property, value), 0) << property;
    };
    set(L"normal", L"background", L"red");
    set(L"normal", L"background position", L"right: 4; top: 50%; masked: true;");
    set(L"normal", L"image position", L"x: centre; y: 50%;");
    set(L"normal", L"text", L"font: arial, 9, bold; colour: rgb(1,2,3);");
    set(L"normal", L"cursor", L"hand;");
    // The handle and the text set next belong to the same property: the object is the image, the
    // text its slicing. Both are expected in the record below, so writing the text must not push
    // the handle out.
    setSkinPropertyObject(skin, L"buttonex", L"normal", L"border image", reinterpret_cast<uint64_t>(frame));
    set(L"normal", L"border image", L"top: 2; left: 2; bottom: 2; right: 6;");
    set(L"hot", L"background", L"9");
    set(L"hot", L"image position", L"bottom: 3;");
    set(L"hot", L"cursor", L"0");
    set(L"pressed", L"overlay", L"blue");
    set(L"pressed", L"text padding", L"top: 1; left: 2; bottom: 3; right: 4;");

    TopWindow top;
    // Created without a look on purpose, so that what is checked below comes from the one
    // SetButtonExSkin call and not from the creation.
    INT_PTR button = CreateButtonEx(top, Ostrel_Any, 0, 0, 60, 20, L"x", nullptr, nullptr, nullptr, nullptr, -1);
    ASSERT_EQ(GetButtonExSkin(button), 0) << "skin -1: no look";
    ASSERT_EQ(SetButtonExSkin(button, skin, L"", 1), 1);
    ButtonEx *b = record(button);
    EXPECT_EQ(b->component, L"buttonex") << "an empty component on a button without one";
    EXPECT_EQ(GetButtonExSkin(button), skin);

    // A colour becomes a one-colour opaque fill, stored back in the property as a fill.
    auto *fill = reinterpret_cast<struct GradientFill *>(b->look[LOOK_BACKGROUND_FILL][0]);
    // A serial other than 0 means that the address is a live fill. It has to be asserted before
    // the members are read, since the look holds a bare number that could be something else.
    ASSERT_NE(gradientFillSerial(fill), 0u);
    EXPECT_EQ(fill->colours[0], 0xFFFF0000u);
    EXPECT_EQ(fill->colours[1], 0xFFFF0000u);
    EXPECT_EQ(getSkinPropertyFill(skin, L"buttonex", L"normal", L"background"), fill);
    EXPECT_EQ(getSkinPropertyTag(skin, L"buttonex", L"normal", L"background"), SKINPROP_TAG_GRADIENT);
    EXPECT_EQ(b->look[LOOK_BACKGROUND_FILL][1], 9) << "a number stays a number";
    EXPECT_EQ(b->look[LOOK_BACKGROUND_FILL][3], 0) << "no background";
    EXPECT_EQ(b->look[LOOK_OVERLAY_FILL][0], -1) << "no overlay";
    EXPECT_NE(gradientFillSerial(reinterpret_cast<void *>(b->look[LOOK_OVERLAY_FILL][2])), 0u);
    // The skin names no background image for this state, so the record holds the toolkit's shared
    // blank image and not 0.
    EXPECT_EQ(b->look[LOOK_BACKGROUND_IMAGE][0], int64_t(reinterpret_cast<intptr_t>(blankImage)));

    // "right: 4" sets the anchor flag and the offset 4, "top: 50%" sets the percent flag with 50
    // as the value, and "masked: true" adds its own flag. The flags are compared as a whole, so
    // one flag too many fails as well.
    EXPECT_EQ(b->look[LOOK_BACKGROUND_FLAGS][0], PANELEXPAGE_RIGHT | PANELEXPAGE_YPERCENT | PANELEXPAGE_MASKED);
    EXPECT_EQ(b->look[LOOK_BACKGROUND_X][0], 4);
    EXPECT_EQ(b->look[LOOK_BACKGROUND_Y][0], 50);
    // "centre" and "50%" end up the same: the value 50 with the percent mark set. The hot state's
    // "bottom: 3" is a pixel distance of 3 with the anchor turned to the bottom edge.
    EXPECT_EQ(b->image[0].x, 50);
    EXPECT_EQ(b->image[0].y, 50);
    EXPECT_EQ(b->image[0].xPercent, 1);
    EXPECT_EQ(b->image[0].yPercent, 1);
    EXPECT_EQ(b->image[1].y, 3);
    EXPECT_EQ(b->image[1].anchor, BUTTONEX_POS_BOTTOM);
    // Text colours are kept as a COLORREF, with red in the lowest byte: RGB(1, 2, 3) is 0x030201.
    // The fills above use the opposite order, 0xAARRGGBB.
    EXPECT_EQ(b->textColour[0], int64_t(RGB(1, 2, 3)));
    EXPECT_NE(b->font[0], nullptr);
    EXPECT_EQ(GetObjectType(b->font[0]), DWORD(OBJ_FONT));
    EXPECT_EQ(b->font[1], nullptr) << "no font: the menu font";
    EXPECT_EQ(b->textPadding[2].top, 1);
    EXPECT_EQ(b->textPadding[2].right, 4);

    EXPECT_EQ(b->look[LOOK_BORDER_IMAGE][0], int64_t(reinterpret_cast<intptr_t>(frame)));
    // The right value differs from the other three so that a mix-up of the sides cannot pass
    // unseen.
    EXPECT_EQ(b->borderInsets[0].left, 2);
    EXPECT_EQ(b->borderInsets[0].top, 2);
    EXPECT_EQ(b->borderInsets[0].right, 6);
    EXPECT_EQ(b->borderInsets[0].bottom, 2);
    EXPECT_EQ(b->cursor[0], LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(b->cursor[1], nullptr) << "a cursor value of 0 stores nothing";

    // A handle that is no skin changes nothing.
    EXPECT_EQ(SetButtonExSkin(button, 12345, L"other", 0), 0);
    EXPECT_EQ(b->component, L"buttonex");
    EXPECT_EQ(GetButtonExSkin(button), skin);
    EXPECT_EQ(reinterpret_cast<struct GradientFill *>(b->look[LOOK_BACKGROUND_FILL][0]), fill);
    FreeButtonEx(button);
    FreeSkin(skin);
    // The bitmap belongs to the test: the skin was handed just its handle, and it is deleted last,
    // after the button and the skin that name it.
    DeleteObject(frame);
}

// A skin without the component a button reads gives every state the default
// look and still counts as applied; naming a component the skin has reads it.
TEST(ButtonExSkin, AComponentTheSkinLacksGivesTheDefaultLook)
{
    INT_PTR skin = CreateSkin(L"onlyPlainButtons");
    SetSkinAutoUpdate(skin, 0);
    ASSERT_NE(SetSkinProperty(skin, L"buttonex", L"selected", L"background", L"red"), 0);
    TopWindow top;
    // Skin 0 gives the toggle button the built-in look first. The default values checked below can
    // then come from nothing but the new skin being applied over it.
    INT_PTR toggle = CreateToggleButtonEx(top, Ostrel_Any, 0, 0, 60, 20, L"x", nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0);
    ASSERT_NE(toggle, 0);
    ButtonEx *b = record(toggle);
    ASSERT_EQ(b->component, L"togglebuttonex");

    ASSERT_EQ(SetButtonExSkin(toggle, skin, L"", 1), 1);
    EXPECT_EQ(b->component, L"togglebuttonex");
    EXPECT_EQ(GetButtonExSkin(toggle), skin);
    for (int s = 0; s < BUTTONEX_STATE_COUNT; ++s) {
        // The default look is no background (0), no overlay (-1), the blank image and a caption at
        // 0,0. The two "none" values differ by kind, so they cannot be swapped.
        EXPECT_EQ(b->look[LOOK_BACKGROUND_FILL][s], 0) << s;
        EXPECT_EQ(b->look[LOOK_OVERLAY_FILL][s], -1) << s;
        EXPECT_EQ(b->look[LOOK_BACKGROUND_IMAGE][s], int64_t(reinterpret_cast<intptr_t>(blankImage))) << s;
        EXPECT_EQ(b->textPlace[s].x, 0) << s;
        EXPECT_EQ(b->textPlace[s].y, 0) << s;
    }

    // This time the component is named, and the button takes it over for good: it is a toggle
    // button that now reads "buttonex", whose red for "selected" becomes a live fill.
    ASSERT_EQ(SetButtonExSkin(toggle, skin, L"buttonex", 1), 1);
    EXPECT_EQ(b->component, L"buttonex");
    EXPECT_NE(gradientFillSerial(reinterpret_cast<void *>(b->look[LOOK_BACKGROUND_FILL][BUTTONEX_STATE_SELECTED])), 0u);
    FreeButtonEx(toggle);
    FreeSkin(skin);
}

// Feeds the skin numbers that look like addresses and checks that they are kept or dropped as
// plain values. The lookup by serial decides whether an address is a live fill; the address itself
// is not followed.
TEST(ButtonExSkin, NoSkinValueIsEverUsedAsAnAddress)
{
    INT_PTR skin = CreateSkin(L"hostileValues");
    SetSkinAutoUpdate(skin, 0);
    struct GradientFill *freed = CreateGradient(0, 0xFF00FF00, 0xFF00FF00);
    // The address is taken before the fill is freed and is written into the skin as decimal text.
    // It stays a plain number here and is not used as a pointer by the test.
    const INT_PTR freedAddress = reinterpret_cast<INT_PTR>(freed);
    FreeGradient(freed);
    // A number that was a fill's address, and one that never was.
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", std::to_wstring(freedAddress).c_str());
    SetSkinProperty(skin, L"buttonex", L"hot", L"background", L"305419896");
    // A "gradient" value whose property now holds some other object, still tagged as a gradient.
    SetSkinProperty(skin, L"buttonex", L"pressed", L"overlay", L"gradient: vertical, red, blue;");
    // The text set just before gave the property its gradient tag; storing an object replaces the
    // value but leaves the tag. The assertion below confirms that this mismatch exists, without
    // which the overlay check would test nothing.
    setSkinPropertyObject(skin, L"buttonex", L"pressed", L"overlay", 0x12345678);
    ASSERT_EQ(getSkinPropertyTag(skin, L"buttonex", L"pressed", L"overlay"), SKINPROP_TAG_GRADIENT);

    NotifiedWindow w;
    w.pointerAway();
    INT_PTR button = CreateButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, skin);
    ASSERT_EQ(GetButtonExSkin(button), skin);
    ButtonEx *b = record(button);
    // The number is kept as the skin wrote it, but with serial 0 beside it, so the record does not
    // count as a holder of a fill. The overlay goes to 0 instead, since its tag promised a fill
    // and there was none.
    EXPECT_EQ(b->look[LOOK_BACKGROUND_FILL][0], freedAddress);
    EXPECT_EQ(b->lookFillSerial[0][0], 0u) << "not held: no live fill there";
    EXPECT_EQ(b->look[LOOK_OVERLAY_FILL][2], 0) << "an object not stored as a fill is none";
    // Each draws nothing: the top window's white shows through.
    for (int state : {0, 1}) {
        // Sets the state by hand and has it shown, with no pointer input in between. Showing is
        // part of the check, because painting is where a false address would be followed.
        b->drawnState = uint8_t(state);
        showButtonExState(b);
        EXPECT_TRUE(closeTo(shownAt(w.top, bx + 5, by + 5), 0xFFFFFF, 4)) << state;
    }
    FreeButtonEx(button);
    FreeSkin(skin);
}

TEST(ButtonExSkin, EachStateShowsItsOwnBackgroundImage)
{
    // The page is handed an image only when it changes; a state change must
    // still show the image of the state it goes to, in full and reduced form.
    HBITMAP red = solidBitmap(bw, bh, 0xFFFF0000), green = solidBitmap(bw, bh, 0xFF00FF00),
            blue = solidBitmap(bw, bh, 0xFF0000FF);
    INT_PTR skin = CreateSkin(L"stateImages");
    SetSkinAutoUpdate(skin, 0);
    // Normal and pressed share one bitmap on purpose. The steps can then go between states whose
    // images differ and also show the same image twice in a row.
    const struct {
        const wchar_t *state;
        HBITMAP image;
    } images[] = {{L"normal", red}, {L"hot", green}, {L"pressed", red}, {L"disabled", blue}};
    for (const auto &each : images)
        setSkinPropertyObject(skin, L"buttonex", each.state, L"background image",
                              reinterpret_cast<uint64_t>(each.image));
    NotifiedWindow w;
    w.pointerAway();
    INT_PTR button = CreateButtonEx(w.top, Ostrel_Any, bx, by, bw, bh, L"", nullptr, nullptr, nullptr, nullptr, skin);
    ASSERT_EQ(GetButtonExSkin(button), skin);
    ButtonEx *b = record(button);
    struct Step {
        int drawn;  // -1: disable, -2: enable
        uint32_t shown;
    };
    // Each row depends on the one before. Step 5 disables the button while it shows green and must
    // give blue; step 6 enables it and must give red, the normal state, not the green it had when
    // it was disabled. The last step goes to hot once more.
    const Step steps[] = {{0, 0xFF0000}, {1, 0x00FF00},  {2, 0xFF0000},  {2, 0xFF0000},
                          {1, 0x00FF00}, {-1, 0x0000FF}, {-2, 0xFF0000}, {1, 0x00FF00}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step &step = steps[i];
        if (step.drawn == -1 || step.drawn == -2) {
            DisableButtonEx(button, step.drawn == -1);
        } else {
            b->drawnState = uint8_t(step.drawn);
            showButtonExState(b);
        }
        const uint32_t shown = shownAt(w.top, bx + bw / 2, by + bh / 2);
        EXPECT_TRUE(closeTo(shown, step.shown, 4)) << "step " << i << ": " << std::hex << shown;
    }
    // A skin applied again shows its images again.
    ASSERT_EQ(SetButtonExSkin(button, skin, L"", 0), 1);
    EXPECT_TRUE(closeTo(shownAt(w.top, bx + bw / 2, by + bh / 2), 0xFF0000, 4));
    FreeButtonEx(button);
    FreeSkin(skin);
    for (HBITMAP image : {red, green, blue})
        DeleteObject(image);
}

namespace {

// A 24 x 24 hollow frame, written to be cut at left 6, top 6, right 18,
// bottom 18: a band 3 pixels wide with a dot in each side, the rest clear. The
// toolkit finding the slices itself would cut it where the band ends, at 3,
// and tile the edges at another width: the dots would stand elsewhere.
HBITMAP slicedFrame(uint32_t band)
{
    // The smallest of the four distances to the edges decides: at 10,21 they are 10, 21, 13 and 2,
    // so the pixel is in the band; at 10,20 the smallest is 3 and it stays clear. The dots lie on
    // band pixels that are in the list already, so they are added after them.
    std::vector<std::pair<POINT, uint32_t>> marks;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (std::min({x, y, 23 - x, 23 - y}) < 3)
                marks.push_back({POINT{x, y}, band});
    for (const POINT dot : {POINT{8, 1}, POINT{1, 9}, POINT{14, 22}, POINT{22, 15}})
        marks.push_back({dot, 0xFFF0C020});
    return solidBitmap(24, 24, 0, marks);
}

// A 24 x 24 mask of round corners for the same rectangle: opaque white (cut
// away) outside a circle of radius 6 in each corner, clear elsewhere.
HBITMAP roundCornersMask()
{
    std::vector<std::pair<POINT, uint32_t>> marks;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Takes the nearest corner centre (6 or 17, which mirror each other in 0..23), or the
            // pixel's own coordinate between the corners. Pixel 0,0 is 36 + 36 = 72 from 6,6 and
            // is cut; 2,2 is 16 + 16 = 32 and stays. Along a straight edge, 10,0 gives 0 + 36,
            // which is not above 36, so just the corners are cut.
            const int cx = x < 6 ? 6 : x >= 18 ? 17 : x, cy = y < 6 ? 6 : y >= 18 ? 17 : y;
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > 36)
                marks.push_back({POINT{x, y}, 0xFFFFFFFF});
        }
    return solidBitmap(24, 24, 0, marks);
}

// The pixels a window shows in a rectangle, 0x00RRGGBB.
std::vector<uint32_t> shownPixels(const Screen &screen, const RECT &r)
{
    // Row by row, with the right and bottom edges left out. Two rectangles of the same size give
    // lists of the same length in which equal positions have equal indexes, so buttons at
    // different places can be compared.
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(screen.at(x, y));
    return out;
}

}  // namespace

// DisableButtonEx shows the disabled state as the skin writes it (its own
// slice rectangle, positions and caption), exactly as SetButtonExSkin puts it
// on a disabled button; enabled again, the resting state (normal, or
// selected for a toggle that is on) is as the skin writes it, not a look cut
// down until the pointer passes.
TEST(ButtonExSkin, DisablingAndEnablingShowTheStatesAsWritten)
{
    // The disabled state has a border image of its own, as a skin writes it.
    HBITMAP frame = slicedFrame(0xFF1E3C78), disabledFrame = slicedFrame(0xFF404040), mask = roundCornersMask(),
            disabledMask = roundCornersMask(), dot = solidBitmap(8, 8, 0xFFE03030);
    const int W = 120, H = 32;
    struct Case {
        const char *what;
        HBITMAP mask;  // 0: "border mask" -1, the button stays rectangular
    };
    for (const Case &c : {Case{"a frame, no mask", nullptr}, Case{"a hollow frame with round corners", mask}}) {
        SCOPED_TRACE(c.what);
        INT_PTR skin = CreateSkin(L"disabledFrame");
        SetSkinAutoUpdate(skin, 0);
        // One rectangle serves frame and mask, so both are cut at the same lines: corners of 6
        // pixels and, as 18 is 24 - 6, a middle of 12.
        const wchar_t *const slice = L"left: 6; top: 6; right: 18; bottom: 18;";
        struct Look {
            const wchar_t *state, *background, *text;
        };
        // The states a button at rest can show here. The disabled one differs in background, text
        // colour and weight, so that a part left over from another state changes pixels.
        const Look looks[] = {
            {L"normal", L"#2f5f9f", L"font: tahoma, 9, bold; colour: white;"},
            {L"selected", L"#3f8f3f", L"font: tahoma, 9, bold; colour: white;"},
            {L"disabled", L"#707070", L"font: tahoma, 9; colour: #d0d0d0;"},
        };
        for (const wchar_t *component : {L"buttonex", L"togglebuttonex"})
            for (const Look &look : looks) {
                SetSkinProperty(skin, component, look.state, L"background", look.background);
                SetSkinProperty(skin, component, look.state, L"text", look.text);
                SetSkinProperty(skin, component, look.state, L"text position", L"x: centre; y: centre;");
                setSkinPropertyObject(skin, component, look.state, L"background image",
                                      reinterpret_cast<uint64_t>(dot));
                SetSkinProperty(skin, component, look.state, L"background position", L"right: 10; y: centre;");
                const bool disabled = wcscmp(look.state, L"disabled") == 0;
                // Two frames with the same shape but another band colour, each with its own
                // handle. The handle is stored before the slice text for the same property.
                setSkinPropertyObject(skin, component, look.state, L"border image",
                                      reinterpret_cast<uint64_t>(disabled ? disabledFrame : frame));
                SetSkinProperty(skin, component, look.state, L"border image", slice);
                if (c.mask) {
                    setSkinPropertyObject(skin, component, look.state, L"border mask",
                                          reinterpret_cast<uint64_t>(disabled ? disabledMask : c.mask));
                    SetSkinProperty(skin, component, look.state, L"border mask", slice);
                } else {
                    SetSkinProperty(skin, component, look.state, L"border mask", L"-1");
                }
            }
        NotifiedWindow w(300, 240);
        w.pointerAway();
        // On a white container page, which shows where a mask cuts the button away.
        const Fill white(0xFFFFFFFF);
        const INT_PTR panel = CreatePanelEx(Ostrel_Any, w.top, 0, 0, 300, 240, nullptr);
        HWND page = AddPanelExPage(panel, white.value());
        ASSERT_NE(page, nullptr);
        // Four places for four roles: disabled by function, disabled and then given the skin
        // again, left alone, and the toggle button. The buttons are 32 high and stand 40 apart, so
        // none touches another's rectangle.
        const RECT places[4] = {
            {10, 10, 10 + W, 10 + H}, {10, 50, 10 + W, 50 + H}, {10, 90, 10 + W, 90 + H}, {150, 10, 150 + W, 10 + H}};
        const auto make = [&](const RECT &r, bool toggle) {
            return toggle ? CreateToggleButtonEx(page, Ostrel_Any, r.left, r.top, W, H, L"Disabled", nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, nullptr, skin)
                          : CreateButtonEx(page, Ostrel_Any, r.left, r.top, W, H, L"Disabled", nullptr, nullptr,
                                           nullptr, nullptr, skin);
        };
        const INT_PTR disabled = make(places[0], false), applied = make(places[1], false),
                      resting = make(places[2], false), toggle = make(places[3], true);
        ASSERT_TRUE(disabled && applied && resting && toggle);
        ASSERT_EQ(DisableButtonEx(disabled, 1), 1);
        ASSERT_EQ(DisableButtonEx(applied, 1), 1);
        // Applying the skin to a button that is already disabled gives the look to compare with:
        // here the disabled state is built from the skin itself and not reached by a change of
        // state.
        ASSERT_EQ(SetButtonExSkin(applied, skin, L"", 0), 1);
        {
            const Screen screen(w.top);
            EXPECT_EQ(differingPixels(shownPixels(screen, places[0]), shownPixels(screen, places[1]), 2), 0)
                << "disabled unlike the skin";
        }
        // The toggle is on, disabled and enabled: it rests on "selected" as it did before.
        ASSERT_EQ(SetButtonExToggleState(toggle, 1), 1);
        // Taken with the toggle on but before it is disabled. This order matters: the capture is
        // the only record of how "selected" looked before the round trip.
        const Screen before(w.top);
        ASSERT_EQ(DisableButtonEx(toggle, 1), 1);
        ASSERT_EQ(DisableButtonEx(toggle, 0), 1);
        ASSERT_EQ(DisableButtonEx(disabled, 0), 1);
        const Screen after(w.top);
        // places[2] has not been disabled at any time, so it shows the normal state as first
        // built. A difference of 2 per pixel is let through and no pixel may exceed it.
        EXPECT_EQ(differingPixels(shownPixels(after, places[0]), shownPixels(after, places[2]), 2), 0)
            << "the normal state after enabling";
        EXPECT_EQ(differingPixels(shownPixels(after, places[3]), shownPixels(before, places[3]), 2), 0)
            << "the selected state after enabling";
        // The buttons are children of the panel's page, so they go with the panel and are not
        // freed one by one. The skin is freed after them.
        FreePanelEx(panel);
        FreeSkin(skin);
    }
    for (HBITMAP image : {frame, disabledFrame, mask, disabledMask, dot})
        DeleteObject(image);
}

// ---- Fill lifetime ------------------------------------------------------------------------------

TEST(ButtonExFills, AReplacedFillLivesWhileALookOrPageNamesIt)
{
    INT_PTR skin = CreateSkin(L"sharedFills");
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(255,0,0)");
    TopWindow top;
    INT_PTR a = CreateButtonEx(top, Ostrel_Any, 0, 0, 40, 20, L"", nullptr, nullptr, nullptr, nullptr, skin);
    INT_PTR b = CreateButtonEx(top, Ostrel_Any, 0, 30, 40, 20, L"", nullptr, nullptr, nullptr, nullptr, skin);
    const void *red = reinterpret_cast<void *>(record(a)->look[LOOK_BACKGROUND_FILL][0]);
    // The serial is kept beside the address because an address can be used again. A new fill could
    // be placed where red was, and then just the serial would tell that it is another one.
    const uint64_t redSerial = gradientFillSerial(red);
    ASSERT_NE(redSerial, 0u);
    EXPECT_EQ(reinterpret_cast<void *>(record(b)->look[LOOK_BACKGROUND_FILL][0]), red) << "the same colour is reused";
    // The count with red alive. At the end of the replacement red is gone and blue has come, so
    // the same number must be reached again.
    const size_t fills = liveGradientFillCount();
    ASSERT_EQ(SetButtonExSkin(a, skin, L"", 0), 1);
    EXPECT_EQ(reinterpret_cast<void *>(record(a)->look[LOOK_BACKGROUND_FILL][0]), red);
    EXPECT_EQ(liveGradientFillCount(), fills) << "applying again makes no fill";

    // A user page shows the fill too.
    INT_PTR panel = CreatePanelEx(Ostrel_Any, top, 100, 0, 40, 20, nullptr);
    AddPanelExPage(panel, reinterpret_cast<INT_PTR>(red));

    // With updating off this changes the skin and nothing else. The three holders then let go one
    // at a time: a when the skin is applied to it, b with the next call, and the page when its
    // panel is freed.
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(0,0,255)");
    ASSERT_EQ(SetButtonExSkin(a, skin, L"", 0), 1);
    const void *blue = reinterpret_cast<void *>(record(a)->look[LOOK_BACKGROUND_FILL][0]);
    EXPECT_NE(blue, red);
    EXPECT_EQ(gradientFillSerial(red), redSerial) << "button b's look and the page still name it";
    ASSERT_EQ(SetButtonExSkin(b, skin, L"", 0), 1);
    EXPECT_EQ(reinterpret_cast<void *>(record(b)->look[LOOK_BACKGROUND_FILL][0]), blue);
    EXPECT_EQ(gradientFillSerial(red), redSerial) << "the page still shows it";
    FreePanelEx(panel);
    // Compared with the old serial and not with 0, since the address may by now hold another live
    // fill.
    EXPECT_NE(gradientFillSerial(red), redSerial) << "freed with its last holder";
    EXPECT_EQ(liveGradientFillCount(), fills);

    // Buttons going let their fills go; the skin keeps the current one.
    FreeButtonEx(a);
    FreeButtonEx(b);
    // No button is left, yet blue lives: the skin's own property holds it, and freeing the skin is
    // what ends it.
    EXPECT_NE(gradientFillSerial(blue), 0u);
    FreeSkin(skin);
    EXPECT_EQ(gradientFillSerial(blue), 0u);
}

// Updating stays on here, unlike in the test before, so the fills are replaced through broadcasts
// and not by calls on the buttons.
TEST(ButtonExFills, SkinChangesLeaveTheFillCountFlat)
{
    INT_PTR skin = CreateSkin(L"changingFills");
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(1,1,1)");
    SetSkinProperty(skin, L"buttonex", L"hot", L"overlay", L"rgb(2,2,2)");
    TopWindow top;
    INT_PTR a = CreateButtonEx(top, Ostrel_Any, 0, 0, 40, 20, L"", nullptr, nullptr, nullptr, nullptr, skin);
    INT_PTR b = CreateToggleButtonEx(top, Ostrel_Any, 0, 30, 40, 20, L"", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, skin);
    SetSkinProperty(skin, L"togglebuttonex", L"selected", L"background", L"rgb(3,3,3)");
    pumpUntilIdle();
    // Taken after the queue has been worked off, when the broadcasts of the setup have been
    // handled and their fills have settled.
    const size_t before = liveGradientFillCount();
    const int changes = cycleCount("OSTREL_SKIN_CHANGES", 40);
    for (int i = 0; i < changes; ++i) {
        // Each change is broadcast: every button re-reads, twice (container and page).
        const std::wstring colour = L"rgb(" + std::to_wstring(i % 2 ? 200 : 100) + L",0,0)";
        SetSkinProperty(skin, L"buttonex", L"normal", L"background", colour.c_str());
        SetSkinProperty(skin, L"togglebuttonex", L"selected", L"background", colour.c_str());
    }
    pumpUntilIdle();
    EXPECT_EQ(liveGradientFillCount(), before) << changes << " changes";
    FreeButtonEx(a);
    FreeButtonEx(b);
    FreeSkin(skin);
}

// ---- Creators and public functions ---------------------------------------------------------

TEST(ButtonExFunctions, CreatorsTakeSizesIdsAndSkins)
{
    TopWindow top;
    // LoadIconW returns a shared icon that must not be destroyed. The copy has a known size, 32 by
    // 32, which the zero-sized button below must take over, and it belongs to the test, which
    // destroys it at the end.
    HICON icon = static_cast<HICON>(CopyImage(LoadIconW(nullptr, IDI_APPLICATION), IMAGE_ICON, 32, 32, 0));
    INT_PTR sized = CreateButtonEx(top, Ostrel_Any, 0, 0, 0, 0, L"", icon, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(GetPanelExWidth(sized), 32);
    EXPECT_EQ(GetPanelExHeight(sized), 32);
    // An ID chosen by the toolkit lies in 10001..65535. The upper limit keeps it within the 16
    // bits that WM_COMMAND has for an ID.
    EXPECT_GE(sized, 10001);
    EXPECT_LE(sized, 65535);
    EXPECT_EQ(GetButtonExSkin(sized), sysButtonSkin) << "skin 0: the built-in button skin";
    // No image to take a size from, so the width stays 0. Skin -1 means no skin at all, unlike 0
    // and unlike an unknown number such as 777, both of which end at the built-in one.
    INT_PTR bare = CreateButtonEx(top, Ostrel_Any, 0, 0, 0, 0, L"", nullptr, nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(GetPanelExWidth(bare), 0);
    EXPECT_EQ(GetButtonExSkin(bare), 0);
    INT_PTR fallback = CreateButtonEx(top, Ostrel_Any, 0, 0, 10, 10, L"", nullptr, nullptr, nullptr, nullptr, 777);
    EXPECT_EQ(GetButtonExSkin(fallback), sysButtonSkin) << "a value that is no skin falls back";

    INT_PTR explicitId = CreateButtonEx(top, 5, 0, 0, 10, 10, L"five", nullptr, nullptr, nullptr, nullptr, 0);
    // With an ID of the caller's own the creator returns the window handle, not the ID. Both name
    // the button from then on: the text set through 5 is read back through the handle below.
    HWND window = reinterpret_cast<HWND>(explicitId);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(GetButtonExHandle(5), window);
    EXPECT_EQ(GetButtonExHandle(INT32(reinterpret_cast<INT_PTR>(window))), nullptr) << "a window is no ID";
    EXPECT_EQ(CreateButtonEx(top, 5, 0, 0, 10, 10, L"", nullptr, nullptr, nullptr, nullptr, 0), 0) << "ID in use";
    EXPECT_STREQ(GetButtonExText(5), L"five");
    EXPECT_EQ(SetButtonExText(5, L"\\bbold"), 1);
    EXPECT_STREQ(GetButtonExText(explicitId), L"\\bbold");
    // No button has the ID 4. The getter still returns a string, an empty one, so its result can
    // be compared without a null check.
    EXPECT_STREQ(GetButtonExText(4), L"");

    INT_PTR toggle = CreateToggleButtonEx(top, Ostrel_Any, 0, 0, 10, 10, L"", nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, BUTTONEX_STICKYSKIN);
    EXPECT_EQ(GetButtonExSkin(toggle), sysStickyButtonSkin);
    INT_PTR check = CreateCheckButtonEx(top, Ostrel_Any, 0, 0, 10, 10, L"", 0);
    EXPECT_EQ(GetButtonExSkin(check), sysCheckButtonSkin);
    INT_PTR image = CreateImageButtonEx(top, Ostrel_Any, 0, 0, 0, 0, icon, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetButtonExSkin(image), imageButtonSkin);
    EXPECT_EQ(record(image)->component, L"imagebuttonex");

    // Toggle states: what each kind accepts.
    struct Case {
        INT_PTR button;
        BYTE state;
        int result;
    };
    // A plain button has no toggle state to set. A toggle button takes 1 but neither in between
    // (2) nor 3, while a check button takes 2. 99999 lies above the range of IDs and names no
    // button.
    const Case cases[] = {{sized, 1, 0}, {toggle, 2, 0}, {toggle, 3, 0}, {toggle, 1, 1},
                          {check, 2, 1}, {check, 0, 1},  {99999, 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(SetButtonExToggleState(c.button, c.state), c.result) << c.button << " " << int(c.state);
    EXPECT_EQ(record(toggle)->drawnState, 4);

    // Images: a selected image on a plain button is ignored; an image the list refuses gives its slot.
    HANDLE bogus = reinterpret_cast<HANDLE>(INT_PTR(0x7654321));
    // The fourth image is the one for "selected". The value is no valid image, so the 1 shows that
    // a plain button does not even try to add it.
    EXPECT_EQ(SetButtonExImages(sized, nullptr, nullptr, nullptr, bogus, nullptr, nullptr, nullptr), 1);
    // A failure is the negative number of the state, counted from 1 in the order of the states and
    // not of the arguments: hot gives -2, selected pressed -7 although it is the sixth image, and
    // disabled -4 although it is the seventh. The normal image, added before the hot one failed,
    // stays in its list.
    EXPECT_EQ(SetButtonExImages(sized, icon, bogus, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
    EXPECT_EQ(ImageList_GetImageCount(record(sized)->imageLists[0]), 1);
    EXPECT_EQ(SetButtonExImages(toggle, nullptr, nullptr, nullptr, nullptr, nullptr, bogus, nullptr), -7);
    EXPECT_EQ(SetButtonExImages(sized, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, bogus), -4);
    EXPECT_EQ(SetButtonExImages(12345, icon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    // A tooltip is made once and updated after.
    EXPECT_EQ(SetButtonExToolTip(sized, L"tip"), 1);
    // The handle is copied out while the record exists, so that after the button is freed it can
    // still be asked whether the tooltip window went with it.
    HWND tip = record(sized)->tooltip;
    EXPECT_TRUE(IsWindow(tip));
    EXPECT_EQ(SetButtonExToolTip(sized, L"other tip"), 1);
    EXPECT_EQ(record(sized)->tooltip, tip);

    for (INT_PTR button : {sized, bare, fallback, explicitId, toggle, check, image})
        EXPECT_EQ(FreeButtonEx(button), 1);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(FreeButtonEx(sized), 0);
    EXPECT_EQ(GetButtonExHandle(5), nullptr);
    DestroyIcon(icon);
}

// ---- Painting -------------------------------------------------------------------------------------

TEST(ButtonExPaint, ImageAndTextCentredAsAPair)
{
    // White background and black text leave the blue square as the one coloured thing, so image
    // and ink can be told apart by colour.
    INT_PTR skin = CreateSkin(L"centredPair");
    SetSkinAutoUpdate(skin, 0);
    SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(255,255,255)");
    SetSkinProperty(skin, L"buttonex", L"normal", L"image position", L"x: centre; y: centre;");
    SetSkinProperty(skin, L"buttonex", L"normal", L"text position", L"x: centre; y: centre;");
    SetSkinProperty(skin, L"buttonex", L"normal", L"text", L"colour: rgb(0,0,0);");
    HBITMAP square = solidBitmap(16, 16, 0xFF0000FF);
    NotifiedWindow w;
    w.pointerAway();
    const int W = 100, H = 30;
    INT_PTR button = CreateButtonEx(w.top, Ostrel_Any, bx, by, W, H, L"abc", square, nullptr, nullptr, nullptr, skin);
    ASSERT_NE(button, 0);
    // The text's width in the menu font, as the button measures it.
    Dib dib(10, 10);
    RECT measured = {0, 0, 0, 0};
    // Measures off the screen with the same font and formatter the button uses. The width differs
    // between systems, so the expected columns are calculated from it and not written as numbers.
    drawFormattedText(dib.dc(), L"abc", &measured, menuFont, FORMATTEXT_MEASURE, HWND(-1));
    const int tw = measured.right;
    // Image and text are centred as one block. With a text 20 wide the block is 36, so the image
    // starts at 50 - 18 = 32 and the text at 48.
    const int ix = W / 2 - (16 + tw) / 2, tx = ix + 16;
    Screen screen(w.top);
    int firstBlue = -1, firstInk = -1;
    // Columns are the outer loop, so the first match is the leftmost column whatever its row.
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            uint32_t c = screen.at(bx + x, by + y);
            if (firstBlue < 0 && closeTo(c, 0x0000FF, 8))
                firstBlue = x;
            // Ink is looked for to the right of the image's 16 columns, since blue is far from
            // white too and would be taken for text. The limit of 100 passes over the faintest
            // edge pixels of smoothed letters.
            if (firstInk < 0 && x >= ix + 16 && rgbDistance(c, 0xFFFFFF) > 100)
                firstInk = x;
        }
    }
    EXPECT_EQ(firstBlue, ix) << "text " << tw << " wide";
    // A letter may start a little after the left edge of its box, so up to 3 columns are allowed.
    // Starting before it would mean that the text runs into the image.
    EXPECT_GE(firstInk, tx);
    EXPECT_LE(firstInk, tx + 3);
    FreeButtonEx(button);
    FreeSkin(skin);
    DeleteObject(square);
}

namespace {

// The darkest pixel of a screen area (by the sum of its channels).
uint32_t darkestIn(const Screen &screen, const RECT &area)
{
    // The search begins at white, so an empty or purely white area gives white. Of equally dark
    // pixels the first one found is kept.
    uint32_t darkest = 0xFFFFFF;
    auto sum = [](uint32_t c) { return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF); };
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (sum(screen.at(x, y)) < sum(darkest))
                darkest = screen.at(x, y);
    return darkest;
}

}  // namespace

// Creates one button per row and finds the image by its colour and the text by its darkest pixel.
// Both are compared with positions worked out from the measured width of the caption.
TEST(ButtonExPaint, PlacementAndTheDisabledLook)
{
    const int W = 100, H = 30;
    Dib dib(10, 10);
    RECT measured = {0, 0, 0, 0};
    drawFormattedText(dib.dc(), L"abc", &measured, menuFont, FORMATTEXT_MEASURE, HWND(-1));
    const int tw = measured.right;
    // The two values are equal as numbers and differ in what stands there. With a text 20 wide
    // both are 32: here the image is at 32 and the text at 48, in the other order the text is at
    // 32 and the image at 52.
    const int pairLeft = W / 2 - (16 + tw) / 2;       // image first, centred as a pair
    const int rightPairText = W / 2 - (tw + 16) / 2;  // text first when the image counts from the right
    enum Look { Blue, Red, Dimmed };
    struct Case {
        const char *name;
        const wchar_t *imagePosition, *text;
        bool disabled, disabledImage;
        int imageLeft;  // first column of the image
        int textLeft;   // where the text box starts; -1 no text
        Look look;      // what the image shows
    };
    const Case cases[] = {
        {"image anchored right: the text goes left of it", L"right: 50%; y: centre;", L"abc", false, false,
         rightPairText + tw, rightPairText, Blue},
        {"an empty text does not move the image", L"x: centre; y: centre;", L"", false, false, W / 2 - 8, -1, Blue},
        {"disabled with an image of its own", L"x: centre; y: centre;", L"abc", true, true, pairLeft, pairLeft + 16,
         Red},
        {"disabled without one: the normal image half darkened", L"x: centre; y: centre;", L"abc", true, false,
         pairLeft, pairLeft + 16, Dimmed},
    };
    HBITMAP blue = solidBitmap(16, 16, 0xFF0000FF), red = solidBitmap(16, 16, 0xFFFF0000);
    // System colours are COLORREF values with red lowest, so they are turned into the 0x00RRGGBB
    // form of the screen pixels before comparing.
    const uint32_t grayText = rgbOf(GetSysColor(COLOR_GRAYTEXT)), buttonText = rgbOf(GetSysColor(COLOR_BTNTEXT));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        INT_PTR skin = CreateSkin(L"placement");
        SetSkinAutoUpdate(skin, 0);
        // Positions are those of the state shown; percent and anchor flags those of the normal state.
        for (const wchar_t *state : {L"normal", L"disabled"}) {
            SetSkinProperty(skin, L"buttonex", state, L"background", L"rgb(255,255,255)");
            SetSkinProperty(skin, L"buttonex", state, L"image position", c.imagePosition);
            SetSkinProperty(skin, L"buttonex", state, L"text position", L"x: centre; y: centre;");
        }
        NotifiedWindow w;
        w.pointerAway();
        INT_PTR button = CreateButtonEx(w.top, Ostrel_Any, bx, by, W, H, c.text, blue, nullptr, nullptr,
                                        c.disabledImage ? red : nullptr, skin);
        ASSERT_NE(button, 0);
        if (c.disabled)
            DisableButtonEx(button, 1);
        Screen screen(w.top);
        const int middle = by + H / 2;
        int firstImage = -1;
        for (int x = 0; x < W && firstImage < 0; ++x) {
            const uint32_t shown = screen.at(bx + x, middle);
            // The spread between the strongest and the weakest channel tells colour from grey.
            // Pure blue has 255 - 0, and half darkened still about 128, while grey, black and
            // white have 0 or close to it; 90 lies between.
            const int high = std::max({shown >> 16 & 0xFF, shown >> 8 & 0xFF, shown & 0xFF});
            const int low = std::min({shown >> 16 & 0xFF, shown >> 8 & 0xFF, shown & 0xFF});
            if (high - low > 90)
                firstImage = x;  // blue or red, full or dimmed; text ink is grey or black
        }
        EXPECT_EQ(firstImage, c.imageLeft) << "text " << tw << " wide";
        // Eight columns in is the middle of the 16 wide image, away from its edges. It is read at
        // the expected place, so a misplaced image fails here too.
        const uint32_t inImage = screen.at(bx + c.imageLeft + 8, middle);
        switch (c.look) {
        case Blue:
            EXPECT_TRUE(closeTo(inImage, 0x0000FF, 8)) << std::hex << inImage;
            break;
        case Red:
            EXPECT_TRUE(closeTo(inImage, 0xFF0000, 8)) << std::hex << inImage;
            break;
        case Dimmed:
            // Two limits on "dimmed": clearly away from full blue, yet with blue still more than
            // 40 above red. An unchanged image fails the first, one turned grey or replaced by the
            // red image fails the second.
            EXPECT_GT(rgbDistance(inImage, 0x0000FF), 40) << std::hex << inImage;
            EXPECT_GT(inImage & 0xFF, (inImage >> 16 & 0xFF) + 40) << std::hex << inImage << " still blue";
            break;
        }
        if (c.textLeft >= 0) {
            const RECT textArea = {bx + c.textLeft, by, bx + c.textLeft + tw, by + H};
            const uint32_t ink = darkestIn(screen, textArea);
            // Smoothed letters seldom reach their exact colour, so the ink need not match it. It
            // must be nearer to the expected system colour than to the other one.
            const uint32_t expected = c.disabled ? grayText : buttonText, other = c.disabled ? buttonText : grayText;
            EXPECT_LT(rgbDistance(ink, expected), rgbDistance(ink, other)) << std::hex << ink;
        }
        FreeButtonEx(button);
        FreeSkin(skin);
    }
    DeleteObject(blue);
    DeleteObject(red);
}

// Builds the same button twice, with and without the option, and reads one pixel that both the
// border and the image cover. Whichever is painted later is the one that shows.
TEST(ButtonExPaint, NoclipDrawsTextAndImageAfterTheBorder)
{
    HBITMAP frame = solidBitmap(16, 16, 0xFF00C000), blue = solidBitmap(16, 16, 0xFF0000FF);
    for (bool noclip : {false, true}) {
        SCOPED_TRACE(noclip ? "noclip" : "clipped");
        INT_PTR skin = CreateSkin(L"noclipSkin");
        SetSkinAutoUpdate(skin, 0);
        SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"rgb(255,255,255)");
        setSkinPropertyObject(skin, L"buttonex", L"normal", L"border image", reinterpret_cast<uint64_t>(frame));
        SetSkinProperty(skin, L"buttonex", L"normal", L"border image", L"top: 4; left: 4; bottom: 4; right: 4;");
        if (noclip)
            SetSkinProperty(skin, L"buttonex", L"normal", L"image", L"noclip: true;");
        NotifiedWindow w;
        w.pointerAway();
        INT_PTR button = CreateButtonEx(w.top, Ostrel_Any, bx, by, 40, 30, L"", blue, nullptr, nullptr, nullptr, skin);
        ASSERT_NE(button, 0);
        // The option is written under "image" but ends up among the background flags of the state,
        // so that is where the record is checked.
        EXPECT_EQ((record(button)->look[LOOK_BACKGROUND_FLAGS][0] & BUTTONEX_NOCLIP) != 0, noclip);
        // The image stands at 0,0 under the border's corner: the pass it is drawn on decides which shows.
        const uint32_t corner = shownAt(w.top, bx + 1, by + 1);
        EXPECT_TRUE(closeTo(corner, noclip ? 0x0000FF : 0x00C000, 8)) << std::hex << corner;
        FreeButtonEx(button);
        FreeSkin(skin);
    }
    DeleteObject(frame);
    DeleteObject(blue);
}

// ---- Failed creations and leaks -----------------------------------------------------------------

namespace {

// Refuses the creation of windows of one class while alive.
struct RefuseWindows {
    // A hook procedure gets no pointer of the caller's, so the class name has to be static. For
    // that reason just one object of this type may be alive at a time, and the name passed in must
    // live as long as the object.
    static const wchar_t *refused;
    HHOOK hook;
    explicit RefuseWindows(const wchar_t *className)
    {
        refused = className;
        // Bound to the current thread, so windows made by other threads are not affected. The
        // destructor removes the hook, which ends the refusal with the scope.
        hook = SetWindowsHookExW(WH_CBT, cbt, nullptr, GetCurrentThreadId());
    }
    ~RefuseWindows() { UnhookWindowsHookEx(hook); }
    static LRESULT CALLBACK cbt(int code, WPARAM wParam, LPARAM lParam)
    {
        // Windows calls this before the window is complete, and a result other than 0 makes the
        // creation fail, so CreateWindowExW returns null in the toolkit. The other codes are
        // passed on.
        if (code == HCBT_CREATEWND) {
            auto *create = reinterpret_cast<CBT_CREATEWNDW *>(lParam);
            const wchar_t *name = create->lpcs->lpszClass;
            // The class can be given as an atom in place of a string, in which case the pointer is
            // a small number that must not be read. That check therefore comes first. Class names
            // do not depend on case, and neither does the comparison.
            if (!IS_INTRESOURCE(name) && lstrcmpiW(name, refused) == 0)
                return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
const wchar_t *RefuseWindows::refused = L"";

}  // namespace

TEST(ButtonExFailures, AFailedCreationGivesItsIdBack)
{
    TopWindow top;
    // The two names make the creation fail at different depths: at the container, or at the page
    // when the container may already exist and has to be taken down again.
    for (const wchar_t *className : {L"Ostrel_PanelEx", L"Ostrel_PanelExPage"}) {
        const size_t ids = dynamicControlIdMap.size();
        {
            RefuseWindows refuse(className);
            EXPECT_EQ(CreateButtonEx(top, 7, 0, 0, 10, 10, L"", nullptr, nullptr, nullptr, nullptr, 0), 0);
            // Several failures in a row, so that an ID kept by each attempt would add up in the
            // map. The check button after them goes through another creator.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(CreateButtonEx(top, Ostrel_Any, 0, 0, 10, 10, L"", nullptr, nullptr, nullptr, nullptr, 0), 0);
            EXPECT_EQ(CreateCheckButtonEx(top, Ostrel_Any, 0, 0, 10, 10, L"", 0), 0);
        }
        EXPECT_EQ(dynamicControlIdMap.size(), ids) << "no dynamic ID kept";
        // The hook has gone with its scope, so this creation can succeed. It would give 0 if the
        // failed attempt with ID 7 still held the ID.
        INT_PTR seven = CreateButtonEx(top, 7, 0, 0, 10, 10, L"", nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_NE(seven, 0) << "ID 7 is free again";
        FreeButtonEx(seven);
        int children = 0;
        // Counts what is left under the parent after the one good button has been freed. The comma
        // expression counts and then returns TRUE, which keeps the enumeration going to the last
        // child.
        EnumChildWindows(
            top, [](HWND, LPARAM count) { return ++*reinterpret_cast<int *>(count), TRUE; },
            reinterpret_cast<LPARAM>(&children));
        EXPECT_EQ(children, 0) << "no container left behind";
    }
}

TEST(ButtonExResources, CreateFreeCyclesAreFlat)
{
    // The ledger has to be in place before the first object is made, since it compares what was
    // created with what was freed.
    ASSERT_TRUE(GdiLedger::install());
    INT_PTR skin = colourSkin(L"cycleColours");
    HICON icon = static_cast<HICON>(CopyImage(LoadIconW(nullptr, IDI_APPLICATION), IMAGE_ICON, 16, 16, 0));
    HBITMAP bitmap = solidBitmap(16, 16, 0xFF00FF00);
    TopWindow top;
    // One round touches what a button can own: icon and bitmap images, own and built-in skins, a
    // radio group, a tooltip, a changed toggle state and the disabled look. Pumping before and
    // after the frees lets messages still in the queue be handled within the round.
    auto cycle = [&] {
        INT_PTR made[6] = {
            CreateButtonEx(top, Ostrel_Any, 0, 0, 60, 20, L"\\bplain", icon, bitmap, nullptr, nullptr, skin),
            CreateToggleButtonEx(top, Ostrel_Any, 0, 20, 60, 20, L"toggle", icon, nullptr, nullptr, bitmap, nullptr,
                                 nullptr, nullptr, 0),
            CreateRadioButtonEx(top, Ostrel_Any, 0, 40, 60, 20, L"radio", 0),
            CreateCheckButtonEx(top, Ostrel_Any, 0, 60, 60, 20, L"check", skin),
            CreateImageButtonEx(top, Ostrel_Any, 0, 80, 0, 0, icon, nullptr, nullptr, nullptr),
            CreateButtonEx(top, Ostrel_Any, 0, 100, 60, 20, L"tip", nullptr, nullptr, nullptr, nullptr, 0),
        };
        SetButtonExToolTip(made[5], L"a tip");
        SetButtonExToggleState(made[1], 1);
        DisableButtonEx(made[3], 1);
        pumpUntilIdle(10);
        for (INT_PTR button : made)
            EXPECT_EQ(FreeButtonEx(button), 1);
        pumpUntilIdle(10);
    };
    cycle();  // first use builds the built-in skins and what lasts
    const size_t ids = dynamicControlIdMap.size();
    const size_t fills = liveGradientFillCount();
    GdiCounts before = GdiLedger::snapshot();
    // Baselines are taken after the first round, in a state with no button alive, which is also
    // the state at the end of each later round.
    const size_t heapBefore = heapBytesInUse();
    const int cycles = cycleCount("OSTREL_CONTROL_CYCLES", 20);
    for (int i = 0; i < cycles; ++i)
        cycle();
    GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
    // Memory too: a few bytes of noise, never a loss per button.
    const double heapPerCycle = (double(heapBytesInUse()) - double(heapBefore)) / cycles;
    EXPECT_LT(heapPerCycle, 16.0) << "heap bytes per cycle of six buttons";
    EXPECT_EQ(dynamicControlIdMap.size(), ids);
    EXPECT_EQ(liveGradientFillCount(), fills);
    EXPECT_EQ(currentRadioGroup, nullptr) << "the group went with its last member";
    FreeSkin(skin);
    DestroyIcon(icon);
    DeleteObject(bitmap);
}

// ---- The window text ------------------------------------------------------------------------

// WM_SETTEXT (as SetWindowText sends it, also in its ANSI form) changes the
// caption a person sees and the control's getter; the control's setter
// changes what GetWindowText reads: one text, whichever way it is set.
TEST(ControlText, WindowTextAndCaptionAreOne)
{
    // What differs between the controls: how one is made and the pair of functions that set and
    // read its text. The test body uses these and the panel functions that both share, so another
    // control needs just one more row.
    struct Kind {
        const char *name;
        INT_PTR (*make)(HWND parent);
        int (*set)(INT_PTR control, const wchar_t *text);
        const wchar_t *(*get)(INT_PTR control);
    };
    const Kind kinds[] = {
        {"ButtonEx",
         [](HWND parent) {
             return CreateButtonEx(parent, Ostrel_Any, bx, by, 160, 30, L"Before", nullptr, nullptr, nullptr, nullptr,
                                   0);
         },
         SetButtonExText, GetButtonExText},
        {"TextControl", [](HWND parent) { return CreateTextControl(parent, Ostrel_Any, bx, by, 160, 30, L"Before", 0); },
         SetTextControlText, GetTextControlText},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        NotifiedWindow w;
        w.pointerAway();
        INT_PTR control = kind.make(w.top);
        ASSERT_NE(control, 0);
        // Index -1 gives the container, the window that carries the text for the outside world;
        // index 0, used for pointer input elsewhere, is the page inside it.
        HWND window = GetPanelExWindow(control, -1);
        ASSERT_TRUE(IsWindow(window));
        wchar_t shown[64] = {};
        EXPECT_EQ(GetWindowTextW(window, shown, 64), 6);
        EXPECT_STREQ(shown, L"Before");

        // The picture with the old caption is taken first, because the getter alone would not show
        // whether the new text was painted.
        const std::vector<uint32_t> before = captureClient(window);
        EXPECT_TRUE(SetWindowTextW(window, L"After WM_SETTEXT"));
        EXPECT_STREQ(kind.get(control), L"After WM_SETTEXT");
        pumpUntilIdle();
        const std::vector<uint32_t> after = captureClient(window);
        ASSERT_EQ(after.size(), before.size());
        // Counted with tolerance 0, so the slightest change of a pixel counts. Twenty such pixels
        // are few for a changed line of text, which leaves room for different fonts.
        EXPECT_GE(differingPixels(after, before, 0), 20) << "the new caption is painted";

        EXPECT_EQ(kind.set(control, L"Set by function"), 1);
        EXPECT_EQ(GetWindowTextLengthW(window), 15);
        EXPECT_EQ(GetWindowTextW(window, shown, 64), 15);
        EXPECT_STREQ(shown, L"Set by function");
        // The size counts the terminating null, so a buffer of 4 takes 3 characters and returns 3.
        // The full length stays available through GetWindowTextLengthW.
        EXPECT_EQ(GetWindowTextW(window, shown, 4), 3) << "cut to the buffer";
        EXPECT_STREQ(shown, L"Set");

        // The ANSI call reaches a Unicode window as wide text and is turned back for the ANSI
        // reader. Plain ASCII letters keep the result independent of the system's code page.
        EXPECT_TRUE(SetWindowTextA(window, "ANSI"));
        EXPECT_STREQ(kind.get(control), L"ANSI");
        char narrow[16] = {};
        EXPECT_EQ(GetWindowTextA(window, narrow, 16), 4);
        EXPECT_STREQ(narrow, "ANSI");
        // Destroys the container directly and not through a free function, which would differ
        // between the two kinds.
        DestroyWindow(window);
    }
}
