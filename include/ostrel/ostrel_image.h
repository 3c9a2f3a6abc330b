/*
 * ostrel_image.h - image files, image conversion and adjustment (part of
 * ostrel.h; include that).
 *
 * Wherever a function takes an image it accepts an icon handle or a bitmap
 * handle (GetIconInfo tells them apart). Every image a function returns is new
 * and belongs to the caller; images from LoadImageFile go back through
 * FreeImageHandle.
 */
#ifndef OSTREL_IMAGE_H
#define OSTREL_IMAGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* LoadImageFile flags. */
#define LOADIMAGE_ICON   2 /* give an icon also for a file that is not an icon file */
#define LOADIMAGE_SHARED 4 /* share the image by file name, counting holders */

/* ConvertToAlphaBitmap modes (compared as a signed 8-bit value). */
#define ALPHABITMAP_PREMULTIPLY   1
#define ALPHABITMAP_UNPREMULTIPLY (-1)

/* AdjustImage flags. */
#define ADJUSTIMAGE_GREYSCALE  1
#define ADJUSTIMAGE_ICON       2 /* the result is an icon, else a 32-bit bitmap */
#define ADJUSTIMAGE_FREESOURCE 4 /* release the source image on success */

/* ---- Image files and shared images ----------------------------------- */

/* Sets the folder image file names are relative to; always returns 1. */
OSTREL_API int SetImageFolder(const wchar_t *folder);
/* Loads an icon or bitmap from ICO, PNG, JPEG or BMP; width/height 0 keep the
   file's own value. Device and raw paths are refused. Returns the handle, or 0. */
OSTREL_API HANDLE LoadImageFile(const wchar_t *fileName, int width, int height, int flags);
/* Releases one hold on an image from LoadImageFile (other images are destroyed). */
OSTREL_API int FreeImageHandle(HANDLE image);
/* Width of an icon (its colour bitmap) or a bitmap; 0 for anything else. */
OSTREL_API int GetImageWidth(HANDLE image);
/* Height of an icon (its colour bitmap) or a bitmap; 0 for anything else. */
OSTREL_API int GetImageHeight(HANDLE image);
/* Shows an icon on an item or sub-item of a list view (control number or
   window handle), through a process-wide icon cache; returns 0. */
OSTREL_API int SetListViewItemIcon(INT_PTR listView, int item, int subItem, HICON icon);

/* ---- Conversion and adjustment ---------------------------------------- */

/* A new 32-bit bitmap with alpha, straight or (un)premultiplied; 0 on failure. */
OSTREL_API HBITMAP ConvertToAlphaBitmap(HANDLE image, int mode);
/* A new image with opacity (1..255), contrast and brightness (-255..255), a tint
   (amount 0..256) and optional greyscale; an icon with ADJUSTIMAGE_ICON. */
OSTREL_API HANDLE AdjustImage(HANDLE image, float opacity, float contrast, float brightness, COLORREF tintColour,
                              float tintAmount, int flags);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_IMAGE_H */
