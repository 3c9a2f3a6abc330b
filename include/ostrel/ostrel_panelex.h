/*
 * ostrel_panelex.h - PanelEx containers, their pages and page looks, refresh,
 * and the start of diverted rendering (part of ostrel.h; include that).
 *
 * A PanelEx is a child window that shows one of its pages; the current page
 * fills its client area and holds the application's controls. The outermost
 * PanelEx of a nesting paints its current page, every nested container and the
 * looks of all of them into one off-screen buffer and puts it on the screen in
 * one copy.
 *
 * Arguments named `panel` take a control ID or the PanelEx window; arguments
 * named `page` take a page's 0-based index or its page window. A background
 * value is -1 (none), 0 to 11 (a built-in themed or system face) or a
 * struct GradientFill * made by CreateGradient; a freed gradient, or any other
 * number, draws nothing. Page setters end with noRedraw: 0 repaints the page at
 * once when it is the current page.
 */
#ifndef OSTREL_PANELEX_H
#define OSTREL_PANELEX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Page flags and image position flags; they share one field of a page. */
#define PANELEXPAGE_XPERCENT       1 /* image x is a percentage of the width */
#define PANELEXPAGE_YPERCENT       2 /* image y is a percentage of the height */
#define PANELEXPAGE_NOCLIP         4 /* a nested page may draw beyond its container */
#define PANELEXPAGE_CENTREX        16
#define PANELEXPAGE_CENTREY        32
#define PANELEXPAGE_STRETCH        128 /* stretch the image over the page */
#define PANELEXPAGE_REPEATX        256
#define PANELEXPAGE_REPEATY        512
#define PANELEXPAGE_TILE           768   /* both repeats */
#define PANELEXPAGE_RIGHT          1024  /* x measured from the right edge */
#define PANELEXPAGE_BOTTOM         2048  /* y measured from the bottom edge */
#define PANELEXPAGE_MASKED         4096  /* white in a bitmap image is transparent */
#define PANELEXPAGE_SECONDLAYER    8192  /* SetPanelExPageBackground sets the second layer */
#define PANELEXPAGE_HITTRANSPARENT 32768 /* clicks fall through the page */
#define PANELEXPAGE_NOAUTOPARENT   65536 /* the new page does not become the parent of new controls */

/* Any argument of SetPanelExPageBackground with this value leaves its field unchanged. */
#define PANELEXPAGE_KEEP (-268435455)

/* RefreshPanelEx flags. */
#define REFRESH_UPDATESCROLL 1 /* bring the page's auto-scroll layout up to date first */
#define REFRESH_NOREDRAW     2 /* update the auto-scroll state only */
#define REFRESH_ERASE        4 /* invalidate with erase and paint later, not at once */

/* ---- Containers ---------------------------------------------------------- */

/* A hidden container (shown with its first page). Returns the new ID for
   Ostrel_Any, else the window; 0 on failure. callback (or 0) has the
   window-procedure form and receives the container's and its pages' messages. */
OSTREL_API INT_PTR CreatePanelEx(INT_PTR id, HWND parent, int x, int y, int width, int height, WNDPROC callback);
OSTREL_API int FreePanelEx(INT_PTR panel);
OSTREL_API int SetPanelExCallback(INT_PTR panel, WNDPROC callback);
OSTREL_API WNDPROC GetPanelExCallback(INT_PTR panel);
/* The container window for page < 0, else the window of the page at that index. */
OSTREL_API HWND GetPanelExWindow(INT_PTR panel, INT_PTR page);
OSTREL_API int GetPanelExWidth(INT_PTR panel);
OSTREL_API int GetPanelExHeight(INT_PTR panel);
/* The off-screen buffer of an outermost container (0 before its first paint
   and for a nested one): its memory DC and its 32-bit bitmap. */
OSTREL_API HDC GetPanelExBufferDC(INT_PTR panel);
OSTREL_API HBITMAP GetPanelExBufferImage(INT_PTR panel);
/* Index of the current page; -1 without pages, 0 for a value that is no container. */
OSTREL_API int GetPanelExCurrentPage(INT_PTR panel);
/* Switches drawing of the container's whole tree off (state 0) or on; repaints nothing. */
OSTREL_API int SetPanelExRedraw(INT_PTR panel, int state);

/* ---- Pages ------------------------------------------------------------------ */

/* Adds a page and makes it the parent of controls created afterwards; returns the page window. */
OSTREL_API HWND AddPanelExPage(INT_PTR panel, INT_PTR background);
/* As AddPanelExPage with a first-layer image (icon or bitmap, 0 for none) at x, y
   in width x height (0: the image's own size) and flags (PANELEXPAGE_...). */
OSTREL_API HWND AddPanelExPageWithImage(INT_PTR panel, INT_PTR background, HANDLE image, int x, int y, int width,
                                        int height, int flags);
/* As the add functions, before the page given as position (-1 appends); 0 when no page matches. */
OSTREL_API HWND InsertPanelExPage(INT_PTR panel, INT_PTR position, INT_PTR background);
OSTREL_API HWND InsertPanelExPageWithImage(INT_PTR panel, INT_PTR position, INT_PTR background, HANDLE image, int x,
                                           int y, int width, int height, int flags);
/* Destroys the page at index, or every page for -1. */
OSTREL_API int FreePanelExPage(INT_PTR panel, int index);
OSTREL_API int ShowPanelExPage(INT_PTR panel, INT_PTR page);

/* ---- Page looks -------------------------------------------------------------- */

/* Sets the first layer, or the second with PANELEXPAGE_SECONDLAYER in flags:
   background, image (0 keeps the present one), its position and size, flags. */
OSTREL_API int SetPanelExPageBackground(INT_PTR panel, INT_PTR page, INT_PTR background, HANDLE image, int x, int y,
                                        int width, int height, int flags, int noRedraw);
/* Nine-part border image: image (0 none), mask (a bitmap, BORDERMASK_FROMIMAGE,
   BORDERMASK_NONE or BORDERMASK_SHAPEONLY), slice (centre rectangle in image
   pixels, 0 to find it) and edgeModes (left, top, right, bottom; 1 stretches,
   else tiles; 0 for all tiled). */
OSTREL_API int SetPanelExPageBorderImage(INT_PTR panel, INT_PTR page, HANDLE image, INT_PTR mask, const RECT *slice,
                                         const INT32 *edgeModes, int noRedraw);
/* 255 and above opaque, 0 to 254 translucent over what lies beneath. */
OSTREL_API int SetPanelExPageOpacity(INT_PTR panel, INT_PTR page, int opacity, int noRedraw);
/* A system cursor ID (32512 to 32651) or a cursor handle (0: the arrow); returns the stored cursor. */
OSTREL_API HCURSOR SetPanelExPageCursor(INT_PTR panel, INT_PTR page, INT_PTR cursor);

/* ---- Refresh and diverted rendering ---------------------------------------- */

/* Repaints rect (client coordinates of the container's current page; 0 for the
   whole container), clipped through every enclosing container. A given rect is
   rewritten with the root page's coordinates. 1 when the area was taken. */
OSTREL_API int RefreshPanelEx(INT_PTR panel, RECT *rect, int flags);
/* Starts tracking the windows of the calling (user-interface) thread; only the
   first call while the toolkit runs acts. Returns 0. */
OSTREL_API int StartDivertedRendering(void);
/* Outer size limits (frame included) of a tracked window, 0 for none: every
   later move or resize keeps to them, and a window outside them is resized at
   once. Takes a window handle, not a control ID; returns 1 in every case. */
OSTREL_API int SetControlSizeLimits(HWND window, int minWidth, int minHeight, int maxWidth, int maxHeight);

/* ---- Page scrolling -------------------------------------------------------------- */

/* Options of SetPanelExPageScrolling and attributes of GetPanelExPageAttribute. */
#define PANELEX_HSCROLL           16   /* the horizontal bar (attribute: 1 when on) */
#define PANELEX_VSCROLL           32   /* the vertical bar (attribute: 1 when on) */
#define PANELEX_AUTOSCROLL        64   /* the bars follow the content (attribute: 1 when on) */
#define PANELEX_SCROLLBARSOUTSIDE 128  /* option only */
#define PANELEX_HSCROLLBAR        256  /* attribute only: the horizontal bar's window */
#define PANELEX_VSCROLLBAR        512  /* attribute only: the vertical bar's window */
#define AUTOSCROLL_NOHORIZONTAL   1024 /* option only: auto-scroll never brings the horizontal bar */
#define AUTOSCROLL_NOVERTICAL     2048 /* option only: auto-scroll never brings the vertical bar */

/* Switches the options (an OR of the values above) on (state 1) or off (0) for
   a page; another state changes nothing but lays the bars out. 1, or 0 when
   the container or the page is not found. */
OSTREL_API int SetPanelExPageScrolling(INT_PTR panel, INT_PTR page, int options, int state);
/* One attribute of a page's scrolling; 0 for an option-only value or when not found. */
OSTREL_API INT_PTR GetPanelExPageAttribute(INT_PTR panel, INT_PTR page, int attribute);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_PANELEX_H */
