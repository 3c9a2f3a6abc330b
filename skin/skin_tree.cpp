// skin_tree.cpp - the skin tree: skinList and its records, the node lookups
// (find, find-or-add, colour-scheme qualification), the public skin functions
// and the storage of objects with their reference-counted shares.
//
// Sections: globals and text helpers - lookups - objects and tags - public skin functions.
#include "skin/skin_tree.h"
#include "core/colour.h"
#include "core/gradient.h"
#include "runtime/font.h"
#include "runtime/image.h"
#include "runtime/strings.h"
#include <cstdlib>
#include <new>

rt::CursorList<Skin> skinList;
int skinLoading = 0;

// Never destroyed: a skin function called from a static destructor still finds it.
static rt::Mutex &skinTreeMutex()
{
    static rt::Mutex *mutex = new rt::Mutex;
    return *mutex;
}

SkinTreeLock::SkinTreeLock()
{
    skinTreeMutex().lock();
}
SkinTreeLock::~SkinTreeLock()
{
    skinTreeMutex().unlock();
}

std::wstring lowerSkinText(std::wstring_view text)
{
    return rt::lowerCase(text);
}

void lowerSkinTextInPlace(std::wstring &text)
{
    for (wchar_t &c : text)
        c = rt::lowerChar(c);
}
std::wstring trimSkinSpaces(const std::wstring &text)
{
    return rt::trim(text);
}

std::wstring normaliseSkinComponentName(const std::wstring &component)
{
    size_t colon = component.find(L':');
    if (colon == std::wstring::npos)
        return component;
    size_t second = component.find(L':', colon + 1);
    size_t end = second == std::wstring::npos ? component.size() : second;
    return rt::trim(component.substr(0, colon)) + L":" + rt::trim(component.substr(colon + 1, end - colon - 1));
}

// ---- Lookups ------------------------------------------------------------------------

Skin *walkToSkin(INT_PTR handle)
{
    skinList.resetCursor();
    while (skinList.next())
        if (reinterpret_cast<INT_PTR>(skinList.current()) == handle)
            return skinList.current();
    return nullptr;
}

SkinProperty *currentSkinProperty()
{
    Skin *skin = currentSkin();
    if (!skin)
        return nullptr;
    SkinComponent *component = skin->components.current();
    if (!component)
        return nullptr;
    SkinState *state = component->states.current();
    return state ? state->properties.current() : nullptr;
}

// The first record of that name, with the cursor on it; or, when there is none,
// a record of that name appended at the end (named before it is added, so that
// the list's index by name takes it in).
template <class T>
static T *walkToNameOrAppend(rt::NamedCursorList<T> &list, const std::wstring &name)
{
    if (T *found = list.walkToName(name))
        return found;
    T added;
    added.name = name;
    return &list.append(std::move(added));
}

int findSkinProperty(const std::wstring &component, const std::wstring &state, const std::wstring &property)
{
    Skin *skin = currentSkin();
    if (!skin)
        return 0;
    SkinComponent *c = skin->components.walkToName(lowerSkinText(component));
    if (!c)
        return 0;
    SkinState *s = c->states.walkToName(lowerSkinText(state));
    if (!s)
        return 0;
    return s->properties.walkToName(lowerSkinText(property)) ? 1 : 0;
}

int findOrAddSkinProperty(const std::wstring &component, const std::wstring &state, const std::wstring &property)
{
    Skin *skin = currentSkin();
    if (!skin)
        return 0;
    SkinComponent *c = walkToNameOrAppend(skin->components, component);
    SkinState *s = walkToNameOrAppend(c->states, state);
    walkToNameOrAppend(s->properties, property);
    return 0;
}

int findOrAddSkinPropertyIn(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                            const std::wstring &property)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    // The record is only touched once the handle is known to be a skin.
    if (!skinList.select(reinterpret_cast<const Skin *>(skin)))
        return 0;
    return findOrAddSkinProperty(component, state, property);
}

std::wstring qualifySkinComponentName(const std::wstring &component, const std::wstring &state,
                                      const std::wstring &property)
{
    std::wstring qualified;
    if (component.find(L':') != std::wstring::npos) {
        qualified = normaliseSkinComponentName(component);
    } else {
        qualified = rt::trim(component) + L":" + schemeNameForSkins();
    }
    if (findSkinProperty(qualified, state, property))
        return qualified;
    return rt::trim(component.substr(0, component.find(L':')));
}

// ---- Objects and tags -------------------------------------------------------------

void releaseSkinObject(SkinObjectKind kind, uint64_t object)
{
    if (!object)
        return;
    switch (kind) {
    case SKINOBJ_ICON:
        DestroyIcon(reinterpret_cast<HICON>(object));
        break;
    case SKINOBJ_IMAGE:
        rt::freeImage(reinterpret_cast<rt::Image *>(object));
        break;
    case SKINOBJ_FONT:
        rt::freeFont(reinterpret_cast<rt::Font *>(object));
        break;
    // A fill goes back to the fill registry, which frees it once no button
    // look or page layer holds it any more (core/gradient.h).
    case SKINOBJ_GRADIENT:
        releaseGradientFillWhenUnused(reinterpret_cast<const void *>(object));
        break;
    case SKINOBJ_RAW:
        std::free(reinterpret_cast<void *>(object));
        break;
    case SKINOBJ_NONE:
    case SKINOBJ_FOREIGN:
        break;
    }
}

// One holder of a share goes; the last one releases the object.
static void releaseShare(SkinObjectShare *share)
{
    if (share && --share->holders == 0) {
        releaseSkinObject(share->kind, share->object);
        delete share;
    }
}

// The property stops holding its object. The object is not released here: a
// control may still use what it read. The share moves to the skin's retired
// objects, whose holder it stays until FreeSkin.
// Fills are the exception: holders of a fill count themselves in the fill
// registry, so a fill no other property shares is let go at once and lives
// on only while a look or page still holds it. (Controls make a one-colour
// fill at every skin application; kept until FreeSkin they would pile up.)
static void retireSkinObject(Skin &skin, SkinProperty &property)
{
    SkinObjectShare *share = property.share;
    property.share = nullptr;
    if (!share)
        return;
    if (share->kind == SKINOBJ_GRADIENT && share->holders == 1) {
        releaseGradientFillWhenUnused(reinterpret_cast<const void *>(share->object));
        delete share;
        return;
    }
    skin.retiredObjects.push_back(share);
}

// The share of an object a caller stored and now hands to the skin: the
// retired one when the object comes back (so that it is never counted, nor
// released, twice), else a new one.
static SkinObjectShare *adoptShare(Skin &skin, SkinObjectKind kind, uint64_t object)
{
    for (auto at = skin.retiredObjects.begin(); at != skin.retiredObjects.end(); ++at)
        if ((*at)->object == object) {
            SkinObjectShare *share = *at;
            skin.retiredObjects.erase(at);
            return share;
        }
    // A fill let go before (still drawn by some holder) is the skin's again.
    if (kind == SKINOBJ_GRADIENT)
        keepGradientFill(reinterpret_cast<const void *>(object));
    return new SkinObjectShare{kind, object, 1};
}

void storeSkinObject(Skin &skin, SkinProperty *property, int64_t kind, SkinObjectKind objectKind, uint64_t object,
                     int64_t tag)
{
    const bool same = object && property->object == object;
    if (!same)
        retireSkinObject(skin, *property);
    property->kind = kind;
    property->object = object;
    property->tag = tag;
    // Objects of the owned kinds come here just made, so no share of them exists yet.
    if (!same && object && objectKind != SKINOBJ_FOREIGN && objectKind != SKINOBJ_NONE)
        property->share = new SkinObjectShare{objectKind, object, 1};
}

// A copied property refers to the same object: one more holder.
static void shareSkinObject(SkinProperty &copy, const SkinProperty &source)
{
    copy.value = source.value;
    copy.kind = source.kind;
    copy.object = source.object;
    copy.tag = source.tag;
    copy.share = source.share;
    if (copy.share)
        ++copy.share->holders;
}

// Gives every property of a freshly copied component its own count on the shares.
static void retainComponentObjects(SkinComponent &component)
{
    for (SkinState &state : component.states)
        for (SkinProperty &property : state.properties)
            if (property.share)
                ++property.share->holders;
}

static SkinProperty *findPropertyForObject(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                           const std::wstring &property)
{
    std::wstring c = lowerSkinText(component), s = lowerSkinText(state), p = lowerSkinText(property);
    if (!walkToSkin(skin))
        return nullptr;
    c = qualifySkinComponentName(c, s, p);
    return findSkinProperty(c, s, p) ? currentSkinProperty() : nullptr;
}

uint64_t getSkinPropertyObject(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                               const std::wstring &property)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    SkinProperty *found = findPropertyForObject(skin, component, state, property);
    if (!found)
        return 0;
    if (found->kind == SKINPROP_IMAGE)
        return reinterpret_cast<uint64_t>(rt::imageBitmap(reinterpret_cast<const rt::Image *>(found->object)));
    return found->object;
}

int64_t getSkinPropertyTag(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                           const std::wstring &property)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    SkinProperty *found = findPropertyForObject(skin, component, state, property);
    return found ? found->tag : 0;
}

struct GradientFill *getSkinPropertyFill(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                         const std::wstring &property)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    SkinProperty *found = findPropertyForObject(skin, component, state, property);
    // The kind the object was stored with decides, never the tag.
    if (!found || !found->share || found->share->kind != SKINOBJ_GRADIENT || found->share->object != found->object)
        return nullptr;
    return reinterpret_cast<struct GradientFill *>(found->object);
}

static SkinProperty *findOrAddForObject(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                                        const std::wstring &property)
{
    if (!walkToSkin(skin))
        return nullptr;
    findOrAddSkinProperty(normaliseSkinComponentName(lowerSkinText(component)), lowerSkinText(state),
                          lowerSkinText(property));
    return currentSkinProperty();
}

int setSkinPropertyObject(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                          const std::wstring &property, uint64_t object)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    SkinProperty *found = findOrAddForObject(skin, component, state, property);
    if (!found)
        return 0;
    int64_t tag = found->tag;
    storeSkinObject(*currentSkin(), found, SKINPROP_OBJECT, SKINOBJ_FOREIGN, object, tag);
    return 1;
}

int setSkinPropertyTag(INT_PTR skin, const std::wstring &component, const std::wstring &state,
                       const std::wstring &property, int64_t tag)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    SkinProperty *found = findOrAddForObject(skin, component, state, property);
    if (!found)
        return 0;
    found->tag = tag;
    // A fill that a caller stored and marked as a gradient is the skin's to free
    // from now on; objects the skin made itself keep the kind they were made with.
    if (tag == SKINPROP_TAG_GRADIENT && !found->share && found->object && found->kind == SKINPROP_OBJECT)
        found->share = adoptShare(*currentSkin(), SKINOBJ_GRADIENT, found->object);
    return 1;
}

// ---- Public skin functions ----------------------------------------------------------

INT_PTR CreateSkin(const wchar_t *name)
{
    SkinTreeLock lock;
    try {
        Skin &skin = skinList.append();
        skin.name = name ? name : L"";
        return reinterpret_cast<INT_PTR>(&skin);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

INT_PTR CopySkin(INT_PTR skin)
{
    SkinTreeLock lock;
    Skin *source = walkToSkin(skin);
    if (!source)
        return 0;
    try {
        Skin copy(*source);  // texts and nodes duplicated by the deep copy
        copy.retiredObjects.clear();
        for (SkinComponent &component : copy.components)
            retainComponentObjects(component);
        Skin &added = skinList.append(std::move(copy));
        return reinterpret_cast<INT_PTR>(&added);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

int FreeSkin(INT_PTR skin)
{
    SkinTreeLock lock;
    Skin *found = walkToSkin(skin);
    if (!found)
        return 0;
    for (SkinComponent &component : found->components)
        for (SkinState &state : component.states)
            for (SkinProperty &property : state.properties) {
                releaseShare(property.share);
                property.share = nullptr;
            }
    for (SkinObjectShare *share : found->retiredObjects)
        releaseShare(share);
    found->retiredObjects.clear();
    skinList.deleteCurrent();
    return 1;
}

INT_PTR FindSkin(const wchar_t *name)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    std::wstring wanted = rt::trim(lowerSkinText(name ? name : L""));
    for (Skin &skin : skinList)
        if (rt::trim(lowerSkinText(skin.name)) == wanted)
            return reinterpret_cast<INT_PTR>(&skin);
    return 0;
}

int IsSkin(INT_PTR handle)
{
    SkinTreeLock lock;
    // Compares addresses only: a handle that is no skin is never dereferenced.
    return walkToSkin(handle) ? 1 : 0;
}

const wchar_t *GetSkinName(INT_PTR skin)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    Skin *found = walkToSkin(skin);
    return returnPublicText(found ? found->name : std::wstring());
}

int SetSkinName(INT_PTR skin, const wchar_t *name)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    Skin *found = walkToSkin(skin);
    if (!found)
        return 0;
    found->name = name ? name : L"";
    return 1;
}

int GetSkinAutoUpdate(INT_PTR skin)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    Skin *found = walkToSkin(skin);
    return found ? found->autoUpdate : 0;
}

int SetSkinAutoUpdate(INT_PTR skin, BYTE flag)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    Skin *found = walkToSkin(skin);
    if (!found)
        return 0;
    if (flag == 0 || flag == 1)
        found->autoUpdate = flag;
    return 1;
}

int CopySkinComponent(INT_PTR skin, const wchar_t *component, const wchar_t *newName)
{
    SkinTreeLock lock;
    Skin *found = walkToSkin(skin);
    if (!found || !component)
        return 0;
    const SkinComponent *source = nullptr;
    for (const SkinComponent &c : found->components)
        if (c.name == component) {
            source = &c;
            break;
        }
    if (!source)
        return 0;
    SkinComponent copy(*source);
    copy.name = newName ? newName : L"";
    retainComponentObjects(copy);
    // Inserted after the component the cursor stood on when the call began.
    found->components.addAfterCurrent(std::move(copy));
    return 1;
}

int CopySkinProperties(INT_PTR source, INT_PTR destination)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    Skin *from = nullptr;
    bool haveDestination = false;
    for (Skin &skin : skinList) {
        if (reinterpret_cast<INT_PTR>(&skin) == source)
            from = &skin;
        if (reinterpret_cast<INT_PTR>(&skin) == destination)
            haveDestination = true;
        if (from && haveDestination)
            break;
    }
    if (!from || !haveDestination)
        return 0;
    if (source == destination)
        return 1;  // every property would overwrite itself
    for (SkinComponent &component : from->components)
        for (SkinState &state : component.states)
            for (SkinProperty &property : state.properties) {
                findOrAddSkinPropertyIn(destination, component.name, state.name, property.name);
                skinList.select(reinterpret_cast<const Skin *>(destination));
                SkinProperty *target = currentSkinProperty();
                if (target->share != property.share || target->object != property.object) {
                    retireSkinObject(*currentSkin(), *target);
                    shareSkinObject(*target, property);
                } else {
                    target->value = property.value;
                    target->kind = property.kind;
                    target->tag = property.tag;
                }
            }
    return 1;
}
