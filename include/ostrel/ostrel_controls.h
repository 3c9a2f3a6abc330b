/*
 * ostrel_controls.h - the skinned controls: the ButtonEx family, the
 * TextControl, the SplitterEx and the ExplorerBar (part of ostrel.h; include that).
 *
 * Each control is a PanelEx with one page whose user callback is the control's
 * message procedure. Arguments named `button` or `control` take the control ID
 * or the control's window. Creators return the new ID for Ostrel_Any, else the
 * window; 0 on failure.
 */
#ifndef OSTREL_CONTROLS_H
#define OSTREL_CONTROLS_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ButtonEx ------------------------------------------------------------- */

/* States: the index of each state's look, image list and skin state name. */
#define BUTTONEX_STATE_NORMAL           0 /* "normal" */
#define BUTTONEX_STATE_HOT              1 /* "hot" */
#define BUTTONEX_STATE_PRESSED          2 /* "pressed" */
#define BUTTONEX_STATE_DISABLED         3 /* "disabled" */
#define BUTTONEX_STATE_SELECTED         4 /* "selected" */
#define BUTTONEX_STATE_SELECTEDHOT      5 /* "selected hot" */
#define BUTTONEX_STATE_SELECTEDPRESSED  6 /* "selected pressed" */
#define BUTTONEX_STATE_INBETWEEN        7 /* "inbetween" */
#define BUTTONEX_STATE_INBETWEENHOT     8 /* "inbetween hot" */
#define BUTTONEX_STATE_INBETWEENPRESSED 9 /* "inbetween pressed" */

/* Toggle states of toggle, radio and check buttons. */
#define BUTTONEX_TOGGLE_OFF       0
#define BUTTONEX_TOGGLE_ON        1
#define BUTTONEX_TOGGLE_INBETWEEN 2

/* In a state's background flags: draw text and image after the border image. */
#define BUTTONEX_NOCLIP 4
/* Image and text anchors: the position counts from the right or bottom edge. */
#define BUTTONEX_POS_RIGHT  4
#define BUTTONEX_POS_BOTTOM 8

/* The skin argument of CreateToggleButtonEx that picks the built-in sticky skin. */
#define BUTTONEX_STICKYSKIN 1

/* A skinned push button. Images are icons or bitmaps (green 0,255,0 is
   transparent in bitmaps), kept by the caller; width or height 0 takes the
   normal image's. skin > 0 applies that skin (the built-in "sysbuttonskin"
   when it cannot), 0 the built-in skin, < 0 none. Clicks reach the parent as
   WM_COMMAND with the ID in wParam. */
OSTREL_API INT_PTR CreateButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text,
                                  HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE disabled, INT_PTR skin);
/* A button that stays selected after a click. skin: 0 the built-in toggle
   skin, BUTTONEX_STICKYSKIN the sticky one, else a skin handle. */
OSTREL_API INT_PTR CreateToggleButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height,
                                        const wchar_t *text, HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE selected,
                                        HANDLE selectedHot, HANDLE selectedPressed, HANDLE disabled, INT_PTR skin);
/* A member of the current radio group; parent 0 starts a new group and returns 0. */
OSTREL_API INT_PTR CreateRadioButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height,
                                       const wchar_t *text, INT_PTR skin);
/* A check button, which may also be set in between (never by the mouse). */
OSTREL_API INT_PTR CreateCheckButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height,
                                       const wchar_t *text, INT_PTR skin);
/* A button showing only its images. */
OSTREL_API INT_PTR CreateImageButtonEx(HWND parent, INT_PTR id, int x, int y, int width, int height, HANDLE normal,
                                       HANDLE hot, HANDLE pressed, HANDLE disabled);
/* BUTTONEX_TOGGLE_...; 0 when refused (no toggle button, or in between on one that has none). */
OSTREL_API int SetButtonExToggleState(INT_PTR button, BYTE state);
OSTREL_API int GetButtonExToggleState(INT_PTR button);
/* disable non-zero disables; 1, or 0 for no button. */
OSTREL_API int DisableButtonEx(INT_PTR button, BYTE disable);
/* Replaces the images of the states given (0 keeps); 1, 0 for no button, or a
   negative slot code (-1 normal, -2 hot, -3 pressed, -5 selected, -6 selected
   hot, -7 selected pressed, -4 disabled) for the first image refused. */
OSTREL_API int SetButtonExImages(INT_PTR button, HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE selected,
                                 HANDLE selectedHot, HANDLE selectedPressed, HANDLE disabled);
OSTREL_API int SetButtonExToolTip(INT_PTR button, const wchar_t *text);
/* The caption may hold the formatting codes of formatted text. */
OSTREL_API int SetButtonExText(INT_PTR button, const wchar_t *text);
/* A text getter (see ostrel.h); "" for no button. */
OSTREL_API const wchar_t *GetButtonExText(INT_PTR button);
/* The skin last applied; 0 for none, no button, or when that skin was freed
   since (the button keeps its look until it is given another skin). */
OSTREL_API INT_PTR GetButtonExSkin(INT_PTR button);
/* The window of the ButtonEx with this control ID; 0 otherwise (also for a window handle). */
OSTREL_API HWND GetButtonExHandle(INT32 id);
OSTREL_API int FreeButtonEx(INT_PTR button);
/* Reads the look of all ten states from a component of the skin ("" for the one
   last applied, else "buttonex"); flags with a low byte other than 0: no redraw.
   1, or 0 (nothing changed) for no button or no skin. A component the skin
   lacks is read like one whose properties are all absent: 1, and every state
   gets the default look (page background 0, no overlay, no images, text at
   the top-left corner). Toggle, radio and check buttons last applied
   "togglebuttonex", "radiobuttonex" or "checkbuttonex", so "" reads that
   component again: name "buttonex" for a skin that has only that one. */
OSTREL_API int SetButtonExSkin(INT_PTR button, INT_PTR skin, const wchar_t *component, int flags);

/* ---- TextControl ---------------------------------------------------------- */

/* TextControl flags. */
#define TEXTCONTROL_CENTRE         0x10   /* centre horizontally between the paddings */
#define TEXTCONTROL_VCENTRE        0x20   /* centre vertically */
#define TEXTCONTROL_RIGHT          0x40   /* align right (not with CENTRE) */
#define TEXTCONTROL_FILLBACKGROUND 0x1000 /* fill the client area with the background colour */
#define TEXTCONTROL_BACKGROUND     0x2000 /* the background value is the page's background */
#define TEXTCONTROL_PATHELLIPSIS   0x4000
#define TEXTCONTROL_ENDELLIPSIS    0x8000
#define TEXTCONTROL_NOMARKUP       0x200000 /* draw the text as it stands, codes and all */
#define TEXTCONTROL_NOCOLOURCODES  0x400000 /* "\c" codes do not change the colour */

/* Formatted text with numbered hyperlinks ("\l7text\l", or "\l7text|hot text\l"):
   the parent gets WM_HYPERLINKHOVER (wParam the link number, -1 when none is
   hot any more) and WM_HYPERLINKCLICK (wParam the link number), posted. width
   or height 0: that side fits the text plus padding. */
OSTREL_API INT_PTR CreateTextControl(HWND parent, INT_PTR id, int x, int y, int width, int height, const wchar_t *text,
                                     UINT32 flags);
/* The five setters below, given -1 as control, set the defaults of controls created later. */
OSTREL_API int SetTextControlColours(INT_PTR control, COLORREF text, COLORREF background);
/* font: an HFONT or a runtime font; with -1 and font 0 only the anti-aliased default changes (result 0). */
OSTREL_API int SetTextControlFont(INT_PTR control, HFONT font, BYTE antiAliased);
OSTREL_API int SetTextControlPadding(INT_PTR control, int left, int top, int right, int bottom);
/* 0 for -1 (the default is set all the same). */
OSTREL_API int SetTextControlLineSpacing(INT_PTR control, int spacing);
/* A page background value (a built-in face or a struct GradientFill *). */
OSTREL_API int SetTextControlBackground(INT_PTR control, INT_PTR background);
/* Fixed sizes; 0 fits that side to the text. */
OSTREL_API int SetTextControlSize(INT_PTR control, int width, int height);
OSTREL_API int SetTextControlText(INT_PTR control, const wchar_t *text);
OSTREL_API int SetTextControlFlags(INT_PTR control, UINT32 flags);
OSTREL_API UINT32 GetTextControlFlags(INT_PTR control);
/* A text getter (see ostrel.h); "" for no control. */
OSTREL_API const wchar_t *GetTextControlText(INT_PTR control);
OSTREL_API int GetTextControlWidth(INT_PTR control);
OSTREL_API int GetTextControlHeight(INT_PTR control);
/* The window of the TextControl with this control ID; 0 otherwise. */
OSTREL_API HWND GetTextControlHandle(INT32 id);
/* The size the text would take in the control, paddings included (hot texts
   and "|" count); the outputs are written only on success. */
OSTREL_API int MeasureTextControlText(INT_PTR control, const wchar_t *text, LONGLONG *width, LONGLONG *height);
OSTREL_API int FreeTextControl(INT_PTR control);

/* ---- SplitterEx ------------------------------------------------------------- */

/* Flags of CreateSplitterEx; the anchors are also the values of SPLITTEREX_ATTR_ANCHOR. */
#define SPLITTEREX_VERTICAL       1       /* panes stacked, lying gripper */
#define SPLITTEREX_STARTCOLLAPSED 0x1000  /* start with the anchored pane collapsed */
#define SPLITTEREX_ANCHORTOP      0x10000 /* a click collapses and restores the top (first) pane */
#define SPLITTEREX_ANCHORLEFT     0x20000 /* ... the left (first) pane */
#define SPLITTEREX_ANCHORBOTTOM   0x40000 /* ... the bottom (second) pane */
#define SPLITTEREX_ANCHORRIGHT    0x80000 /* ... the right (second) pane */

/* Attributes (SPLITTEREX_VERTICAL is one too: 1 stacks the panes). Limits are
   pixel distances from the page's near edge to the gripper (first) and from
   the gripper's far side to the page's far edge (second); 0 = none. */
#define SPLITTEREX_ATTR_FIRSTMINIMUM  2
#define SPLITTEREX_ATTR_FIRSTMAXIMUM  4
#define SPLITTEREX_ATTR_SECONDMINIMUM 8
#define SPLITTEREX_ATTR_SECONDMAXIMUM 16
#define SPLITTEREX_ATTR_FIRSTPANE     32 /* a window; the old pane goes to the splitter's parent */
#define SPLITTEREX_ATTR_SECONDPANE    64
#define SPLITTEREX_ATTR_FIRSTHIDDEN   128 /* hides the gripper too */
#define SPLITTEREX_ATTR_SECONDHIDDEN  256
#define SPLITTEREX_ATTR_POSITION      512  /* the gripper's near edge in the splitter's client area */
#define SPLITTEREX_ATTR_RESTORESIZE   1024 /* where a restoring click puts the gripper back */
#define SPLITTEREX_ATTR_ANCHOR        2048

/* Two existing windows side by side (stacked with SPLITTEREX_VERTICAL) behind a
   draggable gripper; both become children of the splitter. skin: 0 the
   built-in "syssplitterskin", 1 "syssplitter2skin", UISTYLE_OFFICE2007
   "office2007splitterskin", else a skin handle. The gripper's root window is
   posted WM_SPLITTEREXHOT (lParam 1 entered, 0 left), WM_SPLITTEREXPRESSED and
   WM_SPLITTEREXRELEASED (lParam the mouse message's), wParam the gripper page. */
OSTREL_API INT_PTR CreateSplitterEx(HWND parent, INT_PTR id, int x, int y, int width, int height, HWND firstPane,
                                    HWND secondPane, INT_PTR skin, UINT64 flags);
/* The splitter's window; 0 when there is no SplitterEx. */
OSTREL_API HWND GetSplitterExHandle(INT32 id);
OSTREL_API INT_PTR GetSplitterExSkin(INT_PTR control);
/* Destroys the splitter with its gripper and both panes. */
OSTREL_API int FreeSplitterEx(INT_PTR control);
/* Reads gripper size, paddings and the looks of the current orientation from a
   component ("" for the one last applied, else "splitterex"); noRefresh's low
   byte non-zero: no repaint. 1, or 0 (nothing changed) for no splitter or skin. */
OSTREL_API int SetSplitterExSkin(INT_PTR control, INT_PTR skin, const wchar_t *component, int noRefresh);
/* 1, or 0 for no splitter, a pane that is no window or a value that is no anchor.
   Any attribute but the restore size re-places the gripper within the limits. */
OSTREL_API int SetSplitterExAttribute(INT_PTR control, int attribute, INT64 value);
/* -1 for no splitter or an unknown attribute. */
OSTREL_API INT64 GetSplitterExAttribute(INT_PTR control, int attribute);

/* ---- ExplorerBar ------------------------------------------------------------ */

/* Flag of the group functions: the group starts collapsed. */
#define EXPLORERBAR_COLLAPSED 1

/* A vertical bar of collapsible groups on a page that scrolls by itself. A
   header click collapses or expands its group with an animation (diverted
   rendering started); an item click reaches the bar's parent as a posted
   WM_COMMAND with the item ID in wParam. skin: 0 the built-in "sysxbarskin",
   UISTYLE_OFFICE2007 "office2007xbarskin", else a skin handle. */
OSTREL_API INT_PTR CreateExplorerBar(HWND parent, INT_PTR id, int x, int y, int width, int height, INT_PTR skin);
/* A group with its header's images (as CreateToggleButtonEx takes them, 0 none).
   Returns the header's ButtonEx ID, 0 on failure. */
OSTREL_API INT_PTR AddExplorerBarGroupWithImages(INT_PTR bar, const wchar_t *title, HANDLE normal, HANDLE hot,
                                                 HANDLE pressed, HANDLE selected, HANDLE selectedHot,
                                                 HANDLE selectedPressed, HANDLE disabled, BYTE flags);
OSTREL_API INT_PTR AddExplorerBarGroup(INT_PTR bar, const wchar_t *title, BYTE flags);
/* An item of the group of that index (-1 the last). itemId -1 allocates one
   unique in the group and returns it; otherwise the item's button window is
   returned. 0 on failure, also for an ID the group already has. */
OSTREL_API INT_PTR AddExplorerBarItemWithImages(INT_PTR bar, INT64 group, INT32 itemId, const wchar_t *text,
                                                HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE disabled);
OSTREL_API INT_PTR AddExplorerBarItem(INT_PTR bar, INT64 group, INT32 itemId, const wchar_t *text);
/* 1 while the group is collapsed or collapsing; 0 otherwise or for no group. */
OSTREL_API int GetExplorerBarGroupState(INT_PTR bar, INT64 group);
/* 1 when the bar has a group of that index; the last argument is not read. */
OSTREL_API int IsExplorerBarGroup(INT_PTR bar, INT64 group, BYTE reserved);
OSTREL_API INT_PTR GetExplorerBarSkin(INT_PTR bar);
/* The bar's window; 0 when there is no ExplorerBar. */
OSTREL_API HWND GetExplorerBarHandle(INT32 id);
OSTREL_API int FreeExplorerBar(INT_PTR bar);
/* Reads metrics and looks from a component ("" for the one last applied, else
   "explorerbar"), state "normal"; headers and items from "explorerbar group
   header" and "explorerbar group item". flags 0 applies all and repaints, 2
   leaves headers and items alone and does not repaint, others do not repaint.
   1, or 0 (nothing changed) for no bar or no skin. */
OSTREL_API int SetExplorerBarSkin(INT_PTR bar, INT_PTR skin, const wchar_t *component, BYTE flags);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_CONTROLS_H */
