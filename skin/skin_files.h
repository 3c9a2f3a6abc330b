// skin_files.h - internal side of the skin files and packs (skin_files.cpp):
// loading and saving skins through the portable document and pack layer in
// skin/portable/skin_document.h.
#pragma once
#include <string>

// 1 when the face (its part before the first ".", trimmed, lower-cased) occurs
// in the list of common faces, which SaveSkin does not write out; else 0.
int isCommonFontFace(const std::wstring &face);
