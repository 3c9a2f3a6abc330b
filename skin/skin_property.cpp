// skin_property.cpp - SetSkinProperty and SetSkinPropertyItem: storing a value
// text and making its object (an icon, image or raw data from a file the value
// names, in the skin folder, the skin's subfolder or its pack; a gradient; a font
// with the private face the skin carries), then the broadcast.
//
// Names that come from skin files (while skinLoading is 1) are outside input:
// every path built from them must stay inside the skin folder (skinPathAllowed),
// and every file they reach must be reached inside it, links followed
// (SkinFile). Within a load, what a skin may ask for is bounded (pixels of
// its pictures, font files it registers: skin_property.h), and each file is
// made into an object once and shared by the values that name it.
//
// A value is interpreted (files read, images decoded, fonts made) apart from
// the skin tree, outside its lock; only storing the text and the object takes
// the lock, briefly.
//
// Sections: skin folder and paths - the skin's pack - finding and loading files -
// gradient and font steps - interpreting and storing a value - the setters.
#include "skin/skin_property.h"
#include "skin/skin_objects.h"
#include "skin/style_language.h"
#include "skin/skin_log.h"
#include "skin/skin_files.h"
#include "core/colour.h"
#include "runtime/files.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include "runtime/strings.h"
#include "runtime/zip.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

std::wstring skinFolder;
thread_local SkinLoadContext *skinLoadContext = nullptr;

SkinLoadContext *activeSkinLoad()
{
    return skinLoading ? skinLoadContext : nullptr;
}

// ---- Skin folder and paths ------------------------------------------------------------

std::wstring fullSkinPath(const std::wstring &name)
{
    const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (!n)
        return std::wstring();
    std::wstring out(n, L'\0');
    const DWORD got = GetFullPathNameW(name.c_str(), n, &out[0], nullptr);
    out.resize(got < n ? got : 0);
    return out;
}

std::wstring skinFolderBase()
{
    if (skinLoadContext)
        return skinLoadContext->folder;
    if (skinFolder.empty())
        return std::wstring();
    std::wstring folder = fullSkinPath(skinFolder);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

static bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The root a rooted name ("\x") is taken on: the folder's drive ("C:"), or its
// share ("\\server\share") for a network folder.
static std::wstring folderRoot(const std::wstring &folder)
{
    if (folder.size() > 1 && folder[1] == L':')
        return folder.substr(0, 2);
    if (folder.size() > 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        size_t at = 2, separators = 0;
        for (; at < folder.size(); ++at)
            if (isSeparator(folder[at]) && ++separators == 2)
                break;
        return folder.substr(0, at);
    }
    return std::wstring();
}

std::wstring pathInFolder(const std::wstring &folder, const std::wstring &name)
{
    if (folder.empty() || name.empty())
        return folder + name;
    if (isSeparator(name[0])) {
        if (name.size() > 1 && isSeparator(name[1]))
            return name;  // a network or device path
        const std::wstring root = folderRoot(folder);
        return root.empty() ? name : root + name;
    }
    if (name.size() > 1 && name[1] == L':') {
        if (name.size() > 2 && isSeparator(name[2]))
            return name;  // "X:\..."
        // "X:name" is relative to the current directory of drive X: the folder's, when it is on X.
        const bool sameDrive = folder.size() > 1 && folder[1] == L':' && towupper(folder[0]) == towupper(name[0]);
        return sameDrive ? folder + name.substr(2) : name;
    }
    return folder + name;
}

std::wstring inSkinFolder(const std::wstring &name)
{
    return pathInFolder(skinFolderBase(), name);
}

bool skinValuesConfined()
{
    return skinLoading != 0;
}

std::wstring skinPackPathOf(const std::wstring &skinName)
{
    const SkinLoadContext *load = activeSkinLoad();
    if (load && !load->packPath.empty())
        return load->packPath;
    return skinName + L".sknz";
}

bool skinPathAllowed(const std::wstring &path)
{
    return !skinValuesConfined() || isConfinedSkinPath(path);
}

static bool hasFolderPart(const std::wstring &path)
{
    return path.find_first_of(L"\\/") != std::wstring::npos;
}

// ---- File sizes by folder listing -----------------------------------------------------------

// A name the system takes as written, inside the folder: a usable file name
// (no folder part, drive or stream), not "." or "..", and no trailing dot or
// space (which it would drop).
static bool isPlainName(const std::wstring &name)
{
    return isUsableSkinFileName(name) && name.back() != L'.' && name.back() != L' ';
}

// The name in upper case when it is all ASCII; false otherwise.
static bool asciiUpper(const wchar_t *name, std::string &upper)
{
    upper.clear();
    for (; *name; ++name) {
        if (*name >= 0x80)
            return false;
        char c = char(*name);
        upper += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return true;
}

void SkinFileSizes::list()
{
    // A folder of more names than this is not worth holding: names are looked up.
    const size_t maxListed = 4096;
    listed_ = true;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((folder_ + L"*").c_str(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    bool exact = true;
    std::string upper;
    do {
        const int64_t size = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                 ? -2
                                 : int64_t(uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow);
        // The short form of a long name opens the same file.
        for (const wchar_t *name : {found.cFileName, found.cAlternateFileName}) {
            if (!*name)
                continue;
            if (asciiUpper(name, upper))
                listing_.emplace(upper, size);
            else
                exact = false;  // might equal an ASCII name without regard to case
        }
        if (listing_.size() > maxListed)
            exact = false;
    } while (exact && FindNextFileW(find, &found));
    listingExact_ = exact && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
}

int64_t SkinFileSizes::listedSize(const std::wstring &name)
{
    std::string upper;
    if (asciiUpper(name.c_str(), upper)) {
        if (!listed_)
            list();
        auto at = listing_.find(upper);
        if (at != listing_.end())
            return at->second;
        if (listingExact_)
            return -1;
    }
    return rt::fileSize(folder_ + name);
}

int64_t SkinFileSizes::size(const std::wstring &path)
{
    auto known = known_.find(path);
    if (known != known_.end())
        return known->second;
    int64_t size;
    const size_t slash = path.find_first_of(L"\\/");
    if (isPlainName(path)) {
        size = listedSize(path);
    } else if (slash != std::wstring::npos && isPlainName(path.substr(0, slash)) &&
               isPlainName(path.substr(slash + 1)) && this->size(path.substr(0, slash)) != -2) {
        size = -1;  // "<folder>\<name>" with no such folder
    } else {
        size = rt::fileSize(pathInFolder(folder_, path));
    }
    known_.emplace(path, size);
    return size;
}

// rt::fileSize, remembered and answered from the folder's listing during a load.
static int64_t skinFileSize(const std::wstring &path)
{
    SkinLoadContext *load = activeSkinLoad();
    return load ? load->fileSizes.size(path) : rt::fileSize(inSkinFolder(path));
}

// A file that may be used and has a size above 0 (at least `minimum` bytes).
static bool usableFile(const std::wstring &path, int64_t minimum = 1)
{
    return skinPathAllowed(path) && skinFileSize(path) >= minimum;
}

// ---- The skin's pack ----------------------------------------------------------------------

// The pack of a skin (by its name), read on first use within one operation, or
// taken from the load context (read at most once per load).
class SkinPack {
public:
    explicit SkinPack(const std::wstring &skinName) : skinName_(skinName), load_(activeSkinLoad()) {}

    // The pack's reader; nullptr when the skin has no pack that may be used.
    const rt::ZipReader *get()
    {
        if (!tried_) {
            tried_ = true;
            std::vector<unsigned char> &bytes = load_ ? load_->packBytes : ownBytes_;
            if (!load_ || !load_->packTried) {
                if (load_)
                    load_->packTried = true;
                read(bytes);
            }
            if (!bytes.empty())
                reader_ = rt::ZipReader(bytes.data(), bytes.size());
            opened_ = !bytes.empty();
        }
        return opened_ ? &reader_ : nullptr;
    }

    // The entries in pack order (a damaged pack gives those it could read).
    const std::vector<rt::ZipEntry> &entries()
    {
        std::vector<rt::ZipEntry> &entries = load_ ? load_->packEntries : ownEntries_;
        if (!load_ || !load_->packListed) {
            if (load_)
                load_->packListed = true;
            if (get())
                get()->list(entries);
        }
        return entries;
    }

    // The first file entry named exactly so.
    bool extract(const std::wstring &name, std::vector<unsigned char> &data)
    {
        const rt::ZipReader *pack = get();
        if (!pack)
            return false;
        if (!load_)
            return pack->extract(name, data, skinResourceSizeCap);
        return extractFromLoad([&](const std::wstring &entry) { return entry == name; }, data);
    }

    // The name of the first file entry whose lower-cased name contains the
    // lower-cased text; false when none does.
    bool firstEntryContaining(const std::wstring &text, std::wstring &name)
    {
        const std::wstring wanted = rt::lowerCase(text);
        for (const rt::ZipEntry &entry : entries())
            if (!entry.isFolder && rt::lowerCase(entry.name).find(wanted) != std::wstring::npos) {
                name = entry.name;
                return true;
            }
        return false;
    }

private:
    // Within a load: the entry is found in the list made once, and taken through
    // the load's one open archive (a skin's files come in pack order).
    template <class Match>
    bool extractFromLoad(Match matches, std::vector<unsigned char> &data)
    {
        const std::vector<rt::ZipEntry> &list = entries();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].isFolder || !matches(list[i].name))
                continue;
            if (!load_->packWalker)
                load_->packWalker = std::make_unique<rt::ZipEntryWalker>(reader_);
            return load_->packWalker->extract(i, data, skinResourceSizeCap);  // only the first match is tried
        }
        data.clear();
        return false;
    }

    void read(std::vector<unsigned char> &bytes) const
    {
        const std::wstring name = skinPackPathOf(skinName_), path = inSkinFolder(name);
        // The loader's own pack was judged when it was opened; a pack named after
        // the skin is a path built from outside input.
        const bool loaders = load_ && !load_->packPath.empty();
        if (!(loaders || skinPathAllowed(name)) || rt::fileSize(path) < 1) {
            bytes.clear();
            return;
        }
        // Within a load, it is read only when reached inside the skin folder.
        const bool within = load_ && !loaders && !load_->folderFinal().empty();
        if (within ? !rt::readWholeFileWithin(path, load_->folderFinal(), bytes, rt::maxPackBytes, nullptr)
                   : !rt::readWholeFile(path, bytes, rt::maxPackBytes))
            bytes.clear();
    }

    const std::wstring skinName_;
    SkinLoadContext *load_;
    std::vector<unsigned char> ownBytes_;
    std::vector<rt::ZipEntry> ownEntries_;
    rt::ZipReader reader_{nullptr, 0};
    bool tried_ = false, opened_ = false;
};

// ---- Finding and loading files -------------------------------------------------------------

// An icon from the bytes of an ".ico" file: the directory is checked against the
// size and the best entry for the size is made into an icon, all in memory.
static HICON iconFromMemory(const std::vector<unsigned char> &data, int width, int height)
{
    const size_t headerSize = 6, fileEntrySize = 16, groupEntrySize = 14;
    if (data.size() < headerSize)
        return nullptr;
    auto word = [&](size_t at) { return unsigned(data[at] | data[at + 1] << 8); };
    auto dword = [&](size_t at) { return uint32_t(word(at) | uint32_t(word(at + 2)) << 16); };
    unsigned count = word(4);
    if (word(0) != 0 || word(2) != 1 || count == 0 || data.size() < headerSize + count * fileEntrySize)
        return nullptr;
    // The resource form of the directory (entries of 14 bytes ending in an ID)
    // is what LookupIconIdFromDirectoryEx reads.
    std::vector<unsigned char> group(headerSize + count * groupEntrySize);
    std::memcpy(group.data(), data.data(), headerSize);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char *entry = &data[headerSize + i * fileEntrySize];
        unsigned char *out = &group[headerSize + i * groupEntrySize];
        std::memcpy(out, entry, 12);
        out[12] = (unsigned char)((i + 1) & 0xFF);
        out[13] = (unsigned char)((i + 1) >> 8);
    }
    int id = LookupIconIdFromDirectoryEx(group.data(), TRUE, width, height, LR_DEFAULTCOLOR);
    if (id < 1 || unsigned(id) > count)
        return nullptr;
    size_t entry = headerSize + size_t(id - 1) * fileEntrySize;
    uint32_t size = dword(entry + 8), offset = dword(entry + 12);
    if (offset >= data.size() || size == 0 || size > data.size() - offset)
        return nullptr;
    return CreateIconFromResourceEx(const_cast<unsigned char *>(&data[offset]), size, TRUE, 0x00030000, width, height,
                                    LR_DEFAULTCOLOR);
}

// A file named by a value, read at most once for the loaders that try it in turn.
// Within a load the file must be reached inside the skin folder: it is opened,
// the path the system reached it by is checked (a link or junction that leads
// out of the folder is refused), and the bytes come through the same handle.
class SkinFile {
public:
    explicit SkinFile(std::wstring name) : name_(std::move(name)), path_(inSkinFolder(name_)) {}
    // The path the file functions take.
    const std::wstring &path() const { return path_; }
    bool usable()
    {
        if (usable_ < 0) {
            usable_ = usableFile(name_) ? 1 : 0;
            if (usable_ && checksLinks())
                usable_ = (bytes(), !outside_);
        }
        return usable_ == 1;
    }
    // True when the file exists but was reached outside the skin folder.
    bool reachedOutside() const { return outside_; }
    // The whole file (at most skinResourceSizeCap bytes); nullptr when it is not
    // usable or cannot be read.
    const std::vector<unsigned char> *bytes()
    {
        if (!read_ && usableFile(name_)) {
            read_ = true;
            if (checksLinks())
                readOk_ = rt::readWholeFileWithin(path_, activeSkinLoad()->folderFinal(), bytes_, skinResourceSizeCap,
                                                  &outside_);
            else
                readOk_ = rt::readWholeFile(path_, bytes_, skinResourceSizeCap);
        }
        return readOk_ ? &bytes_ : nullptr;
    }

private:
    static bool checksLinks()
    {
        SkinLoadContext *load = activeSkinLoad();
        return load && !load->folderFinal().empty();
    }

    std::wstring name_;  // as the value names it, relative to the skin folder
    std::wstring path_;
    int usable_ = -1;
    bool read_ = false, readOk_ = false, outside_ = false;
    std::vector<unsigned char> bytes_;
};

// True for the files the system's icon loader takes: an icon or cursor
// directory, or an animated cursor.
static bool isIconFileData(const std::vector<unsigned char> &data)
{
    if (data.size() >= 4 && std::memcmp(data.data(), "RIFF", 4) == 0)
        return true;
    return data.size() >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0;
}

// The widest side and the pixels of the largest picture of an icon or cursor
// directory, as the pictures themselves say (an entry may hold a PNG of any
// size, whatever the directory claims); false when the directory or an entry
// cannot be read.
static bool largestIconPicture(const std::vector<unsigned char> &data, int64_t &side, int64_t &pixels)
{
    side = pixels = 0;
    auto word = [&](size_t at) { return uint32_t(data[at] | data[at + 1] << 8); };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    auto bigEndian = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    const size_t count = data.size() >= 6 ? word(4) : 0;
    if (count == 0 || data.size() < 6 + 16 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const uint32_t size = dword(entry + 8), offset = dword(entry + 12);
        if (offset >= data.size() || size < 24 || size > data.size() - offset)
            return false;
        int64_t width, height;
        if (std::memcmp(&data[offset], "\x89PNG", 4) == 0) {
            width = bigEndian(offset + 16);
            height = bigEndian(offset + 20);
        } else {
            width = int32_t(dword(offset + 4));
            height = int32_t(dword(offset + 8)) / 2;  // colour and mask rows
        }
        width = width < 0 ? -width : width;
        height = height < 0 ? -height : height;
        side = std::max({side, width, height});
        pixels = std::max(pixels, width * height);
    }
    return true;
}

// Where a value being set stands: its skin (by name: what the file look-ups
// take) and its property, for the files it names and the log.
struct ValuePlace {
    const std::wstring &skinName, &component, &state, &property;
};

// A line of the skin log about the value being set: where it came from (the
// skin file and line during a load, else the skin), the property, then the text.
static void logValueProblem(const ValuePlace &place, const std::wstring &text)
{
    const SkinLoadContext *load = activeSkinLoad();
    const std::wstring where = load && !load->source.empty()
                                   ? load->source + L"(" + std::to_wstring(load->line) + L"): "
                                   : L"skin \"" + place.skinName + L"\": ";
    logSkinProblem(where + place.component + L" / " + place.state + L" / " + place.property + L": " + text);
}

// Within a load: takes a picture's pixels from what the skin may still ask
// for; false, with a line of the log, when they do not fit. Outside a load
// (values set in code) there is no such bound.
static bool takeSkinPixels(const ValuePlace &place, const std::wstring &fileName, int64_t pixels)
{
    SkinLoadContext *load = activeSkinLoad();
    if (!load)
        return true;
    if (pixels <= load->pixelsLeft) {
        load->pixelsLeft -= pixels;
        return true;
    }
    load->refusedByBound = true;
    logValueProblem(place, L"the picture \"" + fileName + L"\" has " + rt::decimalText(pixels) +
                               L" pixels, more than the " + rt::decimalText(load->pixelsLeft) + L" left of the " +
                               rt::decimalText(skinPixelBound) +
                               L" a skin may ask for: it is refused and draws nothing");
    return false;
}

// Within a load, an icon file whose pictures are larger than an icon may be,
// or than the skin may still ask for, is refused before the system builds it.
// (Animated cursors are taken as they are.)
static bool iconAllowed(const ValuePlace &place, const std::wstring &fileName, const std::vector<unsigned char> &data,
                        bool &refused)
{
    if (!activeSkinLoad() || (data.size() >= 4 && std::memcmp(data.data(), "RIFF", 4) == 0))
        return true;
    int64_t side, pixels;
    if (!largestIconPicture(data, side, pixels))
        return false;
    refused = true;
    if (side > skinIconSizeCap) {
        activeSkinLoad()->refusedByBound = true;
        logValueProblem(place, L"the icon \"" + fileName + L"\" holds a picture " + rt::decimalText(side) +
                                   L" pixels wide or high, larger than an icon may be (256): it is refused");
        return false;
    }
    refused = !takeSkinPixels(place, fileName, pixels);
    return !refused;
}

// LoadImageW on the file; a file of any other kind is not handed to it (it
// would only open the file again to refuse it).
static HICON loadIconFile(const ValuePlace &place, const std::wstring &fileName, SkinFile &file, int width, int height,
                          bool &refused)
{
    const std::vector<unsigned char> *data = file.bytes();
    if (!data || !isIconFileData(*data) || !iconAllowed(place, fileName, *data, refused))
        return nullptr;
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), file.path().c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE));
}

// Decodes an image within what the skin may still ask for (the whole
// decoder's bound outside a load); a picture beyond it is refused from its
// header, before anything is allocated for it. `refused` tells that case.
static rt::Image *decodeSkinImage(const ValuePlace &place, const std::wstring &fileName,
                                  const std::vector<unsigned char> &data, bool &refused)
{
    const SkinLoadContext *load = activeSkinLoad();
    rt::DecodeLimit limit{load ? load->pixelsLeft : rt::maxImagePixels};
    rt::Image *image = rt::decodeImage(data.data(), data.size(), rt::ImageStraightAlpha, &limit);
    if (!image) {
        refused = limit.refusedPixels > 0 && !takeSkinPixels(place, fileName, limit.refusedPixels);
        return nullptr;
    }
    takeSkinPixels(place, fileName, int64_t(image->width) * image->height);
    return image;
}

static void *copyToBlock(const std::vector<unsigned char> &data)
{
    void *block = std::malloc(data.empty() ? 1 : data.size());
    if (block && !data.empty())
        std::memcpy(block, data.data(), data.size());
    return block;
}

// An icon size item of a value, within 0 to skinIconSizeCap: a larger size
// would only stretch a picture, at four bytes a pixel for each of the icon's
// bitmaps (4096 asked half a gigabyte of the system).
static int iconSize(const ValuePlace &place, const SkinOption &option)
{
    const int64_t asked = readTextInteger(option.parameters);
    if (asked >= 0 && asked <= skinIconSizeCap)
        return int(asked);
    const int64_t used = asked < 0 ? 0 : skinIconSizeCap;
    logValueProblem(place,
                    L"item \"" + option.name + L"\": " + rt::decimalText(asked) + L" is " +
                        (asked < 0 ? L"no size: the icon's own size is used" : L"larger than an icon, 256 is used"));
    return int(used);
}

// True for the name of a file the image loaders are meant for.
static bool namedAsImage(const std::wstring &fileName)
{
    static const wchar_t *const extensions[] = {L"png", L"jpg", L"jpeg", L"jpe", L"bmp",
                                                L"dib", L"gif", L"ico",  L"cur"};
    const std::wstring extension = rt::lowerCase(rt::pathExtension(fileName));
    for (const wchar_t *known : extensions)
        if (extension == known)
            return true;
    return false;
}

// What a value makes, before it is stored: an object made now, or within a
// load the object made already from the same file (with the same icon size).
struct MadeObject {
    int64_t kind = SKINPROP_TEXT;
    SkinObjectKind objectKind = SKINOBJ_NONE;
    uint64_t object = 0;
    int64_t tag = 0;
    SkinObjectShare *shared = nullptr;  // the load's object of the same file
    std::wstring loadKey;               // within a load: the key the new object is kept under
};

static void makeObject(MadeObject &made, int64_t kind, SkinObjectKind objectKind, uint64_t object, int64_t tag)
{
    made.kind = kind;
    made.objectKind = objectKind;
    made.object = object;
    made.tag = tag;
}

// The file a value names, where it may come from, in the order tried: the
// name in the skin folder, its file part in the skin's own folder there, and
// the entry of that name in the skin's pack.
struct ValueFile {
    ValueFile(const ValuePlace &place, const std::wstring &fileName)
        : name(fileName), inFolder(fileName), inSkinFolder(place.skinName + L"\\" + rt::pathFilePart(fileName)),
          pack(place.skinName)
    {
    }

    // The pack's entry, extracted on first asking: it is taken only when no
    // file on disk gave what is made.
    bool packEntry()
    {
        if (!entryTried_) {
            entryTried_ = true;
            haveEntry_ = !hasFolderPart(name) && pack.extract(name, entry);
        }
        return haveEntry_;
    }

    const std::wstring &name;
    SkinFile inFolder, inSkinFolder;
    SkinPack pack;
    std::vector<unsigned char> entry;  // once packEntry() is true

private:
    bool entryTried_ = false, haveEntry_ = false;
};

// True when one of the sources holds the file; else false, with a line of
// the log when a file on disk was reached through a link out of the folder.
static bool findValueFile(const ValuePlace &place, ValueFile &file)
{
    if (file.inFolder.usable() || file.inSkinFolder.usable())
        return true;
    if (!hasFolderPart(file.name))
        for (const rt::ZipEntry &entry : file.pack.entries())
            if (!entry.isFolder && entry.name == file.name)
                return true;
    if (file.inFolder.reachedOutside() || file.inSkinFolder.reachedOutside())
        logValueProblem(place, L"the file \"" + file.name +
                                   L"\" is reached through a link that leads out of the skin folder: it is refused");
    return false;
}

// The icon size a value asks with its "width" and "height" items (0: the icon's own).
struct IconSize {
    int width = 0, height = 0;
};

static IconSize valueIconSize(const ValuePlace &place, const std::wstring &value)
{
    IconSize size;
    std::vector<SkinOption> options;
    parseSkinOptions(value, options);
    for (size_t i = 1; i < options.size(); ++i) {
        std::wstring name = rt::lowerCase(options[i].name);
        if (name == L"width")
            size.width = iconSize(place, options[i]);
        else if (name == L"height")
            size.height = iconSize(place, options[i]);
    }
    return size;
}

// Within a load a file is made into an object once, whatever number of
// values name it: they share it. True when this load made it already.
static bool madeInThisLoad(const std::wstring &fileName, IconSize size, MadeObject &made)
{
    SkinLoadContext *load = activeSkinLoad();
    if (!load)
        return false;
    made.loadKey = fileName + L"|" + std::to_wstring(size.width) + L"x" + std::to_wstring(size.height);
    auto found = load->madeFromFiles.find(made.loadKey);
    if (found == load->madeFromFiles.end())
        return false;
    made.shared = found->second;
    return true;
}

// The icon of the first source that holds one; nullptr, with `refused` set
// when a bound refused the file. The pack's icon is made from memory:
// nothing is written to disk for it.
static HICON iconOfFile(const ValuePlace &place, ValueFile &file, IconSize size, bool &refused)
{
    HICON icon = loadIconFile(place, file.name, file.inFolder, size.width, size.height, refused);
    if (!icon && !refused)
        icon = loadIconFile(place, file.name, file.inSkinFolder, size.width, size.height, refused);
    if (!icon && !refused && file.packEntry() && isIconFileData(file.entry) &&
        iconAllowed(place, file.name, file.entry, refused))
        icon = iconFromMemory(file.entry, size.width, size.height);
    return icon;
}

// The image of the first source that decodes as one; nullptr, with `refused`
// set when the picture is beyond the skin's bound.
static rt::Image *imageOfFile(const ValuePlace &place, ValueFile &file, bool &refused)
{
    rt::Image *image = nullptr;
    for (SkinFile *disk : {&file.inFolder, &file.inSkinFolder})
        if (!image && !refused)
            if (const std::vector<unsigned char> *data = disk->bytes())
                image = decodeSkinImage(place, file.name, *data, refused);
    if (!image && !refused && file.packEntry())
        image = decodeSkinImage(place, file.name, file.entry, refused);
    return image;
}

// The bytes kept as raw data: those of the first usable file on disk (none
// when it cannot be read), else the pack's entry. The block made of them is
// as large as what was actually read, never what a pack entry declares.
static const std::vector<unsigned char> *rawBytesOfFile(ValueFile &file)
{
    for (SkinFile *disk : {&file.inFolder, &file.inSkinFolder})
        if (disk->usable()) {
            if (const std::vector<unsigned char> *data = disk->bytes())
                return data;
            break;
        }
    return file.packEntry() ? &file.entry : nullptr;
}

// The icon, image or raw data of the file a value names, from the skin
// folder, the skin's own folder in it or its pack: 1 made (or made already in
// this load), 0 the file is there but nothing could be made of it, -1 no such
// file may be used.
static int loadFileValue(const ValuePlace &place, const std::wstring &value, const std::wstring &fileName,
                         MadeObject &made)
{
    ValueFile file(place, fileName);
    if (!findValueFile(place, file))
        return -1;
    const IconSize size = valueIconSize(place, value);
    if (madeInThisLoad(fileName, size, made))
        return 1;

    bool refused = false;
    if (HICON icon = iconOfFile(place, file, size, refused)) {
        makeObject(made, SKINPROP_ICON, SKINOBJ_ICON, reinterpret_cast<uint64_t>(icon), 0);
        return 1;
    }
    if (refused)
        return 0;
    if (rt::Image *image = imageOfFile(place, file, refused)) {
        makeObject(made, SKINPROP_IMAGE, SKINOBJ_IMAGE, reinterpret_cast<uint64_t>(image), 0);
        return 1;
    }
    // A picture beyond the skin's bound makes nothing, not even raw data.
    if (refused)
        return 0;

    // The value names an image that none of the loaders took: it ends as raw
    // data, which no control draws.
    if (namedAsImage(fileName))
        logValueProblem(place, L"the file \"" + fileName +
                                   L"\" is named as an image, but no icon or image loader reads it (damaged, cut "
                                   L"short, or a file of another kind): it is kept as data and draws nothing");
    if (const std::vector<unsigned char> *bytes = rawBytesOfFile(file))
        if (void *block = copyToBlock(*bytes)) {
            makeObject(made, SKINPROP_OBJECT, SKINOBJ_RAW, reinterpret_cast<uint64_t>(block), int64_t(bytes->size()));
            return 1;
        }
    return 0;
}

// ---- Gradient and font steps ------------------------------------------------------------

// The parameters of one item of the value just stored (the steps read that value
// itself, not a scheme variant of the property), read in place in the order
// the steps visit them: an item may hold thousands of parameters, and a value
// as long is neither taken apart nor copied.
struct ValueItem {
    SkinParameterList list;
    // value: the value being set, which outlives the item.
    ValueItem(const std::wstring &value, const wchar_t *item) : list(itemParameters(value, item)) {}
    size_t count() const { return list.count(); }
    // Parameter n, a colour as its decimal text; "" when missing.
    std::wstring parameter(int64_t n)
    {
        std::wstring_view text;
        if (!list.at(n, text))
            return std::wstring();
        int64_t colour = parseColourValue(text);
        return colour != -1 ? rt::decimalText(colour) : std::wstring(text);
    }

private:
    // The item's parameters text; an absent item reads as no parameters.
    static std::wstring_view itemParameters(const std::wstring &value, const wchar_t *item)
    {
        std::wstring_view parameters;
        return findSkinItemParameters(value, item, parameters) ? parameters : std::wstring_view();
    }
};

// A colour parameter as ARGB: a COLORREF (alpha byte 0) becomes opaque.
static DWORD gradientColour(const std::wstring &parameter)
{
    uint32_t colour = uint32_t(readTextInteger(parameter));
    if ((colour >> 24) == 0)
        colour = uint32_t(packARGB(255, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    return colour;
}

static void gradientStep(const std::wstring &value, MadeObject &made)
{
    ValueItem item(value, L"gradient");
    size_t count = item.count();
    if (count <= 1)
        return;
    std::wstring first = item.parameter(1);
    int kind = first == L"vertical" ? 1 : first == L"rectangle" ? 2 : first == L"ellipse" ? 3 : 0;
    int64_t at = kind ? 2 : 1;
    struct GradientFill *gradient =
        CreateGradient(kind, gradientColour(item.parameter(at)), gradientColour(item.parameter(at + 1)));
    if (!gradient)
        return;
    makeObject(made, SKINPROP_OBJECT, SKINOBJ_GRADIENT, reinterpret_cast<uint64_t>(gradient), SKINPROP_TAG_GRADIENT);
    if (count <= 3)
        return;
    // The stops go in in the order of their positions, each then landing at
    // the end of the fill; a stable order keeps the last of equal positions
    // the one that counts, as adding them as written would. A value gives at
    // most maxStops stops: a fill's stops are kept, and handed to every
    // paint, whole.
    const int64_t maxStops = 32768;
    std::vector<std::pair<float, DWORD>> stops;
    for (int64_t n = at + 2; n < at + 2 + 2 * maxStops; n += 2) {
        std::wstring position = item.parameter(n), colour = item.parameter(n + 1);
        if (position.empty() && colour.empty())
            break;
        const float where = readTextFraction(position);
        if (!std::isnan(where))  // refused by AddGradientStop, and unordered
            stops.emplace_back(where, gradientColour(colour));
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &stop : stops)
        AddGradientStop(gradient, stop.first, stop.second);
}

// True when the system has a face of that name (the faces a skin carries are
// registered unlisted, and are looked for as files).
static bool faceInstalled(const std::wstring &face)
{
    LOGFONTW wanted = {};
    if (face.size() >= LF_FACESIZE)
        return false;  // no face has so long a name: a font of it gets another
    std::copy(face.begin(), face.end(), wanted.lfFaceName);
    wanted.lfCharSet = DEFAULT_CHARSET;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return true;  // not known: nothing is said
    bool found = false;
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM context) -> int {
            *reinterpret_cast<bool *>(context) = true;
            return 0;
        },
        LPARAM(&found), 0);
    DeleteDC(dc);
    return found;
}

// Registers the private face the skin carries: "<skin>\<face>.fnt", else the
// first entry of the skin's pack whose name contains the face. Each font file
// (a file, or an entry of a pack) is registered once per process, however
// many faces name it and however often the skin is loaded; faces stay
// registered until the process ends. Within a load each face is looked for
// once, and the load registers at most skinFontFileBound files it had not
// registered before. The registering itself runs outside every lock but the
// record's own.
static void registerPrivateFace(const ValuePlace &place, const std::wstring &face)
{
    static rt::Mutex *recordLock = new rt::Mutex;
    static std::set<std::wstring> *registered = new std::set<std::wstring>;
    // A face names a plain file: no folder, drive or stream.
    if (face.empty() || !isUsableSkinFileName(face))
        return;
    SkinLoadContext *load = activeSkinLoad();
    // Within a load, a face that a font value named before was looked for then.
    if (load && !load->facesLookedUp.insert(face).second)
        return;
    const std::wstring path = place.skinName + L"\\" + face + L".fnt";
    std::wstring key, full, entryName;
    SkinPack pack(place.skinName);
    if (usableFile(path)) {
        full = fullSkinPath(inSkinFolder(path));
        if (full.empty())
            return;
        if (load && !load->folderFinal().empty() && !rt::finalPathInside(rt::finalPath(full), load->folderFinal())) {
            logValueProblem(place, L"the font file \"" + path +
                                       L"\" is reached through a link that leads out of the skin folder: it is "
                                       L"refused");
            return;
        }
        key = rt::lowerCase(full);
    } else {
        const std::wstring packKey = rt::lowerCase(fullSkinPath(inSkinFolder(skinPackPathOf(place.skinName))));
        if (packKey.empty() || !pack.firstEntryContaining(face, entryName)) {
            // A common face the system stands in for; any other that no font
            // file gives is drawn in another face, which a skin author sees
            // only on a machine without it.
            if (load && !isCommonFontFace(face) && !faceInstalled(face))
                logValueProblem(place, L"the face \"" + face +
                                           L"\" is neither installed nor carried by the skin (as \"" + path +
                                           L"\" or a pack entry named with it): the system draws another face");
            return;
        }
        key = packKey + L"|" + entryName;
    }
    {
        rt::MutexLock hold(*recordLock);
        if (registered->count(key))
            return;
        if (load && load->fontFilesLeft <= 0) {
            load->refusedByBound = true;
            logValueProblem(place, L"the private face \"" + face + L"\" is refused: a skin registers at most " +
                                       std::to_wstring(skinFontFileBound) + L" font files");
            return;
        }
        registered->insert(key);
    }
    if (load)
        --load->fontFilesLeft;
    if (!full.empty()) {
        if (HMODULE gdi = LoadLibraryW(L"Gdi32.dll")) {
            using AddFontResourceExProc = int(WINAPI *)(LPCWSTR, DWORD, PVOID);
            auto add = reinterpret_cast<AddFontResourceExProc>(GetProcAddress(gdi, "AddFontResourceExW"));
            if (add)
                add(full.c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr);
            FreeLibrary(gdi);
        }
        return;
    }
    std::vector<unsigned char> data;
    if (pack.extract(entryName, data) && !data.empty()) {
        DWORD fonts = 0;
        AddFontMemResourceEx(data.data(), DWORD(data.size()), nullptr, &fonts);
    }
}

static void fontStep(const ValuePlace &place, const std::wstring &value, MadeObject &made)
{
    ValueItem item(value, L"font");
    size_t count = item.count();
    if (count <= 1)
        return;
    std::wstring face = item.parameter(1);
    int points = int(readTextInteger(item.parameter(2)));
    unsigned style = 0;
    for (size_t n = 3; n <= count; ++n) {
        std::wstring word = item.parameter(int64_t(n));
        if (word == L"underline" || word == L"underlined")
            style |= rt::FontUnderline;
        else if (word == L"italic")
            style |= rt::FontItalic;
        else if (word == L"bold")
            style |= rt::FontBold;
        else if (word == L"strikethrough" || word == L"strike" || word == L"strikeout" || word == L"striked")
            style |= rt::FontStrikeOut;
    }
    registerPrivateFace(place, face);
    rt::Font *font = rt::createFont(face.c_str(), points, style);
    if (!font)
        return;
    // A gradient made a moment ago by this same value was never handed out:
    // the font takes its place, so it is released instead of left behind.
    if (made.objectKind == SKINOBJ_GRADIENT)
        releaseSkinObject(SKINOBJ_GRADIENT, made.object);
    makeObject(made, SKINPROP_OBJECT, SKINOBJ_FONT, reinterpret_cast<uint64_t>(font), 0);
}

// ---- Interpreting and storing a value -----------------------------------------------------

struct InterpretedValue {
    int result = 1;  // SetSkinProperty's answer
    MadeObject made;
};

// What a value makes: the icon, image or raw data of the file it names, or
// else its gradient and font. Touches no skin: it runs outside the skin tree's
// lock, so that files read, images decoded and fonts made on one thread keep
// no other thread from the skins.
static InterpretedValue interpretSkinValue(const ValuePlace &place, const std::wstring &value)
{
    InterpretedValue out;
    if (value.find(L'.') != std::wstring::npos) {  // else it names no file (and costs no copy)
        // Tested in place: only a name is copied, never a long value that names no file.
        const std::wstring_view name = skinValueFileNameView(value);
        if (namesSkinFile(name, skinColourOfText)) {
            out.result = loadFileValue(place, value, std::wstring(name), out.made);
            return out;
        }
    }
    gradientStep(value, out.made);
    fontStep(place, value, out.made);
    return out;
}

// The property takes what its value made; a value that made nothing leaves
// the property's object as it was.
static void storeMadeObject(Skin &skin, SkinProperty *property, const MadeObject &made)
{
    if (made.shared) {
        storeSharedSkinObject(skin, property, made.shared);
        return;
    }
    if (!made.object)
        return;
    storeSkinObject(skin, property, made.kind, made.objectKind, made.object, made.tag);
    // Kept for the load's other values that name the same file.
    SkinLoadContext *load = activeSkinLoad();
    if (load && !made.loadKey.empty() && property->share &&
        load->madeFromFiles.emplace(made.loadKey, property->share).second)
        holdSkinShare(property->share);
}

// What a value made for a property that is no longer there.
static void dropMadeObject(const MadeObject &made)
{
    if (made.object && !made.shared)
        releaseSkinObject(made.objectKind, made.object);
}

// ---- The setters --------------------------------------------------------------------------

static std::wstring_view viewOf(const wchar_t *text)
{
    return text ? std::wstring_view(text) : std::wstring_view();
}

int SetSkinProperty(INT_PTR skinHandle, const wchar_t *componentText, const wchar_t *stateText,
                    const wchar_t *propertyText, const wchar_t *valueText)
{
    return setSkinPropertyLowered(skinHandle, lowerSkinText(viewOf(componentText)), lowerSkinText(viewOf(stateText)),
                                  lowerSkinText(viewOf(propertyText)), lowerSkinText(viewOf(valueText)));
}

// The texts are moved, not copied, into the tree: under Wine every heap block
// costs a good part of a microsecond, and a load sets hundreds of properties.
// The tree's lock is taken twice, briefly: to find the skin's name, and to
// store the value with what it made; the files are read, the images decoded
// and the fonts made between the two, so that the other threads' skin calls
// (the user-interface thread's paint among them) do not wait for them.
int setSkinPropertyLowered(INT_PTR skinHandle, std::wstring component, const std::wstring &state,
                           const std::wstring &property, std::wstring valueText)
{
    if (component.find(L':') != std::wstring::npos)
        component = normaliseSkinComponentName(component);
    std::wstring skinName;
    {
        SkinTreeLock lock;
        SkinListCursorGuard keep;
        const Skin *skin = walkToSkin(skinHandle);
        if (!skin)
            return 0;
        skinName = skin->name;
    }
    InterpretedValue interpreted = interpretSkinValue(ValuePlace{skinName, component, state, property}, valueText);
    bool broadcast = false;
    {
        SkinTreeLock lock;
        SkinListCursorGuard keep;
        Skin *skin = walkToSkin(skinHandle);
        if (!skin) {  // freed meanwhile on another thread
            dropMadeObject(interpreted.made);
            return 0;
        }
        findOrAddSkinProperty(component, state, property);
        SkinProperty *target = currentSkinProperty();
        target->value = std::move(valueText);
        storeMadeObject(*skin, target, interpreted.made);
        broadcast = skin->autoUpdate == 1 && skinLoading == 0;
    }
    // Outside the lock: the receivers run window procedures that read skins.
    if (broadcast)
        RefreshSkin(skinHandle);
    return interpreted.result;
}

int setUnlinkedSkinProperty(Skin &skin, std::wstring component, const std::wstring &state, const std::wstring &property,
                            std::wstring value)
{
    if (component.find(L':') != std::wstring::npos)
        component = normaliseSkinComponentName(component);
    InterpretedValue interpreted = interpretSkinValue(ValuePlace{skin.name, component, state, property}, value);
    SkinProperty *target = findOrAddSkinPropertyOn(skin, component, state, property);
    target->value = std::move(value);
    storeMadeObject(skin, target, interpreted.made);
    return interpreted.result;
}

int SetSkinPropertyItem(INT_PTR skinHandle, const wchar_t *componentText, const wchar_t *stateText,
                        const wchar_t *propertyText, const wchar_t *itemText, const wchar_t *valueText)
{
    std::wstring component = lowerSkinText(viewOf(componentText)), state = lowerSkinText(viewOf(stateText)),
                 property = lowerSkinText(viewOf(propertyText)), item = lowerSkinText(viewOf(itemText)),
                 value = lowerSkinText(viewOf(valueText));
    std::wstring text;
    {
        SkinTreeLock lock;
        SkinListCursorGuard keep;
        if (!walkToSkin(skinHandle))
            return 0;
        // The same node as SetSkinProperty will use: the component is normalised
        // around ":" here too, so the item lands in the property it belongs to.
        component = normaliseSkinComponentName(component);
        findOrAddSkinProperty(component, state, property);
        SkinProperty *target = currentSkinProperty();
        text = replaceSkinItem(target->value, item, value);
        target->value = text;
    }
    // Not under the lock: SetSkinProperty broadcasts the change.
    SetSkinProperty(skinHandle, component.c_str(), state.c_str(), property.c_str(), text.c_str());
    return 0;
}
