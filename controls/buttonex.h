// buttonex.h - the ButtonEx record and what other controls (the ExplorerBar)
// and the tests reach of it. The public functions are in
// include/ostrel/ostrel_controls.h.
#pragma once
#include "ostrel.h"
#include <commctrl.h>
#include <cstdint>
#include <string>

enum : int {
    BUTTONEX_STATE_COUNT = 10,
    BUTTONEX_LOOK_VALUES = 15,
};

// The fifteen look values of a state, in their order in the record.
enum ButtonExLookValue : int {
    LOOK_BACKGROUND_FILL = 0,  // -1 none, a page background code, or a GradientFill address
    LOOK_BACKGROUND_FLAGS,     // PANELEXPAGE_ position flags, plus BUTTONEX_NOCLIP
    LOOK_BACKGROUND_X,
    LOOK_BACKGROUND_Y,
    LOOK_OVERLAY_FILL,  // as the background fill, for the second layer
    LOOK_OVERLAY_FLAGS,
    LOOK_OVERLAY_X,
    LOOK_OVERLAY_Y,
    LOOK_BACKGROUND_IMAGE,  // image handle; blankImage when the skin gives none
    LOOK_BACKGROUND_WIDTH,  // always 0: the image's own size
    LOOK_BACKGROUND_HEIGHT,
    LOOK_OVERLAY_IMAGE,
    LOOK_OVERLAY_WIDTH,
    LOOK_OVERLAY_HEIGHT,
    LOOK_BORDER_IMAGE,  // image handle or 0
};

// Where a state puts its image or its text.
struct ButtonExPlacement {
    int64_t x = 0, y = 0;
    int64_t xPercent = 0, yPercent = 0;  // 1: the position is a percentage of the width (height)
    int64_t anchor = 0;                  // BUTTONEX_POS_RIGHT | BUTTONEX_POS_BOTTOM
};

struct ButtonExPadding {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
};

struct ButtonExInsets {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ButtonEx;
struct SkinObjectShare;
struct ImageDerivative;
struct SkinReading;

// The objects of a skin that one state of a look names, each held while the
// record names it (skin/skin_objects.h).
enum ButtonExHeldObject : int {
    HELD_BACKGROUND_IMAGE,
    HELD_OVERLAY_IMAGE,
    HELD_BORDER_IMAGE,
    HELD_BORDER_MASK,
    HELD_FONT,
    HELD_OBJECT_COUNT
};

// The members of one radio group, shared by them; the last member to go frees it.
struct RadioGroup {
    ButtonEx *selected;  // the member that is on, or 0
    int64_t memberCount;
};

// One button. Per-state arrays are indexed by BUTTONEX_STATE_.
struct ButtonEx {
    int32_t id = 0;                                    // the button's control ID (its ControlIdEntry names the window)
    HWND window = nullptr;                             // the PanelEx window
    HWND pageWindow = nullptr;                         // the container's only page
    HIMAGELIST imageLists[BUTTONEX_STATE_COUNT] = {};  // state images (owned unless shared); 0 where none was made
    // (ours) A state's list that is a steady skin image's shared one
    // (core/image_derivatives.h), held instead of owned; 0 where the list is the record's.
    ImageDerivative *sharedImageLists[BUTTONEX_STATE_COUNT] = {};
    int32_t imageWidth = 0, imageHeight = 0;  // layout size of the state image
    HWND tooltip = nullptr;                   // (owned) 0 until the first SetButtonExToolTip
    uint8_t disabled = 0;
    uint8_t toggleState = 0;  // BUTTONEX_TOGGLE_
    uint8_t drawnState = 0;   // the state last shown
    INT_PTR skin = 0;         // the skin last applied, 0 before
    uint64_t skinSerial = 0;  // (ours) its serial: the skin is gone when the handle no longer has it
    std::wstring component;   // the component last applied, "" before
    std::wstring text;        // the caption, with formatting codes
    // The layer and border look of each state, value by value
    // (look[LOOK_...][state]); see SetButtonExSkin.
    int64_t look[BUTTONEX_LOOK_VALUES][BUTTONEX_STATE_COUNT] = {};
    // (ours) Serials of the two fills of each state, held in the fill
    // registry while the look names them ([0] background, [1] overlay).
    uint64_t lookFillSerial[2][BUTTONEX_STATE_COUNT] = {};
    ButtonExInsets borderInsets[BUTTONEX_STATE_COUNT];  // slice of the border image when all four are non-zero
    INT_PTR borderMask[BUTTONEX_STATE_COUNT] = {};      // mask image; 0 or a value that is no image: none
    ButtonExPlacement image[BUTTONEX_STATE_COUNT];
    ButtonExPadding imagePadding[BUTTONEX_STATE_COUNT];
    ButtonExPlacement textPlace[BUTTONEX_STATE_COUNT];
    ButtonExPadding textPadding[BUTTONEX_STATE_COUNT];
    HFONT font[BUTTONEX_STATE_COUNT] = {};  // 0: menuFont
    // As the skin gave it: a COLORREF, or ARGB (top byte not 0: its alpha is the
    // caption's opacity); 0: the system colour.
    int64_t textColour[BUTTONEX_STATE_COUNT] = {};
    HCURSOR cursor[BUTTONEX_STATE_COUNT] = {};  // 0: none
    // (ours) Holds on the skin objects each state names (images, mask, font),
    // so that none is freed while the record may still show it.
    SkinObjectShare *heldObjects[BUTTONEX_STATE_COUNT][HELD_OBJECT_COUNT] = {};
    // (ours) The reading of the skin last applied, shared with the buttons
    // given the same skin and component (held; see SetButtonExSkin).
    SkinReading *reading = nullptr;
    // (ours) The background and overlay image last handed to the page. The
    // page makes an image list from every image it is given, which costs
    // milliseconds under Wine; the same skin image again is not handed over.
    HANDLE pageImage[2] = {};
    bool pageImageMasked[2] = {};      // ... and whether the page keyed it as masked
    RadioGroup *radioGroup = nullptr;  // the group of a radio member; 0 otherwise
    uint8_t toggleCapable = 0;         // toggle, radio and check buttons
    uint8_t radioMember = 0;
    uint8_t inbetweenAllowed = 0;  // check buttons
    uint8_t hover = 0;             // 1 while the pointer is known to be over the button
};

// The group that the next radio button joins; 0 when none.
extern RadioGroup *currentRadioGroup;

// The record of a button given as control ID or window; 0 for anything else.
ButtonEx *getButtonEx(INT_PTR button);
// Puts the look of the drawn state on the page and redraws the button.
void showButtonExState(ButtonEx *button);
// Lets a record's hold on a skin reading go.
void dropSkinReading(SkinReading *reading);
// The user callback of every ButtonEx's PanelEx.
LRESULT CALLBACK buttonExWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
