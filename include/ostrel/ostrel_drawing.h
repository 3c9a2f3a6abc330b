/*
 * ostrel_drawing.h - gradients and fonts (part of ostrel.h; include that).
 *
 * A gradient is a heap record built here and painted by the toolkit (page
 * backgrounds, skins); the application only builds, changes, reads and frees
 * it. Colours are ARGB (alpha in bits 24 to 31): a colour with alpha 0, such as
 * a plain COLORREF, paints as fully transparent.
 */
#ifndef OSTREL_DRAWING_H
#define OSTREL_DRAWING_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Gradients --------------------------------------------------------- */

/* Kinds: 0 horizontal (first colour at the left), 1 vertical (first at the top),
   2 four-corner path (first on the outline, last at the centre), 3 elliptic path
   (first on the inscribed ellipse, last at the centre). */
/* The gradient record. wingdi.h declares a function named GradientFill, so the
   record is always written with its tag: struct GradientFill. */
struct GradientFill;

/* A two-stop gradient: colour1 at position 0, colour2 at position 1; 0 when memory runs out. */
OSTREL_API struct GradientFill *CreateGradient(int kind, DWORD colour1, DWORD colour2);
/* Adds a stop at 0 to 1, or recolours the stop already there; 0 for a bad gradient or position. */
OSTREL_API int AddGradientStop(struct GradientFill *gradient, float position, DWORD colour);
/* Removes the stops at an inner position (1 when one went); -1 resets the gradient to its two end stops. */
OSTREL_API int RemoveGradientStop(struct GradientFill *gradient, float position);
/* The colour of the stop at exactly this position, sign-extended; -1 when none is there, -2 for no gradient. */
OSTREL_API INT64 GetGradientColour(struct GradientFill *gradient, float position);
OSTREL_API int FreeGradient(struct GradientFill *gradient);

/* ---- Fonts -------------------------------------------------------------- */

/* The face name of a font (an HFONT or a runtime font object); "" when it cannot be read.
   The text stays valid until the next call of a text getter on the same thread. */
OSTREL_API const wchar_t *GetFontName(HFONT font);
/* Sends WM_SETFONT (redraw on) to the window and returns its result. */
OSTREL_API LRESULT SetWindowFont(HWND window, HFONT font);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_DRAWING_H */
