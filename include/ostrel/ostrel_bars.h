/*
 * ostrel_bars.h - menus, keyboard shortcuts, rebars and toolbars (part of
 * ostrel.h; include that).
 *
 * Every item of a toolkit menu is owner-drawn; the toolkit measures and draws
 * it in the menu's UI style. A menu argument is the menu's control ID, its
 * native menu handle or the toolbar window of its menu bar; item arguments are
 * command IDs unless said otherwise.
 *
 * Item texts: the first single "$" separates the caption from a keyboard
 * shortcut text ("Open$Ctrl+O"), which is drawn right-aligned and registered
 * for the item's command; "$$" stands for one "$"; an empty text makes a
 * separator. Shortcut texts are "+"-separated key and modifier names
 * ("ctrl+shift+f10", "alt+x"), matched without regard to case. A registered
 * shortcut takes its key before any window sees it, a focused Edit's Ctrl+C
 * or Ctrl+A included.
 *
 * Build order: every new popup menu, and every new menu-bar title's menu,
 * becomes the current menu that AddMenuItem fills, so a submenu (or a toolbar
 * menu button's menu) is built in full before the menu or bar that names it.
 */
#ifndef OSTREL_BARS_H
#define OSTREL_BARS_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- UI styles of menus, toolbars and rebars ----------------------------- */
/* 0 to 4 give the plain system look. Menu records store UISTYLE_OFFICE2003 as
   6; drawing accepts both values. */
#define UISTYLE_WHIDBEY    5
#define UISTYLE_OFFICE2003 0x1000000
#define UISTYLE_OFFICE2007 0x2000000
#define UISTYLE_IMAGEONLY  0x4000000 /* toolbars only: buttons sized to their images */

/* ---- Check flags of SetMenuItemCheck (combine by OR) ------------------------ */
#define MENUITEM_CHECKED       0x1     /* a check mark */
#define MENUITEM_RADIOCHECKED  0x2     /* a radio mark; the other items of its group lose theirs */
#define MENUITEM_IMAGECHECK    0x1000  /* the item's own image stands in the check box */
#define MENUITEM_NEWRADIOGROUP 0x10000 /* the next radio item starts a new group */

/* ---- Menus ---------------------------------------------------------------- */
/* A popup menu with its own control ID (or Ostrel_Any), which becomes the
   current menu that AddMenuItem and AddMenuSeparator fill. Returns the native
   menu handle (also for Ostrel_Any); 0 on failure. */
OSTREL_API HMENU CreateStyledPopupMenu(int id, int uiStyle);
/* Appends an item to the current menu. commandId -1 asks for an automatic
   command ID; images are icon or bitmap handles (0 for none; the toolkit
   copies them and generates a disabled image when none is given); submenu is
   a menu handle or a menu's ID, 0 for none. Returns the new command ID for -1,
   otherwise 1; 0 on failure. */
OSTREL_API int AddMenuItem(int commandId, const wchar_t *text, HANDLE image, HANDLE hotImage, HANDLE disabledImage,
                           INT_PTR submenu);
/* Appends a separator to the current menu. Returns 0. */
OSTREL_API int AddMenuSeparator(void);
/* Inserts an item at a position of a menu (a negative position appends).
   1 on success, 0 on failure. */
OSTREL_API int InsertMenuItemAt(INT_PTR menu, int position, int commandId, const wchar_t *text, HANDLE image,
                                HANDLE hotImage, HANDLE disabledImage, INT_PTR submenu);
/* A menu bar on owner: a toolbar whose drop-down buttons are the titles of
   toolkit menus (id Ostrel_Any: a dynamic ID). It becomes the current bar
   that AddMenuBarTitle adds to. Returns the new ID for Ostrel_Any, else the
   bar's toolbar window; 0 on failure. */
OSTREL_API INT_PTR CreateMenuBar(int id, HWND owner, int uiStyle);
/* Adds a title to the current menu bar; its menu becomes the current menu
   that AddMenuItem and AddMenuSeparator fill. Returns 0. */
OSTREL_API int AddMenuBarTitle(const wchar_t *text);
/* Shows a menu (its ID or native menu handle) as a popup with its top-left
   corner at the screen point (x, y), kept 5 pixels inside the work area's
   right edge, and returns when it closes; the chosen item's command reaches
   the owner (a window of the calling thread) as WM_COMMAND. 1 after the menu
   was shown; 0 when the menu does not exist or has no items, the owner is no
   window of this thread, or a menu is being tracked already. */
OSTREL_API int ShowStyledPopupMenu(INT_PTR menu, HWND owner, int x, int y);
/* Frees a menu with its items and images, or every menu for -1. An explicit
   control ID stays taken (a creator given it again fails); an automatic one
   (Ostrel_Any) is free again. A menu bar (its ID or toolbar window) goes with
   all its titles' menus and its toolbar, but the container the toolbar stood
   in stays on the owner, visible and empty: free it with FreePanelEx (it is
   the toolbar's grandparent, the parent of the toolbar's page). 1 when a menu
   was freed or -1 was given, 0 when none matched. */
OSTREL_API int FreeMenu(INT_PTR menu);

/* Changes an item's text, images (when image is not 0) and submenu (when not
   0). 1, or 0 when the item was not found. */
OSTREL_API int ChangeMenuItem(INT_PTR menu, int commandId, const wchar_t *text, HANDLE image, HANDLE hotImage,
                              HANDLE disabledImage, INT_PTR submenu);
/* Deletes an item by command ID, or by position when byPosition is not 0; a
   submenu is detached, not destroyed. Non-zero on success, 0 when not found. */
OSTREL_API int DeleteMenuItem(INT_PTR menu, int item, BYTE byPosition);
/* Sets or clears an item's check mark (flags MENUITEM_*; 0 clears). 1 on
   success; 0 when the item was not found (1 with MENUITEM_NEWRADIOGROUP) or
   could not be changed. */
OSTREL_API int SetMenuItemCheck(INT_PTR menu, int commandId, int flags);
/* Disables (state not 0) or enables an item; a disabled item's shortcut does
   not fire. 1, or 0 on failure. */
OSTREL_API int DisableMenuItem(INT_PTR menu, int commandId, BYTE state);
/* 1 checked, 0 not checked, -1 not found. */
OSTREL_API int IsMenuItemChecked(INT_PTR menu, int commandId);
/* The item's full text (with its "$" shortcut part), "" when not found. The
   text stays valid until the next call of a text getter. */
OSTREL_API const wchar_t *GetMenuItemText(INT_PTR menu, int commandId);
/* The native menu handle of a popup menu, the toolbar window of a menu bar; 0
   when no menu has that ID. */
OSTREL_API INT_PTR GetMenuHandle(int menuId);
/* Client height of a menu bar's toolbar; 0 for popup menus and unknown menus. */
OSTREL_API int GetMenuBarHeight(INT_PTR menu);
/* Restyles a popup menu, or every title menu of a menu bar. 1, or 0 when no
   menu matches. */
OSTREL_API int SetMenuUIStyle(INT_PTR menu, int uiStyle);
/* Copies a font (an HFONT or a runtime font object) as the font of every menu
   item and menu-bar title; the caller keeps its font. 1, or 0 when it is no font. */
OSTREL_API int SetMenuFont(HFONT font);
/* The menu item font, 0 before it was first needed. */
OSTREL_API HFONT GetMenuFont(void);
/* Size of the images of items made or changed from now on (16 x 16 at start). Returns 0. */
OSTREL_API int SetMenuImageSize(int width, int height);
/* While flag is not 0, item texts register no keyboard shortcuts (those
   registered stay). Returns 0. */
OSTREL_API int DisableMenuItemShortcuts(BYTE flag);
/* While flag is not 0, F10 does not activate menu bars (Alt still does). Returns 0. */
OSTREL_API int DisableMenuBarF10(BYTE flag);

/* ---- Toolbars --------------------------------------------------------------- */
/* A toolbar lives on page 0 of a container (PanelEx) of its own, made on the
   parent window. Toolbar arguments take the toolbar's id or its toolbar
   window; button arguments are command IDs unless said otherwise. The add
   functions work on the current toolbar (the one created last); each Insert
   function adds at a position of any toolbar (0 first; a negative position
   below -1 means 0, -1 or one past the end appends). Images are icon or
   bitmap handles and stay the caller's; a disabled image of 0 is generated
   from the normal one in the toolbar's UI style. Texts may carry formatting
   codes (drawn; the toolbar measures the text without them). */

/* Flag of CreateToolbar: buttons that do not fit are hidden, not cut. */
#define TOOLBAR_HIDECLIPPED 0x800000

/* A toolbar (id -1: a dynamic id) on parent with images of that size (0 x 0:
   no image lists). flags: toolbar styles (TBSTYLE_..., CCS_...), ORed with
   TOOLBAR_HIDECLIPPED and one UI style (UISTYLE_OFFICE2003, UISTYLE_OFFICE2007
   or UISTYLE_IMAGEONLY, which wins). Returns the new id for -1, else the
   container window; 0 on failure (an id in use among them). */
OSTREL_API INT_PTR CreateToolbar(int id, HWND parent, int imageWidth, int imageHeight, int flags);
/* Adds a button (id -1: an automatic command ID) with text, images and
   button flags (BTNS_...; BTNS_SEP adds a separator instead, ignoring the
   rest). Returns the command ID; 0 without a current toolbar or for an id
   already on it. */
OSTREL_API int AddToolbarButton(int id, const wchar_t *text, HANDLE image, HANDLE hotImage, HANDLE disabledImage,
                                int flags);
OSTREL_API int AddToolbarTextButton(int id, const wchar_t *text, int flags);
OSTREL_API int InsertToolbarButton(INT_PTR toolbar, int position, int id, const wchar_t *text, HANDLE image,
                                   HANDLE hotImage, HANDLE disabledImage, int flags);
OSTREL_API int InsertToolbarTextButton(INT_PTR toolbar, int position, int id, const wchar_t *text, int flags);
/* A 6-pixel separator; returns its command ID. */
OSTREL_API int InsertToolbarSeparator(INT_PTR toolbar, int position);
/* Removes a button (byIndex 1: button is its index). Non-zero when removed. */
OSTREL_API int RemoveToolbarButton(INT_PTR toolbar, int button, BYTE byIndex);
/* New text and images (a hot image of 0 shows none). 1, or 0 when not found. */
OSTREL_API int ChangeToolbarButton(INT_PTR toolbar, int button, const wchar_t *text, HANDLE image, HANDLE hotImage,
                                   HANDLE disabledImage);
OSTREL_API int DisableToolbarButton(INT_PTR toolbar, int button, int disable);
OSTREL_API int HideToolbarButton(INT_PTR toolbar, int button, int hide);
OSTREL_API int SetToolbarButtonChecked(INT_PTR toolbar, int button, int check);
/* The tooltip text of a command: shown for every toolbar button with that
   command. 1, or 0 when the toolbar does not exist. */
OSTREL_API int SetToolbarButtonTooltip(INT_PTR toolbar, int button, const wchar_t *text);
OSTREL_API int SetToolbarButtonHeight(INT_PTR toolbar, int height);
OSTREL_API int GetToolbarButtonHeight(INT_PTR toolbar);
OSTREL_API int GetToolbarButtonWidth(INT_PTR toolbar, int button);
/* Tooltip delays in milliseconds; 0 leaves one as it is. */
OSTREL_API int SetToolbarTooltipDelays(INT_PTR toolbar, int initial, int autoPop, int reshow);
/* Restyles a toolbar (its strip, text colours and generated disabled images)
   and redraws its window. */
OSTREL_API int SetToolbarUIStyle(INT_PTR toolbar, int uiStyle);
/* Draws the toolbar without visual styles (Windows Vista and later). */
OSTREL_API int DisableToolbarTheme(INT_PTR toolbar);
/* The toolbar window of a toolbar id; 0 when none. */
OSTREL_API HWND GetToolbarHandle(int id);
/* Frees a toolbar (or every toolbar for -1) with its buttons and images;
   hosted windows are hidden and given to their root window. Its container
   stays. 1, or 0 when no toolbar matched. */
OSTREL_API int FreeToolbar(INT_PTR toolbar);

/* A drop-down button (BTNS_DROPDOWN unless BTNS_WHOLEDROPDOWN is given) that
   opens a menu (its ID or native handle) below it. Returns the command ID. */
OSTREL_API int AddToolbarMenuButton(int id, INT_PTR menu, const wchar_t *text, HANDLE image, HANDLE hotImage,
                                    HANDLE disabledImage, int flags);
OSTREL_API int InsertToolbarMenuButton(INT_PTR toolbar, int position, int id, INT_PTR menu, const wchar_t *text,
                                       HANDLE image, HANDLE hotImage, HANDLE disabledImage, int flags);
/* Links a menu button to another menu. 1 when a link was changed. */
OSTREL_API int SetToolbarButtonMenu(INT_PTR toolbar, int button, INT_PTR menu);

/* Hosts a window (typically a combo box) in a new button as wide as the
   window plus the left and right margins; toolbarLook draws a hosted combo
   box in the toolbar's look. Returns the command ID. */
OSTREL_API int AddToolbarControl(int id, HWND window, int left, int top, int right, int bottom, BYTE toolbarLook);
OSTREL_API int InsertToolbarControl(INT_PTR toolbar, int position, int id, HWND window, int left, int top, int right,
                                    int bottom, BYTE toolbarLook);
/* Widens the button of a hosted window to width plus its margins. */
OSTREL_API int SetToolbarControlWidth(INT_PTR toolbar, int button, int width);
/* The window hosted in a button; 0 when none. */
OSTREL_API HWND GetToolbarControl(INT_PTR toolbar, int button);

/* ---- Rebars ------------------------------------------------------------------- */
/* A rebar holds windows, most often toolbars, in bands. Rebar arguments take
   the rebar's id or its window; band arguments take a band id or, where no
   band has that id, a band index. Bitmaps stay the caller's. */

/* Sent when the bar height of a rebar changed: wParam the new height, lParam
   the rebar window; to the rebar's callback, its root window and its parent. */
#define WM_REBARHEIGHTCHANGED 35155
/* Toolkit bits of a band style (the native control ignores them). */
#define BANDSTYLE_FILLHEIGHT 0x60000  /* the band fills the parent's remaining height */
#define BANDSTYLE_RESIZABLE  0x800000 /* the band's top and bottom edges can be dragged */

/* A rebar on parent (id -1: a dynamic id) with an optional background bitmap;
   flags: rebar styles (RBS_...) ORed with one UI style (UISTYLE_OFFICE2003 or
   UISTYLE_OFFICE2007); composited not 0 draws it composited. Returns the new
   id for -1, else the rebar window; 0 on failure. */
OSTREL_API INT_PTR CreateRebar(int id, HWND parent, HBITMAP background, int flags, BYTE composited);
/* Adds a band to the current rebar (the one created or inserted into last).
   child: a window, or a toolbar's id or the container CreateToolbar returned
   (the band then holds the toolbar window). width 0: no starting width of
   its own (the band's least width, or what its row leaves when it ends the
   row). height 0 takes the toolbar's button height or the window's height.
   style replaces the rebar's default band style (RBBS_CHILDEDGE) rather
   than adding to it; 0 takes the default. Returns the band id; 0 without a
   current rebar. */
OSTREL_API int AddRebarBand(INT_PTR child, const wchar_t *text, int width, int minWidth, int height, HBITMAP background,
                            int style);
/* Adds a band before a band of a rebar; as AddRebarBand, 0 when no rebar matches. */
OSTREL_API int InsertRebarBand(INT_PTR rebar, int band, INT_PTR child, const wchar_t *text, int width, int minWidth,
                               int height, HBITMAP background, int style);
/* 1 when removed; the band's window stays. */
OSTREL_API int RemoveRebarBand(INT_PTR rebar, int band);
/* Shows (show not 0) or hides a band. 1, or 0 when no band answers. */
OSTREL_API int ShowRebarBand(INT_PTR rebar, int band, int show);
OSTREL_API int MoveRebarBand(INT_PTR rebar, int fromIndex, int toIndex);
/* The id of the band at an index (0 when none is there); -1 when no rebar matches. */
OSTREL_API int GetRebarBandId(INT_PTR rebar, int index);
/* Gives the bands the Office background of a UI style (UISTYLE_OFFICE2003 or
   UISTYLE_OFFICE2007) or, with 0, the rebar's own background again. */
OSTREL_API int SetRebarBackground(INT_PTR rebar, int uiStyle);
/* The rebar window of an id (ids only); 0 when none. */
OSTREL_API HWND GetRebarHandle(int id);
OSTREL_API int GetRebarHeight(INT_PTR rebar);
/* The procedure that receives WM_REBARHEIGHTCHANGED first. Returns the
   previous one; -1 when procedure is 0 or no rebar matches. */
OSTREL_API INT_PTR SetRebarCallback(INT_PTR rebar, WNDPROC procedure);
/* Frees a rebar (or every rebar for -1); the bands' windows go back to the
   rebar's parent. Its id stays taken. 1, or 0 when no rebar matched. */
OSTREL_API int FreeRebar(INT_PTR rebar);
/* Writes the order, widths and styles of the bands to an XML file (through a
   temporary file, so an old layout is never left half-written). A layout that
   LoadRebarLayout would refuse (over 4,096 bands, foreign style bits) and a
   target the system would refuse to delete (read-only, open elsewhere, a
   folder) are not written. Device and raw paths are refused. 1 when written. */
OSTREL_API int SaveRebarLayout(INT_PTR rebar, const wchar_t *fileName);
/* Applies a saved layout to the bands with the same ids. Files are checked
   whole before anything changes: a file that is too large, has too many
   bands, numbers beyond 32 bits or foreign style bits changes nothing. 1 when
   applied, else 0. */
OSTREL_API int LoadRebarLayout(INT_PTR rebar, const wchar_t *fileName);

/* ---- Keyboard shortcuts --------------------------------------------------- */
/* Registers a shortcut text for a command of a top-level window (the root of
   window; 0 for all windows of the thread): pressing it sends WM_COMMAND with
   the command to that window. commandId -1 removes the shortcut of those keys;
   an empty text removes every shortcut of the window. 1 on success; 0 when the
   window is neither 0 nor a window or the text holds an unknown name. */
OSTREL_API int SetKeyboardShortcut(HWND window, int commandId, const wchar_t *text);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_BARS_H */
