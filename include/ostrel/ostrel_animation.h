/*
 * ostrel_animation.h - animations on the toolkit's animation and render
 * threads (part of ostrel.h; include that).
 *
 * StartDivertedRendering (ostrel_panelex.h) starts both threads. An
 * animation is a callback called in phases (ANIMATION_... in ostrel.h):
 * ANIMATION_STARTED, ANIMATION_GROUP_BEGIN, ANIMATION_FRAME,
 * ANIMATION_GROUP_END and ANIMATION_STOPPED on the animation thread,
 * ANIMATION_RENDER on the render thread, with no lock held around any call.
 * The animation thread ticks 60 times a second while an animation runs and
 * not at all otherwise.
 *
 * Animations due in one tick with the same callback and the same second user
 * value form a group: ANIMATION_GROUP_BEGIN (values of its first member) comes
 * before the frame calls of the group, ANIMATION_GROUP_END (values of its last
 * member) after them, and the render thread calls ANIMATION_RENDER once per
 * group. Groups are ordered by second user value, then by callback.
 */
#ifndef OSTREL_ANIMATION_H
#define OSTREL_ANIMATION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the animation ID, the phase and the two user values of the
   start. The result counts only for ANIMATION_FRAME: non-zero ends the
   animation (ANIMATION_STOPPED follows at once). */
typedef INT_PTR(CALLBACK *AnimationCallback)(INT64 animationId, int phase, INT64 userValue1, INT64 userValue2);

/* Starts an animation of window (a PanelEx or a page puts its tree into render
   mode): animationId 0 or above, or Ostrel_Any for a new one; frameRate 1 to 60
   (anything else runs at 60); reserved must not be negative. Returns the ID
   without waiting, or -1 for bad arguments or when the animation thread is not
   running. Starting the ID of a running animation calls ANIMATION_STARTED
   again on that animation, with its own values, and starts nothing new. */
OSTREL_API int StartAnimation(HWND window, int animationId, int frameRate, INT64 reserved, AnimationCallback callback,
                              INT64 userValue1, INT64 userValue2);

/* Stops the running animation with that ID and waits until its
   ANIMATION_STOPPED has been called. 1 when one was running, else 0 (also on
   the animation thread itself, where it cannot wait). Sent messages are
   handled while it waits. */
OSTREL_API int StopAnimation(int animationId);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_ANIMATION_H */
