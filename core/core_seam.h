// core_seam.h - the one named seam through which core/ reaches the folders
// above it. core/ includes none of their headers, and links to none of their
// names but the rows listed here (scripts/check_layers.sh keeps it so).
//
// Two kinds of call cross it:
// - The starts and ends the folders above add to the toolkit's start and end
//   table. They are declared here, defined in their own folders (each
//   defining file includes this header, so that a changed signature fails to
//   compile), and named by that table in core/toolkit.cpp and nowhere else
//   in core/.
// - coreSeam: the calls core/ makes into a folder above while the toolkit
//   runs. Each field is filled in by the start of the folder that owns it and
//   is 0 before; the caller then does without, as with the toolkit not
//   started. The fields are atomic because every InitialiseToolkit fills them
//   again while other threads may be reading them.
//
// Palette changes reach the areas that keep palette colours by their own
// registration (registerPaletteChangeHandler, core/colour.h).
#pragma once
#include <windows.h>
#include <atomic>

// ---- Rows of the start and end table, by folder ---------------------------------------

// skin/skin_broadcast.cpp: fills the skin's part of coreSeam and makes the
// window that takes other threads' skin changes to the user-interface thread;
// the end destroys it.
void startSkins();
void endSkins();

// render/start/render_lifecycle.cpp: the property atoms of containers, pages and
// tracked windows, the animation thread's events.
void startRender();
void endRender();
// render/paint/floor_seam_start.cpp: fills the table through which render/'s lower
// floors reach its upper ones (render/tracking/floor_seam.h).
void startRenderFloors();
// render/: Avrt for the threads' priority, the API detours (installed last at
// start), the animation and render threads (stopped first at the end), and
// the window that hears of stopped animations' releases.
int loadAvrt();
int unloadAvrt();
int installApiHooks();
void stopAnimationThread();
void destroyAnimationReleaseWindow();

// controls/control_lifecycle.cpp (see controls/control_lifecycle.h).
void startControls();
void endControls();

// The bar folders, each before the bar host: their state, what each alone
// uses, and their branches in the host's table (barhost/bar_host_seam.h)
// and the render seam (rebars/rebar_lifecycle.cpp,
// toolbars/toolbar_lifecycle.cpp, menus/menu_lifecycle.cpp).
void startRebars();
void startToolbars();
void startMenus();
// barhost/bar_lifecycle.cpp (see barhost/bar_lifecycle.h).
void startBars();
void endBars();

// graph/graph_support.cpp: the property atom, quality levels, default fonts,
// cursors, menu IDs and the mouse-wheel redirect; draws on GDI+.
int initialiseGraphSupport();
void endGraphSupport();

// ---- Calls into the folders above while the toolkit runs -----------------------------

struct CoreSeam {
    // skin/: re-applies a skin (0: every skin), as after the colour scheme's
    // name changed.
    std::atomic<int (*)(INT_PTR skin)> RefreshSkin{nullptr};
};

inline CoreSeam coreSeam;
