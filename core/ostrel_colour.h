/* ostrel_colour.h - part of ostrel.h; include that. */
#ifndef OSTREL_COLOUR_H
#define OSTREL_COLOUR_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
