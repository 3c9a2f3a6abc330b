/* ostrel_skinfile.h - part of ostrel.h; include that. */
#ifndef OSTREL_SKINFILE_H
#define OSTREL_SKINFILE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
