/* ostrel_skin.h - part of ostrel.h; include that. */
#ifndef OSTREL_SKIN_H
#define OSTREL_SKIN_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
