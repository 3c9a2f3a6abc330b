// text_control.h - the TextControl record, its defaults and what the tests
// reach of it. The public functions are in
// include/ostrel/ostrel_controls.h.
#pragma once
#include "ostrel.h"
#include "core/formatted_text.h"
#include <cstdint>
#include <string>
#include <vector>

// One control; hangs on its PanelEx window as the property "Ostrel_TextControl".
struct TextControl {
    int32_t id = 0;                           // the control ID; its ControlIdEntry names the window
    HWND window = nullptr;                    // the PanelEx window
    std::wstring text;                        // as given, with formatting codes and hyperlink markup
    int32_t width = 0, height = 0;            // last known size: the client size at every paint, or a fitted text size
    int32_t fixedWidth = 0, fixedHeight = 0;  // 0: that side follows the text
    int32_t paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    uint32_t flags = 0;    // TEXTCONTROL_
    HFONT font = nullptr;  // shared, never deleted here; 0: the DC's font
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0;     // with TEXTCONTROL_FILLBACKGROUND
    int64_t backgroundValue = 0;       // page background value; 0 counts as none when applied
    int32_t lineSpacing = 0;           // extra pixels per line of texts with "\|"
    std::vector<HyperlinkArea> links;  // rebuilt at every paint that interprets markup
    int32_t hotLinkId = -1;            // link number under the pointer; -1 none
    int32_t hotIndex = -1;             // its position in links; -1 none
    int32_t previousHotIndex = -1;     // hot index after the last pointer message
    uint8_t antiAliased = 0;           // the font is drawn with ANTIALIASED_QUALITY
    // (ours) 1 while this control's leave-tracking request is outstanding. One
    // flag per control: a control destroyed with its request outstanding must
    // not stop the others from tracking.
    uint8_t leaveTracking = 0;
};

// Copied into each new control; the setters given -1 change them.
struct TextControlDefaults {
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0;
    int64_t backgroundValue = 0;
    int32_t font = 0;  // a font handle kept as 32 bits, widened with its sign
    uint8_t antiAliased = 0;
    int32_t paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    int32_t lineSpacing = 0;
};
extern TextControlDefaults textControlDefaults;

// The record of a control given as control ID or window; 0 for anything else.
TextControl *getTextControl(INT_PTR control);
// The user callback of every TextControl's PanelEx.
LRESULT CALLBACK textControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The text with its hyperlink markup reduced to what is shown: each link's
// normal text (forPainting false), or the hot text of the link at hotIndex.
std::wstring reduceHyperlinks(const std::wstring &text, bool forPainting, int32_t hotIndex);
