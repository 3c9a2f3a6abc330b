// toolbars_for_rebars.h - what the rebars use of the toolbars: a band that
// holds a toolkit toolbar sizes its rows from the toolbar's record, and the
// chevron menu lists the band's clipped buttons, a menu button among them
// opening the menu its link names. findToolbar (toolbars/toolbar.h) finds a
// band's toolbar by id or window.
//
// A file of rebars/ includes this header, never another header of toolbars/.
#pragma once
#include <windows.h>
#include "toolbars/toolbar.h"
#include "runtime/cursor_list.h"

struct MenuRecord;

extern rt::CursorList<ToolbarRecord> toolbarList;
// The record a menu-button link opens when dropped down (menuLock held): the
// linked toolkit menu while it still exists, the link itself for a native menu
// no record knew, or 0 when nothing opens.
MenuRecord *menuToShowForLink(MenuRecord *link);
