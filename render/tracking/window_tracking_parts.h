// window_tracking_parts.h - what the tracking (render/tracking/window_tracking.cpp) lends
// the tracked-window procedure (render/containers/tracked_window_proc.cpp): the records'
// index, their geometry and child lists, and the steps of tracking that a
// message finishes.
#pragma once
#include "render/records/window_records.h"
#include "render/tracking/window_tracking.h"

void deleteBrush(TrackedWindow *record);

// The tracking of a window being made, before its WM_NCCREATE (the creation
// hook), is finished at that message: only then does the window have its
// rectangles, and its procedure takes its extended style from the creation.
void finishTrackingAtCreation(TrackedWindow *record);

bool isPanelOrPage(const TrackedWindow *record);

// Puts a child at the front of its parent's list: the top of the z-order.
void moveChildToFront(TrackedWindow *parent, TrackedWindow *child);

// The record among T and its tracked ancestors whose parent is a page, for a
// window in a tree; 0 when the chain breaks first.
TrackedWindow *pageLevelRecord(TrackedWindow *record);

// Reads both rectangles from the window system (tracking, re-parenting, and a
// move whose client change did not come as WM_MOVE / WM_SIZE).
void readGeometry(TrackedWindow *record);

void removeChild(TrackedWindow *parent, TrackedWindow *child);

// Moves a record from one parent record to another. A parent record below the
// record itself (records that fell behind the window system) is not taken:
// the record then hangs under no tracked parent rather than closing a cycle.
void reparentRecord(TrackedWindow *record, HWND newParent);

// The records of this process by window (render/records/window_records.h).
WindowRecords<TrackedWindow> &trackedRecords();
