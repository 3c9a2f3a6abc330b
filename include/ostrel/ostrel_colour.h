/*
 * ostrel_colour.h - colour values, colour arithmetic, UI-style palettes and the
 * colour mode (part of ostrel.h; include that).
 *
 * Colour results are 64-bit signed integers holding a 32-bit colour
 * sign-extended: a COLORREF (top byte 0) or an ARGB value (top byte not 0).
 * An ARGB colour with alpha 128 or more comes back negative, so opaque white in
 * ARGB reads -1, the same value as "no colour".
 */
#ifndef OSTREL_COLOUR_H
#define OSTREL_COLOUR_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Colour values ------------------------------------------------------ */

/* ARGB from four channels; channels are shifted and OR-ed in, not clamped. */
OSTREL_API INT64 MakeARGB(int alpha, int red, int green, int blue);
/* COLORREF from three channels; channels are shifted and OR-ed in, not clamped. */
OSTREL_API INT64 MakeRGB(int red, int green, int blue);
/* COLORREF blend: each channel (c2 * weight + c1 * (256 - weight)) / 256; top bytes ignored. */
OSTREL_API INT64 mixColours(INT64 colour1, INT64 colour2, int weight);

/* ---- UI styles, colour modes and palettes ------------------------------- */

/* A palette colour: style UISTYLE_*, role 0 to 55, mode UICOLOURMODE_*; 0 when
   there is none. Converted roles come back as COLORREF, direct roles as stored. */
OSTREL_API INT64 GetUIColour(int style, int role, int mode);
/* Stores a custom colour (COLORREF) for a scheme; mode 0 to 4 means 5 to 9.
   Unless noRedraw is non-zero the bars and menus are redrawn. 1 when stored;
   0 before InitialiseToolkit, which fills the palettes. */
OSTREL_API int SetUIColour(int style, int role, int colour, int mode, BYTE noRedraw);
/* The current colour mode (UICOLOURMODE_*). */
OSTREL_API INT64 GetUIColourMode(void);
/* The scheme of the current mode: 6 to 9 in UICOLOURMODE_CUSTOM, else 1 to 4. */
OSTREL_API int GetUIColourScheme(void);
/* "blue", "olive", "silver", "grey", or the system's scheme name when the mode
   is automatic. This and the next: the result string of the calling thread,
   valid until its next text getter call (see ostrel.h). */
OSTREL_API const wchar_t *GetColourSchemeName(void);
/* The scheme name detected from the visual-styles theme ("" without one). */
OSTREL_API const wchar_t *GetSystemColourSchemeName(void);
/* Switches the process to a colour mode 0 to 9 and redraws menus, bars and
   skinned controls; 1 when switched, 0 for an unknown mode. */
OSTREL_API int SetUIColourMode(int mode);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_COLOUR_H */
