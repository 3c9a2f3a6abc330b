/* ostrel_image.h - part of ostrel.h; include that. */
#ifndef OSTREL_IMAGE_H
#define OSTREL_IMAGE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
