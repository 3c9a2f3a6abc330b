// skin_files.cpp - skin folders and packs: SetSkinFolder, LoadSkin, SaveSkin
// and isCommonFontFace. The document itself is read and written by the portable
// layer (skin/portable/skin_document.*); this file does the Win32 side:
// files, fonts, and the skins. Names are resolved against the skin folder
// (skinFolderBase); the current directory is never changed, since another
// thread may be using it.
//
// Skin files and packs are outside input. Loading uses only the names
// "<name>.skn", "<name>\<name>.skn" and "<name>.sknz" that the caller gave and
// the pack entry "define_skin.xml"; the file names in values are confined by
// SetSkinProperty while skinLoading is 1. Saving copies only files that resolve
// inside the skin folder (or come from the skin's pack) and writes each under
// its plain file part inside the target.
#include "skin/skin_files.h"

#include "skin/portable/skin_document.h"
#include "skin/portable/skin_names.h"
#include "skin/portable/style_parser.h"
#include "skin/skin_log.h"
#include "skin/skin_objects.h"
#include "skin/skin_property.h"
#include "skin/skin_tree.h"
#include "skin/style_language.h"

#include "core/image_files.h"
#include "core/portable/colour_text.h"
#include "runtime/files.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include "runtime/portable/output_paths.h"
#include "runtime/portable/strings.h"
#include "runtime/zip.h"
#include "runtime/selected_object.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <vector>

namespace {

// ---- Text and path helpers --------------------------------------------------------

std::wstring withBackslash(std::wstring dir)
{
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/')
        dir += L'\\';
    return dir;
}

bool samePathText(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// True when the full path lies inside the folder (given with its final "\").
bool pathInside(const std::wstring &path, const std::wstring &folder)
{
    return !folder.empty() && path.size() > folder.size() && samePathText(path.substr(0, folder.size()), folder);
}

// Folder part (up to and including the last separator) and file part of a name.
size_t filePartStart(const std::wstring &name)
{
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? 0 : slash + 1;
}

// The file part up to its first ".".
std::wstring baseName(const std::wstring &name)
{
    const std::wstring part = name.substr(filePartStart(name));
    return part.substr(0, part.find(L'.'));
}

// ---- Loading ----------------------------------------------------------------------

// Makes the load context current for the properties of one load, and ends
// the load on every path out.
class LoadContextScope {
public:
    explicit LoadContextScope(SkinLoadContext &load) { skinLoadContext = &load; }
    ~LoadContextScope()
    {
        skinLoadContext = nullptr;
        skinLoading = 0;
    }
    LoadContextScope(const LoadContextScope &) = delete;
    LoadContextScope &operator=(const LoadContextScope &) = delete;
};

// Reads the document of the three forms; false when none gives one. A form that
// exists but is refused (too large, unreadable) ends the search. A pack stays
// in the load context for the properties that name its entries.
// source receives the path of the document read, for the debug log; refused
// what made a form that exists give no document (empty when none exists).
bool readSkinDocumentFile(const std::wstring &name, std::vector<unsigned char> &document, SkinLoadContext &load,
                          std::wstring &source, std::wstring &refused)
{
    const size_t cut = filePartStart(name);
    const std::wstring folder = name.substr(0, cut), part = name.substr(cut), base = baseName(name);
    for (const std::wstring &candidate : {name, folder + base + L"\\" + part}) {
        if (load.fileSizes.size(candidate) > 0) {
            source = pathInFolder(load.folder, candidate);
            if (rt::readWholeFile(source, document, skindoc::kMaxSkinDocumentBytes))
                return true;
            refused = source + L": the file could not be read, or is larger than " +
                      std::to_wstring(skindoc::kMaxSkinDocumentBytes >> 20) + L" MB";
            return false;
        }
    }
    const std::wstring pack = folder + base + L".sknz", packPath = pathInFolder(load.folder, pack);
    if (load.fileSizes.size(pack) < 1)
        return false;
    std::vector<unsigned char> bytes;
    if (!rt::readWholeFile(packPath, bytes, rt::maxPackBytes)) {
        refused = packPath + L": the pack could not be read, or is larger than " +
                  std::to_wstring(rt::maxPackBytes >> 20) + L" MB";
        return false;
    }
    if (!skindoc::extractPackDocument(bytes.data(), bytes.size(), document)) {
        refused = packPath + L": " + skindoc::packDocumentProblem(bytes.data(), bytes.size());
        return false;
    }
    load.packPath = fullSkinPath(packPath);
    source = load.packPath + L" (" + skindoc::kPackDocumentName + L")";
    load.packBytes.swap(bytes);
    load.packTried = true;
    return true;
}

// The slice rectangle a "border image" or "border mask" value gives (its four
// items, all above 0), to be checked against the image the value names once
// it is loaded: a rectangle that does not fit it cuts no border. A mask's
// rectangle serves the border image of its state too, and a value without
// one takes its partner's: those are checked once the whole state is read.
class SliceCheck {
public:
    // A check for a border value, with the slice rectangle it gives (hasEdges
    // false when it gives none); nullptr for any other property.
    static std::unique_ptr<SliceCheck> of(const std::wstring &component, const std::wstring &state,
                                          const std::wstring &property, const std::wstring &value, int line)
    {
        const auto endsWith = [&](const wchar_t *tail) {
            const size_t n = wcslen(tail);
            return property.size() >= n && property.compare(property.size() - n, n, tail) == 0;
        };
        const bool mask = endsWith(L"border mask");
        if (!endsWith(L"border image") && !mask)
            return nullptr;
        auto check = std::make_unique<SliceCheck>();
        check->component_ = component;
        check->state_ = state;
        check->property_ = property;
        check->prefix_ =
            property.substr(0, property.size() - (mask ? wcslen(L"border mask") : wcslen(L"border image")));
        check->mask_ = mask;
        check->line_ = line;
        std::vector<SkinOption> options;
        parseSkinOptions(value, options);
        const wchar_t *const names[4] = {L"left", L"top", L"right", L"bottom"};
        check->hasEdges_ = true;
        for (int i = 0; i < 4; ++i) {
            const SkinOption *option = findSkinOption(options, names[i]);
            check->edges_[i] = option ? readTextInteger(option->parameters) : 0;
            if (check->edges_[i] <= 0)
                check->hasEdges_ = false;  // the rectangle is found from the image, or the partner's
        }
        return check;
    }

    bool hasEdges() const { return hasEdges_; }

    bool isMask() const { return mask_; }

    // The same for the border image and the mask of one look in one state.
    std::wstring lookKey() const { return component_ + L'\n' + state_ + L'\n' + prefix_; }

    // Logs its own rectangle when the image the property now holds is smaller than it.
    void log(Skin &skin, const std::wstring &where, const std::wstring &fileName) const
    {
        logAgainst(skin, where, fileName, edges_, std::wstring());
    }

    // The rectangle the border is cut along, when it is not the value's own:
    // the mask's for a border image, the border image's for a mask without
    // one. Logged when the value's image is smaller than it.
    void logBorrowed(Skin &skin, const std::wstring &where, const std::wstring &fileName,
                     const SliceCheck &lender) const
    {
        // A mask with a rectangle of its own is cut along it; so is a border
        // image whose mask gives none. Either was checked as the value's own.
        if (!lender.hasEdges_ || (mask_ && hasEdges_) || (hasEdges_ && std::equal(edges_, edges_ + 4, lender.edges_)))
            return;
        logAgainst(skin, where, fileName, lender.edges_,
                   L" (the " + lender.property_ + L"'s, line " + std::to_wstring(lender.line_) + L")");
    }

private:
    void logAgainst(Skin &skin, const std::wstring &where, const std::wstring &fileName, const int64_t edges[4],
                    const std::wstring &whose) const
    {
        // The property itself, as it was set: not a scheme variant of it.
        const std::wstring component =
            component_.find(L':') != std::wstring::npos ? normaliseSkinComponentName(component_) : component_;
        const SkinProperty *found = findOrAddSkinPropertyOn(skin, component, state_, property_);
        if (!found)
            return;
        const SkinProperty &property = *found;
        HANDLE image = nullptr;
        if (property.kind == SKINPROP_IMAGE)
            image = rt::imageBitmap(reinterpret_cast<const rt::Image *>(uintptr_t(property.object)));
        else if (property.kind == SKINPROP_ICON)
            image = reinterpret_cast<HANDLE>(uintptr_t(property.object));
        int64_t width = 0, height = 0;
        if (!image)
            return;
        getImageSize(image, &width, &height);
        if (width <= 0 || height <= 0)
            return;
        const int64_t left = edges[0], top = edges[1], right = edges[2], bottom = edges[3];
        if (left <= right && right <= width && top <= bottom && bottom <= height)
            return;
        logSkinProblem(where + L"the slice rectangle left " + std::to_wstring(left) + L", top " + std::to_wstring(top) +
                       L", right " + std::to_wstring(right) + L", bottom " + std::to_wstring(bottom) + whose +
                       L" does not fit the " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
                       L" image \"" + fileName + L"\" (left <= right <= width, top <= bottom <= height): " +
                       (mask_ ? L"no mask is cut from it" : L"no border is cut from it"));
    }

    std::wstring component_, state_, property_, prefix_;
    bool mask_ = false, hasEdges_ = false;
    int line_ = 0;
    int64_t edges_[4] = {};
};

// ---- Saving -----------------------------------------------------------------------

// Where the files of the saved skin go: a folder on disk or a pack being built.
struct SkinWriter {
    bool pack = false;
    std::wstring prefix;              // folder form: "<target folder><base>\"
    rt::ZipWriter zip;                // pack form
    std::vector<std::wstring> added;  // pack form: entries added so far

    // Writes a named file of the skin under its plain name.
    bool put(const std::wstring &plainName, const std::vector<unsigned char> &data)
    {
        if (!pack)
            return rt::writeWholeFile(prefix + plainName, data.data(), data.size());
        // An entry of that name would hide the document from the loader.
        if (plainName == skindoc::kPackDocumentName || !zip.add(plainName, data.data(), data.size()))
            return false;
        added.push_back(plainName);
        return true;
    }

    // Pack form: an entry whose lower-cased name contains the (lower-case) text.
    bool hasEntryContaining(const std::wstring &text) const
    {
        for (const std::wstring &name : added)
            if (lowerSkinText(name).find(text) != std::wstring::npos)
                return true;
        return false;
    }
};

// The files a saved skin may take its named files from: those that resolve
// inside the skin folder, and the skin's own pack there.
struct SkinSources {
    SkinSources(std::wstring folder, std::wstring name)
        : root(std::move(folder)), skinName(std::move(name)), sizes(root)
    {
    }

    std::wstring root;  // the skin folder, full path ending in "\"
    std::wstring skinName;
    SkinFileSizes sizes;  // of files in the skin folder
    rt::ZipFile pack;
    bool packTried = false;
    std::vector<rt::ZipEntry> packEntries;
    std::unique_ptr<rt::ZipEntryWalker> packWalker;  // a saved skin's files come in pack order

    // The bytes of a file named in a value, from the first source that resolves
    // inside the skin folder: the name itself, "<skin>\<file part>", or the
    // entry of the skin's pack. A name that leaves the folder gives nothing.
    bool read(const std::wstring &fileName, std::vector<unsigned char> &data)
    {
        const std::wstring part = skinFilePart(fileName);
        const bool absolute =
            (fileName.size() > 1 && fileName[1] == L':') || fileName[0] == L'\\' || fileName[0] == L'/';
        for (const std::wstring &candidate : {absolute ? fileName : root + fileName, root + skinName + L"\\" + part}) {
            const std::wstring path = fullSkinPath(candidate);
            if (pathInside(path, root) && sizes.size(path.substr(root.size())) >= 0 &&
                rt::readWholeFile(path, data, skinResourceSizeCap))
                return true;
        }
        if (part != fileName)
            return false;  // pack entries are found only by plain names
        if (!packTried) {
            packTried = true;
            const std::wstring path = fullSkinPath(root + skinName + L".sknz");
            if (pathInside(path, root) && pack.open(path)) {
                pack.list(packEntries);  // a damaged pack still lists what it could read
                packWalker = std::make_unique<rt::ZipEntryWalker>(pack.reader());
            }
        }
        for (size_t i = 0; i < packEntries.size(); ++i)
            if (!packEntries[i].isFolder && packEntries[i].name == fileName)
                return packWalker->extract(i, data, skinResourceSizeCap);  // only the first of that name
        return false;
    }
};

// The whole font file behind a font handle (GetFontData of table 0).
bool readFontFile(HFONT font, std::vector<unsigned char> &data)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    bool ok = false;
    {
        SelectedObject selected(dc, font);
        // Without the font selected, GetFontData would read the DC's default font.
        if (selected.previous()) {
            const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
            if (size != GDI_ERROR && size > 0) {
                data.assign(size, 0);
                ok = GetFontData(dc, 0, 0, &data[0], size) == size;
            }
        }
    }
    DeleteDC(dc);
    return ok;
}

// The HFONT of a property's font object: a runtime font, or a handle the
// application stored itself.
HFONT propertyFont(const SkinProperty &property)
{
    const void *object = reinterpret_cast<const void *>(uintptr_t(property.object));
    if (HFONT font = rt::fontHandle(object))
        return font;
    return reinterpret_cast<HFONT>(uintptr_t(property.object));
}

// The face of a value's "font" item when it has at least two parameters.
bool valueFontFace(const std::wstring &value, std::wstring &face)
{
    std::vector<SkinOption> options;
    parseSkinOptions(value, options);
    const SkinOption *font = findSkinOption(options, L"font");
    return font && countSkinParameters(font->parameters) >= 2 && skinParameter(font->parameters, 1, face);
}

// True when a value's "font" item asks for neither bold nor italic: the
// face's own file, where a face comes as several files (one per style).
bool valueFontIsRegular(const std::wstring &value)
{
    std::vector<SkinOption> options;
    parseSkinOptions(value, options);
    const SkinOption *font = findSkinOption(options, L"font");
    if (!font)
        return false;
    const size_t count = countSkinParameters(font->parameters);
    for (size_t n = 3; n <= count; ++n) {
        std::wstring word;
        if (skinParameter(font->parameters, int64_t(n), word) && (word == L"bold" || word == L"italic"))
            return false;
    }
    return true;
}

// The text written for a property whose value names a file: its file part,
// then the value with every occurrence of the name taken out.
std::wstring reducedFileValue(const std::wstring &value, const std::wstring &fileName)
{
    std::wstring rest = value;
    for (size_t at; !fileName.empty() && (at = rest.find(fileName)) != std::wstring::npos;)
        rest.erase(at, fileName.size());
    return skinFilePart(fileName) + rest;
}

// What SaveSkin takes of a skin under the tree's lock: the texts, which
// properties hold an object, and the font of each font value whose face is
// written out, held (with the object's share) until the save is done, so that
// a FreeSkin on another thread meanwhile cannot destroy it.
struct SavedSkin {
    struct Property {
        std::wstring name, value;
        uint64_t object = 0;
        HFONT font = nullptr;
    };
    struct State {
        std::wstring name;
        std::vector<Property> properties;
    };
    struct Component {
        std::wstring name;
        std::vector<State> states;
    };
    std::wstring name, author, date, version, url;
    std::vector<Component> components;
    std::vector<SkinObjectShare *> holds;

    SavedSkin() = default;
    SavedSkin(const SavedSkin &) = delete;
    SavedSkin &operator=(const SavedSkin &) = delete;
    ~SavedSkin()
    {
        for (SkinObjectShare *share : holds)
            releaseShare(share);
    }
};

// False when the handle is no skin. The skinList cursor stays on the skin.
bool takeSkinToSave(INT_PTR handle, SavedSkin &saved)
{
    SkinTreeLock lock;
    const Skin *skin = walkToSkin(handle);
    if (!skin)
        return false;
    saved.name = skin->name;
    saved.author = skin->author;
    saved.date = skin->date;
    saved.version = skin->version;
    saved.url = skin->url;
    for (const SkinComponent &component : skin->components) {
        SavedSkin::Component &c = saved.components.emplace_back();
        c.name = component.name;
        for (const SkinState &state : component.states) {
            SavedSkin::State &st = c.states.emplace_back();
            st.name = state.name;
            for (const SkinProperty &property : state.properties) {
                SavedSkin::Property &p = st.properties.emplace_back();
                p.name = property.name;
                p.value = property.value;
                p.object = property.object;
                std::wstring face;
                if (property.object && !namesSkinFile(getSkinValueFileName(property.value), skinColourOfText) &&
                    valueFontFace(property.value, face) && !isCommonFontFace(face)) {
                    p.font = propertyFont(property);
                    if (property.share) {
                        holdSkinShare(property.share);
                        saved.holds.push_back(property.share);
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------

int isCommonFontFace(const std::wstring &face)
{
    static const wchar_t *const commonFaces[] = {L"Arial, Helvetica,",
                                                 L"Arial Black,",
                                                 L"Comic Sans MS,",
                                                 L"Courier New, Courier,",
                                                 L"Georgia,",
                                                 L"Impact, Charcoal,",
                                                 L"Lucida Console, Monaco,",
                                                 L"Lucida Sans Unicode, Lucida Grande,",
                                                 L"Palatino Linotype, Book Antiqua, Palatino,",
                                                 L"Tahoma, Geneva,",
                                                 L"Times New Roman, Times,",
                                                 L"Trebuchet MS,",
                                                 L"Verdana,",
                                                 L"Symbol,",
                                                 L"Webdings,",
                                                 L"Wingdings, Zapf Dingbats,",
                                                 L"MS Sans Serif,",
                                                 L"MS Serif, New York,",
                                                 L"Serif, Sans-serif, monospace, cursive,"};
    static const std::wstring list = [] {
        std::wstring all;
        for (const wchar_t *f : commonFaces)
            all += f;
        return lowerSkinText(all);
    }();
    const std::wstring key = trimSkinSpaces(lowerSkinText(face.substr(0, face.find(L'.'))));
    return !key.empty() && list.find(key) != std::wstring::npos;
}

extern "C" OSTREL_API int SetSkinFolder(const wchar_t *folder)
{
    if (!folder || !*folder)
        return 0;
    if (!rt::folderExists(folder))
        return 0;
    std::wstring stored = folder;
    if (stored.back() != L'\\')
        stored += L'\\';
    skinFolder = stored;
    return 1;
}

// Lets go the objects of a skin that was never linked into skinList.
static void releaseUnlinkedSkin(Skin &skin)
{
    for (SkinComponent &component : skin.components)
        for (SkinState &state : component.states)
            for (SkinProperty &property : state.properties)
                retireSkinObject(property);
}

void (*skinDocumentReadSeam)(const std::wstring &source) = nullptr;

// A first field whose ".." comes before the extension's dot ("../x.png",
// "sub/../../x.bmp") names no file by the rule of values, so it would load as
// plain text. It is meant as a file all the same, one outside the skin folder,
// and a skin file may name none: the load refuses it as it refuses any name
// leading out of the folder.
static bool namesFileOutsideSkinFolder(const std::wstring &fileName)
{
    const size_t separator = fileName.find_last_of(L"\\/");
    // An item ("caption: a/../b.txt") is no file name at all.
    return separator != std::wstring::npos && fileName.find(L':') == std::wstring::npos &&
           !namesSkinFile(fileName, skinColourOfText) &&
           namesSkinFile(std::wstring_view(fileName).substr(separator + 1), skinColourOfText) &&
           !isConfinedSkinPath(fileName);
}

// The document LoadSkin looks for: the name given, its extension made ".skn".
static std::wstring skinDocumentName(const wchar_t *nameArgument)
{
    std::wstring name = nameArgument;
    const size_t cut = filePartStart(name);
    const std::wstring part = name.substr(cut);
    const size_t dot = part.rfind(L'.');
    if (dot == std::wstring::npos || part.compare(dot + 1, std::wstring::npos, L"skn") != 0)
        name.replace(cut, std::wstring::npos, baseName(name) + L".skn");
    return name;
}

// A skin document read and parsed: where it came from, its properties in
// document order, its header and how it read.
struct OpenedSkinDocument {
    std::wstring source;
    std::vector<skindoc::SkinEntry> entries;
    skindoc::SkinHeader header;
    skindoc::ReadResult read = skindoc::READ_NOT_SKIN;
};

// Reads and parses the document of a skin into `opened`; false, with a line
// of the log, when no document could be read. A document that reads with
// problems is logged and kept (read tells how it read).
static bool openSkinDocument(const wchar_t *nameArgument, const std::wstring &name, SkinLoadContext &load,
                             OpenedSkinDocument &opened)
{
    std::vector<unsigned char> document;
    std::wstring refused;
    if (!readSkinDocumentFile(name, document, load, opened.source, refused)) {
        if (!refused.empty())
            logSkinProblem(L"LoadSkin \"" + std::wstring(nameArgument) + L"\": " + refused);
        else
            logSkinProblem(L"LoadSkin \"" + std::wstring(nameArgument) + L"\": no skin document could be read in \"" +
                           load.folder + L"\" (looked for \"" + name +
                           L"\", the same in a folder named like it, and \"" + name.substr(0, filePartStart(name)) +
                           baseName(name) + L".sknz\")");
        return false;
    }
    if (skinDocumentReadSeam)
        skinDocumentReadSeam(opened.source);
    load.source = opened.source;
    std::string problem;
    opened.read = skindoc::readSkinDocument(document.data(), document.size(), opened.entries, &problem, &opened.header);
    if (opened.read != skindoc::READ_OK)
        logSkinProblem(opened.source + L": " + rt::fromUtf8(problem));
    return true;
}

// The record of the skin a load makes, named after its document, in a list
// of the load's own; nullptr when memory is short. The document's header
// travels with the skin, so that SaveSkin writes it again.
static Skin *newLoadedSkin(rt::CursorList<Skin> &building, const std::wstring &name, skindoc::SkinHeader &header)
{
    Skin *made;
    try {
        made = &building.append();
        made->name = baseName(name);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    made->author = std::move(header.author);
    made->date = std::move(header.date);
    made->version = std::move(header.version);
    made->url = std::move(header.url);
    return made;
}

// Sets a document's values on the skin being made, one property at a time:
// each is checked against the names the controls read and the style
// language, and logged where it goes wrong; a border's slice rectangle is
// checked against the image it cuts once that image is loaded.
class SkinValueLoading {
public:
    SkinValueLoading(Skin &skin, SkinLoadContext &load, const std::wstring &source)
        : skin_(skin), load_(load), source_(source)
    {
    }

    // Sets the entry's value on the skin (its texts are moved into the
    // property); false when the value names a file that may not be used,
    // which stops the load (-2).
    bool set(skindoc::SkinEntry &e)
    {
        // The entry's texts become the property's: lower-cased and moved, not copied.
        for (std::wstring *text : {&e.component, &e.state, &e.property, &e.value})
            lowerSkinTextInPlace(*text);
        // Only a value with a "." may name a file. The place of the value in
        // the file is spelt out only for a line the log may get.
        const bool mayNameFile = e.value.find(L'.') != std::wstring::npos;
        std::vector<std::wstring> problems = names_.check(e.component, e.state, e.property, e.value, skinColourOfText);
        for (std::wstring &p : skinValueProblems(e.value, skinColourOfText))
            problems.push_back(std::move(p));
        std::wstring where, fileName;
        if (mayNameFile || !problems.empty())
            where = source_ + L"(" + std::to_wstring(e.line) + L"): " + e.component + L" / " + e.state + L" / " +
                    e.property + L": ";
        for (const std::wstring &p : problems)
            logSkinProblem(where + p);
        if (mayNameFile)
            fileName = getSkinValueFileName(e.value);
        // A border's slice rectangle is checked against its image once the image is loaded.
        std::unique_ptr<SliceCheck> slice = SliceCheck::of(e.component, e.state, e.property, e.value, e.line);
        if (mayNameFile && namesFileOutsideSkinFolder(fileName))
            return stop(where, fileName);
        load_.line = e.line;
        load_.refusedByBound = false;
        skinLoading = 1;
        const int r = setUnlinkedSkinProperty(skin_, std::move(e.component), std::move(e.state), std::move(e.property),
                                              std::move(e.value));
        skinLoading = 0;
        if (slice && r == 1 && !fileName.empty()) {
            if (slice->hasEdges())
                slice->log(skin_, where, fileName);
            // A value set again replaces what the state held.
            BorderValue &stored = borders_[slice->lookKey()].values[slice->isMask() ? 1 : 0];
            stored = {std::move(slice), where, fileName};
        }
        if (r == 0 && !load_.refusedByBound)
            logSkinProblem(where + L"the file \"" + fileName + L"\" is no icon or image and could not be read as data");
        if (r < 0)
            return stop(where, fileName);
        return true;
    }

    // A border image and its mask are cut along one rectangle: each is
    // checked against the one it borrows, once the whole skin is read.
    void checkBorrowedSlices() const
    {
        for (const auto &look : borders_)
            for (int slot : {0, 1})
                if (const BorderValue &value = look.second.values[slot], &lender = look.second.values[1 - slot];
                    value.check && lender.check)
                    value.check->logBorrowed(skin_, value.where, value.fileName, *lender.check);
    }

private:
    static bool stop(const std::wstring &where, const std::wstring &fileName)
    {
        logSkinProblem(where + L"the file \"" + fileName +
                       L"\" is missing, empty or outside the skin folder: the load stops (-2)");
        return false;
    }

    struct BorderValue {
        std::unique_ptr<SliceCheck> check;
        std::wstring where, fileName;
    };
    // The border image and the mask of a look that name a file.
    struct BorderLook {
        BorderValue values[2];  // the border image, the mask
    };

    Skin &skin_;
    SkinLoadContext &load_;
    const std::wstring &source_;
    SkinNameCheck names_;
    std::map<std::wstring, BorderLook> borders_;  // by look
};

// Sets every value of the document on the skin, within the load's context:
// `handle`, or -2 when a value names a file that may not be used.
static INT_PTR loadSkinValues(Skin &skin, std::vector<skindoc::SkinEntry> &entries, SkinLoadContext &load,
                              const std::wstring &source, INT_PTR handle)
{
    INT_PTR result = handle;
    LoadContextScope scope(load);
    SkinValueLoading values(skin, load, source);
    for (skindoc::SkinEntry &e : entries)
        if (!values.set(e)) {
            result = -2;
            break;
        }
    if (result == handle)
        values.checkBorrowedSlices();
    // The properties hold what the load made; the load's own holds go.
    for (const auto &kept : load.madeFromFiles)
        releaseShare(kept.second);
    load.madeFromFiles.clear();
    return result;
}

// Links the skin a load made into skinList and answers its handle; when the
// load failed (result is not the handle), lets the skin go and answers result.
static INT_PTR linkLoadedSkin(rt::CursorList<Skin> &building, Skin &skin, INT_PTR handle, INT_PTR result)
{
    if (result != handle) {
        releaseUnlinkedSkin(skin);
        // As if the skin had been made and freed: the cursor on the last skin.
        SkinTreeLock lock;
        skinList.last();
        return result;
    }
    SkinTreeLock lock;
    skin.serial = nextSkinSerial();
    skinList.spliceFirstFrom(building);
    return handle;
}

// The load runs outside the skin tree's lock, whatever the skin file asks: the
// document is read and parsed, and the skin built with its images, icons and
// fonts, in a record of the load's own that no other thread can reach. Only
// the finished skin is linked into skinList, under the lock, in one step; a
// load that fails links nothing. So no other thread's skin calls wait for the
// files, the decoding or the fonts of a load.
extern "C" OSTREL_API INT_PTR LoadSkin(const wchar_t *nameArgument)
{
    if (!nameArgument || !*nameArgument)
        return 0;
    // The load's lines are capped, and end with how many were left out.
    SkinLogLoadScope logScope(L"LoadSkin \"" + std::wstring(nameArgument) + L"\"");
    // The folder is taken once: names in the document resolve against it for the whole load.
    SkinLoadContext load;
    load.folder = skinFolderBase();
    if (!skinFolder.empty() && load.folder.empty())
        return 0;
    load.fileSizes = SkinFileSizes(load.folder);
    const std::wstring name = skinDocumentName(nameArgument);
    OpenedSkinDocument document;
    if (!openSkinDocument(nameArgument, name, load, document) || document.read == skindoc::READ_NOT_SKIN)
        return 0;

    rt::CursorList<Skin> building;  // the skin while it is made, in no shared list
    Skin *made = newLoadedSkin(building, name, document.header);
    if (!made)
        return 0;
    Skin &skin = *made;
    const INT_PTR handle = reinterpret_cast<INT_PTR>(made);
    // Images and fonts the system refuses (its GDI table full) would leave the
    // skin without them for good, though the files are sound: the load fails.
    const long refusedBefore = rt::systemRefusals();
    INT_PTR result = loadSkinValues(skin, document.entries, load, document.source, handle);
    if (result == handle && rt::systemRefusals() != refusedBefore) {
        logSkinProblem(L"LoadSkin \"" + std::wstring(nameArgument) +
                       L"\": the system refused some of its images or fonts (out of GDI objects or memory): the "
                       L"load fails");
        result = 0;
    }
    if (result == handle && document.read == skindoc::READ_FOREIGN)
        result = -1;
    if (result == handle && document.entries.empty())
        result = 0;
    return linkLoadedSkin(building, skin, handle, result);
}

extern "C" OSTREL_API int SaveSkin(INT_PTR skinHandle, const wchar_t *targetArgument, int flags)
{
    const std::wstring target = targetArgument ? targetArgument : L"";
    const size_t cut = filePartStart(target);
    // Why a save failed goes to the skin log: the answer alone cannot say.
    const auto failed = [&](const std::wstring &why) {
        logSkinProblem(L"SaveSkin \"" + target + L"\": " + why);
        return 0;
    };
    if (!target.empty() && (!rt::isPlainFilePath(target) || !isUsableSkinFileName(target.substr(cut))))
        return failed(L"the target is no usable file name (its file part is empty or holds a control character or "
                      L"one of \" * / : < > ? \\ |)");
    // The skin is taken under the tree's lock; everything after, files read,
    // fonts read and files written, runs without it.
    SavedSkin taken;
    if (!takeSkinToSave(skinHandle, taken))
        return failed(L"no skin has the handle " + std::to_wstring(skinHandle));
    const SavedSkin *skin = &taken;

    // Files named in values are resolved against the skin folder (the current
    // directory when none is set), and so is a folder part of the target.
    const std::wstring folder = skinFolderBase();
    if (!skinFolder.empty() && folder.empty())
        return failed(L"the skin folder \"" + skinFolder + L"\" cannot be reached");
    SkinSources sources(withBackslash(folder.empty() ? fullSkinPath(L".") : folder), skin->name);
    std::wstring targetFolder = folder;
    if (cut > 0) {
        targetFolder = withBackslash(pathInFolder(folder, target.substr(0, cut)));
        if (!rt::folderExists(targetFolder))
            return failed(L"the target folder \"" + targetFolder +
                          L"\" does not exist (a relative folder part is taken inside the skin folder)");
    }

    std::wstring base = baseName(target);
    if (base.empty())
        base = skin->name;
    // The base name becomes a folder or file name: a skin named with a path is not saved.
    if (!isUsableSkinFileName(base) || base == L"." || base == L"..")
        return failed(L"the skin's name \"" + base + L"\" is no usable file name: give a target");

    SkinWriter writer;
    writer.pack = (flags & SKINSAVE_PACK) != 0;
    if (writer.pack) {
        if (!writer.zip.ok())
            return failed(L"the pack could not be begun (out of memory)");
    } else {
        const int64_t existing = rt::fileSize(targetFolder + base);  // -1 nothing there, -2 a folder
        if (existing == -1) {
            if (!rt::createFolder(targetFolder + base))
                return failed(L"the folder \"" + targetFolder + base + L"\" could not be made");
        } else if (existing != -2) {
            // A file of that name: never write into the target folder instead.
            return failed(L"a file \"" + targetFolder + base + L"\" stands where the skin's folder would go");
        }
        writer.prefix = targetFolder + base + L"\\";
    }
    // A document that could not replace the one there (read-only, open
    // elsewhere, a folder of that name) fails the save before anything is
    // written. A pack is built in memory and written once, by a write that
    // makes this same check first; the folder form writes the named files
    // before its document, so it checks here.
    const std::wstring documentName = writer.pack ? targetFolder + base + L".sknz" : writer.prefix + base + L".skn";
    if (!writer.pack && rt::writeTargetAt(documentName) == rt::WriteTarget::Refused)
        return failed(L"the document \"" + documentName +
                      L"\" may not be replaced (read-only, open elsewhere, or "
                      L"a folder)");

    // A face is written once, from one font: a face installed as several
    // files gives GetFontData the file of each style, and a file taken from
    // a bold or italic font would make every caption of the saved skin bold
    // or slanted on a machine without the face. The regular style's font is
    // taken where the skin uses it, else the first that names the face.
    struct FaceFont {
        HFONT font;
        bool regular;
    };
    std::map<std::wstring, FaceFont> faceFonts;
    for (const SavedSkin::Component &component : skin->components)
        for (const SavedSkin::State &state : component.states)
            for (const SavedSkin::Property &property : state.properties) {
                std::wstring face;
                if (!property.font || !valueFontFace(property.value, face))
                    continue;
                const FaceFont font{property.font, valueFontIsRegular(property.value)};
                const auto found = faceFonts.emplace(face, font).first;
                if (font.regular && !found->second.regular)
                    found->second = font;
            }
    std::vector<std::wstring> facesWritten;

    skindoc::DocSkin doc{base, skin->author, skin->date, skin->version, skin->url, {}};
    bool filesComplete = true;
    for (const SavedSkin::Component &component : skin->components) {
        skindoc::DocComponent docComponent{component.name, {}};
        for (const SavedSkin::State &state : component.states) {
            skindoc::DocState docState{state.name, {}};
            for (const SavedSkin::Property &property : state.properties) {
                std::wstring text = property.value;
                if (property.object) {
                    const std::wstring fileName = getSkinValueFileName(property.value);
                    std::wstring face;
                    std::vector<unsigned char> data;
                    if (namesSkinFile(fileName, skinColourOfText)) {
                        const std::wstring part = skinFilePart(fileName);
                        text = reducedFileValue(property.value, fileName);
                        const bool already = writer.pack && writer.zip.has(part);
                        const std::wstring named = L"the file \"" + fileName + L"\" of " + component.name + L" / " +
                                                   state.name + L" / " + property.name;
                        if (!already && !sources.read(fileName, data)) {
                            filesComplete = false;
                            failed(named + L" is not inside the skin folder \"" + sources.root +
                                   L"\" (nor in the skin's own folder or pack there): it is left out");
                        } else if (!already && !writer.put(part, data)) {
                            filesComplete = false;
                            failed(named + L" could not be written as \"" + part + L"\"");
                        }
                    } else if (valueFontFace(property.value, face) && !isCommonFontFace(face) &&
                               std::find(facesWritten.begin(), facesWritten.end(), face) == facesWritten.end()) {
                        facesWritten.push_back(face);
                        const std::wstring fontName = face + L".fnt";
                        const auto chosen = faceFonts.find(face);
                        // Faces come from values: only a plain name is written.
                        if (chosen != faceFonts.end() && isUsableSkinFileName(fontName) &&
                            !(writer.pack && writer.hasEntryContaining(face)) &&
                            readFontFile(chosen->second.font, data))
                            writer.put(fontName, data);
                    }
                }
                docState.properties.push_back({property.name, text});
            }
            docComponent.states.push_back(std::move(docState));
        }
        doc.components.push_back(std::move(docComponent));
    }

    const std::string written = skindoc::writeSkinDocument(doc);
    bool documentWritten;
    if (writer.pack) {
        std::vector<unsigned char> pack;
        documentWritten = writer.zip.add(skindoc::kPackDocumentName, written.data(), written.size()) &&
                          writer.zip.finish(pack) && rt::writeWholeFile(documentName, pack.data(), pack.size());
    } else {
        documentWritten = rt::writeWholeFile(documentName, written.data(), written.size());
    }
    if (!documentWritten)
        return failed(L"the document \"" + documentName + L"\" could not be written");
    return filesComplete ? 1 : 0;
}
