// builtin_splitter.cpp - the three built-in splitter skins: sysSplitterSkin
// (plain), sysSplitter2Skin (a raised frame in system colours around the
// gripper) and office2007SplitterSkin (gradients, dotted grip and frame, in
// colour variants).
#include "skin/builtin_skins.h"

#include "skin/skin_tree.h"

#include <string>

// Builds splitter skins by creating a named skin, keeping its handle in a global and writing
// properties per component and state, each state name once plain and once followed by " vertical".
// The two skins with pictures draw them first into the global bitmap handles and then store those
// handles in the skin, so the bitmaps must outlive it. The Office skin is driven by tables: a
// variant gives a component name and a set number, and that number selects both the gradients and
// a block of three images.
HBITMAP gripperFrameImage;
HBITMAP office2007GripperImages[9];

namespace {

const wchar_t *const SPLITTER = L"splitterex";

void setText(INT_PTR skin, const std::wstring &component, const wchar_t *state, const wchar_t *property,
             const wchar_t *value)
{
    SetSkinProperty(skin, component.c_str(), state, property, value);
}

// A COLORREF keeps red in its lowest byte while image pixels keep blue there, so the channels are
// taken apart and repacked rather than cast.
uint32_t opaque(COLORREF c)
{
    return rt::rgba(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The 1-pixel raised frame of sysSplitter2Skin in today's system colours.
HBITMAP drawGripperFrame()
{
    rt::Image *image = rt::createImage(100, 100);
    // The fill calls name no image; they write to the one started here, so stopDrawing has to come
    // before another image is drawn. A null result leaves the global handle empty, which makes the
    // next build try again.
    if (!startSkinImageDrawing(image))
        return nullptr;
    rt::fillRect(0, 0, 100, 100, rt::rgba(255, 255, 255, 0));
    const uint32_t light = opaque(GetSysColor(COLOR_BTNHIGHLIGHT)), dark = opaque(GetSysColor(COLOR_3DDKSHADOW));
    // The light line covers x 1 to 97 and leaves x 98 to the dark edge, so the top right corner is
    // dark. The bottom left corner is dark too, as the light column ends at y 97. The outermost
    // ring of pixels stays transparent.
    rt::fillRect(1, 1, 97, 1, light);
    rt::fillRect(1, 2, 1, 96, light);
    rt::fillRect(1, 98, 98, 1, dark);
    rt::fillRect(98, 1, 1, 97, dark);
    rt::stopDrawing();
    return rt::imageBitmap(image);
}

// Colour sets of the Office 2007 gripper: frame F, dot D1, dot centre D3.
struct GripperSet {
    uint32_t frame, dot, centre;
};
// The position in this table is the set number: splitterLooks, Variant::set and the blocks in
// office2007GripperImages use the same order, so a reordering must be made in all of them.
const GripperSet gripperSets[3] = {
    {rt::rgba(0x65, 0x93, 0xCF), rt::rgba(0x65, 0x93, 0xCF), rt::rgba(0xAD, 0xD1, 0xFF)},  // blue
    {rt::rgba(0x4C, 0x53, 0x5C), rt::rgba(0x7C, 0x7C, 0x7C), rt::rgba(0xCC, 0xCC, 0xCC)},  // black
    {rt::rgba(0x6F, 0x70, 0x74), rt::rgba(0x7C, 0x7C, 0x7C), rt::rgba(0xCC, 0xCC, 0xCC)},  // silver
};

HBITMAP drawOfficeFrame(const GripperSet &set)
{
    rt::Image *image = rt::createImage(100, 100);
    if (!startSkinImageDrawing(image))
        return nullptr;
    // The order matters: the whole square gets the frame colour, then row 1 turns white between
    // the side edges, then x 1 to 98 and y 2 to 98 are cleared. What remains is a one-pixel frame
    // with a white line under its top edge. The clearing relies on the fill replacing pixels,
    // since blending a zero alpha would change nothing.
    rt::fillRect(0, 0, 100, 100, set.frame);
    rt::fillRect(1, 1, 98, 1, rt::rgba(255, 255, 255));
    rt::fillRect(1, 2, 98, 97, rt::rgba(0, 0, 0, 0));
    rt::stopDrawing();
    return rt::imageBitmap(image);
}

// Five dots 4 pixels apart along the long side of a 19 x 3 (or 3 x 19) row,
// on transparent black (a new image's pixels).
HBITMAP drawDotRow(const GripperSet &set, bool horizontal)
{
    // The long side is 19 because the last dot starts at 4 * 4 = 16 and its light square, shifted
    // by one, ends at pixel 18.
    const int w = horizontal ? 19 : 3, h = horizontal ? 3 : 19;
    rt::Image *image = rt::createImage(w, h);
    if (!startSkinImageDrawing(image))
        return nullptr;
    for (int i = 0; i < 5; ++i) {
        const int x = horizontal ? 4 * i : 0, y = horizontal ? 0 : 4 * i;
        // Each dot is a 2 x 2 square, overlapped by a light one shifted one pixel right and down.
        // The shared pixel is painted last in the centre colour, so the three fills cannot be
        // swapped.
        rt::fillRect(x, y, 2, 2, set.dot);
        rt::fillRect(x + 1, y + 1, 2, 2, rt::rgba(0xF9, 0xF9, 0xFB));
        rt::fillRect(x + 1, y + 1, 1, 1, set.centre);
    }
    rt::stopDrawing();
    return rt::imageBitmap(image);
}

// Per gripper set: the "splitterex" background and the two gripper gradients.
struct SplitterLook {
    // The two gripper gradients of a set have the same colours and stops and differ in the word
    // "vertical" alone.
    const wchar_t *background, *gripperVertical, *gripperPlain;
};
const SplitterLook splitterLooks[3] = {
    {L"gradient: vertical, rgb(191,219,255), rgb(101,145,205);",
     L"gradient: vertical, rgb(227,239,255), rgb(182,214,255), 0.25, rgb(227,239,255), 0.75, rgb(182,214,255);",
     L"gradient:  rgb(227,239,255), rgb(182,214,255), 0.25, rgb(227,239,255), 0.75, rgb(182,214,255);"},
    {L"gradient: vertical, rgb(83,83,83), rgb(10,10,10);",
     L"gradient: vertical, rgb(240,241,242), rgb(195,200,206), 0.25, rgb(240,241,242), 0.75, rgb(195,200,206);",
     L"gradient:  rgb(240,241,242), rgb(195,200,206), 0.25, rgb(240,241,242), 0.75, rgb(195,200,206);"},
    {L"gradient: vertical, rgb(208,212,221), rgb(155,159,166);",
     L"gradient: vertical, rgb(168,167,191), rgb(119,118,151), 0.25, rgb(168,167,191), 0.75, rgb(119,118,151);",
     L"gradient:  rgb(168,167,191), rgb(119,118,151), 0.25, rgb(168,167,191), 0.75, rgb(119,118,151);"},
};

// The five components in the order they are set, with their gripper set (0 blue, 1 black, 2 silver).
struct Variant {
    const wchar_t *component;
    int set;
};
// The plain component shares the blue set and grey shares the black one. The numbers are table
// positions, not the order of this list: silver is third here but has set 2, so its images are 6
// to 8.
const Variant variants[5] = {{L"splitterex", 0},
                             {L"splitterex:blue", 0},
                             {L"splitterex:silver", 2},
                             {L"splitterex:black", 1},
                             {L"splitterex:grey", 1}};

}  // namespace

INT_PTR buildSysSplitterSkin()
{
    INT_PTR skin = sysSplitterSkin = CreateSkin(L"sysSplitterSkin");
    // The empty suffix gives the state "normal" and the other gives "normal vertical"; testing the
    // first character of the suffix tells them apart, and the gripper size then sets a height
    // instead of a width.
    for (const wchar_t *suffix : {L"", L" vertical"}) {
        const std::wstring normal = std::wstring(L"normal") + suffix;
        setText(skin, SPLITTER, normal.c_str(), L"gripper size", *suffix ? L"height: 5;" : L"width: 5;");
        setText(skin, SPLITTER, normal.c_str(), L"gripper background", L"-1;");
        setText(skin, SPLITTER, normal.c_str(), L"background", L"-1;");
        for (const wchar_t *state : {L"hot", L"pressed"})
            setText(skin, SPLITTER, (state + std::wstring(suffix)).c_str(), L"gripper background", L"-1;");
    }
    return skin;
}

INT_PTR buildSysSplitter2Skin()
{
    // Drawn once; again only when the system refused it at an earlier build.
    if (!gripperFrameImage)
        gripperFrameImage = drawGripperFrame();
    // The frame is drawn before this point because its handle is written into the states below.
    // Once drawn it is reused by later calls, so it keeps the system colours of the time it was
    // drawn.
    INT_PTR skin = sysSplitter2Skin = CreateSkin(L"sysSplitter2Skin");
    for (const wchar_t *suffix : {L"", L" vertical"}) {
        const bool vertical = *suffix != 0;
        for (const wchar_t *name : {L"normal", L"hot", L"pressed"}) {
            const std::wstring state = name + std::wstring(suffix);
            // The first letter is enough to pick "normal" among these three names. A further state
            // starting with "n" would also get the size and paddings.
            if (name[0] == L'n') {
                setText(skin, SPLITTER, state.c_str(), L"gripper size", vertical ? L"height: 5;" : L"width: 5;");
                setText(skin, SPLITTER, state.c_str(), L"first padding", vertical ? L"bottom: 1;" : L"right: 1;");
                setText(skin, SPLITTER, state.c_str(), L"second padding", vertical ? L"top: 1;" : L"left: 1;");
            }
            setText(skin, SPLITTER, state.c_str(), L"background", L"-1;");
            setText(skin, SPLITTER, state.c_str(), L"gripper background", L"COLOR_BTNFACE;");
            setSkinImageProperty(skin, SPLITTER, state.c_str(), L"gripper border image", gripperFrameImage);
            setText(skin, SPLITTER, state.c_str(), L"gripper border mask", L"-1;");
        }
    }
    return skin;
}

INT_PTR buildOffice2007SplitterSkin()
{
    // Blue, black, silver: frame, horizontal dots, vertical dots each.
    // Drawn once; again only those the system refused at an earlier build.
    for (int s = 0; s < 3; ++s) {
        // Set s owns the elements 3 * s to 3 * s + 2; for black, s = 1, these are frame 3,
        // horizontal dots 4 and vertical dots 5. Each is tested by itself, so one failed drawing
        // does not cause the others to be repeated.
        HBITMAP *set = office2007GripperImages + s * 3;
        if (!set[0])
            set[0] = drawOfficeFrame(gripperSets[s]);
        if (!set[1])
            set[1] = drawDotRow(gripperSets[s], true);
        if (!set[2])
            set[2] = drawDotRow(gripperSets[s], false);
    }
    INT_PTR skin = office2007SplitterSkin = CreateSkin(L"office2007SplitterSkin");

    // Writes the gripper's look for one state to the five components. The normal, hot and pressed
    // states pass through here alike, so the gripper looks the same in all three.
    auto gripperGroup = [&](const wchar_t *state, bool vertical) {
        for (const Variant &v : variants) {
            const SplitterLook &look = splitterLooks[v.set];
            setText(skin, v.component, state, L"gripper background",
                    vertical ? look.gripperVertical : look.gripperPlain);
            // The flat gripper of the vertical states carries the horizontal dot row.
            setSkinImageProperty(skin, v.component, state, L"gripper background image",
                                 office2007GripperImages[v.set * 3 + (vertical ? 1 : 2)]);
            setText(skin, v.component, state, L"gripper background position", L"x: centre; y: centre;");
            // The first image of the block is the frame, which serves both directions; only the
            // dot row depends on the direction.
            setSkinImageProperty(skin, v.component, state, L"gripper border image", office2007GripperImages[v.set * 3]);
            setText(skin, v.component, state, L"gripper border mask", L"-1;");
        }
    };

    for (const bool vertical : {true, false}) {
        const wchar_t *suffix = vertical ? L" vertical" : L"";
        const std::wstring normal = std::wstring(L"normal") + suffix;
        // Size and paddings are written to the plain component alone, while the backgrounds and
        // gripper looks go to the colour variants as well.
        setText(skin, SPLITTER, normal.c_str(), L"gripper size",
                vertical ? L"width: 100; height: 9;" : L"width: 9; height: 100;");
        setText(skin, SPLITTER, normal.c_str(), L"first padding", vertical ? L"bottom: 1;" : L"right: 1;");
        setText(skin, SPLITTER, normal.c_str(), L"second padding", vertical ? L"top: 1;" : L"left: 1;");
        for (const Variant &v : variants)
            setText(skin, v.component, normal.c_str(), L"background", splitterLooks[v.set].background);
        gripperGroup(normal.c_str(), vertical);
        gripperGroup((std::wstring(L"hot") + suffix).c_str(), vertical);
        gripperGroup((std::wstring(L"pressed") + suffix).c_str(), vertical);
    }
    return skin;
}
