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
#include "runtime/portable/zip_pack.h"
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The folder set with SetSkinFolder; empty: the current directory is the skin folder.
extern std::wstring skinFolder;

// Sizes of files in one folder, as rt::fileSize gives them (-1 none, -2 a
// folder), remembered once asked. The folder's names are listed once: the
// system searches a whole folder for every name it does not find as written
// (as every file a pack skin names is not), so many such questions cost one
// search. Names are answered from the list only where that is exact: a plain
// name (no folder part, no trailing dot or space) of ASCII characters, in a
// listing of ASCII names; "<folder>\<name>" is absent without a look when the
// folder is; everything else is looked up.
class SkinFileSizes {
public:
    // folder: "" for the current directory, else a folder ending in "\".
    explicit SkinFileSizes(std::wstring folder = std::wstring()) : folder_(std::move(folder)) {}
    // The size of a path relative to the folder.
    std::int64_t size(const std::wstring &path);

private:
    std::int64_t listedSize(const std::wstring &name);
    void list();

    std::wstring folder_;
    std::unordered_map<std::wstring, std::int64_t> known_;
    std::unordered_map<std::string, std::int64_t> listing_;  // upper-case ASCII name -> size
    bool listed_ = false;
    bool listingExact_ = false;  // every name ASCII, none left out
};

// What a skin file may ask of the process. Each is far beyond what a real
// skin asks (its pictures frame and fill buttons, bars and their groups, and
// are stretched or tiled to size; a skin carries a font or two of its own),
// and each bounds what a small hostile pack could make the load, the controls
// that show the skin, and the process cost: a picture of 4 million pixels
// takes 16 MB at four bytes a pixel, and every page and button that shows it
// is drawn from it; a private font file stays registered, with its memory,
// until the process ends.
// The pixels of all the pictures (images and icons) a skin file names, each
// file counted once: 4,194,304 (2048 x 2048).
constexpr int64_t skinPixelBound = int64_t(1) << 22;
// The font files a load may register for the private faces its fonts name.
constexpr int skinFontFileBound = 16;

// What LoadSkin keeps for the whole load, so that the properties it sets do not
// read the skin's pack again, nor look a file or a private face up more than
// once, nor make one file into an object more than once. Only the loading
// thread uses it; the load runs outside the skin tree's lock.
struct SkinLoadContext {
    // The skin folder as the load found it at its start (skinFolderBase).
    std::wstring folder;
    // Its final path (every link followed), asked of the system when the load
    // first reads a file on disk that a value names: such files must be
    // reached inside it. Empty: no such check (it could not be opened).
    const std::wstring &folderFinal()
    {
        if (!folderFinalKnown) {
            folderFinalKnown = true;
            folderFinal_ = rt::finalPath(folder.empty() ? rt::currentDirectory() : folder);
        }
        return folderFinal_;
    }
    // The pack the document came from (full path), which replaces
    // "<skin name>.sknz" as the skin's pack; empty for the other two forms.
    std::wstring packPath;
    // The skin's pack as read once: the loader's own, or "<skin name>.sknz"
    // read on first need (packTried then set). Empty: no usable pack.
    std::vector<unsigned char> packBytes;
    bool packTried = false;
    std::vector<rt::ZipEntry> packEntries;  // listed on first need
    bool packListed = false;
    // Takes the entries that values name through one open archive.
    std::unique_ptr<rt::ZipEntryWalker> packWalker;
    // Sizes of the files that values name, relative to the skin folder (set
    // for `folder` when the load starts).
    SkinFileSizes fileSizes;
    // Faces whose private font was looked for already.
    std::set<std::wstring> facesLookedUp;
    // The objects made from files so far, by file name and icon size, each
    // with one hold of the load's own (let go when the load ends): every other
    // value that names the file shares the object.
    std::unordered_map<std::wstring, SkinObjectShare *> madeFromFiles;
    // What the skin may still ask for (skinPixelBound, skinFontFileBound).
    int64_t pixelsLeft = skinPixelBound;
    int fontFilesLeft = skinFontFileBound;
    // Set when the property being set asked for more than that (a line of the
    // log said what); cleared by the loader before each property.
    bool refusedByBound = false;
    // The document being read and the line of the property being set, for the
    // debug log's lines about a value.
    std::wstring source;
    unsigned long line = 0;

private:
    std::wstring folderFinal_;
    bool folderFinalKnown = false;
};
// The load in progress on this thread; set by LoadSkin for the whole load,
// nullptr otherwise.
extern thread_local SkinLoadContext *skinLoadContext;
// The load context while LoadSkin sets a property (skinLoading 1), else nullptr.
SkinLoadContext *activeSkinLoad();

// The folder that relative names of skin files, and of the files values
// name, are taken in: the skin folder as a full path ending in "\" (within a
// load, the one the load took at its start), or "" when none is set, names
// then being relative to the current directory. No skin function changes the
// current directory: other threads use it.
std::wstring skinFolderBase();
// A name as the file functions take it: a relative name inside `folder` (a
// full path ending in "\", or "" for the current directory), resolved as the
// system would resolve it with that folder current.
std::wstring pathInFolder(const std::wstring &folder, const std::wstring &name);
// The same in skinFolderBase().
std::wstring inSkinFolder(const std::wstring &name);
// The full path of a name (relative names against the current directory); ""
// when the system refuses it.
std::wstring fullSkinPath(const std::wstring &name);

// SetSkinProperty on texts the caller gives up, lower-cased already (a
// load's entries): what SetSkinProperty does once it has made its copies.
int setSkinPropertyLowered(INT_PTR skin, std::wstring component, const std::wstring &state,
                           const std::wstring &property, std::wstring value);

// True while names in values must stay inside the skin folder or pack.
bool skinValuesConfined();
// The pack of a skin (by its name), relative to the skin folder: the pack it
// is being loaded from while loading, else the skin's name and ".sknz".
std::wstring skinPackPathOf(const std::wstring &skinName);
// True when a path named by a skin value may be used: always for values set in
// code; while confined, only a relative path that stays inside the folder.
bool skinPathAllowed(const std::wstring &path);

// SetSkinProperty on a skin that is in no list yet, lower-cased texts: a load
// builds its skin so, outside the skin tree's lock, and links it into
// skinList when it is complete. Nothing is broadcast.
int setUnlinkedSkinProperty(Skin &skin, std::wstring component, const std::wstring &state, const std::wstring &property,
                            std::wstring value);

// The largest raw block, pack entry or file a skin value loads.
constexpr size_t skinResourceSizeCap = 64u * 1024u * 1024u;
// The largest width or height a value asks of an icon: an icon file holds
// pictures of at most 256 x 256 pixels, and a larger size only stretches one.
constexpr int64_t skinIconSizeCap = 256;
