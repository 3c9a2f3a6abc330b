// graph_dialogs.cpp - the two small dialogs of a Graph: "Set Axis Ranges",
// where the user types the four limits of the view, and the quality dialog,
// which asks the level of a copy, save or print requested without one. One
// event callback serves both.
//
// Each is a modeless window of the runtime (runtime/dialog_window.h) centred
// on the plot's page and owned by the window that holds the Graph; its user
// data is the Graph record. The dialogs close with the Graph (closeGraphDialogs
// at the frame's destruction), and the callback acts only on a live record,
// so no message reaches a freed one.
//
// | dialog  | closes on                                  | then                     |
// |---------|--------------------------------------------|--------------------------|
// | ranges  | Apply with four valid numbers              | view set, pan cleared    |
// | ranges  | Cancel, close box, the Graph's destruction | nothing                  |
// | quality | Okay                                       | the pending output runs  |
// | quality | Cancel, close box, the Graph's destruction | nothing                  |
//
// Enter presses the focused button, or else Apply or Okay; Escape presses
// Cancel (see Keys below).
#include "graph/graph.h"
#include "ostrel.h"
#include "core/message_boxes.h"
#include "graph/graph_output.h"
#include "graph/graph_support.h"
#include "graph/portable/graph_numbers.h"
#include "runtime/dialog_window.h"
#include "runtime/regex.h"
#include <commctrl.h>
#include <cmath>

namespace {

HWND dialogParent(const Graph &graph)
{
    return GetPanelExWindow(reinterpret_cast<INT_PTR>(graph.plotWindow), 0);
}

void closeDialog(GraphDialog &dialog)
{
    HWND window = dialog.window;
    dialog = GraphDialog{};
    if (window && IsWindow(window)) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

std::wstring windowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    std::wstring text(size_t(length > 0 ? length : 0) + 1, L'\0');
    int got = GetWindowTextW(window, text.data(), int(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// One field of the ranges dialog and its two messages.
struct RangeField {
    HWND GraphDialog::*field;
    const wchar_t *missing;
    const wchar_t *invalid;
};

const RangeField rangeFields[] = {
    {&GraphDialog::xMinField, L"Please set the X axis minimum range value!",
     L"X axis minimum range value must be a valid number!"},
    {&GraphDialog::xMaxField, L"Please set the X axis maximum range value!",
     L"X axis maximum range value must be a valid number!"},
    {&GraphDialog::yMinField, L"Please set the Y axis minimum range value!",
     L"Y axis minimum range value must be a valid number!"},
    {&GraphDialog::yMaxField, L"Please set the Y axis maximum range value!",
     L"Y axis maximum range value must be a valid number!"},
};

// Apply: the four fields in order, stopping at the first that fails. A text
// of digits only may still be too long for a double (over 309 digits): it
// would read as infinity, so it is refused as no valid number; so are two
// limits whose span overflows.
void applyRanges(Graph &graph)
{
    GraphDialog &dialog = graph.rangesDialog;
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::wstring text = windowText(dialog.*rangeFields[i].field);
        if (text.empty()) {
            showWarningMessage(rangeFields[i].missing, 0);
            return;
        }
        double value = isNumberText(text) ? graphTextValue(text) : 0;
        if (!isNumberText(text) || !std::isfinite(value)) {
            showWarningMessage(rangeFields[i].invalid, 0);
            return;
        }
        values[i] = value;
    }
    // Two limits whose span overflows (-1e308 and 1e308) give no range to
    // map: refused as a text that is no number is, at the maximum's field.
    for (int axis = 0; axis < 2; ++axis)
        if (!std::isfinite(values[2 * axis + 1] - values[2 * axis])) {
            showWarningMessage(rangeFields[2 * axis + 1].invalid, 0);
            return;
        }
    {
        GraphViewLock hold(graph);
        graph.viewXMin = values[0];
        graph.viewXMax = values[1];
        graph.viewYMin = values[2];
        graph.viewYMax = values[3];
        graph.panX = graph.panY = 0;
    }
    RefreshGraph(reinterpret_cast<INT_PTR>(graph.frameWindow));
    closeDialog(dialog);
}

void runQualityChoice(Graph &graph)
{
    GraphDialog &dialog = graph.qualityDialog;
    for (int level = 1; level <= 3; ++level)
        if (dialog.options[level] && SendMessageW(dialog.options[level], BM_GETCHECK, 0, 0) == BST_CHECKED)
            chosenQualityLevel = level;
    int action = dialog.pendingAction;
    closeDialog(dialog);
    INT_PTR frame = reinterpret_cast<INT_PTR>(graph.frameWindow);
    int level = int(chosenQualityLevel);
    if (action == GRAPH_CMD_SAVE)
        SaveGraphAsTIFF(frame, L"", level);
    else if (action == GRAPH_CMD_PRINT)
        PrintGraph(frame, level);
    else if (Graph *live = action == GRAPH_CMD_COPY ? findGraph(frame) : nullptr)
        copyGraphToClipboard(*live, level, true);  // the user chose it: a failure is told
}

// ---- Keys ----
//
// The dialogs answer the keyboard as dialogs do: Enter presses the button
// that has the focus, or else the default button (Apply, Okay); Escape
// presses Cancel. The keys reach the dialog window when it has the focus
// itself, and its controls otherwise (a field would keep them): each control
// is subclassed to hand them on. The press is posted as the click of that
// button, so it runs once the key's message is done, as a click would.

// The dialog (ranges or quality) whose window this is, or 0.
GraphDialog *dialogOfWindow(Graph &graph, HWND window)
{
    if (window && graph.rangesDialog.window == window)
        return &graph.rangesDialog;
    if (window && graph.qualityDialog.window == window)
        return &graph.qualityDialog;
    return nullptr;
}

// Enter or Escape pressed in the dialog window or one of its controls
// (focus): true when the dialog took the key.
bool pressDialogKey(HWND window, HWND focus, WPARAM key)
{
    auto *graph = reinterpret_cast<Graph *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    GraphDialog *dialog = graph && isLiveGraph(graph) ? dialogOfWindow(*graph, window) : nullptr;
    if (!dialog || (key != VK_RETURN && key != VK_ESCAPE))
        return false;
    bool ranges = dialog == &graph->rangesDialog;
    HWND cancel = ranges ? dialog->rangesCancelButton : dialog->qualityCancelButton;
    HWND confirm = ranges ? dialog->applyButton : dialog->okayButton;
    HWND button = key == VK_ESCAPE ? cancel : (focus == cancel || focus == confirm) ? focus : confirm;
    if (button)
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    return true;
}

LRESULT CALLBACK dialogControlKeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR dialog)
{
    switch (message) {
    case WM_KEYDOWN:
        if (pressDialogKey(reinterpret_cast<HWND>(dialog), control, wParam))
            return 0;
        break;
    case WM_CHAR:
        // The character of a key the dialog took: a field would beep at it.
        if (wParam == L'\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, dialogControlKeyProc, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

// Gives every control of the dialog window the dialog's keys.
void handDialogKeys(HWND window)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SetWindowSubclass(child, dialogControlKeyProc, 0, reinterpret_cast<DWORD_PTR>(window));
}

}  // namespace

bool isNumberText(const std::wstring &text)
{
    static rt::Regex numberRegex(L"^[[:digit:].-]+$");
    return numberRegex.valid() && numberRegex.matches(text);
}

void closeGraphDialogs(Graph &graph)
{
    closeDialog(graph.rangesDialog);
    closeDialog(graph.qualityDialog);
}

void openGraphRangesDialog(Graph &graph, int, int, int width, int height)
{
    GraphDialog &dialog = graph.rangesDialog;
    if (dialog.window)
        return;
    std::wstring title = graph.title + L": Set Axis Ranges";
    HWND w = rt::openDialogWindow(dialogParent(graph), title.c_str(), width, height);
    if (!w)
        return;
    rt::addDialogStatic(w, 30, 40, 90, 20, L"Minimum value");
    dialog.xMinField = rt::addDialogEdit(w, 120, 40, 150, 30);
    rt::addDialogStatic(w, 280, 40, 90, 20, L"Maximum value");
    dialog.xMaxField = rt::addDialogEdit(w, 370, 40, 150, 30);
    rt::addDialogStatic(w, 30, 130, 90, 20, L"Minimum value");
    rt::addDialogStatic(w, 280, 130, 90, 20, L"Maximum value");
    dialog.yMaxField = rt::addDialogEdit(w, 370, 130, 150, 30);
    dialog.yMinField = rt::addDialogEdit(w, 120, 130, 150, 30);
    rt::addDialogFrame(w, 10, 10, 530, 80, L"X Axis");
    rt::addDialogFrame(w, 10, 100, 530, 80, L"Y Axis");
    dialog.applyButton = rt::addDialogButton(w, 370, 190, 80, 30, L"Apply");
    dialog.rangesCancelButton = rt::addDialogButton(w, 460, 190, 80, 30, L"Cancel");
    dialog.window = w;

    GraphView view = takeGraphView(graph);
    SetWindowTextW(dialog.xMinField, graphNumberText(view.xMin).c_str());
    SetWindowTextW(dialog.xMaxField, graphNumberText(view.xMax).c_str());
    SetWindowTextW(dialog.yMinField, graphNumberText(view.yMin).c_str());
    SetWindowTextW(dialog.yMaxField, graphNumberText(view.yMax).c_str());

    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&graph));
    rt::setDialogEventProc(w, graphDialogEventProc);
    handDialogKeys(w);
}

void openGraphQualityDialog(Graph &graph, int pendingAction)
{
    GraphDialog &dialog = graph.qualityDialog;
    if (dialog.window)
        return;
    const int levels = 3;
    const int a = 10 + 40 * levels;
    std::wstring title = graph.title + L": Set graph quality";
    HWND w = rt::openDialogWindow(dialogParent(graph), title.c_str(), 300, a + 70);
    if (!w)
        return;
    rt::addDialogFrame(w, 10, 10, 280, a + 10, L"Set Graph Quality");
    for (int j = 1; j <= levels; ++j) {
        const QualityLevel &level = qualityLevelArray[j];
        std::wstring text = L"Quality " + level.name + L" (" + std::to_wstring(level.dotsPerInch) + L" dots per inch)";
        dialog.options[j] = rt::addDialogOption(w, 20, 30 + 40 * (j - 1), 260, 30, text.c_str(), j == 1);
    }
    int chosen = chosenQualityLevel >= 1 && chosenQualityLevel <= levels ? int(chosenQualityLevel) : 1;
    SendMessageW(dialog.options[chosen], BM_SETCHECK, BST_CHECKED, 0);
    dialog.qualityCancelButton = rt::addDialogButton(w, 210, a + 30, 80, 30, L"Cancel");
    dialog.okayButton = rt::addDialogButton(w, 120, a + 30, 80, 30, L"Okay");
    dialog.pendingAction = pendingAction;
    dialog.window = w;

    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&graph));
    rt::setDialogEventProc(w, graphDialogEventProc);
    handDialogKeys(w);
}

namespace {

void dialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *graph = reinterpret_cast<Graph *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!graph || !isLiveGraph(graph))
        return;
    GraphDialog &ranges = graph->rangesDialog;
    GraphDialog &quality = graph->qualityDialog;
    if (message == WM_COMMAND && HIWORD(wParam) == 0) {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (ranges.window && ranges.window == window) {
            if (control && control == ranges.applyButton)
                applyRanges(*graph);
            else if (control && control == ranges.rangesCancelButton)
                closeDialog(ranges);
        }
        if (quality.window && quality.window == window) {
            if (control && control == quality.okayButton)
                runQualityChoice(*graph);
            else if (control && control == quality.qualityCancelButton)
                closeDialog(quality);
        }
    } else if (message == WM_KEYDOWN) {
        pressDialogKey(window, window, wParam);
    } else if (message == WM_CLOSE) {
        if (ranges.window == window)
            closeDialog(ranges);
        else if (quality.window == window)
            closeDialog(quality);
    }
}

}  // namespace

LRESULT CALLBACK graphDialogEventProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    runGraphStep([&] { dialogMessage(window, message, wParam, lParam); });
    return rt::dialogDefault;
}
