// selected_object.h - SelectedObject: a GDI object selected into a device
// context for one scope, the object it replaced selected again on every way
// out of that scope (an early return included), so no drawing leaves a font,
// pen, brush or bitmap of its own in a DC it was lent.
#pragma once
#include <windows.h>

class SelectedObject {
public:
    // Selects `object` into `dc`. A null object selects nothing, and a
    // selection the DC refuses restores nothing. Not for regions: selecting
    // one answers a kind of region, not what it replaced.
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr)
    {
        if (previous_ == HGDI_ERROR)
            previous_ = nullptr;
    }
    ~SelectedObject() { restore(); }
    SelectedObject(const SelectedObject &) = delete;
    SelectedObject &operator=(const SelectedObject &) = delete;

    // What the selection replaced; 0 when it selected nothing.
    HGDIOBJ previous() const { return previous_; }
    // Selects the replaced object again before the scope ends (an object
    // made for the scope may then be deleted); the end then does nothing.
    void restore()
    {
        if (previous_)
            SelectObject(dc_, previous_);
        previous_ = nullptr;
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};
