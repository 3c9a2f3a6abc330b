// animation_thread_parts.h - what the two animation threads
// (render/threads/animation_job_thread.cpp, render/threads/render_thread.cpp) share from
// render/threads/animation_thread.cpp: calling a job's phase, the order of a tick's
// groups, and the message-only window each thread receives its requests on.
#pragma once
#include "render/threads/animation_thread.h"
#include <windows.h>
#include <vector>

// Calls a job's callback for one phase.
INT_PTR callPhase(const AnimationJob &job, int phase);

// The order of a tick's due jobs and of the render thread's snapshot: by
// second user value, then by callback (both signed), then as listed.
void sortIntoGroups(std::vector<AnimationJob> &copies);

// Whether two jobs fall in one group: the same callback and second user value.
bool sameGroup(const AnimationJob &a, const AnimationJob &b);

// Whether a request to the render thread (a job handed over or withdrawn) is
// on its way, posted and not yet taken.
bool renderThreadRequestsPending();

// A message-only window for the calling thread's requests; 0 when it cannot be made.
HWND createThreadWindow(const wchar_t *className);
