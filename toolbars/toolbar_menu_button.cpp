// toolbar_menu_button.cpp - toolbar buttons that drop a toolkit menu down:
// AddToolbarMenuButton, InsertToolbarMenuButton, SetToolbarButtonMenu, and
// the link records that tie a button to its menu.
//
// A menu button is an ordinary drop-down button (BTNS_DROPDOWN, the arrow
// part opens the menu; or BTNS_WHOLEDROPDOWN, the whole button). Its link is
// a MenuRecord (kind MenuButton) with the toolbar window, the button's command
// and the native menu to open. The link names the linked toolkit menu by that
// menu's ID together with its native menu and finds it again when the button
// drops down (menuToShowForLink), never by address: FreeMenu may free the
// menu while the button lives, and a freed menu then simply opens nothing.
// FreeToolbar removes the links of its toolbar, so that a later window with
// the same handle does not inherit them.
#include "toolbars/toolbar.h"
#include "menus/menus_for_toolbars.h"
#include "barhost/bar_host_seam.h"
#include "core/control_ids.h"

namespace {

// The toolkit menu a menu argument names (its ID or native menu); links are
// no menus of their own and are passed over.
MenuRecord *findLinkableMenu(int64_t menu)
{
    for (MenuRecord &record : menuList)
        if (record.kind != MenuRecordKind::MenuButton &&
            (int64_t(record.id) == menu || (record.handle && reinterpret_cast<intptr_t>(record.handle) == menu)))
            return &record;
    return nullptr;
}

// What a link is set to: the native menu, how to find the record again, and its style.
struct LinkTarget {
    HMENU handle;
    int64_t source;
    int32_t sourceId;
    int32_t uiStyle;
};

LinkTarget linkTargetOf(int64_t menu, int64_t sourceWithoutRecord)
{
    if (MenuRecord *record = findLinkableMenu(menu))
        return {record->handle, MENU_SOURCE_RECORD, record->id, record->uiStyle};
    return {reinterpret_cast<HMENU>(intptr_t(menu)), sourceWithoutRecord, 0, 0};
}

}  // namespace


void removeMenuButtonLinks(HWND toolbarWindow)
{
    for (auto it = menuList.begin(); it != menuList.end();) {
        MenuRecord *record = &*it++;
        if (record->kind != MenuRecordKind::MenuButton || record->barToolbar != toolbarWindow)
            continue;
        // The link's ID was never handed out: nothing else can name it.
        releaseControlId(record->id);
        discardMenuRecord(record);
    }
}

int AddToolbarMenuButton(int id, INT_PTR menu, const wchar_t *text, HANDLE normal, HANDLE hot, HANDLE disabled,
                         int flags)
{
    if (!(flags & (BTNS_WHOLEDROPDOWN | BTNS_DROPDOWN)))
        flags |= BTNS_DROPDOWN;
    int command = AddToolbarButton(id, text, normal, hot, disabled, flags);
    if (!command)
        return 0;
    ToolbarRecord *toolbar = currentToolbarRecord();
    if (!toolbar)
        return 0;
    HWND window = toolbar->window, page = toolbar->page;

    MenuLockHolder lock;
    ControlIdEntry *entry = allocateControlId(Ostrel_Any);
    if (!entry) {
        // allocateControlId has said why; a button that could never open its menu is taken out again.
        lock.release();
        RemoveToolbarButton(reinterpret_cast<INT_PTR>(window), command, 0);
        return 0;
    }
    LinkTarget target = linkTargetOf(menu, MENU_SOURCE_NONE);
    MenuRecord link;
    link.id = int32_t(entry->id);
    link.ownerWindow = nullptr;
    link.barToolbar = window;
    link.handle = target.handle;
    link.titleButtonId = command;
    link.sourceMenu = target.source;
    link.sourceMenuId = target.sourceId;
    link.kind = MenuRecordKind::MenuButton;
    link.uiStyle = target.uiStyle;
    addMenuRecord(link);
    lock.release();
    subclassBarHostWindow(page, true);
    return command;
}

int InsertToolbarMenuButton(INT_PTR toolbar, int position, int id, INT_PTR menu, const wchar_t *text, HANDLE normal,
                            HANDLE hot, HANDLE disabled, int flags)
{
    return insertIntoToolbar(toolbar, position,
                             [&] { return AddToolbarMenuButton(id, menu, text, normal, hot, disabled, flags); });
}

int SetToolbarButtonMenu(INT_PTR toolbarArgument, int command, INT_PTR menu)
{
    ToolbarRecord *toolbar = findToolbar(toolbarArgument);
    if (!findToolbarButton(toolbar, command))
        return 0;
    MenuLockHolder lock;
    LinkTarget target = linkTargetOf(menu, MENU_SOURCE_SELF);
    for (MenuRecord &record : menuList) {
        if (record.kind != MenuRecordKind::MenuButton || record.barToolbar != toolbar->window ||
            record.titleButtonId != command)
            continue;
        record.handle = target.handle;
        record.sourceMenu = target.source;
        record.sourceMenuId = target.sourceId;
        return 1;
    }
    return 0;
}
