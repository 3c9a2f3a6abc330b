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
#include "skin/style_language.h"
#include "core/colour.h"
#include "core/gradient.h"
#include "runtime/files.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include "runtime/strings.h"
#include "runtime/zip.h"
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

std::wstring skinFolder;
std::wstring savedCurrentDirectory;
std::wstring loadingSkinPack;

// ---- Skin folder and paths ------------------------------------------------------------

SkinFolderSwitch::SkinFolderSwitch()
{
    if (skinFolder.empty()) return;
    guard_ = std::make_unique<rt::CurrentDirectoryGuard>();
    guard_->enter(skinFolder);
}

SkinFolderSwitch::~SkinFolderSwitch() = default;

bool skinValuesConfined() { return skinLoading != 0; }

std::wstring skinPackPath(const Skin &skin)
{
    if (skinLoading && !loadingSkinPack.empty()) return loadingSkinPack;
    return skin.name + L".sknz";
}

bool skinPathAllowed(const std::wstring &path)
{
    return !skinValuesConfined() || isConfinedSkinPath(path);
}

static bool hasFolderPart(const std::wstring &path) { return path.find_first_of(L"\\/") != std::wstring::npos; }

// A file that may be used and has a size above 0 (at least `minimum` bytes).
static bool usableFile(const std::wstring &path, int64_t minimum = 1)
{
    return skinPathAllowed(path) && rt::fileSize(path) >= minimum;
}

// ---- The skin's pack ----------------------------------------------------------------------

// The pack of the current skin, opened on first use within one operation.
class SkinPack {
public:
    explicit SkinPack(const Skin &skin) : path_(skinPackPath(skin)) {}
    const rt::ZipFile *get()
    {
        if (!tried_) {
            tried_ = true;
            // The loader's own pack was judged when it was opened; a pack named after
            // the skin is a path built from outside input.
            bool allowed = (skinLoading && !loadingSkinPack.empty()) || skinPathAllowed(path_);
            opened_ = allowed && rt::fileSize(path_) > 0 && file_.open(path_);
        }
        return opened_ ? &file_ : nullptr;
    }
    bool extract(const std::wstring &name, std::vector<unsigned char> &data)
    {
        const rt::ZipFile *pack = get();
        return pack && pack->reader().extract(name, data, skinResourceSizeCap);
    }
private:
    std::wstring path_;
    rt::ZipFile file_;
    bool tried_ = false, opened_ = false;
};

bool readSkinPackEntry(const std::wstring &packPath, const std::wstring &name, bool exactName, std::string &data)
{
    rt::ZipFile pack;
    if (name.empty() || !pack.open(packPath)) return false;
    std::vector<unsigned char> bytes;
    bool ok = exactName ? pack.reader().extract(name, bytes, skinResourceSizeCap)
                        : pack.reader().extractFirstContaining(name, bytes, nullptr, skinResourceSizeCap);
    if (ok) data.assign(bytes.begin(), bytes.end());
    return ok;
}

// ---- Finding and loading files -------------------------------------------------------------

int locateSkinFile(const std::wstring &value)
{
    Skin *skin = currentSkin();
    if (!skin) return 0;
    std::wstring f = getSkinValueFileName(value);
    if (!namesSkinFile(f)) return 0;
    SkinFolderSwitch folder;
    if (usableFile(f) || usableFile(skin->name + L"\\" + rt::pathFilePart(f))) return 1;
    if (!hasFolderPart(f)) {
        SkinPack pack(*skin);
        std::vector<rt::ZipEntry> entries;
        if (pack.get()) pack.get()->list(entries);  // a damaged pack still lists what it could read
        for (const rt::ZipEntry &entry : entries)
            if (!entry.isFolder && entry.name == f) return 1;
    }
    return -1;
}

// An icon from the bytes of an ".ico" file: the directory is checked against the
// size and the best entry for the size is made into an icon, all in memory.
static HICON iconFromMemory(const std::vector<unsigned char> &data, int width, int height)
{
    const size_t headerSize = 6, fileEntrySize = 16, groupEntrySize = 14;
    if (data.size() < headerSize) return nullptr;
    auto word = [&](size_t at) { return unsigned(data[at] | data[at + 1] << 8); };
    auto dword = [&](size_t at) { return uint32_t(word(at) | uint32_t(word(at + 2)) << 16); };
    unsigned count = word(4);
    if (word(0) != 0 || word(2) != 1 || count == 0 || data.size() < headerSize + count * fileEntrySize) return nullptr;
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
    if (id < 1 || unsigned(id) > count) return nullptr;
    size_t entry = headerSize + size_t(id - 1) * fileEntrySize;
    uint32_t size = dword(entry + 8), offset = dword(entry + 12);
    if (offset >= data.size() || size == 0 || size > data.size() - offset) return nullptr;
    return CreateIconFromResourceEx(const_cast<unsigned char *>(&data[offset]), size, TRUE, 0x00030000, width,
                                    height, LR_DEFAULTCOLOR);
}

static HICON loadIconFile(const std::wstring &path, int width, int height)
{
    if (!usableFile(path)) return nullptr;
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), path.c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE));
}

static rt::Image *loadImageFile(const std::wstring &path)
{
    return usableFile(path) ? rt::loadImage(path.c_str()) : nullptr;
}

static void *copyToBlock(const std::vector<unsigned char> &data)
{
    void *block = std::malloc(data.empty() ? 1 : data.size());
    if (block && !data.empty()) std::memcpy(block, data.data(), data.size());
    return block;
}

int loadSkinPropertyResource(const std::wstring &value)
{
    Skin *skin = currentSkin();
    SkinProperty *property = currentSkinProperty();
    if (!skin || !property) return 0;
    std::wstring f = getSkinValueFileName(value);
    if (f.empty() || !isUsableSkinFileName(rt::pathFilePart(f))) return 0;
    SkinFolderSwitch folder;
    std::wstring g = skin->name + L"\\" + rt::pathFilePart(f);
    bool packAllowed = !hasFolderPart(f);
    SkinPack pack(*skin);

    int width = 0, height = 0;
    std::vector<SkinOption> options;
    parseSkinOptions(value, options);
    for (size_t i = 1; i < options.size(); ++i) {
        std::wstring name = rt::lowerCase(options[i].name);
        if (name == L"width") width = int(readTextInteger(options[i].parameters));
        else if (name == L"height") height = int(readTextInteger(options[i].parameters));
    }

    HICON icon = loadIconFile(f, width, height);
    if (!icon) icon = loadIconFile(g, width, height);
    std::vector<unsigned char> entry;
    bool haveEntry = packAllowed && pack.extract(f, entry);
    // The pack's icon is made from memory: nothing is written to disk for it.
    if (!icon && haveEntry) icon = iconFromMemory(entry, width, height);
    if (icon) {
        storeSkinObject(*skin, property, SKINPROP_ICON, SKINOBJ_ICON, reinterpret_cast<uint64_t>(icon), 0);
        return 1;
    }

    rt::Image *image = loadImageFile(f);
    if (!image) image = loadImageFile(g);
    if (!image && haveEntry) image = rt::decodeImage(entry.data(), entry.size());
    if (image) {
        storeSkinObject(*skin, property, SKINPROP_IMAGE, SKINOBJ_IMAGE, reinterpret_cast<uint64_t>(image), 0);
        return 1;
    }

    // Raw bytes: the block is as large as what was actually read, never what a
    // pack entry declares.
    std::vector<unsigned char> bytes;
    bool read = false;
    for (const std::wstring *path : {&f, &g})
        if (usableFile(*path)) {
            read = rt::readWholeFile(*path, bytes, skinResourceSizeCap);
            break;
        }
    if (!read && haveEntry) {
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
// itself, not a scheme variant of the property).
struct ValueItem {
    std::wstring parameters;
    bool found = false;
    ValueItem(const std::wstring &value, const wchar_t *item)
    {
        std::vector<SkinOption> options;
        parseSkinOptions(value, options);
        if (const SkinOption *option = findSkinOption(options, item)) {
            parameters = option->parameters;
            found = true;
        }
    }
    size_t count() const { return found ? countSkinParameters(parameters) : 0; }
    // Parameter n, a colour as its decimal text; "" when missing.
    std::wstring parameter(int64_t n) const
    {
        std::wstring text;
        if (!found || !skinParameter(parameters, n, text)) return std::wstring();
        int64_t colour = parseColourValue(std::wstring_view(text));
        return colour != -1 ? rt::decimalText(colour) : text;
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
    if (count <= 1) return;
    std::wstring first = item.parameter(1);
    int kind = first == L"vertical" ? 1 : first == L"rectangle" ? 2 : first == L"ellipse" ? 3 : 0;
    int64_t at = kind ? 2 : 1;
    struct GradientFill *gradient =
        CreateGradient(kind, gradientColour(item.parameter(at)), gradientColour(item.parameter(at + 1)));
    if (!gradient) return;
    storeSkinObject(skin, property, SKINPROP_OBJECT, SKINOBJ_GRADIENT, reinterpret_cast<uint64_t>(gradient),
                    SKINPROP_TAG_GRADIENT);
    if (count <= 3) return;
    for (int64_t n = at + 2;; n += 2) {
        std::wstring position = item.parameter(n), colour = item.parameter(n + 1);
        if (position.empty() && colour.empty()) break;
        AddGradientStop(gradient, readTextFraction(position), gradientColour(colour));
    }
}

// The full path of a path relative to the current directory; "" when too long.
static std::wstring fullPath(const std::wstring &path)
{
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(full, length);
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
    if (face.empty() || !isUsableSkinFileName(face)) return;
    std::wstring path = skin.name + L"\\" + face + L".fnt";
    if (usableFile(path)) {
        std::wstring full = fullPath(path);
        if (full.empty() || !registered.insert(rt::lowerCase(full)).second) return;
        if (HMODULE gdi = LoadLibraryW(L"Gdi32.dll")) {
            using AddFontResourceExProc = int(WINAPI *)(LPCWSTR, DWORD, PVOID);
            auto add = reinterpret_cast<AddFontResourceExProc>(GetProcAddress(gdi, "AddFontResourceExW"));
            if (add) add(full.c_str(), FR_PRIVATE | FR_NOT_ENUM, nullptr);
            FreeLibrary(gdi);
        }
        return;
    }
    std::wstring packKey = rt::lowerCase(fullPath(skinPackPath(skin)));
    if (packKey.empty() || registered.count(packKey + L"|" + face)) return;
    SkinPack pack(skin);
    std::vector<unsigned char> data;
    if (pack.get() && pack.get()->reader().extractFirstContaining(face, data, nullptr, skinResourceSizeCap) &&
        !data.empty()) {
        registered.insert(packKey + L"|" + face);
        DWORD fonts = 0;
        AddFontMemResourceEx(data.data(), DWORD(data.size()), nullptr, &fonts);
    }
}

static void fontStep(Skin &skin, SkinProperty *property, const std::wstring &value)
{
    ValueItem item(value, L"font");
    size_t count = item.count();
    if (count <= 1) return;
    std::wstring face = item.parameter(1);
    int points = int(readTextInteger(item.parameter(2)));
    unsigned style = 0;
    for (size_t n = 3; n <= count; ++n) {
        std::wstring word = item.parameter(int64_t(n));
        if (word == L"underline" || word == L"underlined") style |= rt::FontUnderline;
        else if (word == L"italic") style |= rt::FontItalic;
        else if (word == L"bold") style |= rt::FontBold;
        else if (word == L"strikethrough" || word == L"strike" || word == L"strikeout" || word == L"striked")
            style |= rt::FontStrikeOut;
    }
    {
        SkinFolderSwitch folder;
        registerPrivateFace(skin, face);
    }
    rt::Font *font = rt::createFont(face.c_str(), points, style);
    if (!font) return;
    // A gradient made a moment ago by this same value was never handed out: the
    // font takes its place, so it is released instead of left behind.
    if (property->share && property->share->kind == SKINOBJ_GRADIENT && property->share->holders == 1 &&
        property->share->object == property->object) {
        releaseSkinObject(SKINOBJ_GRADIENT, property->object);
        delete property->share;
        property->share = nullptr;
    }
    storeSkinObject(skin, property, SKINPROP_OBJECT, SKINOBJ_FONT, reinterpret_cast<uint64_t>(font), 0);
}

// ---- The two setters ------------------------------------------------------------------------

static std::wstring textOf(const wchar_t *text) { return text ? std::wstring(text) : std::wstring(); }

int SetSkinProperty(INT_PTR skinHandle, const wchar_t *componentText, const wchar_t *stateText,
                    const wchar_t *propertyText, const wchar_t *valueText)
{
    std::wstring component = lowerSkinText(textOf(componentText)), state = lowerSkinText(textOf(stateText)),
                 property = lowerSkinText(textOf(propertyText)), value = lowerSkinText(textOf(valueText));
    int result = 0;
    bool broadcast = false;
    {
        SkinTreeLock lock;
        SkinListCursorGuard keep;
        Skin *skin = walkToSkin(skinHandle);
        if (!skin) return 0;
        findOrAddSkinProperty(normaliseSkinComponentName(component), state, property);
        SkinProperty *target = currentSkinProperty();
        target->value = value;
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
    if (broadcast) RefreshSkin(skinHandle);
    return result;
}

int SetSkinPropertyItem(INT_PTR skinHandle, const wchar_t *componentText, const wchar_t *stateText,
                        const wchar_t *propertyText, const wchar_t *itemText, const wchar_t *valueText)
{
    std::wstring component = lowerSkinText(textOf(componentText)), state = lowerSkinText(textOf(stateText)),
                 property = lowerSkinText(textOf(propertyText)), item = lowerSkinText(textOf(itemText)),
                 value = lowerSkinText(textOf(valueText));
    std::wstring text;
    {
        SkinTreeLock lock;
        SkinListCursorGuard keep;
        if (!walkToSkin(skinHandle)) return 0;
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
