// builtin_skins.h - the eleven built-in skins, built on first request by
// createDefaultSkin, with the run-time and embedded images they use.
// Every image here belongs to this module and lives until the process ends;
// the skins hold only native bitmap handles to them.
#pragma once
#include <windows.h>
#include <cstdint>

// Builds the built-in skin of that name (request name, any case) unless a skin of
// that name exists; always 0. Afterwards the skin's global below holds its handle.
int createDefaultSkin(const wchar_t *name);

// Skin handles of the built-in skins, 0 until built.
extern INT_PTR imageButtonSkin, sysButtonSkin, sysToggleButtonSkin, sysStickyButtonSkin,
    sysRadioButtonSkin, sysCheckButtonSkin, sysXBarSkin, office2007XBarSkin,
    sysSplitterSkin, sysSplitter2Skin, office2007SplitterSkin;

// The twelve embedded explorer-bar images (sets blue, silver, black; per set bar
// frame, header frame, expand glyph, collapse glyph), decoded on the first call.
extern int defaultSkinImagesLoaded;
extern HBITMAP defaultSkinImages[12];

// Run-time images (32-bit top-down DIB sections with alpha).
extern HBITMAP radioGlyphImages[7];
extern HBITMAP checkGlyphImages[10];
extern HBITMAP explorerBarGlyphImages[7];
extern HBITMAP gripperFrameImage;
extern HBITMAP office2007GripperImages[9];

// ---- Drawing on 32-bit images (shared by the three built-in skin files) ----
// Pixels are 0xAARRGGBB, stored straight (not premultiplied), top-down.
HBITMAP createSkinImage(int width, int height, uint32_t **bits);
// All-channels fill: writes the four channels unchanged, clipped to the image.
void fillSkinImage(uint32_t *bits, int width, int height, int x, int y, int w, int h, uint32_t argb);
// Alpha-only fill: sets the alpha of every pixel, colour channels kept.
void fillSkinImageAlpha(uint32_t *bits, int width, int height, uint8_t alpha);
// Four-connected flood fill from (x, y) of the area with the start pixel's value.
void floodFillSkinImage(uint32_t *bits, int width, int height, int x, int y, uint32_t argb);
// Copies a straight-alpha source onto the image at (x, y), overwriting pixels
// where the source is opaque and blending where it is partly transparent.
void drawSkinImage(uint32_t *bits, int width, int height, HBITMAP source, int x, int y);
// Stores an image's handle in a property of the skin (kind object, text empty).
void setSkinImageProperty(INT_PTR skin, const wchar_t *component, const wchar_t *state,
                          const wchar_t *property, HBITMAP image);

// Built by builtin_explorerbar.cpp and builtin_splitter.cpp.
INT_PTR buildSysXBarSkin();
INT_PTR buildOffice2007XBarSkin();
INT_PTR buildSysSplitterSkin();
INT_PTR buildSysSplitter2Skin();
INT_PTR buildOffice2007SplitterSkin();
