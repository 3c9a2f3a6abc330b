// toolbars_for_rebars.h - what the rebars use of the toolbars: a band that
// holds a toolkit toolbar sizes its rows from the toolbar's record, and the
// chevron menu lists the band's clipped buttons. It also holds the table
// through which the toolbars, standing below the rebars, reach them.
//
// A file of rebars/ includes this header, never another header of toolbars/.
// The menus stand below the toolbars and include none of their headers.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <cstdint>
#include <vector>
#include "runtime/cursor_list.h"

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

// The toolbar whose id (sign-extended) or window is the argument; 0 for none.
ToolbarRecord *findToolbar(int64_t toolbar);

// ---- The table of the rebars ----------------------------------------------------------

// The toolbars stand below the rebars: a toolbar in a band of a toolkit rebar
// takes the band's look and gives the band its ideal width, but the toolbars
// include no header of rebars/ and link to none of its names. The rebars
// fill this table in from their row of the toolkit's start
// (rebars/rebar_lifecycle.cpp); a field is 0 until then, and the toolbars do
// without it, as they would with no rebar listed. Atomic for the reason the
// bar host's fields are (barhost/bar_host_seam.h).
enum class RebarLookup {
    Window,          // the window given is the rebar's
    ParentOfWindow,  // the window's parent is (asked only when a rebar is listed)
};
struct ToolbarRebarBranches {
    // The UI style of the listed rebar whose window is the one named, when that
    // style is not 0; 0 otherwise.
    std::atomic<int64_t (*)(HWND window, RebarLookup which)> styledRebarStyle{nullptr};
    // Measures the monitors when they were never measured: the Office
    // backgrounds are as wide as the widest monitor seen (plus 4).
    std::atomic<void (*)()> measureWidestMonitorOnce{nullptr};
    // A toolbar standing in a band of a toolkit rebar gives the band the width
    // its buttons take as the band's ideal width, which decides whether the
    // band shows its chevron; called after every change of the toolbar's
    // buttons or sizes.
    std::atomic<void (*)(HWND toolbar)> syncBandIdealWidth{nullptr};
};

inline ToolbarRebarBranches toolbarRebarBranches;
