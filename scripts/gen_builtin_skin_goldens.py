#!/usr/bin/env python3
"""Writes the expected ".skn" documents of the eleven built-in skins, as SaveSkin
writes them with an empty target, into tests/data/builtin_skins/. The texts are
transcribed here independently of the C++ that builds the skins, so that the
test comparing the two catches a wrong text, name or order in either.

Values are stored lower-cased by the skin engine and the writer reduces runs of
blanks to one; image properties hold a bitmap handle and have no text.
sysXBarSkin depends on the system's font and colours: its texts carry the
placeholders @F@ (face), @S@ (points), @C@, @H@ and @P@ (colours as "r,g,b"),
which the test fills in.

    python3 scripts/gen_builtin_skin_goldens.py
"""
import os
import re

IMAGE = None  # a property that holds an image handle


def skin_document(name, components):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<Skin>", '   <Name id="%s"/>' % name]
    for comp, states in components:
        out.append('   <Component id="%s">' % comp)
        for state, props in states:
            out.append('      <State id="%s">' % state)
            for prop, value in props:
                if value is None or value == "":
                    out.append('         <Property id="%s"/>' % prop)
                else:
                    text = re.sub(r"[ \t]+", " ", value.lower())
                    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                    out.append('         <Property id="%s">%s</Property>' % (prop, text))
            out.append("      </State>")
        out.append("   </Component>")
    out.append("</Skin>")
    return "\r\n".join(out) + "\r\n"


class Builder:
    """Collects properties in the order they are set; nodes are appended on first use."""

    def __init__(self):
        self.components = []

    def set(self, comp, state, prop, value):
        comp_entry = next((c for c in self.components if c[0] == comp), None)
        if comp_entry is None:
            comp_entry = (comp, [])
            self.components.append(comp_entry)
        state_entry = next((s for s in comp_entry[1] if s[0] == state), None)
        if state_entry is None:
            state_entry = (state, [])
            comp_entry[1].append(state_entry)
        for i, (p, _) in enumerate(state_entry[1]):
            if p == prop:
                state_entry[1][i] = (prop, value)
                return
        state_entry[1].append((prop, value))


BUTTON_STATES = ["normal", "hot", "pressed", "disabled", "selected", "selected hot", "selected pressed"]
CHECK_STATES = BUTTON_STATES + ["inbetween", "inbetween hot", "inbetween pressed"]


def image_button():
    b = Builder()
    for s in ["normal", "hot", "pressed", "disabled"]:
        b.set("imagebuttonex", s, "background", "-1;")
        b.set("imagebuttonex", s, "image position", "x: 50%; y: 50%;")
    return b


def push_button(component, backgrounds):
    b = Builder()
    for s, bg in zip(BUTTON_STATES, backgrounds):
        b.set(component, s, "background", bg)
        b.set(component, s, "image position", "x: 50%; y: 50%;")
        b.set(component, s, "image padding", "top: 2; left: 6; bottom: 2; right: 4;")
        b.set(component, s, "text position", "x: 50%; y: 50%;")
        b.set(component, s, "text padding", "top: 2; left: 2; bottom: 2; right: 6;")
    return b


def glyph_button(component, states):
    b = Builder()
    for s in states:
        b.set(component, s, "image", IMAGE)
        b.set(component, s, "background", "-1;")
        b.set(component, s, "image position", "x: 0; y: centre;")
        b.set(component, s, "image padding", "top: 2; left: 0; bottom: 2; right: 4;")
        b.set(component, s, "text position", "x: 0; y: centre;")
        b.set(component, s, "text padding", "top: 2; left: 2; bottom: 2; right: 6;")
    return b


def sys_xbar():
    b = Builder()
    bar, header, item = "explorerbar", "explorerbar group header", "explorerbar group item"
    for p, v in [("background", "1;"), ("group background", "3;"),
                 ("margin", "top: 12; left: 12; bottom: 12; right: 12;"),
                 ("group margin", "top: 10; left: 12; bottom: 10; right: 12;"),
                 ("group padding", "bottom: 15;"), ("item padding", "bottom: 2;"),
                 ("header height", "25;"), ("item height", "22;")]:
        b.set(bar, "normal", p, v)
    for s in BUTTON_STATES:
        b.set(header, s, "background", "4;")
        b.set(header, s, "background image", IMAGE)
        b.set(header, s, "background position", "right: 4; top: 50%; masked: true;")
        b.set(header, s, "image", "noclip: true;")
        b.set(header, s, "image position", "x: 0; y: centre;" if s == "normal" else "x: 0%; y: 50%;")
        b.set(header, s, "image padding", "top: 2; left: 0; bottom: 2; right: 4;")
        b.set(header, s, "text position", "x: 12; y: centre;" if s == "normal" else "x: 12; y: 50%;")
        b.set(header, s, "text padding", "top: 2; left: 2; bottom: 2; right: 6;")
        if s in ("hot", "pressed", "selected hot", "selected pressed"):
            b.set(header, s, "cursor", "hand;")
            b.set(header, s, "text", "font: @F@, @S@, bold; colour: rgb(@H@)")
        elif s in ("normal", "selected"):
            b.set(header, s, "text", "font: @F@, @S@, bold; colour: rgb(@C@)")
    for s in ["normal", "hot", "pressed", "disabled"]:
        pos = "x: 0; y: centre;" if s == "normal" else "x: 0; y: 50%;"
        b.set(item, s, "background", "-1;")
        b.set(item, s, "image position", pos)
        b.set(item, s, "image padding", "top: 2; left: 0; bottom: 2; right: 4;")
        b.set(item, s, "text position", pos)
        b.set(item, s, "text padding", "top: 2; left: 2; bottom: 2; right: 6;")
        if s in ("hot", "pressed"):
            b.set(item, s, "cursor", "hand;")
        b.set(item, s, "text", {"normal": "font: @F@, @S@; colour: rgb(@C@)",
                                "hot": "font: @F@, @S@, underline; colour: rgb(@H@)",
                                "pressed": "font: @F@, @S@, underline; colour: rgb(@P@)",
                                "disabled": "font: @F@, @S@"}[s])
    return b


def office_xbar():
    b = Builder()
    bar, header, item = "explorerbar", "explorerbar group header", "explorerbar group item"
    variants = ["", ":blue", ":silver", ":black", ":grey"]
    b.set(bar, "normal", "background", "white;")
    b.set(bar, "normal", "group background", "white;")
    for v in variants:
        b.set(bar + v, "normal", "border image", IMAGE)
    for p, v in [("border mask", "-1;"), ("group border mask", "-1;"),
                 ("group margin", "top: 10; left: 12; bottom: 10; right: 12;"),
                 ("item padding", "bottom: 2;"), ("header height", "20;"), ("item height", "22;")]:
        b.set(bar, "normal", p, v)
    quiet = {"": "gradient: #d6e8ff, #d6e8ff, 0.5, #e2eeff;", ":blue": "gradient: #d6e8ff, #d6e8ff, 0.5, #e2eeff;",
             ":silver": "gradient: #d5dbe7, #d5dbe7, 0.5, #f3f5f5;",
             ":black": "gradient: #dde0e3, #dde0e3, 0.5, #f0f1f2;", ":grey": "gradient: #dde0e3, #dde0e3, 0.5, #f0f1f2;"}
    lively = {"": "gradient: #e3efff, #e3efff, 0.5, #fefeff;", ":blue": "gradient: #e3efff, #e3efff, 0.5, #fefeff;",
              ":silver": "gradient: #e7eaee, #e7eaee, 0.5, #fefefe;",
              ":black": "gradient: #e8eaec, #e8eaec, 0.5, #fefefe;", ":grey": "gradient: #e8eaec, #e8eaec, 0.5, #fefefe;"}
    for s in BUTTON_STATES:
        vs = [""] if s == "disabled" else variants
        hot = s in ("hot", "pressed", "selected hot", "selected pressed")
        for v in vs:
            b.set(header + v, s, "background", (lively if hot else quiet)[v])
        for v in vs:
            b.set(header + v, s, "border image", IMAGE)
        b.set(header, s, "border mask", "-1;")
        for v in vs:
            b.set(header + v, s, "background image", IMAGE)
        b.set(header, s, "background position", "right: 7; top: centre;")
        b.set(header, s, "image position", "x: 0; y: centre;" if s == "normal" else "x: 0%; y: 50%;")
        b.set(header, s, "image padding", "top: 2; left: 2; bottom: 2; right: 0;")
        b.set(header, s, "text position", "x: 0; y: centre;" if s == "normal" else "x: 0; y: 50%;")
        b.set(header, s, "text padding", "top: 2; left: 9; bottom: 2; right: 20;")
        if hot:
            b.set(header, s, "cursor", "hand;")
        b.set(header, s, "text", "font: Segoe UI, 8, bold; colour: #15428b;")
        if s != "disabled":
            b.set(header + ":black", s, "text", "font: Segoe UI, 8, bold; colour: black;")
            b.set(header + ":grey", s, "text", "font: Segoe UI, 8, bold; colour: black;")
    for s in ["normal", "hot", "pressed", "disabled"]:
        pos = "x: 0; y: centre;" if s == "normal" else "x: 0; y: 50%;"
        b.set(item, s, "background", "-1;")
        b.set(item, s, "image position", pos)
        b.set(item, s, "image padding", "top: 2; left: 0; bottom: 2; right: 4;")
        b.set(item, s, "text position", pos)
        b.set(item, s, "text padding", "top: 2; left: 2; bottom: 2; right: 6;")
        if s in ("hot", "pressed"):
            b.set(item, s, "text", "font: Segoe UI, 8, underline; colour: #003db2;")
            b.set(item, s, "cursor", "hand;")
        else:
            b.set(item, s, "text", "font: Segoe UI, 8; colour: #003db2;")
    return b


def sys_splitter():
    b = Builder()
    c = "splitterex"
    b.set(c, "normal", "gripper size", "width: 5;")
    b.set(c, "normal", "gripper background", "-1;")
    b.set(c, "normal", "background", "-1;")
    b.set(c, "hot", "gripper background", "-1;")
    b.set(c, "pressed", "gripper background", "-1;")
    b.set(c, "normal vertical", "gripper size", "height: 5;")
    b.set(c, "normal vertical", "gripper background", "-1;")
    b.set(c, "normal vertical", "background", "-1;")
    b.set(c, "hot vertical", "gripper background", "-1;")
    b.set(c, "pressed vertical", "gripper background", "-1;")
    return b


def sys_splitter2():
    b = Builder()
    c = "splitterex"
    for states, size, first, second in [(["normal", "hot", "pressed"], "width: 5;", "right: 1;", "left: 1;"),
                                        (["normal vertical", "hot vertical", "pressed vertical"], "height: 5;",
                                         "bottom: 1;", "top: 1;")]:
        for s in states:
            if s.startswith("normal"):
                b.set(c, s, "gripper size", size)
                b.set(c, s, "first padding", first)
                b.set(c, s, "second padding", second)
            b.set(c, s, "background", "-1;")
            b.set(c, s, "gripper background", "COLOR_BTNFACE;")
            b.set(c, s, "gripper border image", IMAGE)
            b.set(c, s, "gripper border mask", "-1;")
    return b


def office_splitter():
    b = Builder()
    comps = ["splitterex", "splitterex:blue", "splitterex:silver", "splitterex:black", "splitterex:grey"]
    background = {"splitterex": "gradient: vertical, rgb(191,219,255), rgb(101,145,205);",
                  "splitterex:blue": "gradient: vertical, rgb(191,219,255), rgb(101,145,205);",
                  "splitterex:silver": "gradient: vertical, rgb(208,212,221), rgb(155,159,166);",
                  "splitterex:black": "gradient: vertical, rgb(83,83,83), rgb(10,10,10);",
                  "splitterex:grey": "gradient: vertical, rgb(83,83,83), rgb(10,10,10);"}
    pairs = {"splitterex": ("227,239,255", "182,214,255"), "splitterex:blue": ("227,239,255", "182,214,255"),
             "splitterex:silver": ("168,167,191", "119,118,151"),
             "splitterex:black": ("240,241,242", "195,200,206"), "splitterex:grey": ("240,241,242", "195,200,206")}

    def gripper(state, vertical):
        for c in comps:
            a, z = pairs[c]
            kind = "vertical, " if vertical else " "
            b.set(c, state, "gripper background",
                  "gradient: %srgb(%s), rgb(%s), 0.25, rgb(%s), 0.75, rgb(%s);" % (kind, a, z, a, z))
            b.set(c, state, "gripper background image", IMAGE)
            b.set(c, state, "gripper background position", "x: centre; y: centre;")
            b.set(c, state, "gripper border image", IMAGE)
            b.set(c, state, "gripper border mask", "-1;")

    for vertical in (True, False):
        sfx = " vertical" if vertical else ""
        b.set("splitterex", "normal" + sfx, "gripper size",
              "width: 100; height: 9;" if vertical else "width: 9; height: 100;")
        b.set("splitterex", "normal" + sfx, "first padding", "bottom: 1;" if vertical else "right: 1;")
        b.set("splitterex", "normal" + sfx, "second padding", "top: 1;" if vertical else "left: 1;")
        for c in comps:
            b.set(c, "normal" + sfx, "background", background[c])
        for s in ("normal", "hot", "pressed"):
            gripper(s + sfx, vertical)
    return b


SKINS = [
    ("imageButtonSkin", image_button()),
    ("sysButtonSkin", push_button("buttonex", ["8;", "9;", "10;", "11;", "8;", "9;", "10;"])),
    ("sysToggleButtonSkin", push_button("togglebuttonex", ["8;", "9;", "10;", "11;", "8;", "9;", "10;"])),
    ("sysStickyButtonSkin", push_button("togglebuttonex", ["8;", "9;", "10;", "11;", "10;", "10;", "10;"])),
    ("sysRadioButtonSkin", glyph_button("radiobuttonex", BUTTON_STATES)),
    ("sysCheckButtonSkin", glyph_button("checkbuttonex", CHECK_STATES)),
    ("sysXBarSkin", sys_xbar()),
    ("office2007XBarSkin", office_xbar()),
    ("sysSplitterSkin", sys_splitter()),
    ("sysSplitter2Skin", sys_splitter2()),
    ("office2007SplitterSkin", office_splitter()),
]


def main():
    folder = os.path.join("tests", "data", "builtin_skins")
    os.makedirs(folder, exist_ok=True)
    for name, builder in SKINS:
        with open(os.path.join(folder, name + ".skn"), "w", newline="") as fh:
            fh.write(skin_document(name, builder.components))


if __name__ == "__main__":
    main()
