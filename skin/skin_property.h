// skin_property.h - internal interface of setting a skin property: the skin
// folder and the pack of a skin (shared with the skin files), the switch to the
// skin folder, finding and loading the files that values name.
//
// Names of files in values that come from a skin file or pack (while skinLoading
// is 1) are outside input: they resolve only inside the skin folder or the
// skin's pack. Values set by the application in code may name any file.
#pragma once
#include "skin/skin_tree.h"
#include "runtime/files.h"
#include <memory>
#include <string>

// The folder set with SetSkinFolder; empty: the current directory is the skin folder.
extern std::wstring skinFolder;
// The directory LoadSkin and SaveSkin return to at their end.
extern std::wstring savedCurrentDirectory;
// When not empty, the path of the pack that the skin being loaded comes from; it
// replaces "<skin name>.sknz" as the pack of the skin while skinLoading is 1. The
// loader sets it before the first SetSkinProperty and clears it at the end.
extern std::wstring loadingSkinPack;

// Makes skinFolder the current directory for the life of the object, when it is
// set, and puts back the directory that was current before, on every path.
class SkinFolderSwitch {
public:
    SkinFolderSwitch();
    ~SkinFolderSwitch();
    SkinFolderSwitch(const SkinFolderSwitch &) = delete;
    SkinFolderSwitch &operator=(const SkinFolderSwitch &) = delete;
private:
    std::unique_ptr<rt::CurrentDirectoryGuard> guard_;  // only while skinFolder is set
};

// True while names in values must stay inside the skin folder or pack.
bool skinValuesConfined();
// The pack of a skin, relative to the skin folder: loadingSkinPack while loading,
// else the skin's name and ".sknz".
std::wstring skinPackPath(const Skin &skin);
// True when a path named by a skin value may be used: always for values set in
// code; while confined, only a relative path that stays inside the folder.
bool skinPathAllowed(const std::wstring &path);

// On the current skin: 1 the value names a file that was found (in the skin folder,
// the skin's subfolder or its pack), -1 named but found nowhere, 0 names no file.
int locateSkinFile(const std::wstring &value);
// On the current skin and its current property: loads the icon, image or raw data
// that the value names and stores it; 1 loaded, 0 nothing loaded.
int loadSkinPropertyResource(const std::wstring &value);

// Reads one entry of a pack into memory (size as read, capped); false when the
// pack or entry is missing. exactName: compare names exactly; otherwise the first
// entry whose lower-cased name contains `name`.
bool readSkinPackEntry(const std::wstring &packPath, const std::wstring &name, bool exactName,
                       std::string &data);
// The largest raw block, pack entry or file a skin value loads.
constexpr size_t skinResourceSizeCap = 64u * 1024u * 1024u;
