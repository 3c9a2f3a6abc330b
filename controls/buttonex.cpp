// buttonex.cpp - the ButtonEx family: push, toggle, sticky, radio, check and
// image buttons. The record, the creators and public functions, the message
// procedure (pointer states, clicks, painting of text and image) and the
// application of a skin to all ten states.
//
// Design note
// -----------
// A ButtonEx is a PanelEx with one page; buttonExWindowProc is the container's
// user callback. Everything a state looks like is read from the skin once, by
// SetButtonExSkin, into the record; a state change only copies the stored
// values of one state to the page (showButtonExState) and repaints, so moving
// the pointer reads no skin.
//
// Fills. A skin "background" or "overlay" that is one colour is turned into a
// one-colour GradientFill stored back in the skin property, where the next
// application (and every other button reading the same property) finds it:
// it is reused while its colour is unchanged. Each look table holds the fills
// it names in the fill registry (core/gradient.h) and the page layers hold
// what they show, so a fill the skin replaces is freed when the last button
// stops naming it, never while a look or page still does. Any other value is
// handed to the page as a number; the page draws a fill only when the number
// is a live fill, so no skin value is ever used as an address.
//
// Captions. A state's caption colour is kept as the skin gave it: a COLORREF,
// or ARGB when its top byte is not 0 (rgba(), some palette colours), whose
// alpha blends the caption over the look beneath it in the buffer.
//
// IDs. A creator that took a control ID gives it back, and frees the container
// it made, on every failure path: the 16-bit ButtonEx range does not run down
// through failed creations.
//
// Text. GetButtonExText may be called from any thread while the
// user-interface thread changes the caption or destroys the button: the
// look-up and the copy of the caption, its replacement and the removal of the
// record from the index all take textLock, so a getter answers a whole
// caption of a live button or none.
//
// Sections: records and look-up / showing a state / creators / public
// functions / message procedure / painting / skin application.
#include "controls/buttonex.h"
#include "controls/skin_looks.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "core/fonts.h"
#include "core/formatted_text.h"
#include "core/gradient.h"
#include "core/image_files.h"
#include "core/portable/colour_text.h"
#include "core/small_routines.h"
#include "core/toolkit.h"
#include "render/pixels/dib_target.h"
#include "render/containers/panelex.h"
#include "render/records/window_records.h"
#include "runtime/image.h"
#include "core/image_derivatives.h"
#include "skin/builtin_skins.h"
#include "skin/portable/skin_names.h"
#include "skin/skin_objects.h"
#include "skin/skin_tree.h"
#include "skin/style_language.h"
#include "controls/control_lifecycle.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <new>

RadioGroup *currentRadioGroup = nullptr;

// ---- Records and look-up -------------------------------------------------------------

namespace {

// The buttons of this process by window (see render/records/window_records.h): a
// window of another process that carries a property of the same name is
// never taken for a button.
WindowRecords<ButtonEx> &buttonRecords()
{
    static auto *records = new WindowRecords<ButtonEx>;
    return *records;
}

// Guards the records' captions and their removal from the index against the
// text getter on other threads (see the design note).
rt::Mutex &textLock()
{
    static auto *lock = new rt::Mutex;
    return *lock;
}

// The record on the window, or on its parent (the page's parent is the container).
ButtonEx *buttonOfCallbackWindow(HWND window)
{
    if (ButtonEx *button = buttonRecords().find(window))
        return button;
    return buttonRecords().find(GetParent(window));
}

// The window text is the caption: WM_SETTEXT through the public setter, the
// text messages answered from the record under textLock (render/containers/panelex.h).
int setCaptionByMessage(HWND window, const wchar_t *text)
{
    return SetButtonExText(reinterpret_cast<INT_PTR>(window), text);
}

std::wstring readCaption(HWND window)
{
    rt::MutexLock hold(textLock());
    ButtonEx *button = buttonRecords().find(window);
    try {
        return button ? button->text : std::wstring();
    } catch (const std::bad_alloc &) {
        return std::wstring();
    }
}

const PanelExTextAccess captionAccess = {setCaptionByMessage, readCaption};

// The resting, hot and pressed state of each toggle state.
const uint8_t restingState[3] = {BUTTONEX_STATE_NORMAL, BUTTONEX_STATE_SELECTED, BUTTONEX_STATE_INBETWEEN};
const uint8_t hotState[3] = {BUTTONEX_STATE_HOT, BUTTONEX_STATE_SELECTEDHOT, BUTTONEX_STATE_INBETWEENHOT};
const uint8_t pressedState[3] = {BUTTONEX_STATE_PRESSED, BUTTONEX_STATE_SELECTEDPRESSED,
                                 BUTTONEX_STATE_INBETWEENPRESSED};

// The skin state names are kept in state order (skin/portable/skin_names.h).
static_assert(buttonExStateCount == BUTTONEX_STATE_COUNT, "a skin state name for every ButtonEx state");

// Adds an image to a state's list: as an icon, else as a bitmap in which green
// is transparent. -1 when the list refuses it; a null image adds nothing.
int addStateImage(HIMAGELIST list, HANDLE image)
{
    if (!image)
        return 0;
    if (!list)
        return -1;
    int index = ImageList_ReplaceIcon(list, -1, static_cast<HICON>(image));
    if (index == -1)
        index = ImageList_AddMasked(list, static_cast<HBITMAP>(image), RGB(0, 255, 0));
    // A list refuses an image it cannot copy, its GDI table full, as it
    // refuses one that is no image: only the first is counted.
    if (index == -1)
        rt::noteRefusalIfObjectsRefused();
    return index;
}

// No list of an image's size is the system's refusal (its GDI table full):
// counted, so that the creator or skin application that needed it answers
// failure. (A list of size 0, for no image or one whose size cannot be read,
// is never made.)
HIMAGELIST makeStateList(int width, int height)
{
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 0, 0);
    if (!list && width > 0 && height > 0)
        rt::noteSystemRefusal();
    return list;
}

void refreshWholeButton(ButtonEx *button)
{
    RefreshPanelEx(reinterpret_cast<INT_PTR>(button->window), nullptr, 0);
}

// Releases what the record holds and frees it (WM_NCDESTROY, or a creation
// that failed after the record was made).
// Lets a state's image list go: the hold on a shared one, else the list itself.
void releaseStateList(ButtonEx *button, int s)
{
    if (button->sharedImageLists[s])
        dropImageDerivative(button->sharedImageLists[s]);
    else if (button->imageLists[s])
        ImageList_Destroy(button->imageLists[s]);
    button->imageLists[s] = nullptr;
    button->sharedImageLists[s] = nullptr;
}

// A state's list the record may change (add to, empty): a shared one is
// replaced by a list of the record's own of the same size first.
HIMAGELIST ownStateList(ButtonEx *button, int s)
{
    if (!button->sharedImageLists[s])
        return button->imageLists[s];
    int width = 0, height = 0;
    ImageList_GetIconSize(button->imageLists[s], &width, &height);
    releaseStateList(button, s);
    button->imageLists[s] = makeStateList(width, height);
    return button->imageLists[s];
}

void releaseButtonRecord(ButtonEx *button)
{
    for (int s = 0; s < BUTTONEX_STATE_COUNT; ++s) {
        dropGradientFill(reinterpret_cast<const void *>(intptr_t(button->look[LOOK_BACKGROUND_FILL][s])),
                         button->lookFillSerial[0][s]);
        dropGradientFill(reinterpret_cast<const void *>(intptr_t(button->look[LOOK_OVERLAY_FILL][s])),
                         button->lookFillSerial[1][s]);
        releaseStateList(button, s);
        for (SkinObjectShare *&held : button->heldObjects[s]) {
            dropSkinObject(held);
            held = nullptr;
        }
    }
    dropSkinReading(button->reading);
    delete button;
}

}  // namespace

ButtonEx *getButtonEx(INT_PTR value)
{
    return buttonRecords().find(controlWindowFromValue(int64_t(value)));
}

// ---- Showing a state ---------------------------------------------------------------------

namespace {

// The image argument for a layer of the page: the keep value when the page
// already shows this image (skin images never change under one handle), so
// that the page does not rebuild its image list. A null image keeps the
// page's image anyway.
HANDLE layerImageArgument(ButtonEx *button, int layer, int64_t image, int64_t flags)
{
    HANDLE handle = reinterpret_cast<HANDLE>(intptr_t(image));
    if (!handle)
        return nullptr;
    const bool masked = (flags & PANELEXPAGE_MASKED) != 0;  // the page keys a masked image to a copy
    if (handle == button->pageImage[layer] && masked == button->pageImageMasked[layer])
        return reinterpret_cast<HANDLE>(INT_PTR(PANELEXPAGE_KEEP));
    button->pageImage[layer] = handle;
    button->pageImageMasked[layer] = masked;
    return handle;
}

// The page gets both layers and the border image of state s; no redraw.
void applyLayers(ButtonEx *button, int s)
{
    const INT_PTR window = reinterpret_cast<INT_PTR>(button->window);
    const auto value = [&](int v) { return button->look[v][s]; };
    HANDLE background = layerImageArgument(button, 0, value(LOOK_BACKGROUND_IMAGE), value(LOOK_BACKGROUND_FLAGS));
    HANDLE overlay = layerImageArgument(button, 1, value(LOOK_OVERLAY_IMAGE), value(LOOK_OVERLAY_FLAGS));
    SetPanelExPageBackground(window, 0, INT_PTR(value(LOOK_BACKGROUND_FILL)), background, int(value(LOOK_BACKGROUND_X)),
                             int(value(LOOK_BACKGROUND_Y)), int(value(LOOK_BACKGROUND_WIDTH)),
                             int(value(LOOK_BACKGROUND_HEIGHT)), int(value(LOOK_BACKGROUND_FLAGS)), 1);
    SetPanelExPageBackground(window, 0, INT_PTR(value(LOOK_OVERLAY_FILL)), overlay, int(value(LOOK_OVERLAY_X)),
                             int(value(LOOK_OVERLAY_Y)), int(value(LOOK_OVERLAY_WIDTH)),
                             int(value(LOOK_OVERLAY_HEIGHT)), int(value(LOOK_OVERLAY_FLAGS)) | PANELEXPAGE_SECONDLAYER,
                             1);
    const ButtonExInsets &insets = button->borderInsets[s];
    const bool sliced = insets.left && insets.top && insets.right && insets.bottom;
    const RECT slice = {insets.left, insets.top, insets.right, insets.bottom};
    SetPanelExPageBorderImage(window, 0, reinterpret_cast<HANDLE>(value(LOOK_BORDER_IMAGE)), button->borderMask[s],
                              sliced ? &slice : nullptr, nullptr, 1);
}

}  // namespace

void showButtonExState(ButtonEx *button)
{
    const int s = button->drawnState;
    applyLayers(button, s);
    if (button->cursor[BUTTONEX_STATE_NORMAL])
        SetPanelExPageCursor(reinterpret_cast<INT_PTR>(button->window), 0,
                             reinterpret_cast<INT_PTR>(button->cursor[s]));
    refreshWholeButton(button);
}

// ---- Creators ------------------------------------------------------------------------------

namespace {

// A creator's answer: the button, or 0 (the button freed, its ID given back)
// when the system refused an image list, an image or a font of its look since
// the creator began (its GDI table full). Such a button would lack them for
// good: nothing makes them again.
INT_PTR keptUnlessRefused(ButtonEx *button, long refusedBefore, INT_PTR answer)
{
    if (rt::systemRefusals() == refusedBefore)
        return answer;
    DestroyWindow(button->window);
    return 0;
}

}  // namespace

INT_PTR CreateButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text, HANDLE normal,
                       HANDLE hot, HANDLE pressed, HANDLE disabled, INT_PTR skin)
{
    if (!IsWindow(parent))
        return 0;
    const long refusedBefore = rt::systemRefusals();
    ControlIdEntry *entry = allocateButtonExId(int64_t(id));
    if (!entry)
        return 0;
    const int64_t buttonId = entry->id;

    int64_t imageWidth = 0, imageHeight = 0;
    if (normal) {
        getImageSize(normal, &imageWidth, &imageHeight);
        if (width == 0)
            width = int(imageWidth);
        if (height == 0)
            height = int(imageHeight);
    }

    // Every failure from here on gives the ID back and frees what was made.
    INT_PTR panel = CreatePanelEx(Ostrel_Any, parent, x, y, width, height, buttonExWindowProc);
    HWND window = panel ? GetPanelExWindow(panel, -1) : nullptr;
    if (!window) {
        releaseControlId(buttonId);
        return 0;
    }
    HWND page =
        AddPanelExPageWithImage(reinterpret_cast<INT_PTR>(window), 0, nullptr, 0, 0, 0, 0, PANELEXPAGE_NOAUTOPARENT);
    ButtonEx *button = page ? new (std::nothrow) ButtonEx : nullptr;
    if (button) {
        try {
            button->text = text ? text : L"";
        } catch (const std::bad_alloc &) {
            delete button;
            button = nullptr;
        }
    }
    if (!button) {
        FreePanelEx(reinterpret_cast<INT_PTR>(window));
        releaseControlId(buttonId);
        return 0;
    }
    button->id = int32_t(buttonId);
    button->window = window;
    button->pageWindow = page;
    button->imageWidth = int32_t(imageWidth);
    button->imageHeight = int32_t(imageHeight);
    HANDLE images[4] = {normal, hot, pressed, disabled};
    for (int s = 0; s < 4; ++s) {
        button->imageLists[s] = makeStateList(button->imageWidth, button->imageHeight);
        addStateImage(button->imageLists[s], images[s]);
    }
    buttonRecords().attach(window, button);
    if (!SetPropW(window, MAKEINTATOM(buttonExAtom), button) || !setPanelExTextAccess(window, &captionAccess)) {
        {
            rt::MutexLock hold(textLock());
            buttonRecords().detach(window);
        }
        releaseButtonRecord(button);
        FreePanelEx(reinterpret_cast<INT_PTR>(window));
        releaseControlId(buttonId);
        return 0;
    }
    entry->window.store(window);

    const INT_PTR windowValue = reinterpret_cast<INT_PTR>(window);
    if (skin >= 0 && (skin == 0 || !SetButtonExSkin(windowValue, skin, L"", 0))) {
        createDefaultSkin(L"sysbuttonskin");
        SetButtonExSkin(windowValue, sysButtonSkin, L"", 0);
    }
    return keptUnlessRefused(button, refusedBefore, id == Ostrel_Any ? INT_PTR(buttonId) : windowValue);
}

INT_PTR CreateToggleButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text,
                             HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE selected, HANDLE selectedHot,
                             HANDLE selectedPressed, HANDLE disabled, INT_PTR skin)
{
    const long refusedBefore = rt::systemRefusals();
    if (skin == BUTTONEX_STICKYSKIN) {
        createDefaultSkin(L"sysstickybuttonskin");
        skin = sysStickyButtonSkin;
    } else if (skin == 0) {
        createDefaultSkin(L"systogglebuttonskin");
        skin = sysToggleButtonSkin;
    }
    INT_PTR result = CreateButtonEx(parent, id, x, y, width, height, text, normal, hot, pressed, disabled, -1);
    ButtonEx *button = result ? getButtonEx(result) : nullptr;
    if (!button)
        return 0;
    HANDLE images[3] = {selected, selectedHot, selectedPressed};
    for (int i = 0; i < 3; ++i) {
        const int s = BUTTONEX_STATE_SELECTED + i;
        button->imageLists[s] = makeStateList(button->imageWidth, button->imageHeight);
        addStateImage(button->imageLists[s], images[i]);
    }
    button->toggleCapable = 1;
    SetButtonExSkin(result, skin, L"togglebuttonex", 0);
    return keptUnlessRefused(button, refusedBefore, result);
}

INT_PTR CreateRadioButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text,
                            INT_PTR skin)
{
    const long refusedBefore = rt::systemRefusals();
    if (skin == 0 || !IsSkin(skin)) {
        createDefaultSkin(L"sysRadioButtonSkin");
        skin = sysRadioButtonSkin;
    }
    if (!parent) {
        // The group made before stays with its members (one that never had
        // any would be lost: it goes); the next radio buttons join this one.
        if (currentRadioGroup && currentRadioGroup->memberCount <= 0)
            delete currentRadioGroup;
        currentRadioGroup = new (std::nothrow) RadioGroup{nullptr, 0};
        return 0;
    }
    INT_PTR result = CreateToggleButtonEx(parent, id, x, y, width, height, text, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, -1);
    ButtonEx *button = result ? getButtonEx(result) : nullptr;
    if (!button)
        return 0;
    if (!currentRadioGroup)
        currentRadioGroup = new (std::nothrow) RadioGroup{nullptr, 0};
    if (currentRadioGroup) {
        button->radioMember = 1;
        button->radioGroup = currentRadioGroup;
        currentRadioGroup->memberCount++;
    }
    SetButtonExSkin(result, skin, L"radiobuttonex", 0);
    return keptUnlessRefused(button, refusedBefore, result);
}

INT_PTR CreateCheckButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text,
                            INT_PTR skin)
{
    const long refusedBefore = rt::systemRefusals();
    if (skin == 0 || !IsSkin(skin)) {
        createDefaultSkin(L"syscheckbuttonskin");
        skin = sysCheckButtonSkin;
    }
    INT_PTR result = CreateToggleButtonEx(parent, id, x, y, width, height, text, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, -1);
    ButtonEx *button = result ? getButtonEx(result) : nullptr;
    if (!button)
        return 0;
    button->inbetweenAllowed = 1;
    SetButtonExSkin(result, skin, L"checkbuttonex", 0);
    return keptUnlessRefused(button, refusedBefore, result);
}

INT_PTR CreateImageButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, HANDLE normal, HANDLE hot,
                            HANDLE pressed, HANDLE disabled)
{
    const long refusedBefore = rt::systemRefusals();
    createDefaultSkin(L"imagebuttonskin");
    INT_PTR result = CreateButtonEx(parent, id, x, y, width, height, L"", normal, hot, pressed, disabled, -1);
    ButtonEx *button = result ? getButtonEx(result) : nullptr;
    if (!button)
        return 0;
    SetButtonExSkin(result, imageButtonSkin, L"imagebuttonex", 0);
    return keptUnlessRefused(button, refusedBefore, result);
}

// ---- Public functions ---------------------------------------------------------------------

int SetButtonExToggleState(INT_PTR value, BYTE state)
{
    ButtonEx *button = getButtonEx(value);
    if (state > BUTTONEX_TOGGLE_INBETWEEN || !button || !button->toggleCapable ||
        (state == BUTTONEX_TOGGLE_INBETWEEN && !button->inbetweenAllowed))
        return 0;
    if (button->radioMember && button->toggleState == BUTTONEX_TOGGLE_OFF && state == BUTTONEX_TOGGLE_ON &&
        button->radioGroup) {
        ButtonEx *selected = button->radioGroup->selected;
        if (selected && selected != button) {
            selected->toggleState = BUTTONEX_TOGGLE_OFF;
            selected->drawnState = BUTTONEX_STATE_NORMAL;
            showButtonExState(selected);
        }
        button->radioGroup->selected = button;
    }
    button->toggleState = state;
    button->drawnState = restingState[state];
    showButtonExState(button);
    return 1;
}

int GetButtonExToggleState(INT_PTR value)
{
    ButtonEx *button = getButtonEx(value);
    return button && button->toggleCapable ? button->toggleState : 0;
}

// Both ways the page gets the whole look of the state, as every other state
// change gives it: a look cut down to fills, images and border (no slice
// rectangle, no positions) drew a state unlike the skin, and left the resting
// state that way until the pointer came by.
int DisableButtonEx(INT_PTR value, BYTE disable)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return 0;
    if (disable) {
        button->disabled = 1;
        button->drawnState = BUTTONEX_STATE_DISABLED;
    } else {
        button->disabled = 0;
        button->drawnState = restingState[button->toggleState];
    }
    showButtonExState(button);
    return 1;
}

int SetButtonExImages(INT_PTR value, HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE selected, HANDLE selectedHot,
                      HANDLE selectedPressed, HANDLE disabled)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return 0;
    struct Slot {
        int state;
        HANDLE image;
        int refused;
        bool toggleOnly;
    };
    const Slot slots[7] = {
        {BUTTONEX_STATE_NORMAL, normal, -1, false},
        {BUTTONEX_STATE_HOT, hot, -2, false},
        {BUTTONEX_STATE_PRESSED, pressed, -3, false},
        {BUTTONEX_STATE_SELECTED, selected, -5, true},
        {BUTTONEX_STATE_SELECTEDHOT, selectedHot, -6, true},
        {BUTTONEX_STATE_SELECTEDPRESSED, selectedPressed, -7, true},
        {BUTTONEX_STATE_DISABLED, disabled, -4, false},
    };
    for (const Slot &slot : slots) {
        if (!slot.image || (slot.toggleOnly && !button->toggleCapable))
            continue;
        HIMAGELIST list = ownStateList(button, slot.state);
        if (list)
            ImageList_Remove(list, -1);
        if (addStateImage(list, slot.image) == -1)
            return slot.refused;
    }
    refreshWholeButton(button);
    return 1;
}

int SetButtonExToolTip(INT_PTR value, const wchar_t *text)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return 0;
    TTTOOLINFOW tool = {};
    tool.cbSize = 64;  // the form without lpReserved, which every comctl32 version takes
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = button->window;
    tool.uId = reinterpret_cast<UINT_PTR>(button->pageWindow);
    tool.lpszText = const_cast<wchar_t *>(text ? text : L"");
    if (button->tooltip) {
        SendMessageW(button->tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        return 1;
    }
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, button->window, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tip)
        return 0;
    button->tooltip = tip;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return 1;
}

int SetButtonExText(INT_PTR value, const wchar_t *text)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return 0;
    std::wstring caption;
    try {
        caption = text ? text : L"";
    } catch (const std::bad_alloc &) {
        return 0;
    }
    {
        rt::MutexLock hold(textLock());
        button->text.swap(caption);
    }
    refreshWholeButton(button);
    return 1;
}

const wchar_t *GetButtonExText(INT_PTR value)
{
    std::wstring caption;
    {
        rt::MutexLock hold(textLock());
        if (ButtonEx *button = getButtonEx(value))
            caption = button->text;
    }
    return returnPublicText(caption);
}

// A freed skin is none: its handle may name another skin by now.
INT_PTR GetButtonExSkin(INT_PTR value)
{
    ButtonEx *button = getButtonEx(value);
    return button && button->skin && skinSerial(button->skin) == button->skinSerial ? button->skin : 0;
}

HWND GetButtonExHandle(INT32 id)
{
    HWND window = getControlWindow(id);
    return window && buttonRecords().find(window) ? window : nullptr;
}

int FreeButtonEx(INT_PTR value)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return 0;
    DestroyWindow(button->window);
    return 1;
}

// ---- Message procedure ----------------------------------------------------------------------
//
// Pointer states. Plain buttons have toggle state off. "drawn" is the state
// shown on the page; a disabled button ignores all four events, except that
// the pointer leaving still clears hover.
//
//   event            condition         off (plain)        on                in between
//   WM_MOUSEMOVE     hover 0           hot 1              selected hot 5    inbetween hot 8
//   WM_LBUTTONDOWN                     pressed 2          sel. pressed 6    inb. pressed 9
//   WM_LBUTTONUP     plain             hot 1              -                 -
//   WM_LBUTTONUP     toggle            on, 5              off, 1            on, 5
//   WM_LBUTTONUP     radio member      group off, on, 5   stays on, 5       (cannot occur)
//   WM_MOUSELEAVE /  hover 1           normal 0           selected 4        inbetween 7
//   WM_CAPTURECHANGED
//
// WM_MOUSEMOVE asks for WM_MOUSELEAVE and sets hover; moves while hover is 1
// do nothing. A press or release asks for it too when hover is 0: a button
// that slid under a resting pointer (an ExplorerBar item while groups move)
// gets them with no move before, and would otherwise keep its hot or pressed
// look when the pointer goes. A move, press or release handled once the
// pointer is over another window shows no hot or pressed look (see
// trackPointerLeave). A press does not capture, so a release over the button is a
// click wherever the press began. Each click posts WM_COMMAND (the ID, 0) to
// the window the button was created in.

namespace {

// Asks to be told when the pointer leaves the button, once; false when the
// pointer is not over the button any more. A mouse message is handled after
// the pointer made it, and a quick pointer may be over another window by
// then: the system keeps one leave request per thread, and a request for a
// window the pointer is not over ends the one that stands without a word to
// its window (which would keep its hot look for good) and starts none.
bool trackPointerLeave(ButtonEx *button, HWND window)
{
    if (button->hover)
        return true;
    POINT at;
    if (!GetCursorPos(&at) || WindowFromPoint(at) != window)
        return false;
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
    button->hover = 1;
    return true;
}

void onMouseMove(ButtonEx *button, HWND window)
{
    if (button->disabled || button->hover)
        return;
    if (!trackPointerLeave(button, window))
        return;
    button->drawnState = hotState[button->toggleState];
    showButtonExState(button);
}

void onLButtonDown(ButtonEx *button, HWND window)
{
    if (button->disabled)
        return;
    const bool over = trackPointerLeave(button, window);
    button->drawnState = over ? pressedState[button->toggleState] : restingState[button->toggleState];
    showButtonExState(button);
}

void onLButtonUp(ButtonEx *button, HWND window)
{
    if (button->disabled)
        return;
    const bool over = trackPointerLeave(button, window);
    if (!button->toggleCapable) {
        button->drawnState = BUTTONEX_STATE_HOT;
    } else if (button->radioMember) {
        if (button->toggleState == BUTTONEX_TOGGLE_OFF && button->radioGroup) {
            ButtonEx *selected = button->radioGroup->selected;
            if (selected && selected != button) {
                selected->toggleState = BUTTONEX_TOGGLE_OFF;
                selected->drawnState = BUTTONEX_STATE_NORMAL;
                showButtonExState(selected);
            }
            button->radioGroup->selected = button;
        }
        button->toggleState = BUTTONEX_TOGGLE_ON;
        button->drawnState = BUTTONEX_STATE_SELECTEDHOT;
    } else if (button->toggleState == BUTTONEX_TOGGLE_ON) {
        button->toggleState = BUTTONEX_TOGGLE_OFF;
        button->drawnState = BUTTONEX_STATE_HOT;
    } else {
        button->toggleState = BUTTONEX_TOGGLE_ON;
        button->drawnState = BUTTONEX_STATE_SELECTEDHOT;
    }
    if (!over)
        button->drawnState = restingState[button->toggleState];
    showButtonExState(button);
    PostMessageW(GetParent(button->window), WM_COMMAND, WPARAM(uint32_t(button->id)), 0);
}

void onPointerGone(ButtonEx *button)
{
    if (!button->hover)
        return;
    // A disabled button keeps its look, but forgets the pointer: a button
    // disabled while hot (by its own click, say) and enabled after the
    // pointer left would otherwise never go hot again.
    button->hover = 0;
    if (button->disabled)
        return;
    button->drawnState = restingState[button->toggleState];
    showButtonExState(button);
}

void onSkinChanged(ButtonEx *button, LPARAM skin)
{
    // A freed skin's handle may name a new skin now, which is not this button's.
    if (!button->skin || skinSerial(button->skin) != button->skinSerial)
        return;
    if ((skin == 0 || skin == button->skin) && GetSkinAutoUpdate(button->skin) == 1)
        SetButtonExSkin(reinterpret_cast<INT_PTR>(button->window), button->skin, L"", 1);
}

// The tooltip goes while the page it watches is still there: destroyed after
// the page, it could no longer take its hook off the page, and a little of
// its memory stayed behind with every button.
void onDestroy(ButtonEx *button)
{
    if (button->tooltip)
        DestroyWindow(button->tooltip);
    button->tooltip = nullptr;
}

void onNcDestroy(ButtonEx *button, HWND window)
{
    RemovePropW(window, MAKEINTATOM(buttonExAtom));
    {
        rt::MutexLock hold(textLock());
        buttonRecords().detach(window);
    }
    if (RadioGroup *group = button->radioGroup) {
        if (group->selected == button)
            group->selected = nullptr;
        if (--group->memberCount <= 0) {
            if (currentRadioGroup == group)
                currentRadioGroup = nullptr;
            delete group;
        }
        button->radioGroup = nullptr;
    }
    releaseControlId(button->id);
    releaseButtonRecord(button);
}

void paintButton(ButtonEx *button, HWND window, HDC dc);

}  // namespace

LRESULT CALLBACK buttonExWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonEx *button = buttonOfCallbackWindow(window);
    if (!button)
        return 0;
    switch (message) {
    case WM_MOUSEMOVE:
        onMouseMove(button, window);
        break;
    case WM_LBUTTONDOWN:
        onLButtonDown(button, window);
        break;
    case WM_LBUTTONUP:
        onLButtonUp(button, window);
        break;
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED:
        onPointerGone(button);
        break;
    case WM_ERASEBKGND:
    case WM_PAINT: {
        // The paint pass: after the border image when the normal state says noclip.
        const bool noClip = (button->look[LOOK_BACKGROUND_FLAGS][BUTTONEX_STATE_NORMAL] & BUTTONEX_NOCLIP) != 0;
        if ((message == WM_PAINT) == noClip && wParam)
            paintButton(button, window, reinterpret_cast<HDC>(wParam));
        break;
    }
    case WM_SKINCHANGED:
        onSkinChanged(button, lParam);
        break;
    case WM_DESTROY:
        if (window == button->window)
            onDestroy(button);
        break;
    case WM_NCDESTROY:
        if (window == button->window)
            onNcDestroy(button, window);
        break;
    default:
        break;
    }
    return 0;
}

// ---- Painting -----------------------------------------------------------------------------------

namespace {

// A position turned by the percent and anchor flags of the normal state:
// a percentage places the item's centre there.
void placeItem(int64_t &x, int64_t &y, const ButtonExPlacement &flags, int W, int H, int w, int h)
{
    if (flags.xPercent)
        x = int64_t(std::floor(double(W) / 100.0 * double(x) - double(w) / 2.0));
    if (flags.yPercent)
        y = int64_t(std::floor(double(H) / 100.0 * double(y) - double(h) / 2.0));
    if (flags.anchor & BUTTONEX_POS_RIGHT)
        x = W - w - x;
    if (flags.anchor & BUTTONEX_POS_BOTTOM)
        y = H - h - y;
}

// Keeps an item inside the paddings: the near edge wins over the far one.
void keepInside(int64_t &x, int64_t &y, const ButtonExPadding &p, int W, int H, int w, int h)
{
    if (x < p.left)
        x = p.left;
    else if (x + w > W - p.right)
        x = W - w - p.right;
    if (y < p.top)
        y = p.top;
    else if (y + h > H - p.bottom)
        y = H - h - p.bottom;
}

int imageCount(HIMAGELIST list)
{
    return list ? ImageList_GetImageCount(list) : 0;
}

// The colour a caption is drawn in, and its opacity.
struct CaptionColour {
    COLORREF colour;
    uint8_t alpha;
};

// A state's caption colour as the skin gave it: 0 for the system's colour, a
// COLORREF (top byte 0: "#", "rgb()", a name), or an ARGB colour (top byte
// not 0: "rgba()", or a palette colour that is ARGB) whose alpha is its
// opacity. An ARGB colour handed to SetTextColor as it is would have its red
// and blue swapped and its alpha read as a palette flag.
CaptionColour captionColour(int64_t written, bool disabled)
{
    const uint32_t value = uint32_t(written);
    if (value == 0)
        return {GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT), 255};
    if ((value >> 24) == 0)
        return {COLORREF(value), 255};
    return {RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF), uint8_t(value >> 24)};
}

// A caption drawn at an opacity below 255: the pixels of its box are kept
// before the text is drawn, and afterwards every pixel is put back between the
// kept one and the drawn one at that opacity, so the text lies over the
// button's look as translucent as written (pixels the text left alone come
// back as they were). The alpha byte stays as the drawing left it, for the
// paint's own handling of what GDI drew. A DC that is no 32-bit buffer of the
// toolkit's (openDibTarget) keeps the text as drawn, opaque.
class CaptionBlend {
public:
    CaptionBlend(HDC dc, const RECT &box, uint8_t alpha) : alpha_(alpha)
    {
        if (alpha_ == 255 || !openDibTarget(dc, box, nullptr, target_))
            return;
        open_ = true;
        for (const RECT &r : target_.rects)
            for (int y = r.top; y < r.bottom; ++y)
                kept_.insert(kept_.end(), target_.row(y) + r.left, target_.row(y) + r.right);
    }

    void finish()
    {
        if (!open_)
            return;
        GdiFlush();  // the text has reached the pixels
        const uint32_t a = alpha_, rest = 255 - alpha_;
        const auto mix = [&](uint32_t under, uint32_t over, int shift) {
            return (((under >> shift) & 0xFF) * rest + ((over >> shift) & 0xFF) * a + 127) / 255 << shift;
        };
        size_t at = 0;
        for (const RECT &r : target_.rects)
            for (int y = r.top; y < r.bottom; ++y) {
                uint32_t *row = target_.row(y);
                for (int x = r.left; x < r.right; ++x, ++at) {
                    const uint32_t under = kept_[at], over = row[x];
                    if (under != over)
                        row[x] =
                            (over & 0xFF000000u) | mix(under, over, 16) | mix(under, over, 8) | mix(under, over, 0);
                }
            }
    }

private:
    uint8_t alpha_;
    bool open_ = false;
    DibTarget target_;
    std::vector<uint32_t> kept_;
};

void paintButton(ButtonEx *button, HWND window, HDC dc)
{
    const int s = button->disabled ? BUTTONEX_STATE_DISABLED : button->drawnState;
    RECT client = {};
    GetClientRect(window, &client);
    const int W = client.right - client.left, H = client.bottom - client.top;
    const int iw = button->imageWidth, ih = button->imageHeight;
    const ButtonExPlacement &imageFlags = button->image[BUTTONEX_STATE_NORMAL];
    const ButtonExPlacement &textFlags = button->textPlace[BUTTONEX_STATE_NORMAL];
    const ButtonExPadding &ip = button->imagePadding[s], &tp = button->textPadding[s];

    int64_t ix = button->image[s].x, iy = button->image[s].y;
    placeItem(ix, iy, imageFlags, W, H, iw, ih);

    HFONT font = button->font[s] ? button->font[s] : menuFont;
    formattedTextLineSpacing = 0;
    RECT measured = {0, 0, 0, 0};
    drawFormattedText(dc, button->text.c_str(), &measured, font, FORMATTEXT_MEASURE, HWND(-1));
    const int tw = measured.right - measured.left, th = measured.bottom - measured.top;

    int64_t tx = button->textPlace[s].x, ty = button->textPlace[s].y;
    placeItem(tx, ty, textFlags, W, H, tw, th);
    keepInside(ix, iy, ip, W, H, iw, ih);
    keepInside(tx, ty, tp, W, H, tw, th);

    // Image and text side by side when they would overlap.
    if (imageCount(button->imageLists[BUTTONEX_STATE_NORMAL]) > 0 && !button->text.empty()) {
        const bool acrossX =
            (tx >= ix - ip.left && tx <= ix + iw + ip.right) || (ix >= tx - tp.left && ix <= tx + tw + tp.right);
        const bool acrossY =
            (ty >= iy - ip.top && ty <= iy + ih + ip.bottom) || (iy >= ty - tp.top && iy <= ty + th + tp.bottom);
        if (acrossX && acrossY) {
            if (imageFlags.anchor & BUTTONEX_POS_RIGHT) {
                if (button->image[s].x == 50 && imageFlags.xPercent) {
                    tx = W / 2 - (tw + tp.right + ip.left + iw) / 2;
                    if (tx < tp.left)
                        tx = tp.left;
                }
                ix = tx + tw + tp.right + ip.left;
            } else {
                if (button->textPlace[s].x == 50 && textFlags.xPercent) {
                    ix = W / 2 - (iw + ip.right + tp.left + tw) / 2;
                    if (ix < ip.left)
                        ix = ip.left;
                }
                tx = ix + iw + ip.right + tp.left;
            }
        }
    }

    const CaptionColour colour = captionColour(button->textColour[s], button->disabled != 0);
    SetTextColor(dc, colour.colour);

    if (!button->text.empty()) {
        if (tx < client.left + tp.left)
            tx = client.left + tp.left;
        RECT box = {LONG(tx), LONG(ty), client.right - tp.right, LONG(ty + th)};
        CaptionBlend blend(dc, box, colour.alpha);
        drawFormattedText(dc, button->text.c_str(), &box, font,
                          FORMATTEXT_TOP | FORMATTEXT_ENDELLIPSIS | (button->disabled ? FORMATTEXT_NOCOLOUR : 0),
                          window);
        blend.finish();
    }

    if (imageCount(button->imageLists[s]) > 0) {
        ImageList_Draw(button->imageLists[s], 0, dc, int(ix), int(iy), ILD_NORMAL);
    } else if (imageCount(button->imageLists[BUTTONEX_STATE_NORMAL]) > 0) {
        HIMAGELIST normal = button->imageLists[BUTTONEX_STATE_NORMAL];
        if (!button->disabled)
            ImageList_Draw(normal, 0, dc, int(ix), int(iy), ILD_NORMAL);
        else
            ImageList_DrawEx(normal, 0, dc, int(ix), int(iy), 0, 0, 0, 0, ILD_TRANSPARENT | ILD_BLEND50);
    }
}

}  // namespace

// ---- Skin application -----------------------------------------------------------------------------
//
// All ten states are read (some sixty property reads each) and stored, so
// that state changes read no skin; the reading of a skin and component is
// kept for the next button given them while the skin stays as it was
// (SkinReading). What a state names is shared too: the image lists of steady
// skin images and the cuts of their borders are made once for every button
// (core/image_derivatives.h), and the record holds the skin objects it names
// (skin/skin_objects.h), so that none is freed while it may still show them. A state the skin leaves out
// gets background fill 0, overlay fill -1, blankImage as both layer images,
// no border image, zero positions and paddings, the menu font and the system
// text colour; its image list, border insets and cursor keep what they held.

namespace {

// An image or text position ("image position", "text position").
void readItemPosition(const StateReader &read, const wchar_t *property, ButtonExPlacement &place)
{
    struct Axis {
        const wchar_t *item;
        bool horizontal;
        int64_t anchor;
    };
    const Axis axes[6] = {{L"x", true, 0},
                          {L"y", false, 0},
                          {L"left", true, 0},
                          {L"top", false, 0},
                          {L"bottom", false, BUTTONEX_POS_BOTTOM},
                          {L"right", true, BUTTONEX_POS_RIGHT}};
    for (const Axis &axis : axes) {
        const std::wstring t = trimSkinSpaces(read.item(property, axis.item));
        int64_t &percent = axis.horizontal ? place.xPercent : place.yPercent;
        int64_t &position = axis.horizontal ? place.x : place.y;
        if (hasPercent(t))
            percent = 1;
        if (t.empty())
            continue;
        if (t == L"centre") {
            percent = 1;
            position = 50;
        } else {
            position = readTextInteger(t);
            place.anchor |= axis.anchor;
        }
    }
}

ButtonExPadding readPadding(const StateReader &read, const wchar_t *property)
{
    ButtonExPadding p;
    p.top = int32_t(read.number(property, L"top"));
    p.left = int32_t(read.number(property, L"left"));
    p.bottom = int32_t(read.number(property, L"bottom"));
    p.right = int32_t(read.number(property, L"right"));
    return p;
}

// The font a "text" property made: its runtime font's handle, or a font
// handle stored there; `object` gets the skin's object it came from.
HFONT readTextFont(const StateReader &read, uint64_t &object)
{
    object = 0;
    if (countSkinItemParameters(read.skin, read.component, read.state, L"text", L"font") <= 1)
        return nullptr;
    object = read.object(L"text");
    HFONT font = resolveFontHandle(reinterpret_cast<HFONT>(object));
    return font && GetObjectType(font) == OBJ_FONT ? font : nullptr;
}

// The system cursor named by a "cursor" value, or the value as a number.
INT_PTR readCursor(const StateReader &read)
{
    std::wstring text = rt::upperCase(read.text(L"cursor"));
    std::wstring name;
    for (wchar_t c : text)
        if (c != L';')
            name += c;
    const struct {
        const wchar_t *name;
        INT_PTR id;
    } cursors[15] = {{L"APPSTARTING", 32650}, {L"ARROW", 32512},   {L"CROSS", 32515},    {L"HAND", 32649},
                     {L"HELP", 32651},        {L"IBEAM", 32513},   {L"NO", 32648},       {L"WAIT", 32514},
                     {L"SIZE", 32640},        {L"SIZEALL", 32646}, {L"SIZENESW", 32643}, {L"SIZENS", 32645},
                     {L"SIZENWSE", 32642},    {L"SIZEWE", 32644},  {L"UPARROW", 32516}};
    for (const auto &cursor : cursors)
        if (name == cursor.name)
            return cursor.id;
    return INT_PTR(readTextInteger(name));
}

// What a state reads, before it is stored.
struct WorkingState {
    int64_t look[BUTTONEX_LOOK_VALUES] = {};
    INT_PTR borderMask = 0;
    ButtonExPlacement image, text;
    ButtonExPadding imagePadding, textPadding;
    HFONT font = nullptr;
    uint64_t fontObject = 0;  // the skin's object the font came from (held with the look)
    int64_t textColour = 0;
};

// Carried from state to state: the insets and stretch sides of the border.
struct BorderCarry {
    BorderInsetsCarry insets;  // from the border image or the mask, as any page look carries them
    int32_t stretch[4] = {};   // left, top, right, bottom: 1 stretches
};

ButtonExInsets carriedInsets(const BorderCarry &carry)
{
    const int32_t *i = carry.insets.insets;
    ButtonExInsets insets;
    insets.left = i[0];
    insets.top = i[1];
    insets.right = i[2];
    insets.bottom = i[3];
    return insets;
}

// The sides a ButtonEx's border image stretches instead of tiling; a state
// that names none keeps those of the state before.
void readBorderStretch(const StateReader &read, BorderCarry &carry)
{
    const std::wstring stretch = rt::lowerCase(read.item(L"border image", L"stretch"));
    if (!stretch.empty()) {
        const wchar_t *sides[4] = {L"left", L"top", L"right", L"bottom"};
        for (int i = 0; i < 4; ++i)
            carry.stretch[i] = stretch.find(sides[i]) != std::wstring::npos ? 1 : 0;
    }
}

// The look of a state: its two layers and its border, read as every page
// look is, into the working values.
void readStateLook(const StateReader &read, WorkingState &work, BorderCarry &carry)
{
    PageLook look;
    readPageLook(read, L"", look, carry.insets, 0);
    readBorderStretch(read, carry);
    const auto handle = [](HANDLE h) { return int64_t(reinterpret_cast<intptr_t>(h)); };
    work.look[LOOK_BACKGROUND_FILL] = look.background;
    work.look[LOOK_BACKGROUND_FLAGS] = look.backgroundFlags;
    work.look[LOOK_BACKGROUND_X] = look.backgroundX;
    work.look[LOOK_BACKGROUND_Y] = look.backgroundY;
    work.look[LOOK_BACKGROUND_IMAGE] = handle(look.backgroundImage);
    work.look[LOOK_OVERLAY_FILL] = look.overlay;
    work.look[LOOK_OVERLAY_FLAGS] = look.overlayFlags;
    work.look[LOOK_OVERLAY_X] = look.overlayX;
    work.look[LOOK_OVERLAY_Y] = look.overlayY;
    work.look[LOOK_OVERLAY_IMAGE] = handle(look.overlayImage);
    work.look[LOOK_BORDER_IMAGE] = handle(look.borderImage);
    work.borderMask = INT_PTR(look.borderMask);
}

void releaseStateImageList(void *list)
{
    ImageList_Destroy(static_cast<HIMAGELIST>(list));
}

// A state whose skin gives an image gets an image list of that image: the
// image's shared list when the skin's image is steady, else one of its own.
void applyStateImage(ButtonEx *button, int s, HANDLE image)
{
    const int64_t params[4] = {};
    ImageDerivative *shared = holdImageDerivative(image, DERIVED_STATE_LIST, params);
    HIMAGELIST list = static_cast<HIMAGELIST>(imageDerivativeObject(shared));
    int width = 0, height = 0;
    if (list) {
        ImageList_GetIconSize(list, &width, &height);
    } else {
        int64_t w = 0, h = 0;
        getImageSize(image, &w, &h);
        width = int(w);
        height = int(h);
        list = makeStateList(width, height);
        addStateImage(list, image);
        if (list && isSteadyImage(image))
            shared = addImageDerivative(image, DERIVED_STATE_LIST, params, list, releaseStateImageList);
    }
    button->imageWidth = int32_t(width);
    button->imageHeight = int32_t(height);
    releaseStateList(button, s);
    button->imageLists[s] = list;
    button->sharedImageLists[s] = shared;
}

// What one state reads from the skin, and what the reading carries on to
// the states after it (the border's insets and stretched sides).
struct StateReading {
    WorkingState work;
    BorderCarry carry;
    HANDLE image = nullptr;  // the state image, 0 when the skin gives none
    INT_PTR cursor = 0;      // the cursor value, 0 for none
};

}  // namespace

// All ten states of a component as read from one skin. Every button given
// that skin and component reads the same, so the reading is shared by the
// buttons that hold it and goes with the last of them. A reading is taken
// again only while the skin has the same serial and change count and the
// colour scheme is the same: the skin is neither changed nor freed since, so
// every object the reading names is still the skin's.
struct SkinReading {
    INT_PTR skin = 0;
    uint64_t serial = 0, changes = 0;
    std::wstring component, scheme;
    StateReading states[BUTTONEX_STATE_COUNT];
    long holders = 0;  // buttons whose record holds it
};

namespace {

void readState(const StateReader &read, StateReading &state)
{
    WorkingState &work = state.work;
    readStateLook(read, work, state.carry);
    if (const uint64_t image = read.object(L"image"))
        state.image = reinterpret_cast<HANDLE>(image);
    if (trimSkinSpaces(read.item(L"image", L"noclip")) == L"true")
        work.look[LOOK_BACKGROUND_FLAGS] |= BUTTONEX_NOCLIP;
    readItemPosition(read, L"image position", work.image);
    work.imagePadding = readPadding(read, L"image padding");
    work.font = readTextFont(read, work.fontObject);
    work.textColour = read.number(L"text", L"colour");
    readItemPosition(read, L"text position", work.text);
    work.textPadding = readPadding(read, L"text padding");
    state.cursor = readCursor(read);
}

// The readings some button holds. Under the skin tree's lock.
std::vector<SkinReading *> &heldReadings()
{
    static auto *readings = new std::vector<SkinReading *>;
    return *readings;
}

// The reading of a component of a skin, with one more holder (under the skin
// tree's lock): one a button holds already while it still holds, else read now.
SkinReading *holdSkinReading(INT_PTR skin, const std::wstring &component)
{
    const std::wstring scheme = schemeNameForSkins();
    const uint64_t serial = skinSerial(skin), changes = skinChanges(skin);
    for (SkinReading *r : heldReadings())
        if (r->skin == skin && r->serial == serial && r->changes == changes && r->component == component &&
            r->scheme == scheme) {
            ++r->holders;
            return r;
        }
    auto reading = std::make_unique<SkinReading>();
    reading->skin = skin;
    reading->serial = serial;
    reading->component = component;
    reading->scheme = scheme;
    BorderCarry carry;
    for (int s = 0; s < BUTTONEX_STATE_COUNT; ++s) {
        StateReading &state = reading->states[s];
        state.carry = carry;
        readState(StateReader{skin, component, buttonExStateNames[s]}, state);
        carry = state.carry;
    }
    // Taken after the reading: making a one-colour fill stores it in the skin.
    reading->changes = skinChanges(skin);
    reading->holders = 1;
    heldReadings().push_back(reading.get());
    return reading.release();
}

}  // namespace

void dropSkinReading(SkinReading *reading)
{
    if (!reading)
        return;
    SkinTreeLock lock;
    if (--reading->holders > 0)
        return;
    std::vector<SkinReading *> &held = heldReadings();
    held.erase(std::remove(held.begin(), held.end(), reading), held.end());
    delete reading;
}

namespace {

// Puts the working look of a state on the page at once (no redraw).
void applyWorkingLook(ButtonEx *button, const WorkingState &work, const BorderCarry &carry)
{
    const INT_PTR window = reinterpret_cast<INT_PTR>(button->window);
    const auto v = [&](int n) { return work.look[n]; };
    SetPanelExPageBackground(window, 0, INT_PTR(v(LOOK_BACKGROUND_FILL)),
                             layerImageArgument(button, 0, v(LOOK_BACKGROUND_IMAGE), v(LOOK_BACKGROUND_FLAGS)),
                             int(v(LOOK_BACKGROUND_X)), int(v(LOOK_BACKGROUND_Y)), 0, 0, int(v(LOOK_BACKGROUND_FLAGS)),
                             1);
    SetPanelExPageBackground(window, 0, INT_PTR(v(LOOK_OVERLAY_FILL)),
                             layerImageArgument(button, 1, v(LOOK_OVERLAY_IMAGE), v(LOOK_OVERLAY_FLAGS)),
                             int(v(LOOK_OVERLAY_X)), int(v(LOOK_OVERLAY_Y)), 0, 0,
                             int(v(LOOK_OVERLAY_FLAGS)) | PANELEXPAGE_SECONDLAYER, 1);
    const int32_t *insets = carry.insets.insets;
    const RECT slice = {insets[0], insets[1], insets[2], insets[3]};
    SetPanelExPageBorderImage(window, 0, reinterpret_cast<HANDLE>(v(LOOK_BORDER_IMAGE)), work.borderMask,
                              carry.insets.set ? &slice : nullptr, carry.stretch, 1);
}

// Stores the working values as state s; the look holds the fills and the
// skin objects it names.
void storeState(ButtonEx *button, int s, const WorkingState &work, const BorderCarry &carry)
{
    const uint64_t named[HELD_OBJECT_COUNT] = {
        uint64_t(work.look[LOOK_BACKGROUND_IMAGE]), uint64_t(work.look[LOOK_OVERLAY_IMAGE]),
        uint64_t(work.look[LOOK_BORDER_IMAGE]), uint64_t(work.borderMask), work.fontObject};
    for (int n = 0; n < HELD_OBJECT_COUNT; ++n) {
        // The new hold first: the same object again never reaches zero holders.
        SkinObjectShare *held = holdSkinObject(named[n]);
        dropSkinObject(button->heldObjects[s][n]);
        button->heldObjects[s][n] = held;
    }
    const int fills[2] = {LOOK_BACKGROUND_FILL, LOOK_OVERLAY_FILL};
    for (int layer = 0; layer < 2; ++layer) {
        int64_t &stored = button->look[fills[layer]][s];
        uint64_t &serial = button->lookFillSerial[layer][s];
        // Hold the new fill first: the same fill again never reaches zero holders.
        const uint64_t held = holdGradientFill(reinterpret_cast<const void *>(intptr_t(work.look[fills[layer]])));
        dropGradientFill(reinterpret_cast<const void *>(intptr_t(stored)), serial);
        serial = held;
    }
    for (int n = 0; n < BUTTONEX_LOOK_VALUES; ++n)
        button->look[n][s] = work.look[n];
    button->borderMask[s] = work.borderMask;
    button->font[s] = work.font;
    button->textColour[s] = work.textColour;
    button->image[s] = work.image;
    button->textPlace[s] = work.text;
    button->imagePadding[s] = work.imagePadding;
    button->textPadding[s] = work.textPadding;
    if (carry.insets.set)
        button->borderInsets[s] = carriedInsets(carry);
}

}  // namespace

int SetButtonExSkin(INT_PTR value, INT_PTR skin, const wchar_t *componentText, int flags)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return 0;
    const long refusedBefore = rt::systemRefusals();
    std::wstring component = componentText ? componentText : L"";
    {
        // Held for the whole reading, so the skin cannot go half-way through
        // (the readers take the same recursive lock each).
        SkinTreeLock lock;
        if (!IsSkin(skin))
            return 0;
        // Every application hands its images over again: a handle compared
        // across skins could name another image by now. The blank image is
        // the exception: the toolkit's own, its one transparent pixel never
        // changes, and the page's list of it stays good.
        for (HANDLE &image : button->pageImage)
            if (image != blankImage)
                image = nullptr;
        if (component.empty())
            component = button->component;
        if (component.empty())
            component = L"buttonex";

        SkinReading *reading = holdSkinReading(skin, component);
        for (int s = 0; s < BUTTONEX_STATE_COUNT; ++s) {
            const StateReading &state = reading->states[s];
            if (state.image)
                applyStateImage(button, s, state.image);

            // The state the button rests in goes on the page at once; for a
            // disabled button that is on or in between, state 4 or 7 comes
            // after state 3 and stays.
            const bool resting = (s == BUTTONEX_STATE_NORMAL && button->toggleState == BUTTONEX_TOGGLE_OFF) ||
                                 (s == BUTTONEX_STATE_SELECTED && button->toggleState == BUTTONEX_TOGGLE_ON) ||
                                 (s == BUTTONEX_STATE_INBETWEEN && button->toggleState == BUTTONEX_TOGGLE_INBETWEEN) ||
                                 (s == BUTTONEX_STATE_DISABLED && button->disabled);
            if (resting)
                applyWorkingLook(button, state.work, state.carry);

            if (state.cursor) {
                HCURSOR stored = SetPanelExPageCursor(reinterpret_cast<INT_PTR>(button->window), 0, state.cursor);
                button->cursor[s] = stored;
            }
            storeState(button, s, state.work, state.carry);
        }
        try {
            button->component = component;
        } catch (const std::bad_alloc &) {
        }
        button->skin = skin;
        button->skinSerial = skinSerial(skin);
        dropSkinReading(button->reading);
        button->reading = reading;
    }
    if ((flags & 0xFF) == 0)
        refreshWholeButton(button);
    // What the system refused to make (a state image's list, its GDI table
    // full) is missing from the look: the answer says so.
    return rt::systemRefusals() == refusedBefore ? 1 : 0;
}
