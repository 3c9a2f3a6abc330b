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
 * ("ctrl+shift+f10", "alt+x"), matched without regard to case.
 */
#ifndef OSTREL_BARS_H
#define OSTREL_BARS_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- UI styles of menus, toolbars and rebars ----------------------------- */
/* 0 to 4 give the plain system look. Menu records store UISTYLE_OFFICE2003 as
   6; drawing accepts both values. */
#define UISTYLE_WHIDBEY     5
#define UISTYLE_OFFICE2003  0x1000000
#define UISTYLE_OFFICE2007  0x2000000
#define UISTYLE_IMAGEONLY   0x4000000  /* toolbars only: buttons sized to their images */

/* ---- Check flags of SetMenuItemCheck (combine by OR) ------------------------ */
#define MENUITEM_CHECKED        0x1      /* a check mark */
#define MENUITEM_RADIOCHECKED   0x2      /* a radio mark; the other items of its group lose theirs */
#define MENUITEM_IMAGECHECK     0x1000   /* the item's own image stands in the check box */
#define MENUITEM_NEWRADIOGROUP  0x10000  /* the next radio item starts a new group */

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
OSTREL_API int AddMenuItem(int commandId, const wchar_t *text, HANDLE image, HANDLE hotImage,
                           HANDLE disabledImage, INT_PTR submenu);
/* Appends a separator to the current menu. Returns 0. */
OSTREL_API int AddMenuSeparator(void);
/* Inserts an item at a position of a menu (a negative position appends).
   1 on success, 0 on failure. */
OSTREL_API int InsertMenuItemAt(INT_PTR menu, int position, int commandId, const wchar_t *text, HANDLE image,
                                HANDLE hotImage, HANDLE disabledImage, INT_PTR submenu);
/* Shows a menu (its ID or native menu handle) as a popup with its top-left
   corner at the screen point (x, y), kept 5 pixels inside the work area's
   right edge, and returns when it closes; the chosen item's command reaches
   the owner (a window of the calling thread) as WM_COMMAND. 1 after the menu
   was shown; 0 when the menu does not exist or has no items, the owner is no
   window of this thread, or a menu is being tracked already. */
OSTREL_API int ShowStyledPopupMenu(INT_PTR menu, HWND owner, int x, int y);
/* Frees a menu with its items and images (its control ID stays taken), or
   every menu for -1. 1 when a menu was freed or -1 was given, 0 when none matched. */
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
