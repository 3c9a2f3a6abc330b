// kept_region.h - a region a tracked window keeps between its drawings (the
// clip of its buffers, what its client buffer holds).
//
// Nearly every such region is one rectangle: a control wholly in view, or cut
// by its container's edge. A region object for each would cost every diverted
// window a GDI object per region for as long as it lives, and a process has
// only 10,000 of them. So a kept region is held as its rectangle once the
// drawing that made it is over (compact), and a region object exists only
// while a drawing works on it or the region is not one rectangle.
#pragma once
#include <windows.h>

class KeptRegion {
public:
    KeptRegion() = default;
    ~KeptRegion() { reset(); }
    KeptRegion(const KeptRegion &) = delete;
    KeptRegion &operator=(const KeptRegion &) = delete;

    // False while there is no region at all (never set, or reset); an empty
    // region exists.
    bool exists() const { return handle_ || asRect_; }
    // The region object, made from the rectangle when it is held as one; 0
    // when there is no region. It stays the kept region's own.
    HRGN handle();
    // Takes over a region object (0: no region).
    void take(HRGN region);
    // Hands the region object over to the caller, who then owns it (made from
    // the rectangle when it is held as one); no region is kept afterwards.
    HRGN release();
    // Sets the region to one rectangle.
    void setRect(const RECT &r);
    // The bounding box (empty for an empty region); false when there is no region.
    bool box(RECT *out) const;
    // True when the region is one rectangle (or empty); *out is that rectangle.
    bool isRect(RECT *out) const;
    // A region object that is one rectangle becomes that rectangle again.
    void compact();
    void reset();

    // The region object when one is made (0 while the region is held as its
    // rectangle or there is none).
    HRGN made() const { return handle_; }

private:
    HRGN handle_ = nullptr;  // the region object, while made
    RECT box_ = {};          // the region while it is held as a rectangle (asRect_)
    bool asRect_ = false;
};

// A region object for reading a kept region (combining, selecting), for the
// life of the view: the kept region's own when it has one, else one made from
// its rectangle and deleted with the view, so that reading leaves nothing
// behind. 0 when there is no region.
class KeptRegionView {
public:
    explicit KeptRegionView(const KeptRegion &kept);
    ~KeptRegionView();
    KeptRegionView(const KeptRegionView &) = delete;
    KeptRegionView &operator=(const KeptRegionView &) = delete;
    operator HRGN() const { return region_; }

private:
    HRGN region_ = nullptr;
    bool owned_ = false;
};
