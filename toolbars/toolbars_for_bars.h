// toolbars_for_bars.h - what both other bar folders (menus/, rebars/) use of
// the toolbars: the list of toolbar records and the menu a menu button's link
// opens. Reached only through toolbars_for_menus.h and toolbars_for_rebars.h,
// which include it.
#pragma once
#include "runtime/cursor_list.h"

struct MenuRecord;
struct ToolbarRecord;

// ---- Records (toolbar.cpp) ------------------------------------------------------------

extern rt::CursorList<ToolbarRecord> toolbarList;

// ---- Menu-button links (toolbar_menu_button.cpp) --------------------------------------

// The record a menu-button link opens when dropped down (menuLock held): the
// linked toolkit menu while it still exists, the link itself for a native menu
// no record knew, or 0 when nothing opens.
MenuRecord *menuToShowForLink(MenuRecord *link);
