// skin_objects.cpp - how long the objects made from skin values live.
//
// Design note
// -----------
// One rule for every object a skin makes from a value (an icon, an image, a
// font, a fill, a block of raw bytes): it lives while anything holds it, and
// goes with its last holder. Its holders are
//  - the properties that name it: the property it was made for, and the
//    copies of that property (CopySkin, CopySkinComponent, CopySkinProperties);
//  - the controls that show it: a ButtonEx or SplitterEx look takes a hold on
//    every image, mask and font it stores (holdSkinObject), and lets it go
//    when it stores another look or goes itself. Fills count their holders
//    the same way in the fill registry (core/gradient.h).
// So a value set anew lets the object it replaces go at once unless a
// control still shows it; FreeSkin drops the skin's holds, and what no
// control shows goes at once, the rest when its last control lets it go;
// and nothing a control shows is ever freed under it, whichever thread frees
// the skin. A control whose skin was freed keeps showing what it showed,
// with objects that are its own to let go, until it is given another skin.
//
// What is made from a skin's image to show it (the image lists pages and
// buttons draw from, the cut of a border image or mask) is made once and
// shared by all who show the image: the skin marks its images and icons as
// steady (core/image_derivatives.h), since nothing ever draws on them, and
// retires them before it destroys them, when their derivatives go with their
// last holders too.
//
// Counts change under the skin tree's lock: holds are taken while a control
// reads the skin (it holds the lock for its whole reading anyway), dropped on
// the user-interface thread, and the skin's own holds go in FreeSkin on any
// thread. A load makes its objects and shares outside the lock, on a skin no
// other thread can reach yet; only the registry of shares by value is shared,
// and it is changed under the lock. An object is destroyed after the lock is
// let go wherever the caller does not hold it already.
#include "skin/skin_objects.h"
#include "core/gradient.h"
#include "core/image_derivatives.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include <cstdlib>
#include <new>
#include <unordered_map>

namespace {

// The shares of the objects controls may hold, by the value the readers hand
// out for them (an image's bitmap, an icon, a font's address). Under the skin
// tree's lock.
std::unordered_map<uint64_t, SkinObjectShare *> &sharesByValue()
{
    static auto *shares = new std::unordered_map<uint64_t, SkinObjectShare *>;
    return *shares;
}

size_t liveShares = 0;

bool showable(SkinObjectKind kind)
{
    return kind == SKINOBJ_ICON || kind == SKINOBJ_IMAGE || kind == SKINOBJ_FONT;
}

// What a reader hands out for the object (getSkinPropertyObject).
uint64_t handedOutValue(SkinObjectKind kind, uint64_t object)
{
    if (kind == SKINOBJ_IMAGE)
        return reinterpret_cast<uint64_t>(rt::imageBitmap(reinterpret_cast<const rt::Image *>(object)));
    return object;
}

// The image a page or button would be given for the object, if it is one.
HANDLE imageHandleOf(SkinObjectKind kind, uint64_t object)
{
    if (kind == SKINOBJ_ICON || kind == SKINOBJ_IMAGE)
        return reinterpret_cast<HANDLE>(handedOutValue(kind, object));
    return nullptr;
}

SkinObjectShare *newShare(SkinObjectKind kind, uint64_t object)
{
    auto *share = new SkinObjectShare{kind, object, 1};
    {
        SkinTreeLock lock;
        ++liveShares;
        if (showable(kind)) {
            try {
                sharesByValue()[handedOutValue(kind, object)] = share;
            } catch (const std::bad_alloc &) {
                // Not found by value: controls then show it without a hold, as before.
            }
        }
    }
    // Nothing draws on a skin's images: what is made from them is shared.
    if (HANDLE image = imageHandleOf(kind, object))
        markSteadyImage(image);
    return share;
}

}  // namespace

void releaseSkinObject(SkinObjectKind kind, uint64_t object)
{
    if (!object)
        return;
    if (HANDLE image = imageHandleOf(kind, object))
        retireSteadyImage(image);
    switch (kind) {
    case SKINOBJ_ICON:
        DestroyIcon(reinterpret_cast<HICON>(object));
        break;
    case SKINOBJ_IMAGE:
        rt::freeImage(reinterpret_cast<rt::Image *>(object));
        break;
    case SKINOBJ_FONT:
        rt::freeFont(reinterpret_cast<rt::Font *>(object));
        break;
    // A fill goes back to the fill registry, which frees it once no button
    // look or page layer holds it any more (core/gradient.h).
    case SKINOBJ_GRADIENT:
        releaseGradientFillWhenUnused(reinterpret_cast<const void *>(object));
        break;
    case SKINOBJ_RAW:
        std::free(reinterpret_cast<void *>(object));
        break;
    case SKINOBJ_NONE:
    case SKINOBJ_FOREIGN:
        break;
    }
}

SkinObjectShare *dropShareHold(SkinObjectShare *share)
{
    if (!share || --share->holders > 0)
        return nullptr;
    if (showable(share->kind)) {
        auto found = sharesByValue().find(handedOutValue(share->kind, share->object));
        if (found != sharesByValue().end() && found->second == share)
            sharesByValue().erase(found);
    }
    --liveShares;
    return share;
}

void destroyShare(SkinObjectShare *share)
{
    if (!share)
        return;
    releaseSkinObject(share->kind, share->object);
    delete share;
}

void releaseShare(SkinObjectShare *share)
{
    SkinObjectShare *last;
    {
        SkinTreeLock lock;
        last = dropShareHold(share);
    }
    destroyShare(last);
}

void holdSkinShare(SkinObjectShare *share)
{
    SkinTreeLock lock;
    ++share->holders;
}

void storeSharedSkinObject(Skin &skin, SkinProperty *property, SkinObjectShare *share)
{
    if (property->share != share) {
        retireSkinObject(*property);
        holdSkinShare(share);
        property->share = share;
    }
    property->kind = share->kind == SKINOBJ_ICON    ? SKINPROP_ICON
                     : share->kind == SKINOBJ_IMAGE ? SKINPROP_IMAGE
                                                    : SKINPROP_OBJECT;
    property->object = share->object;
    property->tag = share->tag;
    ++skin.changes;
}

void retireSkinObject(SkinProperty &property)
{
    SkinObjectShare *share = property.share;
    property.share = nullptr;
    releaseShare(share);
}

SkinObjectShare *adoptShare(SkinObjectKind kind, uint64_t object)
{
    // A fill let go before (still drawn by some holder) is the skin's again.
    if (kind == SKINOBJ_GRADIENT)
        keepGradientFill(reinterpret_cast<const void *>(object));
    return newShare(kind, object);
}

void storeSkinObject(Skin &skin, SkinProperty *property, int64_t kind, SkinObjectKind objectKind, uint64_t object,
                     int64_t tag)
{
    const bool same = object && property->object == object;
    if (!same)
        retireSkinObject(*property);
    property->kind = kind;
    property->object = object;
    property->tag = tag;
    ++skin.changes;
    // Objects of the owned kinds come here just made, so no share of them exists yet.
    if (!same && object && objectKind != SKINOBJ_FOREIGN && objectKind != SKINOBJ_NONE) {
        property->share = newShare(objectKind, object);
        property->share->tag = tag;
    }
}

void shareSkinObject(SkinProperty &copy, const SkinProperty &source)
{
    copy.value = source.value;
    copy.kind = source.kind;
    copy.object = source.object;
    copy.tag = source.tag;
    copy.share = source.share;
    if (copy.share)
        ++copy.share->holders;
}

void retainComponentObjects(SkinComponent &component)
{
    for (SkinState &state : component.states)
        for (SkinProperty &property : state.properties)
            if (property.share)
                ++property.share->holders;
}

SkinObjectHold holdSkinObject(uint64_t handedOut)
{
    if (!handedOut)
        return nullptr;
    SkinTreeLock lock;
    auto found = sharesByValue().find(handedOut);
    if (found == sharesByValue().end())
        return nullptr;
    ++found->second->holders;
    return found->second;
}

void dropSkinObject(SkinObjectHold hold)
{
    if (!hold)
        return;
    SkinTreeLock lock;
    releaseShare(hold);
}

size_t liveSkinObjectCount()
{
    SkinTreeLock lock;
    return liveShares;
}
