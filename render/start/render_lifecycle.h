// render_lifecycle.h - render/'s row in the toolkit's start and end table
// (core/toolkit.cpp, which reaches it through core/core_seam.h), and what it
// makes: the locks of the dirty region and of the animation thread's stop
// requests, the property atoms of containers, pages and tracked windows, and
// the animation thread's events.
//
// The locks exist from the program's load (LocksAtLoad, core/toolkit.h); the
// rest is made by startRender on the user-interface thread, before any other
// toolkit thread exists, and is 0 before. The atoms are deleted by endRender,
// the events live until the process ends.
#pragma once
#include <windows.h>

// ---- Locks (recursive critical sections, made when the program is loaded) ---------
extern CRITICAL_SECTION dirtyRegionLock;       // dirty region and lists of the painting outermost PanelEx
extern CRITICAL_SECTION animationRequestLock;  // one stop request to the animation thread at a time

// ---- Window-property atoms: a record's address hangs on its window under these.
extern ATOM panelExAtom;      // "Ostrel_PanelEx"
extern ATOM panelExPageAtom;  // "Ostrel_PanelExPage"
extern ATOM trackWinAtom;     // "Ostrel_trackWin"

// ---- Events (auto-reset, created unsignalled) --------------------------------------
extern HANDLE frameEvent;              // set after each animation tick with a due job
extern HANDLE animationRemovedEvent;   // answer to a stop request: job removed
extern HANDLE animationNotFoundEvent;  // answer to a stop request: no such job

// Adds the atoms and creates the events.
void startRender();
// Deletes the atoms and sets them to 0.
void endRender();
