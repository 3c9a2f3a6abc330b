// skin_property.cpp - SetSkinProperty and SetSkinPropertyItem: storing a value
// text and making its object (an icon, image or raw data from a file the value
// names, in the skin folder, the skin's subfolder or its pack; a gradient; a font
// with the private face the skin carries), then the broadcast.
//
// Names that come from skin files (while skinLoading is 1) are outside input:
// every path built from them must stay inside the skin folder (skinPathAllowed).
//
// Sections: skin folder and paths - the skin's pack - finding and loading files -
// gradient and font steps - the two setters.
#include "skin/skin_property.h"
#include "skin/skin_objects.h"
#include "skin/style_language.h"
#include "skin/skin_log.h"
#include "core/colour.h"
#include "core/gradient.h"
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
SkinLoadContext *skinLoadContext = nullptr;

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

std::wstring skinPackPath(const Skin &skin)
{
    const SkinLoadContext *load = activeSkinLoad();
    if (load && !load->packPath.empty())
        return load->packPath;
    return skin.name + L".sknz";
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

// The pack of the current skin, read on first use within one operation, or
// taken from the load context (read at most once per load).
class SkinPack {
public:
    explicit SkinPack(const Skin &skin) : skin_(skin), load_(activeSkinLoad()) {}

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

    // The first file entry whose lower-cased name contains the lower-cased text.
    bool extractFirstContaining(const std::wstring &text, std::vector<unsigned char> &data)
    {
        const rt::ZipReader *pack = get();
        if (!pack)
            return false;
        if (!load_)
            return pack->extractFirstContaining(text, data, nullptr, skinResourceSizeCap);
        const std::wstring wanted = rt::lowerCase(text);
        return extractFromLoad(
            [&](const std::wstring &entry) { return rt::lowerCase(entry).find(wanted) != std::wstring::npos; }, data);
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
        const std::wstring name = skinPackPath(skin_), path = inSkinFolder(name);
        // The loader's own pack was judged when it was opened; a pack named after
        // the skin is a path built from outside input.
        const bool allowed = (load_ && !load_->packPath.empty()) || skinPathAllowed(name);
        if (!allowed || rt::fileSize(path) < 1 || !rt::readWholeFile(path, bytes, rt::maxPackBytes))
            bytes.clear();
    }

    const Skin &skin_;
    SkinLoadContext *load_;
    std::vector<unsigned char> ownBytes_;
    std::vector<rt::ZipEntry> ownEntries_;
    rt::ZipReader reader_{nullptr, 0};
    bool tried_ = false, opened_ = false;
};

// ---- Finding and loading files -------------------------------------------------------------

int locateSkinFile(const std::wstring &value)
{
    Skin *skin = currentSkin();
    if (!skin)
        return 0;
    if (value.find(L'.') == std::wstring::npos)
        return 0;  // names no file (and costs no copy)
    // Tested in place: only a name is copied, never a long value that names no file.
    const std::wstring_view name = skinValueFileNameView(value);
    if (!namesSkinFile(name, skinColourOfText))
        return 0;
    const std::wstring f(name);
    if (usableFile(f) || usableFile(skin->name + L"\\" + rt::pathFilePart(f)))
        return 1;
    if (!hasFolderPart(f)) {
        SkinPack pack(*skin);
        for (const rt::ZipEntry &entry : pack.entries())
            if (!entry.isFolder && entry.name == f)
                return 1;
    }
    return -1;
}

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
class SkinFile {
public:
    explicit SkinFile(std::wstring name) : name_(std::move(name)), path_(inSkinFolder(name_)) {}
    // The path the file functions take.
    const std::wstring &path() const { return path_; }
    bool usable()
    {
        if (usable_ < 0)
            usable_ = usableFile(name_) ? 1 : 0;
        return usable_ == 1;
    }
    // The whole file (at most skinResourceSizeCap bytes); nullptr when it is not
    // usable or cannot be read.
    const std::vector<unsigned char> *bytes()
    {
        if (!read_ && usable()) {
            read_ = true;
            readOk_ = rt::readWholeFile(path_, bytes_, skinResourceSizeCap);
        }
        return readOk_ ? &bytes_ : nullptr;
    }

private:
    std::wstring name_;  // as the value names it, relative to the skin folder
    std::wstring path_;
    int usable_ = -1;
    bool read_ = false, readOk_ = false;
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

// LoadImageW on the file; a file of any other kind is not handed to it (it
// would only open the file again to refuse it).
static HICON loadIconFile(SkinFile &file, int width, int height)
{
    const std::vector<unsigned char> *data = file.bytes();
    if (!data || !isIconFileData(*data))
        return nullptr;
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), file.path().c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE));
}

static rt::Image *loadImageFile(SkinFile &file)
{
    const std::vector<unsigned char> *data = file.bytes();
    return data ? rt::decodeImage(data->data(), data->size()) : nullptr;
}

static void *copyToBlock(const std::vector<unsigned char> &data)
{
    void *block = std::malloc(data.empty() ? 1 : data.size());
    if (block && !data.empty())
        std::memcpy(block, data.data(), data.size());
    return block;
}

// A line of the skin log about the value being set on the current property:
// where it came from (the skin file and line during a load, else the skin),
// the property, then the text.
static void logValueProblem(const std::wstring &text)
{
    Skin *skin = currentSkin();
    SkinComponent *component = skin ? skin->components.current() : nullptr;
    SkinState *state = component ? component->states.current() : nullptr;
    SkinProperty *property = state ? state->properties.current() : nullptr;
    if (!property)
        return;
    const SkinLoadContext *load = activeSkinLoad();
    const std::wstring place = load && !load->source.empty()
                                   ? load->source + L"(" + std::to_wstring(load->line) + L"): "
                                   : L"skin \"" + skin->name + L"\": ";
    logSkinProblem(place + component->name + L" / " + state->name + L" / " + property->name + L": " + text);
}

// An icon size item of a value, within 0 to skinIconSizeCap: a larger size
// would only stretch a picture, at four bytes a pixel for each of the icon's
// bitmaps (4096 asked half a gigabyte of the system).
static int iconSize(const SkinOption &option)
{
    const int64_t asked = readTextInteger(option.parameters);
    if (asked >= 0 && asked <= skinIconSizeCap)
        return int(asked);
    const int64_t used = asked < 0 ? 0 : skinIconSizeCap;
    logValueProblem(L"item \"" + option.name + L"\": " + rt::decimalText(asked) + L" is " +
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

int loadSkinPropertyResource(const std::wstring &value)
{
    Skin *skin = currentSkin();
    SkinProperty *property = currentSkinProperty();
    if (!skin || !property)
        return 0;
    const std::wstring fileName = getSkinValueFileName(value);
    if (fileName.empty() || !isUsableSkinFileName(rt::pathFilePart(fileName)))
        return 0;
    SkinFile f(fileName), g(skin->name + L"\\" + rt::pathFilePart(fileName));
    SkinPack pack(*skin);
    // The pack's entry is taken only when no file on disk gave an icon.
    std::vector<unsigned char> entry;
    bool entryTried = false, haveEntry = false;
    auto packEntry = [&]() {
        if (!entryTried) {
            entryTried = true;
            haveEntry = !hasFolderPart(fileName) && pack.extract(fileName, entry);
        }
        return haveEntry;
    };

    int width = 0, height = 0;
    std::vector<SkinOption> options;
    parseSkinOptions(value, options);
    for (size_t i = 1; i < options.size(); ++i) {
        std::wstring name = rt::lowerCase(options[i].name);
        if (name == L"width")
            width = iconSize(options[i]);
        else if (name == L"height")
            height = iconSize(options[i]);
    }

    HICON icon = loadIconFile(f, width, height);
    if (!icon)
        icon = loadIconFile(g, width, height);
    // The pack's icon is made from memory: nothing is written to disk for it.
    if (!icon && packEntry())
        icon = iconFromMemory(entry, width, height);
    if (icon) {
        storeSkinObject(*skin, property, SKINPROP_ICON, SKINOBJ_ICON, reinterpret_cast<uint64_t>(icon), 0);
        return 1;
    }

    rt::Image *image = loadImageFile(f);
    if (!image)
        image = loadImageFile(g);
    if (!image && packEntry())
        image = rt::decodeImage(entry.data(), entry.size());
    if (image) {
        storeSkinObject(*skin, property, SKINPROP_IMAGE, SKINOBJ_IMAGE, reinterpret_cast<uint64_t>(image), 0);
        return 1;
    }

    // The value names an image that none of the loaders took: it ends as raw
    // data, which no control draws.
    if (namedAsImage(fileName))
        logValueProblem(L"the file \"" + fileName +
                        L"\" is named as an image, but no icon or image loader reads it (damaged, cut short, or a "
                        L"file of another kind): it is kept as data and draws nothing");

    // Raw bytes from the first usable file on disk: the block is as large as
    // what was actually read, never what a pack entry declares.
    std::vector<unsigned char> bytes;
    bool read = false;
    for (SkinFile *file : {&f, &g})
        if (file->usable()) {
            if (const std::vector<unsigned char> *data = file->bytes()) {
                bytes = *data;
                read = true;
            }
            break;
        }
    if (!read && packEntry()) {
        bytes.swap(entry);
        read = true;
    }
    if (read) {
        if (void *block = copyToBlock(bytes)) {
            storeSkinObject(*skin, property, SKINPROP_OBJECT, SKINOBJ_RAW, reinterpret_cast<uint64_t>(block),
                            int64_t(bytes.size()));
            return 1;
        }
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
    // value: the stored value, which outlives the item.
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

static void gradientStep(Skin &skin, SkinProperty *property, const std::wstring &value)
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
    storeSkinObject(skin, property, SKINPROP_OBJECT, SKINOBJ_GRADIENT, reinterpret_cast<uint64_t>(gradient),
                    SKINPROP_TAG_GRADIENT);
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

// Registers the private face the skin carries: "<skin>\<face>.fnt", else the
// first entry of the skin's pack whose name contains the face. Each file, and
// each face of a pack, is registered once per process, however many font
// values and loads of the skin name it; faces stay registered until the
// process ends. (Under the skin tree's lock, which guards the record of them.)
static void registerPrivateFace(const Skin &skin, const std::wstring &face)
{
    static std::set<std::wstring> registered;
    // A face names a plain file: no folder, drive or stream.
    if (face.empty() || !isUsableSkinFileName(face))
        return;
    // Within a load, a face that a font value named before was looked for then.
    if (SkinLoadContext *load = activeSkinLoad(); load && !load->facesLookedUp.insert(face).second)
        return;
    std::wstring path = skin.name + L"\\" + face + L".fnt";
    if (usableFile(path)) {
        std::wstring full = fullSkinPath(inSkinFolder(path));
        if (full.empty() || !registered.insert(rt::lowerCase(full)).second)
            return;
        if (HMODULE gdi = LoadLibraryW(L"Gdi32.dll")) {
            using AddFontResourceExProc = int(WINAPI *)(LPCWSTR, DWORD, PVOID);
            auto add = reinterpret_cast<AddFontResourceExProc>(GetProcAddress(gdi, "AddFontResourceExW"));
            if (add)
                add(full.c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr);
            FreeLibrary(gdi);
        }
        return;
    }
    std::wstring packKey = rt::lowerCase(fullSkinPath(inSkinFolder(skinPackPath(skin))));
    if (packKey.empty() || registered.count(packKey + L"|" + face))
        return;
    SkinPack pack(skin);
    std::vector<unsigned char> data;
    if (pack.extractFirstContaining(face, data) && !data.empty()) {
        registered.insert(packKey + L"|" + face);
        DWORD fonts = 0;
        AddFontMemResourceEx(data.data(), DWORD(data.size()), nullptr, &fonts);
    }
}

static void fontStep(Skin &skin, SkinProperty *property, const std::wstring &value)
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
    registerPrivateFace(skin, face);
    rt::Font *font = rt::createFont(face.c_str(), points, style);
    if (!font)
        return;
    // A gradient made a moment ago by this same value was never handed out: the
    // font takes its place, so it is released instead of left behind.
    if (property->share && property->share->kind == SKINOBJ_GRADIENT && property->share->holders == 1 &&
        property->share->object == property->object)
        retireSkinObject(*property);
    storeSkinObject(skin, property, SKINPROP_OBJECT, SKINOBJ_FONT, reinterpret_cast<uint64_t>(font), 0);
}

// ---- The two setters ------------------------------------------------------------------------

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
int setSkinPropertyLowered(INT_PTR skinHandle, std::wstring component, const std::wstring &state,
                           const std::wstring &property, std::wstring valueText)
{
    int result = 0;
    bool broadcast = false;
    {
        SkinTreeLock lock;
        SkinListCursorGuard keep;
        Skin *skin = walkToSkin(skinHandle);
        if (!skin)
            return 0;
        if (component.find(L':') != std::wstring::npos)
            component = normaliseSkinComponentName(component);
        findOrAddSkinProperty(component, state, property);
        SkinProperty *target = currentSkinProperty();
        target->value = std::move(valueText);
        const std::wstring &value = target->value;  // what follows reads it, and nothing else sets it
        int located = locateSkinFile(value);
        if (located == 1) {
            result = loadSkinPropertyResource(value);
        } else if (located == -1) {
            result = -1;
        } else {
            gradientStep(*skin, target, value);
            fontStep(*skin, target, value);
            result = 1;
        }
        broadcast = skin->autoUpdate == 1 && skinLoading == 0;
    }
    // Outside the lock: the receivers run window procedures that read skins.
    if (broadcast)
        RefreshSkin(skinHandle);
    return result;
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
