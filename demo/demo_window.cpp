// demo_window.cpp - buildDemoWindow: the main window, whose client area is a
// tree of seven nested containers over a tiled starfield, about twenty
// standard controls painting through their containers' buffers, skinned
// buttons with the built-in skins and Tenebrix, and the two animations.
//
// Container tree (numbers are control IDs; positions in the parent page):
//   0  root, the whole client area: starfield tile, faded logo, border
//   +- 7  520,12 486x496: translucent gradient, the stars (painted by its callback)
//   |  +- 6  0,0 480x490: the standard controls; dragging it moves 7
//   |     +- 2  250,450 400x400: buttons and a progress bar
//   |        +- 3  55,100 250x200: check and radio ButtonEx, a runtime container
//   +- 4  750,560 200x200: the moving square; dragged
//   +- 8  400,200 300x400: Tenebrix tile and buttons; dragged; on top
#include "demo/demo.h"
#include "runtime/app_window.h"
#include "runtime/gadgets.h"
#include "runtime/selected_object.h"

#include <string>

struct GradientFill *demoStarGradient = nullptr;
INT_PTR demoSkin = 0;

namespace {

HANDLE slotImage(int slot, int field = 0)
{
    const DemoImageSlot &s = demoImageArray[slot];
    return field == 0 ? s.first : field == 1 ? s.second : s.third;
}

// The nested containers' border: image of slot 9, mask of slot 10. A missing
// mask file means no mask (0 would ask for one derived from the image).
void setNestedBorder(INT_PTR container)
{
    HANDLE mask = slotImage(10);
    SetPanelExPageBorderImage(container, 0, slotImage(9), mask ? reinterpret_cast<INT_PTR>(mask) : BORDERMASK_NONE,
                              nullptr, nullptr, 0);
}

void buildControlsOfContainer6()
{
    rt::createFolderCombo(27, 10, 10, 200, 30, L"C:/");
    rt::createTrackBar(28, 10, 50, 150, 30, 0, 10, true);
    rt::createDatePicker(29, 10, 90, 200, 30);
    rt::createCalendar(30, 10, 130, 229, 164);
    rt::createComboBox(31, 10, 304, 200, 30, true);
    for (const wchar_t *item : {L"Test 1", L"Test 2", L"Test 3"})
        rt::addGadgetItem(31, item);
    rt::setGadgetState(31, 0);
    rt::createSpinBox(33, 10, 344, 200, 30, 0, 100);
    rt::createCanvas(34, 10, 384, 200, 200);
    if (HDC dc = rt::canvasDC(34)) {
        RECT square = {0, 0, 100, 100};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &square, red);
        DeleteObject(red);
        {
            SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetTextColor(dc, rt::DEFAULT_FRONT_COLOUR);
            SetBkColor(dc, rt::DEFAULT_BACK_COLOUR);
            SetBkMode(dc, OPAQUE);
            TextOutW(dc, 0, 0, L"Canvas", 6);
        }
        rt::canvasDrawn(34);
    }
    rt::createButton(12, 10, 594, 200, 200, L"Test yay!");
    rt::createIPAddress(32, 10, 794, 200, 30);
    rt::createText(rt::ANY_NUMBER, 300, 160, 110, 20, L"Static text");
    rt::createHyperLink(rt::ANY_NUMBER, 450, 150, 220, 30, L"This is a red hyperlink", RGB(255, 0, 0));
    rt::createStringField(22, 300, 60, 130, 30, L"Hello this is a string");
    rt::createEditor(23, 300, 210, 300, 200);
    rt::setGadgetText(23, L"This is an editor");
    rt::createListBox(24, 700, 20, 300, 200, true);
    for (int n = 0; n <= 30; ++n)
        rt::addGadgetItem(24, (L"Test item " + std::to_wstring(n)).c_str());
    rt::createListView(25, 700, 260, 300, 200, L"Test column1", 100);
    rt::addGadgetColumn(25, L"Test column2", 100);
    rt::addGadgetColumn(25, L"Test column3", 100);
    for (int n = 0; n <= 30; ++n) {
        const std::wstring k = std::to_wstring(n);
        rt::addGadgetItem(25, (L"Test item " + k + L"\nblaa " + k + L"\nWeee " + k).c_str());
    }
    rt::createTree(26, 700, 500, 300, 200);
    for (int n = 0; n <= 20; ++n)
        rt::addGadgetItem(26, (L"Hello " + std::to_wstring(n)).c_str());
}

}  // namespace

int buildDemoWindow()
{
    // 1. The main window, hidden, centred on the screen.
    HWND main = reinterpret_cast<HWND>(
        rt::openWindow(0, 50, 50, DEMO_CLIENT_WIDTH, DEMO_CLIENT_HEIGHT, DEMO_TITLE,
                       rt::WINDOW_TITLEBAR | rt::WINDOW_SYSTEMMENU | rt::WINDOW_SIZEBORDER | rt::WINDOW_MINIMIZEBOX |
                           rt::WINDOW_MAXIMIZEBOX | rt::WINDOW_SCREENCENTRED | rt::WINDOW_INVISIBLE));

    // 2. The root: starfield tiled, the logo centred on the second layer, its frame.
    CreatePanelEx(DEMO_ROOT, main, 0, 0, 480, 490, nullptr);
    AddPanelExPageWithImage(DEMO_ROOT, -1, slotImage(13), 0, 0, 0, 0, PANELEXPAGE_TILE);
    SetPanelExPageBackground(DEMO_ROOT, 0, -1, slotImage(11), 0, 0, 0, 0,
                             PANELEXPAGE_SECONDLAYER | PANELEXPAGE_CENTREX | PANELEXPAGE_CENTREY, 0);
    SetPanelExPageBorderImage(DEMO_ROOT, 0, slotImage(8), BORDERMASK_NONE, nullptr, nullptr, 0);
    SetPanelExPageScrolling(DEMO_ROOT, 0, PANELEX_AUTOSCROLL, 1);
    HWND rootPage = GetPanelExWindow(DEMO_ROOT, 0);

    // 3. The stars' container over a translucent vertical gradient.
    demoStarGradient = CreateGradient(1, DWORD(MakeARGB(55, 255, 255, 255)), DWORD(MakeARGB(200, 200, 200, 200)));
    CreatePanelEx(DEMO_STARS, rootPage, 520, 12, 486, 496, demoStarPanelWindowProc);
    AddPanelExPage(DEMO_STARS, reinterpret_cast<INT_PTR>(demoStarGradient));
    setNestedBorder(DEMO_STARS);

    // 4. and 5. The controls' container, without a fill of its own, and its controls.
    CreatePanelEx(DEMO_CONTROLS, GetPanelExWindow(DEMO_STARS, 0), 0, 0, 480, 490, demoControlsPanelWindowProc);
    AddPanelExPage(DEMO_CONTROLS, -1);
    SetPanelExPageScrolling(DEMO_CONTROLS, 0, PANELEX_AUTOSCROLL, 1);
    SetPanelExPageCursor(DEMO_CONTROLS, 0, reinterpret_cast<INT_PTR>(IDC_SIZEALL));
    buildControlsOfContainer6();

    // 6. Container 2 with two buttons and a progress bar.
    CreatePanelEx(DEMO_FORMS, GetPanelExWindow(DEMO_CONTROLS, 0), 250, 450, 400, 400, nullptr);
    AddPanelExPage(DEMO_FORMS, 4);
    setNestedBorder(DEMO_FORMS);
    SetPanelExPageScrolling(DEMO_FORMS, 0, PANELEX_AUTOSCROLL, 1);
    rt::createButton(13, 20, 20, 100, 20, L"weeeee!");
    rt::createButton(16, 130, 20, 100, 20, L"wooooo!");
    rt::createProgressBar(18, 20, 60, 350, 30, 0, 100);
    rt::setGadgetState(18, 50);

    // 7. Container 3: built-in check and radio ButtonEx, a progress bar, a runtime container.
    CreatePanelEx(DEMO_FORMS_INNER, GetPanelExWindow(DEMO_FORMS, 0), 55, 100, 250, 200, nullptr);
    AddPanelExPage(DEMO_FORMS_INNER, 6);
    SetPanelExPageScrolling(DEMO_FORMS_INNER, 0, PANELEX_AUTOSCROLL, 1);
    HWND page3 = GetPanelExWindow(DEMO_FORMS_INNER, 0);
    CreateCheckButtonEx(page3, 14, 5, 5, 100, 30, L"hello there!", 0);
    rt::createProgressBar(19, 20, 40, 350, 30, 0, 100);
    rt::setGadgetState(19, 25);
    CreateRadioButtonEx(page3, 17, 5, 300, 100, 30, L"Testy ;)", 0);
    rt::createContainer(21, 5, 80, 200, 200, true);
    rt::createButton(15, 20, 20, 100, 20, L"Yo dude");

    // 8. Container 4: the square's.
    CreatePanelEx(DEMO_SQUARE, rootPage, 750, 560, 200, 200, demoSquarePanelWindowProc);
    AddPanelExPage(DEMO_SQUARE, 6);
    setNestedBorder(DEMO_SQUARE);
    SetPanelExPageCursor(DEMO_SQUARE, 0, reinterpret_cast<INT_PTR>(IDC_SIZEALL));

    // 9. Container 8: the skin's tile.
    CreatePanelEx(DEMO_SKIN, rootPage, 400, 200, 300, 400, demoSkinPanelWindowProc);
    AddPanelExPageWithImage(DEMO_SKIN, -1, slotImage(14), 0, 0, 0, 0, PANELEXPAGE_TILE);
    setNestedBorder(DEMO_SKIN);
    SetPanelExPageCursor(DEMO_SKIN, 0, reinterpret_cast<INT_PTR>(IDC_SIZEALL));

    // 10. Tenebrix buttons; the radio buttons join the group of "Testy ;)".
    demoSkin = LoadSkin(L"Tenebrix");
    HWND page8 = GetPanelExWindow(DEMO_SKIN, 0);
    CreateButtonEx(page8, 37, 50, 30, 200, 64, L"Tenebrix Button Skin", slotImage(0), slotImage(0, 1), slotImage(0, 2),
                   nullptr, demoSkin);
    CreateCheckButtonEx(page8, 38, 100, 140, 100, 20, L"Check Box", demoSkin);
    for (int n = 0; n < 4; ++n)
        CreateRadioButtonEx(page8, 39 + n, 100, 200 + 30 * n, 120, 20,
                            (L"Radio Button " + std::to_wstring(n + 1)).c_str(), demoSkin);

    // 11. and 12. The animations, 60 frames a second each.
    StartAnimation(GetPanelExWindow(DEMO_SQUARE, -1), 0, 60, 0, demoSquareAnimationProc, 0,
                   INT64(reinterpret_cast<INT_PTR>(&demoSquare)));
    StartAnimation(GetPanelExWindow(DEMO_CONTROLS, -1), 1, 60, 0, demoParticleAnimationProc, 0,
                   INT64(reinterpret_cast<INT_PTR>(&demoSquare)));

    // 13. Container 8 above its siblings 7 and 4.
    SetWindowPos(GetPanelExWindow(DEMO_SKIN, -1), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // 14. The program's callback for its runtime windows.
    rt::setWindowCallback(demoWindowProc);
    return 0;
}
