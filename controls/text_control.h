// text_control.h - the TextControl record, as far as formatted text needs it.
//
// The control itself (window procedure, painting, hit-testing) grows around
// this record; formatted-text drawing fills its hyperlink list.
#pragma once
#include "core/formatted_text.h"
#include <vector>

// Attached to the control's window as the property "Ostrel_TextControl".
struct TextControl {
    HWND window;
    std::vector<HyperlinkArea> hyperlinks;  // closed links of the last recording call, in text order
    int64_t lineSpacing;                    // stored in formattedTextLineSpacing before each call
};

// The record attached to window, or 0.
TextControl *getTextControl(HWND window);
// Attaches a new record to window (replacing none); returns it, or 0 when the
// window already has one or the property cannot be set.
TextControl *attachTextControl(HWND window);
// Detaches and frees the record of window, if any.
void freeTextControl(HWND window);

// drawFormattedText for the TextControl of window: with FORMATTEXT_LINKS its
// hyperlink list is emptied and filled; a window without a TextControl then
// draws and measures nothing, leaves rect as it is and gives "".
std::wstring drawTextControlText(HDC dc, const wchar_t *text, RECT *rect, HFONT font, int flags, HWND window);
