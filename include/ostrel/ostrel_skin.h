/*
 * ostrel_skin.h - the skin engine: skins as trees of style-language texts, the
 * value readers, setting a property, and the skin-changed broadcast
 * (part of ostrel.h; include that).
 *
 * A skin handle is the address of the skin's record (a 64-bit value, never 0).
 * Names are compared lower-cased: component ("buttonex", or "buttonex:blue" for
 * one colour scheme), state ("normal", "hot" ...) and property ("background" ...).
 * Text getters return the result string of the calling thread, valid until the
 * next text getter call on the same thread (see ostrel.h). The skin functions
 * may be called from any thread; each call is atomic with respect to the others.
 */
#ifndef OSTREL_SKIN_H
#define OSTREL_SKIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Skin tree --------------------------------------------------------- */

/* A new empty skin (auto-update on); 0 when memory runs out. */
OSTREL_API INT_PTR CreateSkin(const wchar_t *name);
/* A copy with every component, state and property; 0 when the skin is absent. */
OSTREL_API INT_PTR CopySkin(INT_PTR skin);
/* Releases the skin with its objects; 1, or 0 when absent. Sends no notification:
   controls that show the skin keep their look, and the objects it needs, until
   they are given another skin or go. */
OSTREL_API int FreeSkin(INT_PTR skin);
/* The first skin whose name matches (lower-cased, spaces trimmed); 0 when none.
   A built-in skin ("sysButtonSkin" and the others) exists only once a control
   has asked for it: before that it is not found, and no call builds it. */
OSTREL_API INT_PTR FindSkin(const wchar_t *name);
/* 1 when the handle is a live skin, else 0 (also for 0 and any other value). */
OSTREL_API int IsSkin(INT_PTR handle);
/* The skin's name; "" when the skin is absent. */
OSTREL_API const wchar_t *GetSkinName(INT_PTR skin);
OSTREL_API int SetSkinName(INT_PTR skin, const wchar_t *name);
/* 1 when changes to the skin are broadcast to the windows; 0 when off or absent. */
OSTREL_API int GetSkinAutoUpdate(INT_PTR skin);
/* Flag 0 clears, 1 sets, other values leave it; 1 when the skin exists. */
OSTREL_API int SetSkinAutoUpdate(INT_PTR skin, BYTE flag);
/* Copies a component (found by exact name) under a new name; 1/0. */
OSTREL_API int CopySkinComponent(INT_PTR skin, const wchar_t *component, const wchar_t *newName);
/* Copies every property of one skin into another, overwriting same-named ones; 1/0. */
OSTREL_API int CopySkinProperties(INT_PTR source, INT_PTR destination);

/* ---- Value readers ------------------------------------------------------ */

/* The value text; a value that is one single colour comes back as its decimal number. */
OSTREL_API const wchar_t *GetSkinProperty(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                          const wchar_t *property);
/* The parameters text of an item ("" item: the first field of the value). */
OSTREL_API const wchar_t *GetSkinPropertyItem(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                              const wchar_t *property, const wchar_t *item);
/* Parameter n (from 1) of an item; a colour comes back as its decimal number. */
OSTREL_API const wchar_t *GetSkinItemParameter(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                               const wchar_t *property, const wchar_t *item, LONGLONG n);
/* The colour of parameter n of an item, as written: a COLORREF for "#...", rgb(),
   names and system colours, ARGB for rgba(); -1 when there is none. */
OSTREL_API LONGLONG GetSkinItemColour(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                      const wchar_t *property, const wchar_t *item, LONGLONG n);

/* ---- Setting properties -------------------------------------------------- */

/* Stores a value (lower-cased) and makes its object: an icon, image or data from a
   file it names (a colour written whole, such as rgba(85,136,238,0.5), names no
   file; an icon's width and height are taken up to 256), a gradient or a font.
   1 done; -1 the named file exists nowhere; 0 the skin is absent or the file
   cannot be read. A skin that updates automatically is then broadcast (RefreshSkin). */
OSTREL_API int SetSkinProperty(INT_PTR skin, const wchar_t *component, const wchar_t *state, const wchar_t *property,
                               const wchar_t *value);
/* Replaces or adds one item of a property's value, then sets the value; returns 0. */
OSTREL_API int SetSkinPropertyItem(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                                   const wchar_t *property, const wchar_t *item, const wchar_t *value);

/* ---- Broadcast ----------------------------------------------------------- */

/* Sends WM_SKINCHANGED to every child window of the process (skin 0: all skins);
   1, or 0 when the handle is neither 0 nor a skin. The calling thread's windows
   are told before it returns; called on another thread than the one that
   started the toolkit, it waits for no other thread: that thread's windows are
   told there, between its paints, each changed skin once and in the order of
   the changes, and other threads' windows by SendNotifyMessage. */
OSTREL_API int RefreshSkin(INT_PTR skin);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_SKIN_H */
