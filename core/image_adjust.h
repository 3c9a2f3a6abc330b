// image_adjust.h - internal image tinting and the disabled look of menu and
// toolbar images. AdjustImage itself is public (ostrel_image.h).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstddef>
#include <cstdint>

// Recolours an image by its luminance with the hue and saturation of tint,
// then blends in a second colour; flags as AdjustImage (greyscale ignored).
HANDLE colouriseImage(HANDLE image, float opacity, COLORREF tintColour, float saturationOffset, float lightness,
                      COLORREF secondColour, float amount, int flags);
// A new icon with the disabled look of the image for a UI style.
HICON createDisabledImage(HANDLE image, int uiStyle);
// The same look of image `index` of an image list, as a new 32-bit bitmap of
// the list's image size, made from the list's own pixels and mask without an
// icon (an icon costs milliseconds under some window systems): what
// createDisabledImage gives for ImageList_GetIcon's icon of that image.
HBITMAP createDisabledListImage(HIMAGELIST list, int index, int uiStyle);
// The same look applied in place to pixels 0xAARRGGBB with straight alpha, as
// an image list draws them (readImageListImages): what createDisabledImage
// makes of an icon holding those pixels, without an icon on the way.
void applyDisabledLook(uint32_t *pixels, size_t count, int uiStyle);
