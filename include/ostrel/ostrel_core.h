/*
 * ostrel_core.h - toolkit start and end, and native windows (part of
 * ostrel.h; include that).
 */
#ifndef OSTREL_CORE_H
#define OSTREL_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the toolkit on the calling (user-interface) thread, once per process,
   before any other toolkit function. Returns 0. Before it and after
   FreeToolkit the creators of containers, controls, menus, bars and Graphs,
   every function acting on one, StartDivertedRendering and StartAnimation
   answer their failure value at once; settings given before the start (menu
   font, shortcuts, TextControl defaults, colour mode, folders) are kept, and
   skins, gradients, images and fonts need no start (they can also be freed
   after FreeToolkit). */
OSTREL_API int InitialiseToolkit(void);
/* Ends the toolkit after the event loop: stops its threads, frees bars and
   menus, destroys the process's top-level windows, releases the libraries.
   Returns 0; on a thread other than the one that started the toolkit it
   changes nothing and returns -1. */
OSTREL_API int FreeToolkit(void);
/* The toolkit version as a float (2.01). */
OSTREL_API float GetToolkitVersion(void);

/* Opens a top-level window with the given title, position, client-area size
   and window styles (WS_...), owned by parent (0 for none). `reserved` is not
   used. Returns the window, or 0 when it could not be made. */
OSTREL_API HWND OpenNativeWindow(const wchar_t *title, int x, int y, int innerWidth, int innerHeight, DWORD flags,
                                 INT_PTR reserved, HWND parent);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_CORE_H */
