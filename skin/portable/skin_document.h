// skin_document.h - the Win32-free part of skin files: reading the XML skin
// document into a flat list of property entries, writing it back, and finding
// the document inside a ".sknz" pack. Texts are UTF-8 here; skin_files.cpp
// converts them to and from the toolkit's wide texts.
//
// Skin files are outside input: the parser refuses any document type
// declaration (so no entity can be declared or expanded, internal or external),
// documents above kMaxSkinDocumentBytes, and pack entries above their cap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct archive;

namespace skindoc {

// Largest skin document read or extracted; a pack entry declaring or yielding
// more is refused.
constexpr size_t kMaxSkinDocumentBytes = 16u << 20;

// The document entry of a pack, matched exactly (case counts).
extern const char *const kPackDocumentName;

// One property of a skin document, in document order.
struct SkinEntry {
    std::string component;  // the "id" attributes, as written
    std::string state;
    std::string property;
    std::string value;      // the property's own text, cleaned
};

enum ReadResult {
    READ_NOT_SKIN = 0,   // parse error, refused document, or root other than "skin"
    READ_OK = 1,         // every child in place
    READ_FOREIGN = -1,   // a foreign node among components, states or properties;
                         // entries holds the properties before it
};

// Reads a skin document (any encoding expat accepts). entries receives the
// properties in document order; on READ_NOT_SKIN it is left empty.
ReadResult readSkinDocument(const void *data, size_t size, std::vector<SkinEntry> &entries);

// A property's text as the reader uses it: CR, LF and TAB removed, then
// leading and trailing spaces stripped.
std::string cleanPropertyText(const std::string &text);

// ---- Writing --------------------------------------------------------------

struct DocProperty { std::string name, text; };
struct DocState { std::string name; std::vector<DocProperty> properties; };
struct DocComponent { std::string name; std::vector<DocState> states; };
struct DocSkin {
    std::string name;                        // id of "Name"
    std::string author, date, version, url;  // written only when not empty
    std::vector<DocComponent> components;
};

// The document as UTF-8 without byte-order mark: XML declaration, three spaces
// per level, CR LF line ends, runs of blanks in texts reduced to one blank,
// characters that XML 1.0 cannot carry left out.
std::string writeSkinDocument(const DocSkin &skin);

// ---- Packs ------------------------------------------------------------------

enum PackResult {
    PACK_FOUND = 1,
    PACK_MISSING = 0,      // no entry of that name
    PACK_BROKEN = -1,      // not an archive, truncated, or the entry unreadable
    PACK_TOO_LARGE = -2,   // the entry declares or yields more than the cap
};

// Walks an opened archive to the first entry named exactly `name` and reads it
// whole into `out` (at most `cap` bytes). The archive is left open.
PackResult extractArchiveEntry(archive *pack, const std::string &name, size_t cap, std::string &out);

// The same on a pack held in memory (opens and closes the archive itself).
PackResult extractPackEntry(const void *data, size_t size, const std::string &name, size_t cap,
                            std::string &out);

// 1 when the name can stand as a file name inside a skin folder or pack: not
// empty, not "." or "..", no folder separators, drive colon, control characters
// or characters Windows refuses in names.
bool isPlainFileName(const std::string &name);

}  // namespace skindoc
