// animation_release.h - freeing a record that running animations use: its
// animations are stopped without waiting (the render thread may be sending to
// the interface thread), and the record goes once its windows are gone and
// every release has been reported. The graph and the explorer bar use it.
#pragma once
#include <cstddef>
#include <cstdint>

// Kept in the record; used on the interface thread only.
struct AnimationReleaseGate {
    int32_t pendingReleases = 0;  // stopped animations not yet reported
    uint8_t windowsGone = 0;      // the owner's WM_NCDESTROY has come
    void *record = nullptr;       // what freeRecord is given
    void (*freeRecord)(void *record) = nullptr;
};

// Stops the animation without waiting, counts its release on the gate when
// one will be reported, and sets animationId to -1. A negative ID does nothing.
// Call on the interface thread.
void stopAnimationForRelease(AnimationReleaseGate &gate, int32_t &animationId);

// The owner's windows are gone: frees the record (freeRecord(record)) now
// when no release is pending, otherwise when the last one is reported.
void releaseAfterAnimations(AnimationReleaseGate &gate, void *record, void (*freeRecord)(void *record));

// Records still waiting for reported releases (tests).
size_t recordsAwaitingAnimationRelease();

// The toolkit's end, after the animation thread has stopped and the windows
// are destroyed: handles the releases already reported and destroys the
// window that hears of them. The next record that goes makes it again.
void destroyAnimationReleaseWindow();
