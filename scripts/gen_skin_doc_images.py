#!/usr/bin/env python3
"""Draws the images that the example skins of docs/skins.md name, and writes
them as PNG files (8 bits per channel, RGBA, not interlaced) into docs/skins/:

    python3 scripts/gen_skin_doc_images.py [output folder]   (default: docs/skins)

- frame.png, 24 x 24: a border image cut along the slice rectangle left 4,
  top 6, right 16, bottom 20 into nine regions of nine colours, so that a
  picture shows which region lands where.
- round-mask.png, 24 x 24: a border mask with a round corner of radius 6 in
  each corner: opaque white (cut away) outside the circles, transparent black
  (kept) inside.
- group-frame.png, 20 x 20: the border of an explorer-bar group: a 2-pixel
  frame on the left, top and right, a 4-pixel band at the bottom, and an
  unused centre.
- band-frame.png, 24 x 24: a dark navy frame with a top band 14 pixels high
  and sides 3 pixels wide, cut at left 3, top 14, right 21, bottom 21 (the
  frame of the layers example, tall enough to cover part of a caption).

The test of the reference (tests/win/skin_reference_test.cpp) loads the
examples with these files and checks the pixels the text promises. Only the
standard library is used (the PNG writer is that of gen_explorerbar_images.py).
"""
import os
import sys

from gen_explorerbar_images import png  # the same PNG writer


def opaque(rgb):
    return tuple(rgb) + (255,)


# The nine regions of frame.png by column (left, middle, right) and row (top,
# middle, bottom); the same colours the reference names.
FRAME_SLICE = (4, 6, 16, 20)  # left, top, right, bottom
FRAME_COLOURS = [
    [(0xC8, 0x28, 0x28), (0xE6, 0x8C, 0x1E), (0xDC, 0xC8, 0x28)],  # red, orange, yellow
    [(0x28, 0xA0, 0x3C), (0xC8, 0x3C, 0xC8), (0x1E, 0x96, 0x96)],  # green, magenta (unused centre), teal
    [(0x28, 0x46, 0xC8), (0x78, 0x3C, 0xB4), (0x46, 0x46, 0x46)],  # blue, purple, dark grey
]


def frame():
    left, top, right, bottom = FRAME_SLICE
    img = []
    for y in range(24):
        row = 0 if y < top else 1 if y < bottom else 2
        line = []
        for x in range(24):
            column = 0 if x < left else 1 if x < right else 2
            line.append(opaque(FRAME_COLOURS[row][column]))
        img.append(line)
    return img


def round_mask(size=24, radius=6):
    cut, keep = (255, 255, 255, 255), (0, 0, 0, 0)
    img = []
    for y in range(size):
        line = []
        for x in range(size):
            # Distance of the pixel's centre from the centre of its corner's circle.
            cx = radius if x < radius else size - radius if x >= size - radius else x + 0.5
            cy = radius if y < radius else size - radius if y >= size - radius else y + 0.5
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            line.append(cut if dx * dx + dy * dy > radius * radius else keep)
        img.append(line)
    return img


def group_frame():
    edge, band, centre = (0x30, 0x80, 0x50), (0xA0, 0xD0, 0xB0), (0xFF, 0x00, 0xFF)
    img = []
    for y in range(20):
        line = []
        for x in range(20):
            if y >= 16:
                line.append(opaque(band))
            elif x < 2 or x >= 18 or y < 2:
                line.append(opaque(edge))
            else:
                line.append(opaque(centre))
        img.append(line)
    return img


BAND_SLICE = (3, 14, 21, 21)  # left, top, right, bottom


def band_frame():
    left, top, right, bottom = BAND_SLICE
    navy, centre = (0x1A, 0x2C, 0x4E), (0xFF, 0x00, 0xFF)
    img = []
    for y in range(24):
        line = []
        for x in range(24):
            inside = left <= x < right and top <= y < bottom
            line.append(opaque(centre if inside else navy))
        img.append(line)
    return img


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join("docs", "skins")
    os.makedirs(folder, exist_ok=True)
    for name, img in (("frame.png", frame()), ("round-mask.png", round_mask()),
                      ("group-frame.png", group_frame()), ("band-frame.png", band_frame())):
        with open(os.path.join(folder, name), "wb") as fh:
            fh.write(png(img))


if __name__ == "__main__":
    main()
