// skin_objects.h - how long the objects made from skin values live: the
// holders of each object (the properties that name it and the controls that
// show it), and the holds a control takes on what it read. The rule is
// written at the top of skin_objects.cpp.
#pragma once
#include "skin/skin_tree.h"
#include <cstdint>

// ---- Holds of the controls --------------------------------------------------

// A control's hold on an object it read from a skin (an image's bitmap, an
// icon, a font as a reader handed it out). 0 for a value that is no object a
// skin releases (a built-in image, the blank image, a number): such a value
// needs no hold.
using SkinObjectHold = SkinObjectShare *;

// One more holder of the object a reader handed out; the skin tree's lock is
// taken (the caller usually holds it already, from its reading).
SkinObjectHold holdSkinObject(uint64_t handedOut);
// One holder less; the last one releases the object. 0 does nothing.
void dropSkinObject(SkinObjectHold hold);
// Objects of skins alive (made and not yet released), for leak checks.
size_t liveSkinObjectCount();

// ---- Used by the skin tree ----------------------------------------------------

// One holder less; the last one releases the object (share may be null).
void releaseShare(SkinObjectShare *share);
// One holder less, under the skin tree's lock held by the caller: the share
// when that was its last holder (no longer found by value; the caller ends it
// with destroyShare once it has let the lock go), else nullptr.
SkinObjectShare *dropShareHold(SkinObjectShare *share);
// Releases the object of a share that dropShareHold gave back, and the share.
void destroyShare(SkinObjectShare *share);
// One more holder of a share (a load keeps the objects it made from files so).
void holdSkinShare(SkinObjectShare *share);
// The property takes a share of an object made before (another value of the
// same load named the same file): kind, object and tag as the share's, one
// more holder; the property's own object before is let go.
void storeSharedSkinObject(Skin &skin, SkinProperty *property, SkinObjectShare *share);
// The property stops holding its object.
void retireSkinObject(SkinProperty &property);
// The share of an object a caller stored and now hands to the skin (a fill
// a control made): a new share with the property as its one holder.
SkinObjectShare *adoptShare(SkinObjectKind kind, uint64_t object);
// A copied property refers to the same object: one more holder.
void shareSkinObject(SkinProperty &copy, const SkinProperty &source);
// Gives every property of a freshly copied component its own count on the shares.
void retainComponentObjects(SkinComponent &component);
