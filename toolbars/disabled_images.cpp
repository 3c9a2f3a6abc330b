// disabled_images.cpp - refreshDisabledImages: the disabled images the toolkit
// generated from normal images, made anew in their UI style after the style
// or the palette changed.
//
//   mode  target                 menu items                       toolbar buttons
//   0     -                      every eligible one               every eligible one
//   1     MenuRecord address     of that record, style changed    -
//   2     native menu handle     of that menu, style changed      -
//   3     -                      -                                every eligible one
//   4     toolbar id             -                                of that toolbar, style changed
//
// Eligible: a menu item with its own normal image and no own disabled image;
// a toolbar button whose disabled image was generated. The menu scroll thread
// changes menu items while it runs, so the items are walked under menuLock
// (taken again by the mode-2 caller, which holds it). Cursors of the lists
// stay where they are.
#include "menus/menus_for_toolbars.h"
#include "toolbars/toolbar.h"
#include "core/image_adjust.h"

namespace {

// Replaces image `to` of `list` with the disabled form of image `from` of
// `source` in the style.
void regenerate(HIMAGELIST source, int from, HIMAGELIST list, int to, int32_t style)
{
    HICON normal = ImageList_GetIcon(source, from, ILD_TRANSPARENT);
    if (!normal)
        return;
    if (HICON disabled = createDisabledImage(normal, style)) {
        ImageList_ReplaceIcon(list, to, disabled);
        DestroyIcon(disabled);
    }
    DestroyIcon(normal);
}

void refreshMenuItems(int64_t target, int mode)
{
    MenuLockHolder lock;
    for (MenuItemRecord &item : menuItemList) {
        if (item.normalImage != 255 || item.disabledImage == 255 || !item.imageList)
            continue;
        if (!isMenuRecord(item.menuRecord))
            continue;
        const int32_t style = item.menuRecord->uiStyle;
        if (mode == 1 && (reinterpret_cast<intptr_t>(item.menuRecord) != target || item.generatedStyle == style))
            continue;
        if (mode == 2 && (reinterpret_cast<intptr_t>(item.menu) != target || item.generatedStyle == style))
            continue;
        regenerate(item.imageList, 0, item.imageList, 2, style);
        item.generatedStyle = style;
    }
}

void refreshToolbarButtons(int64_t target, int mode)
{
    for (ToolbarButtonRecord &button : toolbarButtonList) {
        ToolbarRecord *toolbar = button.toolbar;
        if (!button.disabledGenerated || !toolbar || !toolbar->normalImages || !toolbar->disabledImages)
            continue;
        if (mode == 4 && (button.toolbarId != target || button.generatedStyle == toolbar->uiStyle))
            continue;
        int index = int(SendMessageW(toolbar->window, TB_COMMANDTOINDEX, WPARAM(button.commandId), 0));
        if (index < 0)
            continue;
        regenerate(toolbar->normalImages, index, toolbar->disabledImages, index, toolbar->uiStyle);
        button.generatedStyle = toolbar->uiStyle;
    }
}

}  // namespace

int refreshDisabledImages(int64_t target, int mode)
{
    if (mode >= 0 && mode <= 2)
        refreshMenuItems(target, mode);
    if ((mode == 0 || mode == 3 || mode == 4) && !toolbarButtonList.empty())
        refreshToolbarButtons(target, mode);
    return 0;
}
