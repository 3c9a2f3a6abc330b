#!/usr/bin/env python3
"""Draws every image of the demonstration program and its Tenebrix skin.

The output is committed under demo/assets/ and copied next to the program by
the build; run this script again only to change the pictures:

    scripts/gen_demo_assets.py [output folder]     (default: demo/assets)

Everything is drawn here from arithmetic (no image comes from anywhere else).
PNG and ICO files are written directly; the starfield JPEG is encoded by
ImageMagick's /usr/bin/convert from a PPM drawn here. Random choices use a
fixed seed, so a run gives the same pictures.

Border images are drawn so that the toolkit's inset detection finds a clear
slice: on each side the darkest opaque pixel is one line of the frame, and the
first pixel inward whose alpha equals the centre's (0) ends the frame.
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

# ---- Image record and file writers -----------------------------------------

class Image:
    """Straight (not premultiplied) RGBA pixels, rows top first."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def get(self, x, y):
        return self.px[y * self.width + x]

    def set(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y * self.width + x] = [int(max(0, min(255, round(c)))) for c in rgba]

    def over(self, x, y, rgba):
        """Composes a straight RGBA colour over the pixel (source-over)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        d = self.get(x, y)
        sa, da = rgba[3] / 255.0, d[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            self.set(x, y, (0, 0, 0, 0))
            return
        out = [(rgba[i] * sa + d[i] * da * (1 - sa)) / oa for i in range(3)]
        self.set(x, y, out + [oa * 255])


def write_png(path, img):
    raw = bytearray()
    for y in range(img.height):
        raw.append(0)
        for x in range(img.width):
            raw.extend(bytes(img.get(x, y)))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", img.width, img.height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def write_ico(path, img):
    """One 32-bit image with alpha (BMP form) and its AND mask."""
    w, h = img.width, img.height
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = img.get(x, y)
            xor.extend((b, g, r, a))
    row_bytes = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(w):
            if img.get(x, y)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask.extend(row)
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    body = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(body), 22)
    with open(path, "wb") as f:
        f.write(directory + body)


def write_jpeg(path, img):
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(b"P6 %d %d 255\n" % (img.width, img.height))
        for y in range(img.height):
            for x in range(img.width):
                f.write(bytes(img.get(x, y)[:3]))
        ppm = f.name
    try:
        subprocess.run(["/usr/bin/convert", ppm, "-quality", "90", "-strip", path], check=True)
    finally:
        os.unlink(ppm)

# ---- Drawing helpers ---------------------------------------------------------

def mix(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(len(a))]


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` inside an edge."""
    return max(0.0, min(1.0, distance + 0.5))


def framed_border(size, radius, rows, corner_clear=True):
    """A square border image: `rows` lists the colours of the frame lines from
    the outside in; everything inside them is clear. Corners are rounded with
    `radius` (0: square)."""
    img = Image(size, size)
    depth = len(rows)
    for y in range(size):
        for x in range(size):
            # Distance to the outer edge, measured round the corner arcs.
            dx = max(radius - x - 0.5, x + 0.5 - (size - radius), 0)
            dy = max(radius - y - 0.5, y + 0.5 - (size - radius), 0)
            if dx > 0 and dy > 0:
                d = radius - math.hypot(dx, dy)
            else:
                d = min(x + 0.5, y + 0.5, size - x - 0.5, size - y - 0.5)
            if d <= 0:
                continue
            line = int(d)
            if line >= depth:
                continue
            r, g, b, a = rows[line]
            if corner_clear and dx > 0 and dy > 0:
                a *= coverage(d - 0.5) if line == 0 else 1.0
            img.set(x, y, (r, g, b, a))
    return img


def corner_mask(size, radius):
    """Opaque white where a rounded border cuts the holder away, clear black elsewhere."""
    img = Image(size, size)
    for y in range(size):
        for x in range(size):
            dx = max(radius - x - 0.5, x + 0.5 - (size - radius), 0)
            dy = max(radius - y - 0.5, y + 0.5 - (size - radius), 0)
            if dx > 0 and dy > 0 and math.hypot(dx, dy) > radius:
                img.set(x, y, (255, 255, 255, 255))
    return img

# ---- The demonstration's images --------------------------------------------

# Frame lines of the nested containers' border (outside in): a faint glow, a
# black line (what the detection keys on), a steel band and a highlight.
BORDER_ROWS = [
    (150, 190, 255, 70),
    (0, 0, 0, 255),
    (96, 112, 140, 255),
    (78, 92, 118, 255),
    (62, 74, 98, 255),
    (190, 210, 240, 255),
]
BORDER_SIZE, BORDER_RADIUS = 24, 7

# The root container's frame: a near-black line, a blue band, a highlight.
ROOT_BORDER_ROWS = [
    (16, 20, 28, 255),
    (52, 76, 120, 255),
    (64, 92, 144, 255),
    (76, 108, 168, 255),
    (150, 180, 230, 255),
]
ROOT_BORDER_SIZE = 32


def draw_icon():
    """16 x 16: a blue disc with a white downward arrow."""
    img = Image(16, 16)
    for y in range(16):
        for x in range(16):
            d = 7.5 - math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if d > -0.5:
                c = mix((70, 150, 255), (20, 60, 170), (y + 0.5) / 16)
                img.set(x, y, c + [255 * coverage(d)])
    for y in range(4, 12):
        half = 1 if y < 8 else 11 - y
        for x in range(8 - half - (1 if y >= 8 else 0), 8 + half + (1 if y >= 8 else 0)):
            if y < 8 and not 7 <= x <= 8:
                continue
            img.set(x, y, (255, 255, 255, 255))
    return img


def draw_logo():
    """256 x 256: an amber disc with a dark ring and a white wing."""
    size = 256
    img = Image(size, size)
    c = size / 2
    for y in range(size):
        for x in range(size):
            r = math.hypot(x + 0.5 - c, y + 0.5 - c)
            d = 124 - r
            if d <= -0.5:
                continue
            col = mix((255, 200, 60), (230, 110, 20), min(1.0, r / 124))
            if 100 <= r <= 112:
                col = (60, 30, 10)
            img.set(x, y, list(col) + [255 * coverage(d)])
    # The wing: a white triangle across the disc, its tip pointing right.
    pts = [(60, 150), (200, 96), (120, 176)]

    def inside(px, py):
        s = []
        for i in range(3):
            (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % 3]
            s.append((x2 - x1) * (py - y1) - (y2 - y1) * (px - x1))
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)

    for y in range(80, 190):
        for x in range(50, 210):
            n = sum(inside(x + (i + 0.5) / 3, y + (j + 0.5) / 3) for i in range(3) for j in range(3))
            if n:
                img.over(x, y, (255, 255, 255, 255 * n / 9))
    return img


def draw_star(tint):
    """128 x 128: a soft glow with four spikes; alpha carries the shape."""
    size = 128
    img = Image(size, size)
    c = size / 2
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(dx, dy)
            glow = math.exp(-(r / 14.0) ** 2) + 0.35 * math.exp(-(r / 36.0) ** 2)
            spike = (math.exp(-abs(dx) / 2.2) * max(0, 1 - abs(dy) / 62) +
                     math.exp(-abs(dy) / 2.2) * max(0, 1 - abs(dx) / 62))
            a = min(1.0, glow + 0.8 * spike)
            if r > 63:
                a *= max(0.0, 1 - (r - 63))
            if a <= 0.002:
                continue
            core = min(1.0, math.exp(-(r / 8.0) ** 2))
            col = mix(tint, (255, 255, 255), core)
            img.set(x, y, list(col) + [255 * a])
    return img


def draw_starfield():
    """256 x 256, tiles seamlessly: deep blue-black with scattered stars."""
    size = 256
    rng = random.Random(13116)
    img = Image(size, size)
    for y in range(size):
        for x in range(size):
            t = 0.5 + 0.5 * math.sin(2 * math.pi * (x + 2 * y) / size)
            img.set(x, y, list(mix((4, 6, 18), (10, 12, 34), t)) + [255])
    for _ in range(140):
        sx, sy = rng.randrange(size), rng.randrange(size)
        bright = rng.choice((150, 190, 230, 255))
        tint = rng.choice(((1.0, 1.0, 1.0), (0.8, 0.9, 1.0), (1.0, 0.95, 0.8)))
        big = rng.random() < 0.15
        for oy in (-1, 0, 1):
            for ox in (-1, 0, 1):
                w = 1.0 if ox == 0 and oy == 0 else (0.35 if big and (ox == 0 or oy == 0) else 0)
                if not w:
                    continue
                x, y = (sx + ox) % size, (sy + oy) % size
                p = img.get(x, y)
                img.set(x, y, [max(p[i], bright * tint[i] * w) for i in range(3)] + [255])
    return img


def draw_skin_tile():
    """64 x 64: the Tenebrix page tile, charcoal with a faint diagonal weave."""
    size = 64
    img = Image(size, size)
    for y in range(size):
        for x in range(size):
            v = 30 + 6 * (((x + y) // 8) % 2) + 3 * (((x - y) // 4) % 2)
            img.set(x, y, (v, v, v + 6, 255))
    return img

# ---- The Tenebrix skin -------------------------------------------------------

# Frame of the push button by state: outer line, inner band, highlight.
BUTTON_FRAMES = {
    "button_normal.png": [(0, 0, 0, 255), (70, 74, 86, 255), (96, 100, 116, 255)],
    "button_hot.png": [(0, 0, 0, 255), (60, 110, 170, 255), (120, 170, 230, 255)],
    "button_pressed.png": [(0, 0, 0, 255), (40, 44, 54, 255), (58, 62, 74, 255)],
    "button_disabled.png": [(20, 20, 22, 255), (60, 60, 64, 255), (70, 70, 74, 255)],
}


def draw_glyph(kind, mark, accent, face=(40, 42, 50), frame=(150, 156, 176)):
    """16 x 16 check box or radio glyph; mark: None, 'check' or 'dash'."""
    img = Image(16, 16)
    for y in range(16):
        for x in range(16):
            if kind == "radio":
                d = 7 - math.hypot(x + 0.5 - 8, y + 0.5 - 8)
                if d <= -0.5:
                    continue
                col = frame if d < 1.5 else face
                img.set(x, y, list(col) + [255 * coverage(d)])
            else:
                if 1 <= x <= 14 and 1 <= y <= 14:
                    edge = x in (1, 14) or y in (1, 14)
                    img.set(x, y, list(frame if edge else face) + [255])
    if mark == "check":
        if kind == "radio":
            for y in range(16):
                for x in range(16):
                    d = 3.2 - math.hypot(x + 0.5 - 8, y + 0.5 - 8)
                    if d > -0.5:
                        img.over(x, y, list(accent) + [255 * coverage(d)])
        else:
            for x, y in ((4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)):
                for oy in (0, 1):
                    img.set(x, y + oy - 1, list(accent) + [255])
    elif mark == "dash":
        for y in (7, 8):
            for x in range(4, 12):
                img.set(x, y, list(accent) + [255])
    return img


STATE_NAMES = ["normal", "hot", "pressed", "disabled", "selected", "selected hot",
               "selected pressed", "inbetween", "inbetween hot", "inbetween pressed"]
TEXT_COLOURS = {"normal": "rgb(220,224,236)", "hot": "rgb(255,255,255)", "pressed": "rgb(180,200,230)",
                "disabled": "rgb(110,110,118)"}


def state_base(state):
    """normal, hot, pressed or disabled: the look family of a state."""
    for base in ("hot", "pressed", "disabled"):
        if state.endswith(base):
            return base
    return "normal"


def glyph_file(kind, state):
    mark = "on" if state.startswith("selected") else ("mixed" if state.startswith("inbetween") else "off")
    return "%s_%s_%s.png" % (kind, mark, state_base(state))


def tenebrix_document():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Skin>", '   <Name id="Tenebrix"/>']

    def prop(pid, value):
        lines.append('         <Property id="%s">%s</Property>' % (pid, value))

    for component in ("buttonex", "checkbuttonex", "radiobuttonex"):
        lines.append('   <Component id="%s">' % component)
        for state in STATE_NAMES:
            base = state_base(state)
            font = "font: Tahoma, 9, bold; " if component == "buttonex" else "font: Tahoma, 8; "
            lines.append('      <State id="%s">' % state)
            if component == "buttonex":
                fill = {"normal": "rgb(44,46,56)", "hot": "rgb(40,62,92)", "pressed": "rgb(28,30,38)",
                        "disabled": "rgb(48,48,52)"}[base]
                if state.startswith("selected"):
                    fill = "rgb(34,54,82)"
                prop("background", fill + ";")
                prop("border image", "button_%s.png;" % base)
                prop("image position", "x: 12; y: centre;")
                prop("image padding", "top: 2; left: 2; bottom: 2; right: 4;")
                prop("text position", "x: 50%; y: 50%;")
                prop("text padding", "top: 2; left: 6; bottom: 2; right: 6;")
            else:
                kind = "check" if component == "checkbuttonex" else "radio"
                prop("image", glyph_file(kind, state) + ";")
                prop("background", "-1;")
                prop("image position", "x: 0; y: centre;")
                prop("image padding", "top: 2; left: 0; bottom: 2; right: 4;")
                prop("text position", "x: 0; y: centre;")
                prop("text padding", "top: 2; left: 2; bottom: 2; right: 6;")
            prop("text", font + "colour: %s;" % TEXT_COLOURS[base])
            lines.append("      </State>")
        lines.append("   </Component>")
    lines.append("</Skin>")
    return "\n".join(lines) + "\n"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo", "assets")
    icons = os.path.join(root, "icons")
    skin = os.path.join(root, "Tenebrix")
    tile = os.path.join(root, "Skins", "Tenebrix")
    for d in (icons, skin, tile):
        os.makedirs(d, exist_ok=True)

    write_ico(os.path.join(icons, "shell32_1007.ico"), draw_icon())
    write_png(os.path.join(icons, "downloadpanel_border.png"),
              framed_border(ROOT_BORDER_SIZE, 0, ROOT_BORDER_ROWS))
    write_png(os.path.join(icons, "border.png"), framed_border(BORDER_SIZE, BORDER_RADIUS, BORDER_ROWS))
    write_png(os.path.join(icons, "border_m.png"), corner_mask(BORDER_SIZE, BORDER_RADIUS))
    write_png(os.path.join(icons, "newlogo2_256x256.png"), draw_logo())
    for name, tint in (("star.png", (255, 236, 170)), ("star2.png", (150, 190, 255)), ("star3.png", (255, 150, 210))):
        write_png(os.path.join(icons, name), draw_star(tint))
    write_jpeg(os.path.join(icons, "stars.jpg"), draw_starfield())
    write_png(os.path.join(tile, "background.png"), draw_skin_tile())

    for name, rows in BUTTON_FRAMES.items():
        write_png(os.path.join(skin, name), framed_border(16, 3, rows))
    accent = {"normal": (120, 190, 255), "hot": (170, 220, 255), "pressed": (90, 150, 220), "disabled": (100, 100, 106)}
    for kind in ("check", "radio"):
        for base in ("normal", "hot", "pressed", "disabled"):
            face = (40, 42, 50) if base != "disabled" else (50, 50, 54)
            frame = {"normal": (150, 156, 176), "hot": (140, 200, 255), "pressed": (110, 130, 170),
                     "disabled": (90, 90, 96)}[base]
            for mark, key in ((None, "off"), ("check", "on"), ("dash", "mixed")):
                write_png(os.path.join(skin, "%s_%s_%s.png" % (kind, key, base)),
                          draw_glyph(kind, mark, accent[base], face, frame))
    with open(os.path.join(skin, "Tenebrix.skn"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(tenebrix_document())


if __name__ == "__main__":
    main()
