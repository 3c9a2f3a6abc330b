// gadgets.h - the application runtime's standard controls ("gadgets"): real
// child windows of the system's control classes, created in the thread's
// current parent (runtime/current_parent.h) and known by number.
//
// Every creator takes a number (0 and above, or ANY_NUMBER for a new one of
// the runtime's choosing), a position and a size in the parent's client
// coordinates, and returns the window for a chosen number, the new number for
// ANY_NUMBER, 0 when there is no current parent or the window cannot be made.
// A chosen number is also the control's ID in its WM_COMMAND and WM_NOTIFY.
// Each control paints through BeginPaint/EndPaint or GetDC/ReleaseDC, so that
// a container can divert its painting. The creators and setters run on the
// thread that owns the current parent.
#pragma once
#include <windows.h>
#include <cstdint>

namespace rt {

// The window of a gadget number (0 when none lives); the edit field for a spin box.
HWND gadgetOf(INT_PTR number);

// A drop-down list of a folder and the folders below it, indented by depth;
// the folder itself is selected.
INT_PTR createFolderCombo(INT_PTR number, int x, int y, int width, int height, const wchar_t *folder);
// A combo box; editable: an edit field that scrolls horizontally.
INT_PTR createComboBox(INT_PTR number, int x, int y, int width, int height, bool editable);
INT_PTR createTrackBar(INT_PTR number, int x, int y, int width, int height, int minimum, int maximum, bool autoTicks);
INT_PTR createDatePicker(INT_PTR number, int x, int y, int width, int height);
INT_PTR createCalendar(INT_PTR number, int x, int y, int width, int height);
// A number field with up-down arrows at its right edge, within width.
INT_PTR createSpinBox(INT_PTR number, int x, int y, int width, int height, int minimum, int maximum);
// A drawing surface that keeps its picture: draw through canvasDC.
INT_PTR createCanvas(INT_PTR number, int x, int y, int width, int height);
INT_PTR createButton(INT_PTR number, int x, int y, int width, int height, const wchar_t *text);
INT_PTR createIPAddress(INT_PTR number, int x, int y, int width, int height);
INT_PTR createText(INT_PTR number, int x, int y, int width, int height, const wchar_t *text);
// Underlined text in a colour with the hand cursor; a click sends WM_COMMAND.
INT_PTR createHyperLink(INT_PTR number, int x, int y, int width, int height, const wchar_t *text, COLORREF colour);
// A one-line edit field.
INT_PTR createStringField(INT_PTR number, int x, int y, int width, int height, const wchar_t *text);
// A rich-text editor (multi-line, scrolling).
INT_PTR createEditor(INT_PTR number, int x, int y, int width, int height);
INT_PTR createListBox(INT_PTR number, int x, int y, int width, int height, bool extendedSelection);
// A report-mode list view with its first column.
INT_PTR createListView(INT_PTR number, int x, int y, int width, int height, const wchar_t *firstTitle, int firstWidth);
INT_PTR createTree(INT_PTR number, int x, int y, int width, int height);
INT_PTR createProgressBar(INT_PTR number, int x, int y, int width, int height, int minimum, int maximum);
// A container control (sunken: a client edge); it becomes the current parent.
INT_PTR createContainer(INT_PTR number, int x, int y, int width, int height, bool sunken);

// Adds an item at the end: combo box, list box, tree (top level), list view
// (column texts separated by '\n'). The item's index, -1 on failure.
int addGadgetItem(INT_PTR number, const wchar_t *text);
// Adds a list-view column at the end; its index or -1.
int addGadgetColumn(INT_PTR number, const wchar_t *title, int width);
// The value of a gadget: selected item (combo, list box), position (track
// bar, progress bar, spin box). False for a gadget without one.
bool setGadgetState(INT_PTR number, int state);
int getGadgetState(INT_PTR number);
bool setGadgetText(INT_PTR number, const wchar_t *text);

// The canvas's memory DC (its picture, kept between paints), or 0; after
// drawing, canvasDrawn shows the picture.
HDC canvasDC(INT_PTR number);
void canvasDrawn(INT_PTR number);
// The runtime's default drawing colours of a canvas: text and its background.
constexpr COLORREF DEFAULT_FRONT_COLOUR = RGB(255, 255, 255);
constexpr COLORREF DEFAULT_BACK_COLOUR = RGB(0, 0, 0);

// The standard controls library's start and end (runtime_start.cpp). The
// start starts the system's control classes, registers the runtime's own
// (canvas, hyperlink, container) and loads the rich-text editor's library,
// which the creators otherwise do on first use; false when the editor's
// library cannot be loaded. The end forgets the calling thread's current
// parent and unregisters the runtime's own classes.
bool startStandardControls();
void endStandardControls();

}  // namespace rt
