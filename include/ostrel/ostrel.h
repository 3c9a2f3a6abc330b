/*
 * ostrel.h - the public interface of the Ostrel toolkit.
 *
 * This is the one header an application includes. It declares the shared
 * constants and messages here and pulls in one header per area of the toolkit
 * (each grouped by subsystem). It compiles as C and as C++, uses Win32 types
 * only and no compiler extensions, so that MinGW and MSVC projects can use it.
 *
 * Texts are UTF-16 (const wchar_t *). Functions that act on a control take its
 * control ID or its window handle. Text getters return a pointer to a result
 * string of the calling thread: it stays valid until the next text getter
 * call on the same thread (calls on other threads leave it alone), and it is
 * released when the thread ends. Copy the text to keep it longer.
 */
#ifndef OSTREL_H
#define OSTREL_H

#include <windows.h>

#if defined(OSTREL_DLL)
#    if defined(OSTREL_BUILDING)
#        define OSTREL_API __declspec(dllexport)
#    else
#        define OSTREL_API __declspec(dllimport)
#    endif
#else
#    define OSTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Shared constants ------------------------------------------------- */

/* The control ID that asks for a dynamic ID; creators then return the new ID. */
#define Ostrel_Any (-1)

/* The UI styles (UISTYLE_...) are in ostrel_bars.h. */

/* Colour modes; DEFAULT and CUSTOM take the scheme from the system theme. */
#define UICOLOURMODE_DEFAULT        0
#define UICOLOURMODE_DEFAULT_BLUE   1
#define UICOLOURMODE_DEFAULT_OLIVE  2
#define UICOLOURMODE_DEFAULT_SILVER 3
#define UICOLOURMODE_DEFAULT_GREY   4
#define UICOLOURMODE_CUSTOM         5
#define UICOLOURMODE_CUSTOM_BLUE    6
#define UICOLOURMODE_CUSTOM_OLIVE   7
#define UICOLOURMODE_CUSTOM_SILVER  8
#define UICOLOURMODE_CUSTOM_GREY    9

/* Private window messages. */
#define WM_SKINCHANGED        40099 /* lParam: the skin, 0 for all skins */
#define WM_ANIMATIONREQUEST   34105
#define WM_RENDERPANELEX      34106
#define WM_REFRESHPANELEX     34107
#define WM_HYPERLINKHOVER     34175
#define WM_HYPERLINKCLICK     34176
#define WM_REBARHEIGHTCHANGED 35155
#define WM_SPLITTEREXHOT      36155
#define WM_SPLITTEREXPRESSED  36156
#define WM_SPLITTEREXRELEASED 36157

/* Animation callback phases. */
#define ANIMATION_STARTED     0
#define ANIMATION_FRAME       1 /* a non-zero result ends the animation */
#define ANIMATION_GROUP_BEGIN 2
#define ANIMATION_GROUP_END   3
#define ANIMATION_RENDER      4
#define ANIMATION_STOPPED     5

/* Border-mask argument of the border-image routines (else a mask bitmap). */
#define BORDERMASK_FROMIMAGE 0
#define BORDERMASK_NONE      (-1)
#define BORDERMASK_SHAPEONLY (-2)

#ifdef __cplusplus
}
#endif

/* One header per area; each declares its functions inside extern "C". */
#include "ostrel_core.h"      /* start and end, control IDs, system access */
#include "ostrel_colour.h"    /* colour text and arithmetic, UI styles, colour modes */
#include "ostrel_drawing.h"   /* gradients, fonts, formatted text */
#include "ostrel_image.h"     /* image files, conversion, adjustment, border images */
#include "ostrel_skin.h"      /* skin tree, style language, skin properties */
#include "ostrel_skinfile.h"  /* skin files and packs */
#include "ostrel_bars.h"      /* UI styles, menus, keyboard shortcuts, rebars, toolbars */
#include "ostrel_panelex.h"   /* containers, pages, page looks, refresh */
#include "ostrel_animation.h" /* animation and render threads */
#include "ostrel_graph.h"     /* the Graph chart control */
#include "ostrel_controls.h"  /* ButtonEx family, TextControl */

#endif /* OSTREL_H */
