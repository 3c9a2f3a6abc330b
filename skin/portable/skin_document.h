// skin_document.h - the Win32-free part of skin files: the XML skin document
// read into a flat list of property entries and written back, and the document
// found inside a ".sknz" pack, on the runtime's XML tree and zip packs.
//
// Skin files are outside input: the runtime's parser refuses any document type
// declaration (so no entity is declared, expanded or fetched) and caps the size
// and depth; the document entry of a pack is extracted with a cap and found
// only under its exact name, so no name stored in a pack is ever used as a path.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace skindoc {

// Largest skin document read from a file or extracted from a pack.
constexpr size_t kMaxSkinDocumentBytes = 16u << 20;

// The document entry of a pack, matched exactly (case counts).
extern const wchar_t *const kPackDocumentName;

// One property of a skin document, in document order.
struct SkinEntry {
    std::wstring component;  // the "id" attributes, as written
    std::wstring state;
    std::wstring property;
    std::wstring value;      // the property's own text, cleaned
    unsigned long line = 0;  // where the property's element starts in the document (from 1)
};

// The header of a document: the ids of "Author", "Date", "Version" and "URL"
// among the children of "Skin" before its first "Component" (the first of
// each name counts).
struct SkinHeader {
    std::wstring author, date, version, url;
};

enum ReadResult {
    READ_NOT_SKIN = 0,  // malformed or refused document, or a root other than "skin"
    READ_OK = 1,        // every child in place
    READ_FOREIGN = -1,  // a foreign node among components, states or properties;
                        // entries holds the properties before it
};

// Reads a skin document (any encoding expat accepts). entries receives the
// properties in document order; on READ_NOT_SKIN it is left empty. problem,
// when given, receives what made the result READ_NOT_SKIN or READ_FOREIGN,
// with the line, for the debug log. header, when given, receives the
// header (left empty on READ_NOT_SKIN).
ReadResult readSkinDocument(const void *data, size_t size, std::vector<SkinEntry> &entries,
                            std::string *problem = nullptr, SkinHeader *header = nullptr);

// A property's text as the reader uses it: CR, LF and TAB removed, then
// leading and trailing spaces stripped.
std::wstring cleanPropertyText(const std::wstring &text);
std::wstring cleanPropertyText(std::wstring &&text);  // the same, cleaning the text it is given

// ---- Writing --------------------------------------------------------------

struct DocProperty {
    std::wstring name, text;
};
struct DocState {
    std::wstring name;
    std::vector<DocProperty> properties;
};
struct DocComponent {
    std::wstring name;
    std::vector<DocState> states;
};
struct DocSkin {
    std::wstring name;                        // id of "Name"
    std::wstring author, date, version, url;  // written only when not empty
    std::vector<DocComponent> components;
};

// The document as UTF-8 without byte-order mark: XML declaration, three spaces
// per level, CR LF line ends, runs of blanks in texts reduced to one blank.
std::string writeSkinDocument(const DocSkin &skin);

// ---- Packs ------------------------------------------------------------------

// The document of a pack held in memory: the first entry named exactly
// kPackDocumentName, at most kMaxSkinDocumentBytes. False when the pack cannot
// be read, has no such entry, or the entry is too large.
bool extractPackDocument(const void *pack, size_t size, std::vector<unsigned char> &document);

// Why a pack gives no document (extractPackDocument was false), for the debug
// log: it cannot be read, its document entry cannot be read or is too large,
// or it has none at its top; then the entries named like the document in a
// folder or in another case, or else the first entries it holds, are named.
std::wstring packDocumentProblem(const void *pack, size_t size);

}  // namespace skindoc
