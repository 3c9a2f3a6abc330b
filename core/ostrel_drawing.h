/* ostrel_drawing.h - part of ostrel.h; include that. */
#ifndef OSTREL_DRAWING_H
#define OSTREL_DRAWING_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
