// box_drawing.h - a box given by its four edges, filled or framed with a
// brush: how the menu and toolbar drawing code paints most of its parts.
#pragma once
#include <windows.h>

inline void fillBox(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, brush);
}

inline void frameBox(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = {left, top, right, bottom};
    FrameRect(dc, &r, brush);
}
