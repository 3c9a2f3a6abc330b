// kept_region.cpp - see kept_region.h.
#include "render/records/kept_region.h"

// Once the object is made, asRect_ drops and box_ is no longer read; if creation fails, the
// rectangle stays and the next call tries again.
HRGN KeptRegion::handle()
{
    if (!handle_ && asRect_) {
        handle_ = CreateRectRgnIndirect(&box_);
        if (handle_)
            asRect_ = false;
    }
    return handle_;
}

void KeptRegion::take(HRGN region)
{
    // Deletes the object held so far, so the caller must not pass in that same handle.
    reset();
    handle_ = region;
}

HRGN KeptRegion::release()
{
    HRGN region = handle();
    handle_ = nullptr;
    asRect_ = false;
    return region;
}

void KeptRegion::setRect(const RECT &r)
{
    reset();
    box_ = r;
    asRect_ = true;
}

bool KeptRegion::box(RECT *out) const
{
    if (handle_)
        return GetRgnBox(handle_, out) != ERROR;
    if (!asRect_)
        return false;
    *out = box_;
    return true;
}

bool KeptRegion::isRect(RECT *out) const
{
    if (handle_) {
        const int kind = GetRgnBox(handle_, out);
        // An empty region passes too, so compact() turns it into an empty rectangle that still
        // exists.
        return kind == SIMPLEREGION || kind == NULLREGION;
    }
    *out = box_;
    return asRect_;
}

void KeptRegion::compact()
{
    RECT r;
    if (handle_ && isRect(&r)) {
        DeleteObject(handle_);
        handle_ = nullptr;
        box_ = r;
        asRect_ = true;
    }
}

void KeptRegion::reset()
{
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
    asRect_ = false;
    box_ = {};
}

// Reads made() rather than handle(), so a region held as a rectangle stays one and the temporary
// object belongs to the view.
KeptRegionView::KeptRegionView(const KeptRegion &kept) : region_(kept.made())
{
    RECT r;
    if (!region_ && kept.isRect(&r)) {
        region_ = CreateRectRgnIndirect(&r);
        owned_ = region_ != nullptr;
    }
}

KeptRegionView::~KeptRegionView()
{
    if (owned_)
        DeleteObject(region_);
}
