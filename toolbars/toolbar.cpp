// toolbar.cpp - toolbar records and look-ups, CreateToolbar, adding,
// inserting, changing and removing buttons, the other toolbar functions,
// FreeToolbar, the layout of hosted windows and the container's callback;
// see toolbar.h.
//
// Adding a button (every add routine follows it):
//   1. the current toolbar and a command id (a fresh one for -1; an explicit
//      one already on that toolbar refuses the add);
//   2. one image into each of the three lists, moved to the button's position
//      when a position was asked for (Insert functions);
//   3. the plain text (formatting codes removed) into the toolbar's strings;
//   4. the record, then the native button with the record as its data and,
//      when it shows an image, its index as the image index; the buttons after
//      an inserted one get their images' new indices;
//   5. sizes (Office styles 3 pixels taller once, image-only buttons exactly
//      as large as their images) and the layout of hosted windows.
// A step that fails after the record exists takes the record, its images and
// its command id out again.
//
// Sections: state and look-ups / shared routines / CreateToolbar / buttons /
// other functions / FreeToolbar / layout and the container callback.
#include "toolbars/toolbar.h"
#include "menus/menus_for_toolbars.h"
#include "barhost/bar_host_seam.h"
#include "core/colour.h"
#include "core/control_ids.h"
#include "core/formatted_text.h"
#include "core/image_adjust.h"
#include "core/image_convert.h"
#include "core/system_access.h"
#include "core/toolkit.h"
#include "runtime/image.h"
#include "runtime/live_objects.h"
#include "runtime/memory_dc.h"
#include "runtime/toolbar.h"
#include "render/tracking/window_tracking.h"
#include "render/start/render_lifecycle.h"
#include <vector>

// ---- State and look-ups ------------------------------------------------------------------

rt::CursorList<ToolbarRecord> toolbarList;
rt::CursorList<ToolbarButtonRecord> toolbarButtonList;
rt::CursorList<ToolbarTooltip> toolbarTooltipList;

int64_t currentToolbarId = 0;
int64_t toolbarInsertMode = 0;
int64_t toolbarInsertPosition = -1;

void initialiseToolbarState()
{
    currentToolbarId = -1;
}

namespace {

// Never destroyed: a check from a late window message stays safe.
rt::LiveObjects &liveToolbarButtons()
{
    static rt::LiveObjects *buttons = new rt::LiveObjects;
    return *buttons;
}

void removeFirstTooltip(int32_t commandId)
{
    if (ToolbarTooltip *tip = findToolbarTooltip(commandId))
        rt::removeElement(toolbarTooltipList, tip);
}

}  // namespace

ToolbarRecord *currentToolbarRecord()
{
    if (currentToolbarId == -1)
        return nullptr;
    for (ToolbarRecord &toolbar : toolbarList)
        if (toolbar.id == currentToolbarId)
            return &toolbar;
    return nullptr;
}

bool isToolbarButtonRecord(const void *address)
{
    return liveToolbarButtons().contains(address);
}

ToolbarRecord *findToolbar(int64_t toolbar)
{
    for (ToolbarRecord &record : toolbarList)
        if (int64_t(record.id) == toolbar || (record.window && reinterpret_cast<intptr_t>(record.window) == toolbar))
            return &record;
    return nullptr;
}

ToolbarRecord *findToolbarOfWindow(HWND window)
{
    if (!window)
        return nullptr;
    for (ToolbarRecord &record : toolbarList)
        if (record.window == window)
            return &record;
    return nullptr;
}

void markMenuBarToolbar(HWND toolbar)
{
    if (ToolbarRecord *record = findToolbarOfWindow(toolbar))
        record->menuBar = 1;
}

bool placeOfMenuBarToolbar(HWND toolbar, HWND *container, HWND *page)
{
    const ToolbarRecord *record = findToolbarOfWindow(toolbar);
    if (!record || record->menuBar != 1 || !record->container)
        return false;
    *container = record->container;
    *page = record->page;
    return true;
}

std::vector<HWND> menuBarToolbarsOn(HWND window)
{
    std::vector<HWND> bars;
    for (const ToolbarRecord &record : toolbarList)
        if (record.menuBar == 1 && record.container && GetParent(record.container) == window)
            bars.push_back(record.window);
    return bars;
}

int64_t toolbarUiStyle(HWND toolbar)
{
    const ToolbarRecord *record = findToolbarOfWindow(toolbar);
    return record ? record->uiStyle : 0;
}

ToolbarButtonRecord *findToolbarButton(const ToolbarRecord *toolbar, int32_t commandId)
{
    if (!toolbar)
        return nullptr;
    for (ToolbarButtonRecord &button : toolbarButtonList)
        if (button.toolbar == toolbar && button.commandId == commandId)
            return &button;
    return nullptr;
}

ToolbarTooltip *findToolbarTooltip(int32_t commandId)
{
    for (ToolbarTooltip &tip : toolbarTooltipList)
        if (tip.commandId == commandId)
            return &tip;
    return nullptr;
}

// ---- Shared routines --------------------------------------------------------------------

int toolbarAddPosition(int count)
{
    if (!toolbarInsertMode)
        return -1;
    int64_t position = toolbarInsertPosition;
    if (position >= int64_t(count) + 1)
        return -1;
    if (position < -1)
        return 0;
    return int(position);
}

namespace {

// The blank image as the list holds it: every pixel transparent, put in
// without an icon (the 1 x 1 blank icon would be copied to the list's size
// each time). index -1 appends; true when it is in.
bool putBlankImage(HIMAGELIST list, int index)
{
    int cx = 0, cy = 0;
    if (!ImageList_GetIconSize(list, &cx, &cy) || cx < 1 || cy < 1)
        return false;
    const std::vector<uint32_t> transparent(size_t(cx) * size_t(cy), 0);
    if (index < 0)
        return addImageListPixels(list, transparent.data()) >= 0 || ImageList_ReplaceIcon(list, -1, blankImage) >= 0;
    return replaceImageListPixels(list, {index}, transparent) || ImageList_ReplaceIcon(list, index, blankImage) >= 0;
}

// Appends an icon or bitmap to the list. A handle the list refuses is made an
// icon and offered once more; when that fails too, the blank image takes the
// slot, so that the images of later buttons stay on their buttons.
void appendButtonImage(HIMAGELIST list, HANDLE image)
{
    if (image == HANDLE(blankImage) && putBlankImage(list, -1))
        return;
    if (image && addImageListIcon(list, static_cast<HICON>(image)) >= 0)
        return;
    if (image) {
        if (HICON icon = convertBitmapToIcon(static_cast<HBITMAP>(image))) {
            bool added = addImageListIcon(list, icon) >= 0;
            DestroyIcon(icon);
            if (added)
                return;
        }
        // Refused as no image is, or because the GDI table is full: only
        // the second is counted, for the button's answer.
        rt::noteRefusalIfObjectsRefused();
    }
    putBlankImage(list, -1);
}

// Replaces the image at index, converting a refused handle to an icon once.
void replaceButtonImage(HIMAGELIST list, int index, HANDLE image)
{
    if (image == HANDLE(blankImage) && putBlankImage(list, index))
        return;
    if (replaceImageListIcon(list, index, static_cast<HICON>(image)) >= 0)
        return;
    if (HICON icon = convertBitmapToIcon(static_cast<HBITMAP>(image))) {
        replaceImageListIcon(list, index, icon);
        DestroyIcon(icon);
    }
}

// Gives every button from `first` on that shows an image its index as its
// image index (after an insert or a removal at `first` moved the images of
// the buttons behind it). TB_CHANGEBITMAP only stores the index and
// invalidates the button, where TB_SETBUTTONINFOW lays out the whole toolbar
// again, measuring every text: per button that is the difference between
// linear and quadratic. It names the button by command, so a button whose
// command another button before it shares is set by index.
void renumberButtonImages(ToolbarRecord *toolbar, int first)
{
    int count = int(SendMessageW(toolbar->window, TB_BUTTONCOUNT, 0, 0));
    for (int index = first < 0 ? 0 : first; index < count; ++index) {
        TBBUTTONINFOW info = {};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_IMAGE | TBIF_COMMAND | TBIF_BYINDEX;
        if (SendMessageW(toolbar->window, TB_GETBUTTONINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info)) < 0)
            continue;
        if (info.iImage < 0 || info.iImage == index)
            continue;
        if (SendMessageW(toolbar->window, TB_COMMANDTOINDEX, WPARAM(info.idCommand), 0) == index) {
            SendMessageW(toolbar->window, TB_CHANGEBITMAP, WPARAM(info.idCommand), MAKELPARAM(index, 0));
        } else {
            info.dwMask = TBIF_IMAGE | TBIF_BYINDEX;
            info.iImage = index;
            SendMessageW(toolbar->window, TB_SETBUTTONINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
        }
    }
}

// The three image lists with the images a button puts into them.
struct ListAndImage {
    HIMAGELIST list;
    HANDLE image;
};

// The disabled image made from a button's normal image as the normal list
// holds it, in the toolbar's style: an image whose transparency lies in its
// alpha channel alone, under a mask that shows every pixel, comes out as
// transparent as the list draws it. False when the image cannot be read.
bool disabledPixelsOf(const ToolbarRecord *toolbar, HIMAGELIST normalList, int index, std::vector<uint32_t> *pixels)
{
    if (!normalList || !readImageListImages(normalList, index, 1, pixels))
        return false;
    applyDisabledLook(pixels->data(), pixels->size(), toolbar->uiStyle);
    return true;
}

// Appends to the disabled list the disabled form of the normal image just
// added (last in its list, or already moved to `position`). False when none
// was made: the caller appends the blank image in its place.
bool appendGeneratedDisabledImage(const ToolbarRecord *toolbar, int position)
{
    const int index = position >= 0 ? position : ImageList_GetImageCount(toolbar->normalImages) - 1;
    std::vector<uint32_t> pixels;
    return index >= 0 && disabledPixelsOf(toolbar, toolbar->normalImages, index, &pixels) &&
           addImageListPixels(toolbar->disabledImages, pixels.data()) >= 0;
}

}  // namespace

void forgetKeptDisabledImages(ToolbarRecord *toolbar)
{
    for (const ToolbarRecord::KeptDisabledImages &kept : toolbar->keptDisabledImages)
        ImageList_Destroy(kept.list);
    toolbar->keptDisabledImages.clear();
}

bool addToolbarButtonImages(ToolbarRecord *toolbar, HANDLE normal, HANDLE hot, HANDLE disabled, int position)
{
    forgetKeptDisabledImages(toolbar);
    const ListAndImage lists[] = {
        {toolbar->normalImages, normal}, {toolbar->hotImages, hot}, {toolbar->disabledImages, disabled}};
    bool generated = false;
    for (const ListAndImage &each : lists) {
        if (!each.list)
            continue;
        const bool made = !each.image && appendGeneratedDisabledImage(toolbar, position);
        if (!made)
            appendButtonImage(each.list, each.image ? each.image : HANDLE(blankImage));
        generated = generated || made;
        if (position >= 0)
            insertImageListIcon(each.list, nullptr, position);
    }
    return generated;
}

bool insertNativeToolbarButton(ToolbarRecord *toolbar, TBBUTTON button, int position)
{
    int count = int(SendMessageW(toolbar->window, TB_BUTTONCOUNT, 0, 0));
    int at = position < 0 || position > count ? count : position;
    if (button.iBitmap != I_IMAGENONE)
        button.iBitmap = at;
    if (!SendMessageW(toolbar->window, TB_INSERTBUTTONW, WPARAM(at), reinterpret_cast<LPARAM>(&button)))
        return false;
    if (at < count)
        renumberButtonImages(toolbar, at + 1);
    return true;
}

bool insertPlaceholderButton(ToolbarRecord *toolbar, ToolbarButtonRecord *button, int position, int count, int width)
{
    TBBUTTON native = {};
    native.iBitmap = I_IMAGENONE;
    native.idCommand = button->commandId;
    native.fsState = 0;  // disabled: it takes no clicks
    native.fsStyle = 0;
    native.dwData = reinterpret_cast<DWORD_PTR>(button);
    native.iString = -1;
    if (!insertNativeToolbarButton(toolbar, native, position)) {
        discardToolbarButton(button, position >= 0 ? position : count);
        return false;
    }
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    info.cx = WORD(width);
    SendMessageW(toolbar->window, TB_SETBUTTONINFOW, WPARAM(button->commandId), reinterpret_cast<LPARAM>(&info));
    return true;
}

ToolbarButtonRecord *newToolbarButtonRecord(ToolbarRecord *toolbar, int32_t commandId)
{
    ToolbarButtonRecord &button = toolbarButtonList.append(ToolbarButtonRecord{});
    button.commandId = commandId;
    button.toolbarId = toolbar->id;
    button.toolbarWindow = toolbar->window;
    button.toolbar = toolbar;
    liveToolbarButtons().add(&button);
    return &button;
}

namespace {

// Frees a record whose button is gone: its hold on its command and the record.
void freeButtonRecord(ToolbarButtonRecord *button)
{
    releaseCommandId(button->commandId);
    liveToolbarButtons().remove(button);
    rt::removeElement(toolbarButtonList, button);
}

void removeButtonImages(ToolbarRecord *toolbar, int index)
{
    forgetKeptDisabledImages(toolbar);
    for (HIMAGELIST list : {toolbar->normalImages, toolbar->disabledImages, toolbar->hotImages})
        if (list)
            removeImageListImage(list, index);
}

}  // namespace

void discardToolbarButton(ToolbarButtonRecord *button, int imageIndex)
{
    if (imageIndex >= 0)
        removeButtonImages(button->toolbar, imageIndex);
    freeButtonRecord(button);
}

bool takeToolbarCommandId(ToolbarRecord *toolbar, int64_t requested, int32_t *command)
{
    if (requested == -1) {
        // Every button holds its command in the shared set, so a fresh ID is
        // none that a button of any toolbar (or a menu item) has.
        uint16_t fresh = allocateCommandId();
        if (!fresh)
            return false;
        *command = fresh;
        return true;
    }
    if (findToolbarButton(toolbar, int32_t(requested)))
        return false;
    holdCommandId(requested);
    *command = int32_t(requested);
    return true;
}

std::wstring plainToolbarText(const wchar_t *text)
{
    if (!text || !*text)
        return std::wstring();
    if (!wcschr(text, L'\\'))
        return text;
    MemoryDC dc;
    RECT box = {0, 0, 0, 0};
    return drawFormattedText(dc.get(), text, &box, nullptr, FORMATTEXT_STRIP | FORMATTEXT_MEASURE,
                             reinterpret_cast<HWND>(intptr_t(-1)));
}


namespace {

// Adds the plain text to the toolbar's strings; its index, -1 for none.
INT_PTR addToolbarString(HWND window, std::wstring plain)
{
    if (plain.empty())
        return -1;
    plain.push_back(L'\0');  // the list of strings ends with two zero characters
    return SendMessageW(window, TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(plain.c_str()));
}

// The sizes that follow every add: Office styles make buttons 3 pixels taller
// once per toolbar, image-only buttons take the size of the images.
void sizeButtonsAfterAdd(ToolbarRecord *toolbar)
{
    // A toolbar made plain and given TBSTYLE_FLAT afterwards can keep the
    // top margin of the plain style, its buttons 2 pixels lower than its
    // window is high, until its button size is set again.
    RECT first = {};
    if ((SendMessageW(toolbar->window, TB_GETSTYLE, 0, 0) & TBSTYLE_FLAT) &&
        SendMessageW(toolbar->window, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)) && first.top > 0)
        SendMessageW(toolbar->window, TB_SETBUTTONSIZE, 0, SendMessageW(toolbar->window, TB_GETBUTTONSIZE, 0, 0));
    if (isOfficeBarStyle(toolbar->uiStyle) && toolbar->buttonHeight == 0) {
        LRESULT size = SendMessageW(toolbar->window, TB_GETBUTTONSIZE, 0, 0);
        int height = HIWORD(size) + 3;
        SendMessageW(toolbar->window, TB_SETBUTTONSIZE, 0, MAKELPARAM(LOWORD(size), height));
        toolbar->buttonHeight = height;
    }
    if (toolbar->uiStyle == UISTYLE_IMAGEONLY && toolbar->normalImages) {
        IMAGEINFO info = {};
        if (ImageList_GetImageInfo(toolbar->normalImages, 0, &info)) {
            int width = info.rcImage.right - info.rcImage.left, height = info.rcImage.bottom - info.rcImage.top;
            // Padding first: the toolbar keeps a button at least as large as
            // its image plus the padding, so the old insets would widen it.
            SendMessageW(toolbar->window, TB_SETPADDING, 0, MAKELPARAM(0, 0));
            SendMessageW(toolbar->window, TB_SETBUTTONSIZE, 0, MAKELPARAM(width, height));
            toolbar->buttonHeight = height;
        }
    }
}

// The native toolbar lays itself out again at every insert and TB_AUTOSIZE,
// taking a DC of its own for each auto-sized button it measures. On a
// diverted toolbar every such DC, once released, composes the toolbar's area
// again, so adding n buttons one by one cost about n^2 compositions. An add
// therefore makes its native changes with the toolbar's drawing suspended
// (a DC taken meanwhile reports nothing) and then invalidates the toolbar
// once, as the insert itself does: it paints at its next WM_PAINT.
class SuspendedToolbarDrawing {
public:
    explicit SuspendedToolbarDrawing(const ToolbarRecord *toolbar)
    {
        const TrackedWindow *tracked = trackedWindowOf(toolbar->window);
        if (tracked && tracked->bufferOwner) {
            window = toolbar->window;
            SendMessageW(window, WM_SETREDRAW, 0, 0);
        }
    }
    ~SuspendedToolbarDrawing()
    {
        if (!window || !IsWindow(window))
            return;
        SendMessageW(window, WM_SETREDRAW, 1, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
    SuspendedToolbarDrawing(const SuspendedToolbarDrawing &) = delete;
    SuspendedToolbarDrawing &operator=(const SuspendedToolbarDrawing &) = delete;

private:
    HWND window = nullptr;
};

// The flags that choose options rather than window styles: WS_BORDER and
// WS_MAXIMIZE have these values and must not reach the window.
constexpr uint32_t TOOLBAR_OPTION_BITS = TOOLBAR_HIDECLIPPED | UISTYLE_OFFICE2003;

int32_t uiStyleOfFlags(uint32_t flags)
{
    if (flags & UISTYLE_IMAGEONLY)
        return UISTYLE_IMAGEONLY;
    if (flags & UISTYLE_OFFICE2003)
        return UISTYLE_OFFICE2003;
    if (flags & UISTYLE_OFFICE2007)
        return UISTYLE_OFFICE2007;
    return 0;
}

}  // namespace

// ---- CreateToolbar --------------------------------------------------------------------------

INT_PTR CreateToolbar(int id, HWND parent, int imageWidth, int imageHeight, int flags)
{
    if (id != -1)
        for (const ToolbarRecord &existing : toolbarList)
            if (existing.id == id)
                return 0;
    INT_PTR container = CreatePanelEx(Ostrel_Any, parent, 0, 0, 100, 100, toolbarContainerCallback);
    HWND containerWindow = container ? GetPanelExWindow(container, -1) : nullptr;
    if (!containerWindow)
        return 0;
    AddPanelExPage(reinterpret_cast<INT_PTR>(containerWindow), 0);
    HWND page = GetPanelExWindow(reinterpret_cast<INT_PTR>(containerWindow), 0);

    int64_t made = page ? rt::createToolbar(id, page) : 0;
    int64_t number = id == -1 ? made : id;
    HWND window = made ? rt::toolbarWindow(number) : nullptr;
    if (!window) {
        // Nothing holds the container but this call.
        if (made)
            rt::freeToolbar(number);
        FreePanelEx(reinterpret_cast<INT_PTR>(containerWindow));
        return 0;
    }

    // The native toolbar makes its font as it is made, and measures every
    // button with it: one the system refused (its GDI table full) would leave
    // the buttons measured without it for good. No toolbar then.
    if (!SendMessageW(window, WM_GETFONT, 0, 0) && rt::noteRefusalIfObjectsRefused()) {
        rt::freeToolbar(number);
        FreePanelEx(reinterpret_cast<INT_PTR>(containerWindow));
        return 0;
    }

    ToolbarRecord &toolbar = toolbarList.append(ToolbarRecord{});
    toolbar.id = int32_t(number);
    toolbar.window = window;
    toolbar.page = page;
    toolbar.rowCount = 1;
    toolbar.container = containerWindow;
    currentToolbarId = toolbar.id;

    const uint32_t options = uint32_t(flags);
    DWORD extended = TBSTYLE_EX_DRAWDDARROWS | ((options & TOOLBAR_HIDECLIPPED) ? TBSTYLE_EX_HIDECLIPPEDBUTTONS : 0);
    SendMessageW(window, TB_SETEXTENDEDSTYLE, 0, LPARAM(extended));
    DWORD style = DWORD(SendMessageW(window, TB_GETSTYLE, 0, 0));
    SendMessageW(window, TB_SETSTYLE, 0,
                 LPARAM(style | (options & ~TOOLBAR_OPTION_BITS) | TBSTYLE_TOOLTIPS | TBSTYLE_CUSTOMERASE));
    toolbar.styleFlags = options | TBSTYLE_TOOLTIPS;
    toolbar.uiStyle = uiStyleOfFlags(options);
    toolbar.disabledListStyle = toolbar.uiStyle;

    if (imageWidth != 0 || imageHeight != 0) {
        for (UINT get : {TB_GETIMAGELIST, TB_GETHOTIMAGELIST, TB_GETDISABLEDIMAGELIST})
            if (HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessageW(window, get, 0, 0)))
                ImageList_Destroy(old);
        // The lists grow by a row of images at a time: grown by one image,
        // a list copies all its images at each add.
        const int growth = 32;
        toolbar.normalImages = ImageList_Create(imageWidth, imageHeight, ILC_COLOR32 | ILC_MASK, 0, growth);
        toolbar.hotImages = ImageList_Create(imageWidth, imageHeight, ILC_COLOR32 | ILC_MASK, 0, growth);
        toolbar.disabledImages = ImageList_Create(imageWidth, imageHeight, ILC_COLOR32 | ILC_MASK, 0, growth);
        SendMessageW(window, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbar.normalImages));
        SendMessageW(window, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbar.hotImages));
        SendMessageW(window, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbar.disabledImages));
        // Lists the system refused (its GDI table full) would leave every
        // button of the toolbar without its images for good: no toolbar.
        if (!toolbar.normalImages || !toolbar.hotImages || !toolbar.disabledImages) {
            rt::noteSystemRefusal();
            FreeToolbar(number);
            return 0;
        }
    }

    // Made visible by its creation, which sends no WM_SHOWWINDOW: tell the
    // tracking, so that the composition of the page takes the toolbar in.
    if (TrackedWindow *tracked = trackedWindowOf(window))
        setTrackedWindowShown(tracked, (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);

    subclassBarHostWindow(page, true);
    installBarThreadHooks(GetWindowThreadProcessId(page, nullptr));
    {
        MenuLockHolder lock;
        ensureMenuItemFont();
    }
    return id == -1 ? INT_PTR(number) : reinterpret_cast<INT_PTR>(containerWindow);
}

// ---- Buttons ----------------------------------------------------------------------------------

int AddToolbarButton(int id, const wchar_t *text, HANDLE normal, HANDLE hot, HANDLE disabled, int flags)
{
    if (flags & BTNS_SEP)
        return addToolbarSeparator();
    ToolbarRecord *toolbar = currentToolbarRecord();
    int32_t command = 0;
    if (!toolbar || !takeToolbarCommandId(toolbar, id, &command))
        return 0;

    HANDLE normalIcon = normal ? normal : HANDLE(blankImage);
    HANDLE hotIcon = hot ? hot : normalIcon;
    const bool generate = !disabled && normalIcon != HANDLE(blankImage);

    int count = int(SendMessageW(toolbar->window, TB_BUTTONCOUNT, 0, 0));
    int position = toolbarAddPosition(count);
    const long refusedBefore = rt::systemRefusals();
    // Without a disabled image of its own the button's is made from the normal one.
    const bool generated = addToolbarButtonImages(toolbar, normalIcon, hotIcon,
                                                  disabled   ? disabled
                                                  : generate ? nullptr
                                                             : HANDLE(blankImage),
                                                  position);
    std::wstring plain = plainToolbarText(text);
    INT_PTR stringIndex = addToolbarString(toolbar->window, plain);

    ToolbarButtonRecord *button = newToolbarButtonRecord(toolbar, command);
    button->normalIcon = normalIcon;
    button->hotIcon = hot ? hot : HANDLE(blankImage);
    button->disabledIcon = disabled ? disabled : HANDLE(blankImage);
    button->disabledGenerated = generated ? 1 : 0;
    button->generatedStyle = toolbar->uiStyle;
    button->text = text ? text : L"";
    button->plainText = stringIndex >= 0 ? plain : std::wstring();
    // Images the system refused to copy (its GDI table full) would be blank
    // for good, the caller's images being theirs to free: no button.
    if (rt::systemRefusals() != refusedBefore) {
        discardToolbarButton(button, position >= 0 ? position : count);
        return 0;
    }

    TBBUTTON native = {};
    native.iBitmap = normalIcon == HANDLE(blankImage) ? I_IMAGENONE : 0;
    native.idCommand = command;
    native.fsState = TBSTATE_ENABLED;
    native.fsStyle = BYTE(flags);
    native.dwData = reinterpret_cast<DWORD_PTR>(button);
    native.iString = stringIndex;
    {
        SuspendedToolbarDrawing suspended(toolbar);
        if (!insertNativeToolbarButton(toolbar, native, position)) {
            discardToolbarButton(button, position >= 0 ? position : count);
            return 0;
        }
        SendMessageW(toolbar->window, TB_AUTOSIZE, 0, 0);
        sizeButtonsAfterAdd(toolbar);
    }
    layoutToolbarControls(toolbar);
    return command;
}

int AddToolbarTextButton(int id, const wchar_t *text, int flags)
{
    if (flags & BTNS_SEP)
        return addToolbarSeparator();
    if (currentToolbarId == -1)
        return 0;
    return AddToolbarButton(id, text, nullptr, nullptr, nullptr, flags);
}

int addToolbarSeparator()
{
    ToolbarRecord *toolbar = currentToolbarRecord();
    int32_t command = 0;
    if (!toolbar || !takeToolbarCommandId(toolbar, -1, &command))
        return 0;
    int count = int(SendMessageW(toolbar->window, TB_BUTTONCOUNT, 0, 0));
    int position = toolbarAddPosition(count);
    addToolbarButtonImages(toolbar, blankImage, blankImage, blankImage, position);

    ToolbarButtonRecord *button = newToolbarButtonRecord(toolbar, command);
    button->normalIcon = button->hotIcon = button->disabledIcon = NO_BUTTON_ICON;
    button->separator = 1;

    {
        SuspendedToolbarDrawing suspended(toolbar);
        if (!insertPlaceholderButton(toolbar, button, position, count, 6))
            return 0;
    }
    layoutToolbarControls(toolbar);
    return command;
}

int InsertToolbarButton(INT_PTR toolbar, int position, int id, const wchar_t *text, HANDLE normal, HANDLE hot,
                        HANDLE disabled, int flags)
{
    return insertIntoToolbar(toolbar, position,
                             [&] { return AddToolbarButton(id, text, normal, hot, disabled, flags); });
}

int InsertToolbarTextButton(INT_PTR toolbar, int position, int id, const wchar_t *text, int flags)
{
    return insertIntoToolbar(toolbar, position,
                             [&] { return AddToolbarButton(id, text, nullptr, nullptr, nullptr, flags); });
}

int InsertToolbarSeparator(INT_PTR toolbar, int position)
{
    return insertIntoToolbar(toolbar, position, [] { return addToolbarSeparator(); });
}

int RemoveToolbarButton(INT_PTR toolbarArgument, int buttonArgument, BYTE byIndex)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    int32_t command = buttonArgument;
    if (byIndex == 1) {
        TBBUTTON native = {};
        if (!SendMessageW(toolbar->window, TB_GETBUTTON, WPARAM(buttonArgument), reinterpret_cast<LPARAM>(&native)))
            return 0;
        command = native.idCommand;
    }
    ToolbarButtonRecord *button = findToolbarButton(toolbar, command);
    if (!button)
        return 0;
    removeFirstTooltip(command);
    int index = int(SendMessageW(toolbar->window, TB_COMMANDTOINDEX, WPARAM(command), 0));
    int result = 0;
    HWND hosted = nullptr;
    {
        // As for an insert: every button behind the removed one is given its
        // new image index, and each change would otherwise invalidate a
        // diverted toolbar once.
        SuspendedToolbarDrawing suspended(toolbar);
        result = int(SendMessageW(toolbar->window, TB_DELETEBUTTON, WPARAM(index), 0));
        if (result == 1) {
            removeButtonImages(toolbar, index);
            hosted = button->hostedWindow;
            freeButtonRecord(button);
            renumberButtonImages(toolbar, index);
        }
    }
    if (hosted && IsWindow(hosted)) {
        ShowWindow(hosted, SW_HIDE);
        SetParent(hosted, GetAncestor(hosted, GA_ROOT));
    }
    layoutToolbarControls(toolbar);
    return result;
}

int ChangeToolbarButton(INT_PTR toolbarArgument, int command, const wchar_t *text, HANDLE normal, HANDLE hot,
                        HANDLE disabled)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    ToolbarButtonRecord *button = findToolbarButton(toolbar, command);
    if (!button)
        return 0;
    HANDLE normalIcon = normal ? normal : HANDLE(blankImage);
    HANDLE hotIcon = hot ? hot : HANDLE(blankImage);
    const bool generate = !disabled && normalIcon != HANDLE(blankImage);

    int index = int(SendMessageW(toolbar->window, TB_COMMANDTOINDEX, WPARAM(command), 0));
    forgetKeptDisabledImages(toolbar);
    const struct {
        UINT get;
        HANDLE field;
        HANDLE image;
    } lists[] = {{TB_GETIMAGELIST, button->normalIcon, normalIcon},
                 {TB_GETHOTIMAGELIST, button->hotIcon, hotIcon},
                 {TB_GETDISABLEDIMAGELIST, button->disabledIcon, disabled ? disabled : HANDLE(blankImage)}};
    HIMAGELIST shown[3] = {};
    bool generated = false;
    for (size_t i = 0; i < 3; ++i) {
        HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar->window, lists[i].get, 0, 0));
        if (!list || lists[i].field == NO_BUTTON_ICON || index < 0)
            continue;
        shown[i] = list;
        // A generated disabled image is made from the normal image the list
        // now holds: from its pixels, or through an icon where they cannot be
        // read (lists the program gave the toolbar, of another depth).
        std::vector<uint32_t> pixels;
        if (i == 2 && generate && disabledPixelsOf(toolbar, shown[0], index, &pixels) &&
            replaceImageListPixels(list, {index}, pixels)) {
            generated = true;
            continue;
        }
        if (i == 2 && generate && shown[0] && pixels.empty()) {
            if (HICON icon = disabledImageFromList(shown[0], index, toolbar->uiStyle)) {
                generated = replaceImageListIcon(list, index, icon) >= 0;
                DestroyIcon(icon);
                if (generated)
                    continue;
            }
        }
        replaceButtonImage(list, index, lists[i].image);
    }
    if (generated) {
        button->disabledGenerated = 1;
        button->generatedStyle = toolbar->uiStyle;
    } else {
        button->disabledGenerated = 0;
        button->generatedStyle = 0;
    }

    button->text = text ? text : L"";
    std::wstring plain = plainToolbarText(text);
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<wchar_t *>(plain.c_str());
    if (button->normalIcon != NO_BUTTON_ICON && index >= 0) {
        // The native drawing shows the image only while the button names it.
        info.dwMask |= TBIF_IMAGE;
        info.iImage = normalIcon == HANDLE(blankImage) ? I_IMAGENONE : index;
    }
    SendMessageW(toolbar->window, TB_SETBUTTONINFOW, WPARAM(command), reinterpret_cast<LPARAM>(&info));
    button->plainText = plain;
    // A new text may widen or narrow the button.
    if (auto syncBandIdealWidth = toolbarRebarBranches.syncBandIdealWidth.load())
        syncBandIdealWidth(toolbar->window);
    return 1;
}

// ---- Other functions ---------------------------------------------------------------------------

int DisableToolbarButton(INT_PTR toolbarArgument, int command, int disable)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!findToolbarButton(toolbar, command))
        return 0;
    rt::enableToolbarButton(toolbar->id, command, disable == 0);
    return 1;
}

int HideToolbarButton(INT_PTR toolbarArgument, int command, int hide)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    ToolbarButtonRecord *button = findToolbarButton(toolbar, command);
    if (!button)
        return 0;
    BYTE hidden = LOBYTE(hide);
    int result = int(SendMessageW(toolbar->window, TB_HIDEBUTTON, WPARAM(command), MAKELPARAM(hidden, 0)));
    if (result == 1 && button->hostedWindow)
        ShowWindow(button->hostedWindow, hidden ? SW_HIDE : SW_SHOW);
    layoutToolbarControls(toolbar);
    return result;
}

int SetToolbarButtonChecked(INT_PTR toolbarArgument, int command, int check)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!findToolbarButton(toolbar, command))
        return 0;
    return int(SendMessageW(toolbar->window, TB_CHECKBUTTON, WPARAM(command), MAKELPARAM(LOBYTE(check) != 0, 0)));
}

int SetToolbarButtonTooltip(INT_PTR toolbarArgument, int command, const wchar_t *text)
{
    if (!findToolbar(toolbarArgument))
        return 0;
    ToolbarTooltip *tip = findToolbarTooltip(command);
    if (!tip) {
        tip = &toolbarTooltipList.append(ToolbarTooltip{});
        tip->commandId = command;
    }
    tip->text = text ? text : L"";
    return 1;
}

int SetToolbarButtonHeight(INT_PTR toolbarArgument, int height)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    int result = int(SendMessageW(toolbar->window, TB_SETBUTTONSIZE, 0, MAKELPARAM(0, height)));
    if (result == 1)
        layoutToolbarControls(toolbar);
    return result;
}

int GetToolbarButtonHeight(INT_PTR toolbarArgument)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    return HIWORD(SendMessageW(toolbar->window, TB_GETBUTTONSIZE, 0, 0));
}

int GetToolbarButtonWidth(INT_PTR toolbarArgument, int command)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    if (SendMessageW(toolbar->window, TB_GETBUTTONINFOW, WPARAM(command), reinterpret_cast<LPARAM>(&info)) == -1)
        return 0;
    return int16_t(info.cx);
}

int SetToolbarTooltipDelays(INT_PTR toolbarArgument, int initial, int autoPop, int reshow)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    HWND tooltip = reinterpret_cast<HWND>(SendMessageW(toolbar->window, TB_GETTOOLTIPS, 0, 0));
    const struct {
        int value;
        WPARAM which;
    } delays[] = {{initial, TTDT_INITIAL}, {autoPop, TTDT_AUTOPOP}, {reshow, TTDT_RESHOW}};
    for (const auto &delay : delays)
        if (delay.value && tooltip)
            SendMessageW(tooltip, TTM_SETDELAYTIME, delay.which, MAKELPARAM(delay.value, 0));
    return 1;
}

int SetToolbarUIStyle(INT_PTR toolbarArgument, int uiStyle)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    toolbar->uiStyle = uiStyle;
    HWND window = toolbar->window;
    refreshDisabledImages(toolbar->id, DisabledImageRefresh::ButtonsOfToolbar);
    RedrawWindow(GetAncestor(window, GA_ROOT), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return 1;
}

int DisableToolbarTheme(INT_PTR toolbarArgument)
{
    if (windowsVersion < 70)
        return 0;
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!toolbar)
        return 0;
    if (!uxThemeModule || !setWindowThemeProc)
        return 1;
    setWindowThemeProc(toolbar->window, L"", L"");
    if (isOfficeBarStyle(toolbar->uiStyle)) {
        LRESULT size = SendMessageW(toolbar->window, TB_GETBUTTONSIZE, 0, 0);
        int height = HIWORD(size) + 3;
        SendMessageW(toolbar->window, TB_SETBUTTONSIZE, 0, MAKELPARAM(LOWORD(size), height));
        toolbar->buttonHeight = height;
    }
    return 1;
}

HWND GetToolbarHandle(int id)
{
    for (const ToolbarRecord &toolbar : toolbarList)
        if (toolbar.id == id)
            return toolbar.window;
    return nullptr;
}

// ---- FreeToolbar -----------------------------------------------------------------------------------

namespace {

// A toolbar whose records are gone, with the windows its buttons hosted: what
// is left to do with window calls once menuLock is free.
struct UnlinkedToolbar {
    ToolbarRecord record;
    std::vector<HWND> hostedWindows;
};

// Under menuLock: removes the toolbar's button records with their first
// tooltips and the menu-button links of its window.
UnlinkedToolbar unlinkToolbar(ToolbarRecord *toolbar)
{
    UnlinkedToolbar unlinked{*toolbar, {}};
    for (auto it = toolbarButtonList.begin(); it != toolbarButtonList.end();) {
        ToolbarButtonRecord *button = &*it++;
        if (button->toolbar != toolbar)
            continue;
        removeFirstTooltip(button->commandId);
        if (button->hostedWindow)
            unlinked.hostedWindows.push_back(button->hostedWindow);
        freeButtonRecord(button);
    }
    removeMenuButtonLinks(toolbar->window);
    return unlinked;
}

// With menuLock free: ShowWindow, SetParent and DestroyWindow send messages,
// and a window procedure may wait for a thread that wants menuLock.
void releaseToolbarWindows(const UnlinkedToolbar &toolbar)
{
    for (HWND hosted : toolbar.hostedWindows)
        if (IsWindow(hosted)) {
            ShowWindow(hosted, SW_HIDE);
            SetParent(hosted, GetAncestor(hosted, GA_ROOT));
        }
    // The window goes before the image lists it draws from.
    if (rt::isToolbar(toolbar.record.id) && rt::toolbarWindow(toolbar.record.id) == toolbar.record.window)
        rt::freeToolbar(toolbar.record.id);
    for (HIMAGELIST list : {toolbar.record.normalImages, toolbar.record.hotImages, toolbar.record.disabledImages})
        if (list)
            ImageList_Destroy(list);
    for (const ToolbarRecord::KeptDisabledImages &kept : toolbar.record.keptDisabledImages)
        ImageList_Destroy(kept.list);
}

}  // namespace

int FreeToolbar(INT_PTR toolbarArgument)
{
    std::vector<UnlinkedToolbar> unlinked;
    bool found = false;
    {
        MenuLockHolder lock;
        for (auto it = toolbarList.begin(); it != toolbarList.end();) {
            ToolbarRecord *toolbar = &*it++;
            if (toolbarArgument != -1 && findToolbar(toolbarArgument) != toolbar)
                continue;
            unlinked.push_back(unlinkToolbar(toolbar));
            rt::removeElement(toolbarList, toolbar);
            found = true;
            if (toolbarArgument != -1)
                break;
        }
    }
    for (const UnlinkedToolbar &toolbar : unlinked)
        releaseToolbarWindows(toolbar);
    return toolbarArgument == -1 || found ? 1 : 0;
}

// ---- Layout and the container callback --------------------------------------------------------------

void layoutToolbarControls(ToolbarRecord *toolbar)
{
    if (!toolbar)
        return;
    // Window calls below send messages: the hosted windows are taken first.
    struct Hosted {
        int32_t command;
        HWND window;
        RECT margins;
    };
    std::vector<Hosted> hosted;
    for (const ToolbarButtonRecord &button : toolbarButtonList)
        if (button.toolbarWindow == toolbar->window && button.hostedWindow)
            hosted.push_back({button.commandId,
                              button.hostedWindow,
                              {button.leftMargin, button.topMargin, button.rightMargin, button.bottomMargin}});
    for (const Hosted &each : hosted) {
        int index = int(SendMessageW(toolbar->window, TB_COMMANDTOINDEX, WPARAM(each.command), 0));
        RECT item = {};
        SendMessageW(toolbar->window, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
        int height = item.bottom - item.top - each.margins.bottom;
        SetWindowPos(each.window, nullptr, item.left + each.margins.left, item.top + each.margins.top,
                     item.right - item.left - each.margins.left - each.margins.right, height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        wchar_t className[16];
        if (GetClassNameW(each.window, className, 16) > 0 && wcscmp(className, L"ComboBox") == 0)
            SendMessageW(each.window, CB_SETITEMHEIGHT, WPARAM(-1), height - 6);
    }

    RECT client = {};
    HWND parent = GetParent(toolbar->container);
    GetClientRect(parent, &client);
    SIZE ideal = {client.right - client.left, 0};
    SendMessageW(toolbar->window, TB_GETIDEALSIZE, TRUE, reinterpret_cast<LPARAM>(&ideal));
    // Some toolbars put their buttons below a top margin that the ideal
    // height leaves out: the container is as tall as the last row's bottom
    // plus that margin again, so that no button is cut.
    const int buttons = int(SendMessageW(toolbar->window, TB_BUTTONCOUNT, 0, 0));
    if (buttons > 0) {
        RECT first = {}, last = {};
        SendMessageW(toolbar->window, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        SendMessageW(toolbar->window, TB_GETITEMRECT, WPARAM(buttons - 1), reinterpret_cast<LPARAM>(&last));
        if (first.top > 0 && last.bottom + first.top > ideal.cy)
            ideal.cy = last.bottom + first.top;
    }
    const RECT wanted = {0, 0, client.right - client.left, ideal.cy};
    // A container already in place, at that size and on top of its siblings
    // (the usual case after an add) is left alone: SetWindowPos would still
    // send its messages, and the tracking composes the container's area
    // again at every request of a place in the z-order. Its rectangle is
    // read from its tracking record, which follows every move.
    const TrackedWindow *tracked = trackedWindowOf(toolbar->container);
    const bool inPlace =
        tracked && EqualRect(&tracked->windowRect, &wanted) && GetWindow(parent, GW_CHILD) == toolbar->container;
    if (!inPlace) {
        RECT before = {};
        GetWindowRect(toolbar->container, &before);
        SetWindowPos(toolbar->container, HWND_TOP, 0, 0, wanted.right, wanted.bottom, SWP_NOOWNERZORDER | SWP_NOREDRAW);
        // Moved without a redraw (adds come in runs): a container that changed
        // size is painted whole, toolbar included, at its next paint.
        if (before.right - before.left != wanted.right || before.bottom - before.top != wanted.bottom)
            RedrawWindow(toolbar->container, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    }
    if (toolbar->menuBar == 1)
        layoutMenuBar(toolbar->window);
    if (auto syncBandIdealWidth = toolbarRebarBranches.syncBandIdealWidth.load())
        syncBandIdealWidth(toolbar->window);
}

LRESULT CALLBACK toolbarContainerCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The internal commands of menu-bar titles (a title chosen with the
    // toolbar's own keys) stop here.
    if (message == WM_COMMAND)
        return isMenuBarTitleCommand(reinterpret_cast<HWND>(lParam), LOWORD(wParam)) ? 1 : 0;
    // Only a WM_SIZE can give anything but 0: the other messages take the
    // container's default handling without a look-up.
    if (message != WM_SIZE)
        return 0;
    HANDLE record = GetPropW(window, MAKEINTATOM(panelExPageAtom));
    if (!record)
        record = GetPropW(window, MAKEINTATOM(panelExAtom));
    if (!record)
        return 0;
    // The first child of a toolbar container is its page, so this stays 0 in
    // practice: a container that held its toolbar directly would take the
    // height it is given.
    if (findToolbarOfWindow(GetWindow(window, GW_CHILD)))
        return HIWORD(lParam);
    return 0;
}
