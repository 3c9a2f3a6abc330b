// vector_drawing.h - the runtime's vector drawing: GDI+, started for the
// program by the runtime's start (runtime_start.h) and shut down by its end.
// GDI+ counts its starts, so the toolkit's own start of it stays independent.
#pragma once

namespace rt {

// Loads GDI+ from the system folder and starts it; false when it cannot be
// loaded or refuses (a second start while started is refused).
bool startVectorDrawing();
// Shuts down the start above and releases the library; nothing when not started.
void endVectorDrawing();
// True between a successful start and its end.
bool vectorDrawingStarted();

}  // namespace rt
