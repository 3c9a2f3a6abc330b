// image_derivatives.h - what is made from an image to draw it (an image list
// of it, its cut as a border image or mask), made once and shared by every
// holder, for the images whose pixels never change while they live.
//
// A steady image is one whose owner promises that its pixels stay as they are
// until it retires the image: the images and icons a skin makes from its
// values, the images of the built-in skins and the toolkit's blank icon.
// Whatever is made from a steady image is kept with it: a page, a button or
// a border shown from the image takes a hold on the derivative instead of
// making its own, and showing the image again costs nothing. When the owner
// retires the image (before it destroys it), each derivative goes with its
// last holder: at once when nothing shows it, else when the last page or
// button lets it go. A retired image's derivatives are never found again, so a
// new image that gets the same handle makes its own.
//
// Images that are not steady (an application's bitmaps, whose pixels it may
// change under the same handle) get nothing from here: their holders make and
// own their copies as before.
//
// Any thread may call these functions (a skin is freed on any thread); the
// release of a derivative runs on the thread that lets it go last.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// What a derivative is; each kind has its own parameters (four numbers).
enum ImageDerivativeKind : int {
    DERIVED_PAGE_LIST,    // a page layer's image list (render/looks/page_looks.cpp): width, height, masked
    DERIVED_STATE_LIST,   // a ButtonEx state's image list (controls/buttonex.cpp)
    DERIVED_BORDER_CUT,   // a border image's pieces (core/border_images.cpp): the slice, or -1s when detected
    DERIVED_BORDER_MASK,  // a mask bitmap's pieces: the slice, or -1s when detected
    DERIVED_EDGE_MASK,    // the pieces of the mask derived from a border image's edge: the image's slice
};

struct ImageDerivative;

// The owner of the image promises its pixels stay as they are until retireSteadyImage.
void markSteadyImage(HANDLE image);
// Before the owner destroys the image: its derivatives go with their last holders.
void retireSteadyImage(HANDLE image);
bool isSteadyImage(HANDLE image);

// The derivative of the steady image with these parameters, with one more
// hold for the caller; nullptr when none was made yet or the image is not steady.
ImageDerivative *holdImageDerivative(HANDLE image, ImageDerivativeKind kind, const int64_t params[4]);
// Hands a derivative the caller just made to the image (which keeps it while
// it lives), with one hold for the caller. The object is released with
// `release` when its last holder lets it go. nullptr, and nothing taken over,
// when the image is not steady.
ImageDerivative *addImageDerivative(HANDLE image, ImageDerivativeKind kind, const int64_t params[4], void *object,
                                    void (*release)(void *object));
// The object a derivative holds.
void *imageDerivativeObject(const ImageDerivative *derivative);
// One more hold on a derivative the caller holds already.
void holdImageDerivativeAgain(ImageDerivative *derivative);
// One hold less; nullptr does nothing.
void dropImageDerivative(ImageDerivative *derivative);
// Derivatives alive (for leak checks; the ledger counts their GDI objects).
size_t liveImageDerivativeCount();
