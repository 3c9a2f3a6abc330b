// control_lifecycle.cpp - see control_lifecycle.h.
#include "controls/control_lifecycle.h"
#include "controls/splitterex.h"
#include "core/core_seam.h"
#include "core/toolkit.h"
#include "render/containers/render_seam.h"
#include <iterator>

// Sets up and tears down what the skinned controls share: one table of atom variables and names
// drives both the adding and the deleting, so the two cannot drift apart.
ATOM textControlAtom = 0;
ATOM buttonExAtom = 0;
ATOM splitterExAtom = 0;
ATOM explorerBarAtom = 0;

HCURSOR splitterSizeNSCursor = nullptr;
HCURSOR sizeWECursor = nullptr;
HCURSOR handCursor = nullptr;

namespace {

// Rows hold the variables' addresses, so the atoms can be written through the table; an atom
// without a row here would stay 0.
const PropertyAtom controlAtoms[] = {
    {&textControlAtom, L"Ostrel_TextControl"},
    {&buttonExAtom, L"Ostrel_ButtonEx"},
    {&splitterExAtom, L"Ostrel_SplitterEx"},
    {&explorerBarAtom, L"Ostrel_ExplorerBar"},
};

}  // namespace

void startControls()
{
    addPropertyAtoms(std::begin(controlAtoms), std::end(controlAtoms));
    splitterSizeNSCursor = LoadCursorW(nullptr, IDC_SIZENS);
    sizeWECursor = LoadCursorW(nullptr, IDC_SIZEWE);
    handCursor = LoadCursorW(nullptr, IDC_HAND);
    // Must be filled at run time, since the container code reaches the gripper state through this
    // pointer.
    renderSeam.splitterGripperIsHot = splitterGripperIsHot;
}

void endControls()
{
    // The cursors need no counterpart here: LoadCursorW with a null instance gives shared ones,
    // which must not be destroyed.
    deletePropertyAtoms(std::begin(controlAtoms), std::end(controlAtoms));
}
