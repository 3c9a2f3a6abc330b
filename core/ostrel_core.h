/*
 * ostrel_core.h - toolkit start and end (part of ostrel.h; include that).
 */
#ifndef OSTREL_CORE_H
#define OSTREL_CORE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the toolkit on the calling (user-interface) thread. */
OSTREL_API int InitialiseToolkit(void);
/* Ends the toolkit: stops its threads, frees bars and menus, destroys windows. */
OSTREL_API int FreeToolkit(void);
/* The toolkit version as a float (2.01). */
OSTREL_API float GetToolkitVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_CORE_H */
