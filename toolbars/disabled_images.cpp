// disabled_images.cpp - refreshDisabledImages: the disabled images the toolkit
// generated from normal images, made anew in their UI style after the style
// or the palette changed. The menu items' part, and the function that makes
// one disabled image, are the menus' (menus/menu.cpp).
//
//   mode                target              menu items                      toolbar buttons
//   Everything          -                   every eligible one              every eligible one
//   ItemsOfMenuRecord   MenuRecord address  of that record, style changed   -
//   ItemsOfMenu         native menu handle  of that menu, style changed     -
//   EveryToolbarButton  -                   -                               every eligible one
//   ButtonsOfToolbar    toolbar id          -                               of that toolbar, style changed
//
// Eligible: a menu item with its own normal image and no own disabled image;
// a toolbar button whose disabled image was generated. A toolbar keeps its
// disabled list of each style it leaves (ButtonsOfToolbar), and a switch back
// to that style sets the kept list; any change of its images, and a palette
// change (Everything, EveryToolbarButton), drops what was kept. Cursors of
// the lists stay where they are.
#include "menus/menus_for_toolbars.h"
#include "toolbars/toolbar.h"
#include "core/image_adjust.h"
#include "core/image_convert.h"

#include <algorithm>
#include <vector>

namespace {

// Replaces image `to` of `list` with the disabled form of image `from` of
// `source` in the style.
void regenerate(HIMAGELIST source, int from, HIMAGELIST list, int to, int32_t style)
{
    if (HICON disabled = disabledImageFromList(source, from, style)) {
        ImageList_ReplaceIcon(list, to, disabled);
        DestroyIcon(disabled);
    }
}

// Makes the disabled images at the indices anew from the normal images as
// their list holds them, in the toolbar's style, and puts them in with one
// add of the whole disabled list. False when the lists could not be read back
// (nothing changed then).
bool regenerateAll(const ToolbarRecord &toolbar, const std::vector<int> &indices)
{
    std::vector<uint32_t> normal;
    const int count = ImageList_GetImageCount(toolbar.normalImages);
    int cx = 0, cy = 0;
    if (count < 1 || !ImageList_GetIconSize(toolbar.normalImages, &cx, &cy) ||
        !readImageListImages(toolbar.normalImages, 0, count, &normal))
        return false;
    const size_t size = size_t(cx) * size_t(cy);
    std::vector<uint32_t> made;
    made.reserve(size * indices.size());
    for (int index : indices) {
        if (index >= count)
            return false;
        made.insert(made.end(), normal.begin() + long(size * size_t(index)),
                    normal.begin() + long(size * size_t(index + 1)));
    }
    applyDisabledLook(made.data(), made.size(), toolbar.uiStyle);
    return replaceImageListPixels(toolbar.disabledImages, indices, made);
}

// ButtonsOfToolbar, a toolbar whose style changed: its list for the new style when one
// was kept (the current list is kept for the style it is in), answering
// true; else false, after keeping a copy of the current list when all its
// generated images are in one style, so that the images are made once per
// style. Making an image (reading the normal image, the new image, putting it
// into the list) costs milliseconds each where swapping lists costs nothing.
bool switchToKeptList(ToolbarRecord *toolbar)
{
    const int32_t style = toolbar->uiStyle, current = toolbar->disabledListStyle;
    if (!toolbar->disabledImages || style == current)
        return false;
    for (const ToolbarButtonRecord &button : toolbarButtonList)
        if (button.toolbar == toolbar && button.disabledGenerated && button.generatedStyle != current)
            return false;  // mixed: nothing to keep or to switch to
    std::vector<ToolbarRecord::KeptDisabledImages> &kept = toolbar->keptDisabledImages;
    auto found = std::find_if(kept.begin(), kept.end(), [style](const auto &k) { return k.style == style; });
    if (found == kept.end()) {
        if (HIMAGELIST copy = ImageList_Duplicate(toolbar->disabledImages))
            kept.push_back({current, copy});
        return false;
    }
    HIMAGELIST list = found->list;
    found->list = toolbar->disabledImages;
    found->style = current;
    toolbar->disabledImages = list;
    SendMessageW(toolbar->window, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    toolbar->disabledListStyle = style;
    for (ToolbarButtonRecord &button : toolbarButtonList)
        if (button.toolbar == toolbar && button.disabledGenerated)
            button.generatedStyle = style;
    return true;
}

void refreshToolbarButtons(int64_t target, DisabledImageRefresh mode)
{
    if (mode == DisabledImageRefresh::ButtonsOfToolbar) {
        ToolbarRecord *toolbar = findToolbar(target);
        if (!toolbar || switchToKeptList(toolbar))
            return;
    } else {
        // A palette change alters what every style makes.
        for (ToolbarRecord &toolbar : toolbarList)
            forgetKeptDisabledImages(&toolbar);
    }
    for (ToolbarRecord &toolbar : toolbarList) {
        if (!toolbar.normalImages || !toolbar.disabledImages ||
            (mode == DisabledImageRefresh::ButtonsOfToolbar && toolbar.id != target))
            continue;
        std::vector<int> indices;
        for (ToolbarButtonRecord &button : toolbarButtonList) {
            if (button.toolbar != &toolbar || !button.disabledGenerated ||
                (mode == DisabledImageRefresh::ButtonsOfToolbar && button.generatedStyle == toolbar.uiStyle))
                continue;
            int index = int(SendMessageW(toolbar.window, TB_COMMANDTOINDEX, WPARAM(button.commandId), 0));
            if (index < 0)
                continue;
            indices.push_back(index);
            button.generatedStyle = toolbar.uiStyle;
        }
        if (!indices.empty() && !regenerateAll(toolbar, indices))
            for (int index : indices)
                regenerate(toolbar.normalImages, index, toolbar.disabledImages, index, toolbar.uiStyle);
    }
    for (ToolbarRecord &toolbar : toolbarList)
        if (mode != DisabledImageRefresh::ButtonsOfToolbar || toolbar.id == target)
            toolbar.disabledListStyle = toolbar.uiStyle;
}

}  // namespace

int refreshDisabledImages(int64_t target, DisabledImageRefresh mode)
{
    const bool items = mode == DisabledImageRefresh::Everything || mode == DisabledImageRefresh::ItemsOfMenuRecord ||
                       mode == DisabledImageRefresh::ItemsOfMenu;
    const bool buttons = mode == DisabledImageRefresh::Everything || mode == DisabledImageRefresh::EveryToolbarButton ||
                         mode == DisabledImageRefresh::ButtonsOfToolbar;
    if (items)
        refreshMenuItemDisabledImages(target, mode);
    if (buttons && !toolbarButtonList.empty())
        refreshToolbarButtons(target, mode);
    return 0;
}
