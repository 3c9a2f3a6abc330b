// bar_host_seam.h - the one header of barhost/ that the bar folders above it
// (menus/, toolbars/, rebars/) include: what they use of the host (its
// subclass, the thread hooks, the window-watch scope) and the table through
// which the host reaches them.
//
// The host stands below the bar folders: it includes none of their headers
// and links to none of their names (scripts/check_layers.sh keeps it so).
// The branches of its window procedure, of the window watch and of the bars'
// start and end are this table of calls, which each bar folder fills in from
// its own row of the toolkit's start (core/toolkit.cpp), before the host's
// own row. A field is 0 until its folder has started; the host then does
// without that branch, as it would with the toolkit not started. The fields
// are atomic because the start fills them again at every InitialiseToolkit
// while other threads may be reading them.
//
// The host calls the branches of one message in the order written below,
// which is the order the bars have always been told in (the menu bars are
// laid out before the rebars at WM_SIZE, say).
#pragma once
#include <windows.h>
#include <atomic>

// ---- What the bar folders use of the host ----------------------------------------------

// Puts barHostWindowProc on the window unless it is there already (a window is
// subclassed once, whichever caller comes first), adding WS_CLIPCHILDREN when
// asked. False when the window's procedure could not be replaced.
bool subclassBarHostWindow(HWND window, bool clipChildren);

// Installs the window-creation hook and the menus' keyboard hook on a thread
// where they are not installed yet.
void installBarThreadHooks(DWORD thread);

// WH_GETMESSAGE hook of the keyboard shortcuts (menus/shortcuts.cpp installs
// it); 0 while not installed. The bars' end removes it with the other hooks.
extern HHOOK shortcutHook;

// Watches the windows of a toolkit menu on the calling thread for the life of
// the scope (a TrackPopupMenuEx): the popup-menu windows and shadows the
// system makes, and WM_MENUSELECT sent to `owner`, the menu's owner window.
// Where the window-creation hook runs on the thread, that hook hands over the
// new windows and a subclass of the owner its WM_MENUSELECT, so that the
// thread's other messages pass untouched; elsewhere (or for an owner of
// another thread) windowWatchHookProc is put on the thread for the scope,
// unless a watch hook is there already. Scopes may nest.
class WindowWatchScope {
public:
    explicit WindowWatchScope(HWND owner);
    ~WindowWatchScope();
    WindowWatchScope(const WindowWatchScope &) = delete;
    WindowWatchScope &operator=(const WindowWatchScope &) = delete;

private:
    HWND owner_ = nullptr;    // watched through the creation hook and this subclass
    bool installed_ = false;  // the scope put windowWatchHookProc on
};

// ---- The table of branches --------------------------------------------------------------

// menus/ (menus/menu_lifecycle.cpp fills them in).
struct MenuBranches {
    // WH_KEYBOARD procedure of the menu bars' keyboard access (the host installs it).
    std::atomic<HOOKPROC> keyboardHookProc{nullptr};
    // WM_ACTIVATE: the menu bars on the window show their titles greyed while
    // it is inactive.
    std::atomic<void (*)(HWND window, bool active)> ownerActivated{nullptr};
    // SPI_SETNONCLIENTMETRICS: every menu is measured again; with menu bars the
    // font is made anew and their titles resized.
    std::atomic<void (*)()> metricsChanged{nullptr};
    // WM_THEMECHANGED: every menu is measured and drawn afresh.
    std::atomic<void (*)()> themeChanged{nullptr};
    // A palette change: open menus are drawn afresh instead of from their
    // snapshots.
    std::atomic<void (*)()> paletteChanged{nullptr};
    // WM_SIZE: the menu bars standing on the window are laid out again.
    std::atomic<void (*)(HWND window)> hostSized{nullptr};
    // TBN_DROPDOWN of a toolbar button that opens a toolkit menu, a menu-bar
    // title or a toolbar's menu button: true when it was handled (the host
    // answers 0).
    std::atomic<bool (*)(HWND host, NMHDR *header)> menuButtonDroppedDown{nullptr};
    // TBN_HOTITEMCHANGE of a menu bar: true when it set *result.
    std::atomic<bool (*)(HWND host, NMHDR *header, LRESULT *result)> titleHotChanged{nullptr};
    // WM_MEASUREITEM of an owner-drawn menu item (ODT_MENU).
    std::atomic<void (*)(MEASUREITEMSTRUCT *measure)> measureItem{nullptr};
    // True while the address is a live item record of the menus; only such
    // item data reaches drawItem.
    std::atomic<bool (*)(const void *address)> isItemRecord{nullptr};
    // WM_DRAWITEM of a toolkit menu item; false when it stopped before drawing
    // (the host then answers 0).
    std::atomic<bool (*)(DRAWITEMSTRUCT *draw)> drawItem{nullptr};
    // While a toolkit menu is tracked (WindowWatchScope), through the
    // window-creation hook: a window about to be made, true when it must not
    // be (the system's own menu shadow); the window once it may be, before its
    // first message; and WM_MENUSELECT sent to the menu's owner.
    std::atomic<bool (*)(HWND window)> refusesWindow{nullptr};
    std::atomic<void (*)(HWND window)> windowMade{nullptr};
    std::atomic<void (*)(WPARAM wParam, LPARAM lParam)> menuSelected{nullptr};
    // The same through windowWatchHookProc, on a thread without the creation
    // hook: every sent message of the thread while a toolkit menu is tracked.
    std::atomic<void (*)(const CWPSTRUCT *call)> watchWindows{nullptr};
    // Whether any toolkit popup shadow is shown (a cheap test before the
    // creation hook reads a destroyed window's class).
    std::atomic<bool (*)()> shadowsShown{nullptr};
    // A popup-menu window destroyed while no window-watch hook runs (the
    // creation hook sees its destruction) takes its shadows with it.
    std::atomic<void (*)(HWND window)> popupDestroyedUnwatched{nullptr};
    // The bars' end: frees every toolkit menu.
    std::atomic<void (*)()> freeAll{nullptr};
};

// toolbars/ (toolbars/toolbar_lifecycle.cpp fills them in).
struct ToolbarBranches {
    // WM_COMMAND with CBN_DROPDOWN or CBN_CLOSEUP from a combo box hosted in a
    // toolbar button.
    std::atomic<void (*)(HWND host, WPARAM wParam, LPARAM lParam)> comboCommand{nullptr};
    // TTN_GETDISPINFOA / TTN_GETDISPINFOW of a toolbar button's tooltip.
    std::atomic<void (*)(HWND host, NMHDR *header)> tooltipText{nullptr};
    // NM_CUSTOMDRAW of a listed toolbar, a styled rebar or a menu-bar title;
    // true when it set *result.
    std::atomic<bool (*)(HWND host, NMHDR *header, LRESULT *result)> customDraw{nullptr};
    // SPI_SETNONCLIENTMETRICS: the button font is made anew when next needed.
    std::atomic<void (*)()> metricsChanged{nullptr};
    // A palette change: the generated disabled images of menu items and
    // toolbar buttons are made anew.
    std::atomic<void (*)()> paletteChanged{nullptr};
    // The bars' end: frees every toolbar (before the menus), and releases
    // the drawing objects (after them).
    std::atomic<void (*)()> freeAll{nullptr};
    std::atomic<void (*)()> releaseDrawing{nullptr};
};

// rebars/ (rebars/rebar_lifecycle.cpp fills them in).
struct RebarBranches {
    // The host's WM_SIZING, WM_EXITSIZEMOVE and WM_SIZE: the rebars on it
    // follow its size.
    std::atomic<void (*)(HWND host, WPARAM wParam, LPARAM lParam)> hostSizing{nullptr};
    std::atomic<void (*)(HWND host)> hostExitSizeMove{nullptr};
    std::atomic<void (*)(HWND host, WPARAM wParam, LPARAM lParam)> hostSized{nullptr};
    // RBN_LAYOUTCHANGED, RBN_BEGINDRAG and RBN_ENDDRAG of a toolkit rebar.
    std::atomic<void (*)(HWND host, NMHDR *header)> notify{nullptr};
    // RBN_CHEVRONPUSHED of a band's chevron.
    std::atomic<void (*)(HWND host, NMHDR *header)> chevronPushed{nullptr};
    // WM_THEMECHANGED and palette changes: the Office backgrounds are
    // rendered anew and handed to the bands.
    std::atomic<void (*)()> renderBackgrounds{nullptr};
    // The bars' end: frees every rebar and the Office backgrounds (first of
    // the bars).
    std::atomic<void (*)()> freeAll{nullptr};
};

struct BarHostSeam {
    MenuBranches menus;
    ToolbarBranches toolbars;
    RebarBranches rebars;
};

inline BarHostSeam barHostSeam;
