// render_lifecycle.cpp - see render_lifecycle.h.
#include "render/start/render_lifecycle.h"
#include "core/core_seam.h"
#include "core/toolkit.h"
#include <iterator>

// Two tables drive the set-up: renderLocks passes on the locks' addresses during static
// initialisation, and renderAtoms pairs each atom variable with its property name for startRender
// and endRender.
CRITICAL_SECTION dirtyRegionLock;
CRITICAL_SECTION animationRequestLock;

ATOM panelExAtom = 0;
ATOM panelExPageAtom = 0;
ATOM trackWinAtom = 0;

HANDLE frameEvent = nullptr;
HANDLE animationRemovedEvent = nullptr;
HANDLE animationNotFoundEvent = nullptr;

namespace {

const LocksAtLoad renderLocks{&dirtyRegionLock, &animationRequestLock};

const PropertyAtom renderAtoms[] = {
    {&panelExAtom, L"Ostrel_PanelEx"},
    {&panelExPageAtom, L"Ostrel_PanelExPage"},
    {&trackWinAtom, L"Ostrel_trackWin"},
};

}  // namespace

void startRender()
{
    addPropertyAtoms(std::begin(renderAtoms), std::end(renderAtoms));
    // Auto-reset: one SetEvent releases a single waiter, and with nobody waiting the event stays
    // set for the next wait.
    frameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    animationRemovedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    animationNotFoundEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

void endRender()
{
    // Walks the same rows as startRender, so an atom added to the table is covered at both ends.
    deletePropertyAtoms(std::begin(renderAtoms), std::end(renderAtoms));
}
