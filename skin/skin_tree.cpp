// skin_tree.cpp - the skin tree: skinList and its records, the node lookups
// (find, find-or-add, colour-scheme qualification), the public skin functions
// and the readers and setters of objects and tags. How long the objects live
// is skin_objects.cpp's.
//
// Sections: globals and text helpers - lookups - objects and tags - public skin functions.
#include "skin/skin_tree.h"
#include "skin/skin_objects.h"
#include "core/colour.h"
#include "runtime/image.h"
#include "runtime/strings.h"
#include <cstdlib>
#include <new>

rt::CursorList<Skin> skinList;
thread_local int skinLoading = 0;

// Never destroyed: a skin function called from a static destructor still finds it.
static rt::FairMutex &skinTreeMutex()
{
    static rt::FairMutex *mutex = new rt::FairMutex;
    return *mutex;
}

SkinTreeLock::SkinTreeLock()
{
    skinTreeMutex().lock();
}
SkinTreeLock::SkinTreeLock(unsigned long long *holdsAhead)
{
    skinTreeMutex().lock(holdsAhead);
}
SkinTreeLock::~SkinTreeLock()
{
    skinTreeMutex().unlock();
}

void preferSkinTreeLockFor(DWORD thread)
{
    skinTreeMutex().preferThread(thread);
}

double takeSkinTreeLongestInterfaceWait()
{
    return skinTreeMutex().takeLongestPreferredWait();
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

uint64_t nextSkinSerial()
{
    static uint64_t last = 0;
    return ++last;
}

uint64_t skinSerial(INT_PTR skin)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    const Skin *found = skinList.select(reinterpret_cast<const Skin *>(skin)) ? currentSkin() : nullptr;
    return found ? found->serial : 0;
}

uint64_t skinChanges(INT_PTR skin)
{
    SkinTreeLock lock;
    SkinListCursorGuard keep;
    const Skin *found = skinList.select(reinterpret_cast<const Skin *>(skin)) ? currentSkin() : nullptr;
    return found ? found->changes : 0;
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

SkinProperty *findOrAddSkinPropertyOn(Skin &skin, const std::wstring &component, const std::wstring &state,
                                      const std::wstring &property)
{
    // Every writer comes here before it writes: the skin is changing.
    ++skin.changes;
    SkinComponent *c = walkToNameOrAppend(skin.components, component);
    SkinState *s = walkToNameOrAppend(c->states, state);
    return walkToNameOrAppend(s->properties, property);
}

int findOrAddSkinProperty(const std::wstring &component, const std::wstring &state, const std::wstring &property)
{
    if (Skin *skin = currentSkin())
        findOrAddSkinPropertyOn(*skin, component, state, property);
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
        found->share = adoptShare(SKINOBJ_GRADIENT, found->object);
    return 1;
}

// ---- Public skin functions ----------------------------------------------------------

INT_PTR CreateSkin(const wchar_t *name)
{
    SkinTreeLock lock;
    try {
        Skin &skin = skinList.append();
        skin.name = name ? name : L"";
        skin.serial = nextSkinSerial();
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
        copy.serial = nextSkinSerial();
        copy.changes = 0;
        for (SkinComponent &component : copy.components)
            retainComponentObjects(component);
        Skin &added = skinList.append(std::move(copy));
        return reinterpret_cast<INT_PTR>(&added);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// Under the lock the skin only leaves skinList and lets its holds go; the
// objects that nothing holds any more are destroyed, and the records and
// texts of the tree freed, after the lock is let go: the other threads' skin
// calls do not wait for the GDI and the heap.
int FreeSkin(INT_PTR skin)
{
    rt::CursorList<Skin> freed;
    std::vector<SkinObjectShare *> released;
    {
        SkinTreeLock lock;
        Skin *found = walkToSkin(skin);
        if (!found)
            return 0;
        for (SkinComponent &component : found->components)
            for (SkinState &state : component.states)
                for (SkinProperty &property : state.properties) {
                    if (SkinObjectShare *last = dropShareHold(property.share))
                        released.push_back(last);
                    property.share = nullptr;
                }
        skinList.moveCurrentTo(freed);
    }
    for (SkinObjectShare *share : released)
        destroyShare(share);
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
    ++found->changes;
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
                    retireSkinObject(*target);
                    shareSkinObject(*target, property);
                } else {
                    target->value = property.value;
                    target->kind = property.kind;
                    target->tag = property.tag;
                }
            }
    return 1;
}
