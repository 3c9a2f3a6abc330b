// small_routines.h - small drawing and value routines shared by the bars,
// containers, controls and the Graph: the drop-down triangle, deleting a GDI
// object, an optional out-value, the 16-bit words of message parameters, and
// whether a window is of a class.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

// A filled triangle pointing down: base on the top row of the box from its
// first to its last column, apex on the bottom row at the middle column (the
// left one of two). Outline and fill in the colour. Returns 0.
int drawDropDownArrow(HDC dc, int x, int y, int width, int height, COLORREF colour);
// DeleteObject; returns its result.
BOOL deleteGdiObject(HGDIOBJ object);
// True when the window exists and its class is the one named (compared as the
// system compares class names, without regard to case): "#32768" for a popup
// menu, TOOLBARCLASSNAMEW ...
bool isWindowOfClass(HWND window, const wchar_t *className);
// Writes value through address and returns 1; with address 0 writes nothing and returns 0.
int storeOutValue(int32_t *address, int32_t value);
// Bits 16 to 31 as 0 to 65535.
uint32_t getHighWord(int32_t value);
// Bits 0 to 15 as 0 to 65535.
uint32_t getLowWord(int32_t value);
// The high word as a signed 16-bit number times 65536 plus the low word as an
// unsigned 16-bit number; bits above bit 15 of either are dropped.
int64_t packWords(int64_t lowWord, int64_t highWord);

// The result string of the toolkit's text getters (font, skin, menu and
// colour-scheme names), one per thread: copies the text there and returns it;
// the pointer stays valid until the next such call on the same thread.
const wchar_t *returnPublicText(const std::wstring &text);
