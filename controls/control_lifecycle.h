// control_lifecycle.h - the skinned controls' row in the toolkit's start and
// end table (core/toolkit.cpp, which reaches it through core/core_seam.h),
// and what it makes: the controls' property atoms and cursors.
//
// Made by startControls on the user-interface thread, 0 before; the atoms are
// deleted by endControls, the cursors are shared system cursors.
#pragma once
#include <windows.h>

// ---- Window-property atoms: a record's address hangs on its window under these.
extern ATOM textControlAtom;  // "Ostrel_TextControl"
extern ATOM buttonExAtom;     // "Ostrel_ButtonEx"
extern ATOM splitterExAtom;   // "Ostrel_SplitterEx"
extern ATOM explorerBarAtom;  // "Ostrel_ExplorerBar"

// ---- Shared system cursors -----------------------------------------------------------
extern HCURSOR splitterSizeNSCursor;  // grippers of vertical splitters
extern HCURSOR sizeWECursor;          // grippers of the other splitters
extern HCURSOR handCursor;            // hyperlinks

// Adds the atoms, loads the cursors and fills the controls' part of the
// render seam (render/containers/render_seam.h).
void startControls();
// Deletes the atoms and sets them to 0.
void endControls();
