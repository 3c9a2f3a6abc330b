// skin_files.h - internal side of the skin files and packs (skin_files.cpp):
// loading and saving skins through the portable document and pack layer in
// skin/portable/skin_document.h.
#pragma once
#include <string>

// 1 when the face (its part before the first ".", trimmed, lower-cased) occurs
// in the list of common faces, which SaveSkin does not write out; else 0.
int isCommonFontFace(const std::wstring &face);

// Test seam: called by LoadSkin on the loading thread right after it has read
// a skin document (with the path it read), before it parses and builds the
// skin; the skin tree's lock is not held. nullptr (the default): nothing.
extern void (*skinDocumentReadSeam)(const std::wstring &source);
