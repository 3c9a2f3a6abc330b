// toolbars_for_bars.h - what both other bar folders (menus/, rebars/) use of
// the toolbars: the toolbar records and their list, a button's text, and the
// menu a menu button's link opens. Reached only through toolbars_for_menus.h and toolbars_for_rebars.h,
// which include it.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include <vector>
#include "runtime/cursor_list.h"

struct MenuRecord;

// ---- Records (toolbar.cpp) ------------------------------------------------------------

struct ToolbarRecord {
    int32_t id = 0;                       // runtime toolbar number; the toolbar's id
    HWND window = nullptr;                // the ToolbarWindow32
    HWND page = nullptr;                  // page 0 of the container: the toolbar's parent, subclassed
    uint32_t styleFlags = 0;              // the flags given to CreateToolbar, with TBSTYLE_TOOLTIPS
    HIMAGELIST normalImages = nullptr;    // owned; 0 for a toolbar made without an image size
    HIMAGELIST hotImages = nullptr;       // owned; 0 likewise
    HIMAGELIST disabledImages = nullptr;  // owned; 0 likewise
    // (ours) Copies of the disabled list made in other UI styles, owned: a
    // style switch back sets the kept list instead of making every generated
    // image again. Valid while no image changes (every change forgets them);
    // disabledListStyle is the style the current list's generated images are in.
    struct KeptDisabledImages {
        int32_t style;
        HIMAGELIST list;
    };
    std::vector<KeptDisabledImages> keptDisabledImages;
    int32_t disabledListStyle = 0;
    int32_t buttonHeight = 0;  // 0 until an Office (+3) or image-only size was set
    int32_t uiStyle = 0;       // 0, UISTYLE_WHIDBEY, UISTYLE_OFFICE2003/2007, UISTYLE_IMAGEONLY
    uint8_t menuBar = 0;       // 1 for the toolbar of a menu bar
    int32_t rowCount = 1;      // rows of a wrapped toolbar, kept by the rebar code
    HWND container = nullptr;  // the container PanelEx window (outlives the toolbar)
    // (ours) The paint cycle's area (the rectangle of CDDS_PREPAINT, toolbar
    // client coordinates; empty: the whole toolbar) and the part of the
    // toolbar whose background was refreshed in the cycle so far (emptied
    // when a cycle starts).
    RECT paintArea = {};
    RECT refreshedBackground = {};
};

extern rt::CursorList<ToolbarRecord> toolbarList;

// The text of the button with that command as the toolbar holds it (a menu
// title's with its "&"), asked of the toolbar window; empty for none.
std::wstring toolbarButtonText(HWND toolbar, int command);

// ---- Menu-button links (toolbar_menu_button.cpp) --------------------------------------

// The record a menu-button link opens when dropped down (menuLock held): the
// linked toolkit menu while it still exists, the link itself for a native menu
// no record knew, or 0 when nothing opens.
MenuRecord *menuToShowForLink(MenuRecord *link);
