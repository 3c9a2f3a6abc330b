// skin_tree.h - internal interface of the skin tree: the four records, the
// global skin list with its shared cursor, the node lookups every reader and
// writer uses, and the storage of the objects made from values.
//
// Threads: the tree, skinList and every cursor in them are guarded by one
// process-wide recursive lock (SkinTreeLock). Every public skin function and
// the internal readers and setters that controls call hold it for their tree
// work; it is never held across the skin-changed broadcast, whose window
// procedures may run on other threads and call back into the skin engine.
// Code that walks the tree or relies on the cursors between two calls holds
// the lock around all of it.
//
// Cursor rules, which callers rely on:
//  - every list has one current-element cursor shared by all code;
//  - node lookups work on the current skin (the one the skinList cursor stands
//    on) and leave the node cursors on the node found;
//  - readers and setters put the skinList cursor back where they found it
//    (SkinListCursorGuard); IsSkin, CreateSkin, CopySkin, CopySkinComponent
//    leave it on the skin, FreeSkin on the skin before the freed one.
#pragma once
#include "ostrel.h"
#include "core/small_routines.h"
#include "runtime/cursor_list.h"
#include "runtime/threads.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Property kinds ---------------------------------------------------------

#define SKINPROP_TEXT         0
#define SKINPROP_ICON         1
#define SKINPROP_IMAGE        2
#define SKINPROP_OBJECT       3
#define SKINPROP_TAG_GRADIENT 8

// What a stored object really is, kept beside the public kind so that release
// never has to guess from the tag (a raw block of 8 bytes also has tag 8).
enum SkinObjectKind {
    SKINOBJ_NONE = 0,
    SKINOBJ_FOREIGN,   // stored through setSkinPropertyObject; not the skin's to release
    SKINOBJ_ICON,      // HICON, DestroyIcon
    SKINOBJ_IMAGE,     // rt::Image, rt::freeImage
    SKINOBJ_FONT,      // rt::Font, rt::freeFont
    SKINOBJ_GRADIENT,  // GradientFill, FreeGradient
    SKINOBJ_RAW,       // raw-data block from malloc, free
};

// One object made from or stored for a value, with its holders: the
// properties that name it (a skin and its copies) and the controls that show
// it. The last holder to go releases the object (skin/skin_objects.h).
struct SkinObjectShare {
    SkinObjectKind kind;
    uint64_t object;
    long holders;
    int64_t tag = 0;  // the tag it was stored with (the byte count of raw data)
};

// ---- Records ---------------------------------------------------------------------

struct SkinProperty {
    std::wstring name;
    std::wstring value;            // the value text, in the style language
    int64_t kind = SKINPROP_TEXT;  // SKINPROP_*
    // Object made from or stored for the value; 0: none. Icons are HICON; images an
    // rt::Image * (getSkinPropertyObject hands out its HBITMAP); fonts an rt::Font *
    // (rt::fontHandle or resolveFontHandle gives the HFONT); gradients a
    // struct GradientFill *; raw data a malloc block of `tag` bytes.
    uint64_t object = 0;
    int64_t tag = 0;                   // SKINPROP_TAG_GRADIENT, byte count of raw data, or 0
    SkinObjectShare *share = nullptr;  // holder record of an object the skin releases
};

// Every list of the tree is an rt::CursorList: records never move while they
// exist (a skin handle is the address of its record), and readers walk a tree
// by iterator without moving its cursors. The node lists are indexed by name
// (rt::NamedCursorList), so that a look-up costs the same in a state of 10,000
// properties as in one of 10; the index leaves the cursors as a walk would.
// A copy of a property shares its object: the holder count goes up.
// (A list copies its records deeply; the copying code then counts the new
// holders of shared objects.)
struct SkinState {
    std::wstring name;
    rt::NamedCursorList<SkinProperty> properties;
};

struct SkinComponent {
    std::wstring name;  // class, optionally ":" and a colour-scheme name
    rt::NamedCursorList<SkinState> states;
};

struct Skin {
    std::wstring name;  // exactly as given
    std::wstring author, date, version, url;
    rt::NamedCursorList<SkinComponent> components;
    uint8_t autoUpdate = 1;
    // (ours) Never the same for two skins of the process, also when one is
    // made at a freed one's address: a control that keeps a skin's handle
    // keeps its serial too, and tells a freed skin by it.
    uint64_t serial = 0;
    // (ours) Raised by every change of a node, value, object or tag, so that
    // what a control read from the skin can tell whether it still holds.
    uint64_t changes = 0;
};

// Every skin in creation order.
extern rt::CursorList<Skin> skinList;
// A serial no skin had before (under the skin tree's lock).
uint64_t nextSkinSerial();
// The serial of the skin with this handle, 0 when the handle is no skin.
uint64_t skinSerial(INT_PTR skin);
// The change count of the skin with this handle, 0 when the handle is no skin.
uint64_t skinChanges(INT_PTR skin);
// 1 while this thread loads a skin file or builds a built-in skin: SetSkinProperty
// then does not broadcast, and names of files in values are confined to the
// skin folder. One per thread: a load on one thread changes nothing of what
// another thread's SetSkinProperty does meanwhile.
extern thread_local int skinLoading;

// Holds the skin tree's lock for a scope (recursive: nested holds are fine).
// The lock is handed to the threads that wait for it in the order they came
// (rt::FairMutex): a thread that calls skin functions one after another
// cannot keep another thread, the user-interface thread among them, waiting
// behind it. No file is read, no image decoded and no GDI object made or
// destroyed under it by the skin engine's loads, saves, setters and FreeSkin.
class SkinTreeLock {
public:
    SkinTreeLock();
    // holdsAhead: the other threads' holds that came before this one (rt::FairMutex::lock).
    explicit SkinTreeLock(unsigned long long *holdsAhead);
    ~SkinTreeLock();
    SkinTreeLock(const SkinTreeLock &) = delete;
    SkinTreeLock &operator=(const SkinTreeLock &) = delete;
};

// The thread whose skin calls queue first for the skin tree's lock: the
// user-interface thread (set by the skins' start row, 0 at their end).
void preferSkinTreeLockFor(DWORD thread);
// The longest the user-interface thread waited for the lock since the last
// call, in milliseconds (rt::FairMutex::takeLongestPreferredWait).
double takeSkinTreeLongestInterfaceWait();

// Remembers the skinList cursor and puts it back when it goes out of scope (on
// none when the remembered skin has gone meanwhile).
struct SkinListCursorGuard : rt::CursorKeeper<Skin> {
    SkinListCursorGuard() : rt::CursorKeeper<Skin>(skinList) {}
};

// ---- Lookups ----------------------------------------------------------------------

// Walks skinList from the start to the skin with this handle; the cursor stays on
// it (or on the last skin when absent). nullptr when absent.
Skin *walkToSkin(INT_PTR handle);
// The current skin (the skinList cursor's element), or nullptr.
inline Skin *currentSkin()
{
    return skinList.current();
}
// The current property of the current skin (under the three node cursors), or nullptr.
SkinProperty *currentSkinProperty();

// Text helpers of the skin engine: lower case (the system's mapping), and
// trimming of space characters only (tabs stay).
std::wstring lowerSkinText(std::wstring_view text);
// The same on a text of the caller's own, without a copy.
void lowerSkinTextInPlace(std::wstring &text);
std::wstring trimSkinSpaces(const std::wstring &text);
// "a : b : c" -> "a:b" (parts trimmed, text after a second ":" dropped); a name
// without ":" comes back trimmed of nothing (unchanged).
std::wstring normaliseSkinComponentName(const std::wstring &component);

// On the current skin; the names are lower-cased first. 1 found (node cursors on it), else 0.
int findSkinProperty(const std::wstring &component, const std::wstring &state, const std::wstring &property);
// On the current skin; names compared and stored exactly; cursors on the property; 0.
int findOrAddSkinProperty(const std::wstring &component, const std::wstring &state, const std::wstring &property);
// The same on a skin record of the caller's, in skinList or not (a load builds
// its skin outside the list); the skin's node cursors on the property.
SkinProperty *findOrAddSkinPropertyOn(Skin &skin, const std::wstring &component, const std::wstring &state,
                                      const std::wstring &property);
// The same on the given skin (which must be in skinList); skinList cursor put back.
int findOrAddSkinPropertyIn(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                            const std::wstring &property);
// The component name to read with: "component:scheme" when the current skin has the
// property under it, else the plain component name.
std::wstring qualifySkinComponentName(const std::wstring &component, const std::wstring &state,
                                      const std::wstring &property);

// ---- Objects and tags ------------------------------------------------------------

// SKINPROP_IMAGE: the image's bitmap handle; other kinds: the object; 0 when absent.
uint64_t getSkinPropertyObject(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                               const std::wstring &property);
int64_t getSkinPropertyTag(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                           const std::wstring &property);
// Stores an object the caller keeps ownership of (kind SKINPROP_OBJECT), e.g. the
// native bitmaps of the built-in skins. A later tag SKINPROP_TAG_GRADIENT makes it
// a GradientFill that the skin releases. The replaced object is let go (see
// storeSkinObject).
int setSkinPropertyObject(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                          const std::wstring &property, uint64_t object);
int setSkinPropertyTag(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                       const std::wstring &property, int64_t tag);

// The GradientFill of a property that holds a fill: one made from a "gradient"
// value, or an object a control stored and tagged SKINPROP_TAG_GRADIENT itself.
// 0 for any other object whatever its tag (raw data of 8 bytes has tag 8 too),
// and when the skin or property is absent. Controls take fills through this,
// never by the tag.
struct GradientFill *getSkinPropertyFill(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                         const std::wstring &property);

// Stores an object in a property of the skin, with its public kind and tag;
// an object of an owned kind (one the skin engine has just made) is released
// with its last holder. The property lets the object it held before go
// (storing the same object again keeps it in place): see skin/skin_objects.h.
void storeSkinObject(Skin &skin, SkinProperty *property, int64_t kind, SkinObjectKind objectKind, uint64_t object,
                     int64_t tag);
// Releases an object by its kind (used when the last holder goes).
void releaseSkinObject(SkinObjectKind kind, uint64_t object);

// The result string (one per thread) of the public text getters: returnPublicText in
// core/small_routines.h.
