// window_tracking.cpp - tracking of every window of a hooked user-interface
// thread: the TrackedWindow record, its kind, its links into the PanelEx tree
// it sits in, and the branches of trackedWindowProc that keep those current.
//
// Design note
// -----------
// The window-creation hook (a WH_CBT hook of the bars) calls
// trackWindowAtCreation for each window its thread makes, before the window's
// first message; the window-watch hook, where it runs, calls trackWindow at
// the first WM_NCCREATE (or, for windows older than the hook,
// WM_GETMINMAXINFO) of a window not tracked yet. A window tracked at its
// creation gets its rectangles, and WS_EX_TRANSPARENT on a page, at its
// WM_NCCREATE, when the window system has set them: the same moment as the
// window-watch hook.
// The record is attached as a property, the kind taken from the class name,
// the window subclassed with trackedWindowProc, and the record linked: the
// links name the outermost PanelEx of the tree (bufferOwner, whose buffer the
// window is painted into), that PanelEx's current page, and the nearest
// enclosing PanelEx.
//
// Records, not window chains. Each record keeps its tracked children in
// z-order and its window and client rectangles in its parent's client
// coordinates; trackedWindowProc keeps them current on WM_MOVE, WM_SIZE and
// WM_WINDOWPOSCHANGED. Linking, painting and refresh walk these, so their cost
// follows the toolkit's own data (an array step is well under a microsecond)
// instead of window-system calls (tens of microseconds each under Wine).
//
// Linking only what changed. linkTrackedWindow(T, 0, 0) re-links the whole
// tree of T's outermost PanelEx; doing that at every creation and every show
// makes building n controls cost n^2. A new window, or a shown one, is linked
// with linkTrackedSubtree instead, which walks only its own subtree and its
// chain of parents and gives the same links, since the parent's links are
// current. The whole tree is linked again only when links elsewhere can have
// changed: a page of an outermost PanelEx is shown (its current page moves),
// a window is re-parented (SetParent, or a parent change found at
// WM_SHOWWINDOW), or an outermost PanelEx itself is shown.
//
// What the links need and when it appears: a PanelEx's own record learns its
// PanelEx record in CreatePanelEx after tracking, a page's record its page in
// the add functions; both then link the record again. A window tracked late
// (tracking started after it was made) takes those records from the window
// properties at once, and adopts the tracked children it already has.
//
// Finding a record: each is attached as the property "Ostrel_trackWin", the
// contract other code relies on, and also entered in the tracking code's own
// index (render/records/window_records.h), which trackedWindowProc reads for every
// message it sees: a property read is a window-system call.
//
// Safety: a record freed at WM_NCDESTROY leaves its parent's child list and
// clears the parent link of any child still alive, so no record keeps the
// address of a freed one. A message-only window is never tracked; GetParent
// answers 0 for it, so it is told by its GA_PARENT ancestor, the message root.
// A re-parenting the window system refused (a window made its own parent or
// its descendant's) changes no record, a record never takes a parent that
// lies below it, and every walk up the records is bounded (trackedChain), so
// the parent links cannot hold a cycle that a walk would follow for ever.
//
// Sections: records and kinds / geometry and children / linking / tracking /
// re-parenting / transparency and redraw suspension / size limits. The
// tracked-window procedure is in render/containers/tracked_window_proc.cpp; it calls the
// diverted DCs, the scroll bars and the refresh, which stand above this file,
// so the tracking takes it from the table render/tracking/floor_seam.h.
#include "render/tracking/window_tracking.h"
#include "render/tracking/window_tracking_parts.h"
#include "render/tracking/api_hooks.h"
#include "render/tracking/container_index.h"
#include "render/tracking/floor_seam.h"
#include "render/records/panelex_records.h"
#include "runtime/image.h"
#include "runtime/portable/list_removal.h"
#include "render/records/window_records.h"
#include "ostrel.h"
#include "render/start/render_lifecycle.h"
#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <new>
#include <unordered_map>

// ---- Records and kinds -----------------------------------------------------------

// The records of this process by window (render/records/window_records.h).
WindowRecords<TrackedWindow> &trackedRecords()
{
    static auto *records = new WindowRecords<TrackedWindow>;
    return *records;
}

// Never destroyed: the render thread takes it, and a process that ends
// without FreeToolkit runs its static destructors while that thread lives.
rt::Mutex &recordFreeLock = *new rt::Mutex;

TrackedWindow *trackedWindowOf(HWND window)
{
    return trackedRecords().find(window);
}

bool isPanelOrPage(const TrackedWindow *record)
{
    return record && (record->kind == TRACKED_PANELEX || record->kind == TRACKED_PANELEXPAGE);
}

namespace {

// The class name of a window as the window system reports it; a buffer of 255
// characters, so longer names are compared cut to that length.
void readClassName(HWND window, wchar_t (&name)[256])
{
    name[0] = 0;
    if (window)
        GetClassNameW(window, name, 256);
}

bool containsRichEdit(const wchar_t *name)
{
    static const wchar_t word[] = L"richedit";
    const size_t length = std::wcslen(word);
    for (const wchar_t *p = name; *p; ++p) {
        size_t i = 0;
        while (i < length && p[i] && std::towlower(p[i]) == word[i])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

struct KindRow {
    const wchar_t *className;
    int32_t kind;
    bool noErase, webHost;
};

// Exact, case-sensitive class names after the toolkit's own classes, "Edit"
// and "Button", in the order they are tested. The application runtime here
// has no container, splitter or web-browser control classes of its own, so
// TRACKED_CONTAINER, TRACKED_SPLITTER and TRACKED_WEBBROWSER come from no class.
const KindRow laterKinds[] = {
    {L"SysTabControl32", TRACKED_TAB, false, false},  // erased: its background outside the tabs comes from WM_ERASEBKGND
    {L"ReBarWindow32", TRACKED_REBAR, false, false},
    {L"ScrollBar", TRACKED_SCROLLBAR, true, false},
    {L"Ostrel_ScrollbarBox", TRACKED_SCROLLBARBOX, false, false},
    {L"Static", TRACKED_STATIC, true, false},
    {nullptr, TRACKED_RICHEDIT, true, false},  // any name containing "richedit", case ignored
    {L"ListBox", TRACKED_LISTBOX, true, false},
    {L"SysListView32", TRACKED_LISTVIEW, true, false},
    {L"SysHeader32", TRACKED_HEADER, false, false},
    {L"msctls_updown32", TRACKED_UPDOWN, false, false},
    {L"SysTreeView32", TRACKED_TREEVIEW, true, false},
    {L"msctls_trackbar32", TRACKED_TRACKBAR, false, false},
    {L"SysMonthCal32", TRACKED_MONTHCAL, false, false},
    {L"Shell Embedding", TRACKED_SHELLEMBEDDING, true, true},
    {L"Internet Explorer_Server", TRACKED_IESERVER, true, true},
    {L"Shell DocObject View", TRACKED_SHELLDOCOBJECTVIEW, true, true},
};

void classifyWindow(TrackedWindow *record)
{
    wchar_t name[256];
    readClassName(record->window, name);
    auto is = [&](const wchar_t *other) { return other[0] && std::wcscmp(name, other) == 0; };
    auto set = [&](int32_t kind, bool noErase, bool webHost) {
        record->kind = kind;
        record->noErase = noErase;
        record->webHost = webHost;
    };
    if (is(panelExClassName))
        return set(TRACKED_PANELEX, false, false);
    if (is(panelExPageClassName))
        return set(TRACKED_PANELEXPAGE, false, false);
    if (is(L"ToolbarWindow32"))
        return set(TRACKED_TOOLBAR, false, false);
    if (is(L"ComboBox"))
        return set(TRACKED_COMBOBOX, false, false);
    if (is(L"Edit")) {
        wchar_t parentName[256];
        readClassName(record->parentWindow, parentName);
        if (std::wcscmp(parentName, L"ComboBox") == 0)
            return set(TRACKED_COMBOEDIT, false, false);
        return set(TRACKED_EDIT, true, false);
    }
    if (is(L"msctls_progress32"))
        return set(TRACKED_PROGRESS, true, false);
    if (is(L"Button")) {
        // BS_GROUPBOX is 7; any style with the three low bits set counts.
        if ((GetWindowLongPtrW(record->window, GWL_STYLE) & 7) == 7)
            return set(TRACKED_GROUP_BOX, true, false);
        return set(TRACKED_BUTTON, true, false);
    }
    for (const KindRow &row : laterKinds) {
        if (row.className ? is(row.className) : containsRichEdit(name))
            return set(row.kind, row.noErase, row.webHost);
    }
    set(TRACKED_OTHER, false, false);
}

// The parent of every message-only window; found from any message-only window.
HWND messageOnlyRoot()
{
    static HWND root = nullptr;
    if (!root) {
        if (HWND any = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr))
            root = GetAncestor(any, GA_PARENT);
    }
    return root;
}

bool isMessageOnlyWindow(HWND window)
{
    HWND parent = GetAncestor(window, GA_PARENT);
    if (!parent || parent == GetDesktopWindow())
        return false;
    HWND root = messageOnlyRoot();
    return root && parent == root;
}

}  // namespace

// ---- Geometry and children ---------------------------------------------------------

// Reads both rectangles from the window system (tracking, re-parenting, and a
// move whose client change did not come as WM_MOVE / WM_SIZE).
void readGeometry(TrackedWindow *record)
{
    HWND parent = record->parentWindow;
    RECT window = {}, client = {};
    GetWindowRect(record->window, &window);
    GetClientRect(record->window, &client);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&window), 2);
    MapWindowPoints(record->window, parent, reinterpret_cast<POINT *>(&client), 2);
    record->windowRect = window;
    record->clientRect = client;
}

void removeChild(TrackedWindow *parent, TrackedWindow *child)
{
    if (!parent)
        return;
    if (rt::removeFirst(parent->children, child))
        parent->childListVersion++;
}

namespace {

// Puts a child into its parent's list. A window just created lies at the
// bottom of its siblings; anything else is put in place when the order is
// next needed.
void addChild(TrackedWindow *parent, TrackedWindow *child, bool atBottom)
{
    if (!parent)
        return;
    parent->children.push_back(child);
    parent->childListVersion++;
    if (!atBottom)
        parent->childOrderStale = true;
}

}  // namespace

// Puts a child at the front of its parent's list: the top of the z-order.
void moveChildToFront(TrackedWindow *parent, TrackedWindow *child)
{
    auto &list = parent->children;
    auto found = std::find(list.begin(), list.end(), child);
    if (found == list.end()) {
        parent->childOrderStale = true;
        return;
    }
    if (found != list.begin()) {
        std::rotate(list.begin(), found, found + 1);
        parent->childListVersion++;
    }
}

namespace {

// The record a window hangs under: its parent's, for a child window only.
// GetParent answers the owner for a popup (a tooltip, the drop-down list of a
// combo box); a popup or top-level window never belongs to its owner's tree,
// or it would be diverted into a buffer that nothing composes.
TrackedWindow *treeParentOf(HWND window, HWND parent)
{
    if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        return nullptr;
    return trackedWindowOf(parent);
}

// True when `record` is `from` or one of its tracked parents.
bool inTrackedChain(const TrackedWindow *record, TrackedWindow *from)
{
    for (TrackedWindow *walk : trackedChain(from))
        if (walk == record)
            return true;
    return false;
}

}  // namespace

// Moves a record from one parent record to another. A parent record below the
// record itself (records that fell behind the window system) is not taken:
// the record then hangs under no tracked parent rather than closing a cycle.
void reparentRecord(TrackedWindow *record, HWND newParent)
{
    removeChild(record->parentTracked, record);
    record->parentWindow = newParent;
    TrackedWindow *parent = treeParentOf(record->window, newParent);
    record->parentTracked = parent && !inTrackedChain(record, parent) ? parent : nullptr;
    addChild(record->parentTracked, record, false);
}

namespace {

// Takes the tracked children a late-tracked window already has.
void adoptTrackedChildren(TrackedWindow *record)
{
    for (HWND child = GetWindow(record->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        TrackedWindow *childRecord = trackedWindowOf(child);
        if (!childRecord || childRecord->parentTracked == record || inTrackedChain(childRecord, record))
            continue;
        removeChild(childRecord->parentTracked, childRecord);
        childRecord->parentWindow = record->window;
        childRecord->parentTracked = record;
        record->children.push_back(childRecord);
        record->childListVersion++;
    }
}

}  // namespace

void deleteBrush(TrackedWindow *record)
{
    if (record->staticBrush) {
        DeleteObject(record->staticBrush);
        record->staticBrush = nullptr;
    }
    if (record->staticBackdrop) {
        rt::freeImage(record->staticBackdrop);
        record->staticBackdrop = nullptr;
    }
}

const std::vector<TrackedWindow *> &trackedChildrenInOrder(TrackedWindow *record)
{
    if (record->childOrderStale) {
        record->childOrderStale = false;
        std::unordered_map<HWND, TrackedWindow *> byWindow;
        for (TrackedWindow *child : record->children)
            byWindow[child->window] = child;
        std::vector<TrackedWindow *> ordered;
        ordered.reserve(record->children.size());
        for (HWND w = GetWindow(record->window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            auto found = byWindow.find(w);
            if (found != byWindow.end()) {
                ordered.push_back(found->second);
                byWindow.erase(found);
            }
        }
        // Records whose window is no longer a child here keep their place at the end.
        for (TrackedWindow *child : record->children)
            if (byWindow.count(child->window))
                ordered.push_back(child);
        record->children.swap(ordered);
        record->childListVersion++;
    }
    return record->children;
}

namespace {

// The client origin of a record relative to the client area of the top of its
// chain of tracked parents; *top receives that record.
POINT originInChain(TrackedWindow *record, TrackedWindow **top)
{
    POINT at = {0, 0};
    *top = record;
    for (TrackedWindow *walk : trackedChain(record)) {
        *top = walk;
        if (!walk->parentTracked)
            break;
        at.x += walk->clientRect.left;
        at.y += walk->clientRect.top;
    }
    return at;
}

}  // namespace

POINT trackedClientOffset(TrackedWindow *from, TrackedWindow *to)
{
    TrackedWindow *fromTop = nullptr, *toTop = nullptr;
    POINT a = originInChain(from, &fromTop);
    POINT b = originInChain(to, &toTop);
    if (fromTop == toTop)
        return POINT{a.x - b.x, a.y - b.y};
    POINT p = {0, 0};
    MapWindowPoints(from->window, to->window, &p, 1);
    return p;
}

RECT trackedClientRectIn(TrackedWindow *record, HWND to)
{
    RECT r = {0, 0, record->clientRect.right - record->clientRect.left,
              record->clientRect.bottom - record->clientRect.top};
    if (to == record->window)
        return r;
    if (TrackedWindow *target = trackedWindowOf(to)) {
        POINT d = trackedClientOffset(record, target);
        OffsetRect(&r, d.x, d.y);
        return r;
    }
    MapWindowPoints(record->window, to, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// ---- Linking ----------------------------------------------------------------------------

TrackedWindow *findRootPanelExTrackedWindow(TrackedWindow *record)
{
    TrackedWindow *root = nullptr;
    for (TrackedWindow *walk : trackedChain(record))
        if (walk->kind == TRACKED_PANELEX)
            root = walk;
    return root;
}

namespace {

struct RootLinks {
    TrackedWindow *root;
    PanelEx *panel;
    PanelExPage *page;
    TrackedWindow *pageRecord;
};

RootLinks rootLinksOf(TrackedWindow *root)
{
    RootLinks links = {root, root->panelEx, nullptr, nullptr};
    links.page = links.panel ? links.panel->currentPage : nullptr;
    links.pageRecord = links.page ? links.page->trackedWindow : nullptr;
    return links;
}

void setLinks(TrackedWindow *record, const RootLinks &links, PanelEx *enclosing)
{
    record->rootPanelExWindow = links.root->window;
    record->rootPageWindow = links.pageRecord->window;
    record->bufferOwner = links.panel;
    record->rootCurrentPage = links.page;
    record->enclosingPanelEx = enclosing;
}

void clearLinks(TrackedWindow *record)
{
    record->rootPanelExWindow = nullptr;
    record->rootPageWindow = nullptr;
    record->bufferOwner = nullptr;
    record->rootCurrentPage = nullptr;
    record->enclosingPanelEx = nullptr;
}

// Marks every PanelEx and page record from `from` up to the root as holding controls.
void markHoldsControls(TrackedWindow *from, TrackedWindow *root)
{
    for (TrackedWindow *walk : trackedChain(from)) {
        if (isPanelOrPage(walk))
            walk->hasTrackedControls = true;
        if (walk == root)
            break;
    }
}

// The link case: T and everything below it get the root's links; the PanelEx
// and page records below it have hasTrackedControls worked out again.
void linkDown(TrackedWindow *record, const RootLinks &links, PanelEx *enclosing)
{
    setLinks(record, links, enclosing);
    bool holdsControl = false;
    for (TrackedWindow *child : record->children) {
        setLinks(child, links, enclosing);
        if (isPanelOrPage(child))
            child->hasTrackedControls = false;
        else if (isPanelOrPage(record))
            holdsControl = true;
        linkDown(child, links, child->kind == TRACKED_PANELEX ? child->panelEx : enclosing);
    }
    if (holdsControl)
        markHoldsControls(record, links.root);
}

// The unlink case: T leaves every tree; each child is linked anew, so a child
// that is a PanelEx becomes the root of its own tree.
void unlinkDown(TrackedWindow *record)
{
    clearLinks(record);
    for (TrackedWindow *child : record->children)
        linkTrackedWindow(child, nullptr, nullptr);
}

}  // namespace

int linkTrackedWindow(TrackedWindow *record, TrackedWindow *root, PanelEx *enclosing)
{
    if (!root) {
        root = findRootPanelExTrackedWindow(record);
        if (root) {
            record = root;
            enclosing = root->panelEx;
            root->hasTrackedControls = false;
            if (root->panelEx && root->panelEx->currentPage && root->panelEx->currentPage->trackedWindow)
                root->panelEx->currentPage->trackedWindow->hasTrackedControls = false;
        }
    }
    if (root) {
        RootLinks links = rootLinksOf(root);
        if (links.pageRecord && record)
            linkDown(record, links, enclosing);
        // Otherwise the outermost PanelEx has no record, no current page or a
        // page without a record yet: nothing changes.
    } else if (record) {
        unlinkDown(record);
    }
    return 0;
}

int linkTrackedSubtree(TrackedWindow *record)
{
    if (!record)
        return 0;
    TrackedWindow *root = findRootPanelExTrackedWindow(record);
    if (!root) {
        unlinkDown(record);
        return 0;
    }
    if (root == record)
        return linkTrackedWindow(record, nullptr, nullptr);
    RootLinks links = rootLinksOf(root);
    if (!links.pageRecord)
        return 0;
    // The enclosing PanelEx: the record's own for a PanelEx, else the nearest above.
    PanelEx *enclosing = nullptr;
    for (TrackedWindow *walk : trackedChain(record))
        if (walk->kind == TRACKED_PANELEX) {
            enclosing = walk->panelEx;
            break;
        }
    if (isPanelOrPage(record))
        record->hasTrackedControls = false;
    linkDown(record, links, enclosing);
    TrackedWindow *parent = record->parentTracked;
    if (isPanelOrPage(parent) && !isPanelOrPage(record))
        markHoldsControls(parent, root);
    return 0;
}

// The record among T and its tracked ancestors whose parent is a page, for a
// window in a tree; 0 when the chain breaks first.
TrackedWindow *pageLevelRecord(TrackedWindow *record)
{
    for (TrackedWindow *walk : trackedChain(record)) {
        if (!walk->bufferOwner || isPanelOrPage(walk))
            return nullptr;
        TrackedWindow *parent = walk->parentTracked;
        if (!parent)
            return nullptr;
        if (parent->kind == TRACKED_PANELEXPAGE)
            return walk;
    }
    return nullptr;
}

HWND findPageLevelAncestor(HWND window, HWND fallback)
{
    if (!fallback)
        fallback = window;
    TrackedWindow *found = pageLevelRecord(trackedWindowOf(window));
    return found ? found->window : fallback;
}

int setTrackedWindowShown(TrackedWindow *record, int64_t value)
{
    if (record)
        record->shown = (value & 0xFF) == 1;
    return 0;
}

// ---- Tracking ----------------------------------------------------------------------------

namespace {

// A window made directly on a page lets the page's picture show through it.
void makeTransparentOnPage(TrackedWindow *record)
{
    if (record->parentTracked && record->parentTracked->kind == TRACKED_PANELEXPAGE)
        SetWindowLongPtrW(record->window, GWL_EXSTYLE,
                          GetWindowLongPtrW(record->window, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
}

}  // namespace

// The tracking of a window being made, before its WM_NCCREATE (the creation
// hook), is finished at that message: only then does the window have its
// rectangles, and its procedure takes its extended style from the creation.
void finishTrackingAtCreation(TrackedWindow *record)
{
    record->creationPending = false;
    makeTransparentOnPage(record);
    readGeometry(record);
}

namespace {

int beginTracking(HWND window, bool creating)
{
    // The procedure is there once the toolkit has started, as the atom is.
    const WNDPROC procedure = renderFloorSeam.trackedWindowProc.load();
    if (!window || !trackWinAtom || !procedure || isMessageOnlyWindow(window) || trackedWindowOf(window))
        return 0;
    TrackedWindow *record = new (std::nothrow) TrackedWindow;
    if (!record)
        return 0;  // the window stays untracked
    record->window = window;
    record->parentWindow = GetParent(window);
    record->parentTracked = treeParentOf(window, record->parentWindow);
    classifyWindow(record);

    if (!creating)
        makeTransparentOnPage(record);

    // The property is in place before the new procedure can run.
    record->previousWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    trackedRecords().attach(window, record);
    if (!SetPropW(window, MAKEINTATOM(trackWinAtom), record)) {
        trackedRecords().detach(window);
        delete record;
        return 0;
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));

    // A PanelEx or page made before tracking started carries its record already.
    if (record->kind == TRACKED_PANELEX) {
        if ((record->panelEx = panelExOfWindow(window)))
            record->panelEx->trackedWindow = record;
    } else if (record->kind == TRACKED_PANELEXPAGE) {
        if ((record->page = pageOfWindow(window)))
            record->page->trackedWindow = record;
    }

    record->childWindow = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0;
    if (creating)
        record->creationPending = true;
    else
        readGeometry(record);
    addChild(record->parentTracked, record, GetWindow(window, GW_HWNDNEXT) == nullptr);
    if (!creating && GetWindow(window, GW_CHILD))
        adoptTrackedChildren(record);
    linkTrackedSubtree(record);
    return 0;
}

}  // namespace

int trackWindow(HWND window)
{
    return beginTracking(window, false);
}

int trackWindowAtCreation(HWND window)
{
    return beginTracking(window, true);
}

// ---- Re-parenting ---------------------------------------------------------------------------

HWND WINAPI detourSetParent(HWND child, HWND newParent)
{
    countApiHookCall(HOOK_SET_PARENT);
    TrackedWindow *record = trackedWindowOf(child);
    if (!record)
        return trampolineSetParent(child, newParent);
    TrackedWindow *oldParent = record->parentTracked;
    HWND result = trampolineSetParent(child, newParent);
    // The records follow only what the window system did: a refused call (a
    // window made its own parent or its descendant's) changes nothing.
    if (!result)
        return result;
    reparentRecord(record, newParent);
    readGeometry(record);
    linkTrackedWindow(oldParent, nullptr, nullptr);
    linkTrackedWindow(record, nullptr, nullptr);
    deleteBrush(record);
    return result;
}

// ---- Transparency and redraw suspension -----------------------------------------------------

namespace {

void setTransparentDown(TrackedWindow *record, int on)
{
    HWND window = record->window;
    LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (on == 1) {
        if (window != record->rootPanelExWindow && window != record->rootPageWindow) {
            if (!(ex & WS_EX_TRANSPARENT))
                SetWindowLongPtrW(window, GWL_EXSTYLE, ex | WS_EX_TRANSPARENT);
            if (record->kind == TRACKED_STATIC || record->kind == TRACKED_GROUP_BOX ||
                record->kind == TRACKED_SPLITTER) {
                LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
                if ((style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) != (WS_CLIPSIBLINGS | WS_CLIPCHILDREN))
                    SetWindowLongPtrW(window, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
            }
        }
    } else if (ex & WS_EX_TRANSPARENT) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_TRANSPARENT));
    }
    // Children without a record are skipped with their subtrees.
    for (TrackedWindow *child : record->children)
        setTransparentDown(child, on);
}

}  // namespace

int setControlTransparent(HWND window, int on, int depth)
{
    TrackedWindow *record = trackedWindowOf(window);
    if (depth == 0 && on == 1 && record) {
        // The whole control that sits on the page, not only the window shown.
        if (TrackedWindow *pageLevel = pageLevelRecord(record))
            record = pageLevel;
    }
    if (record)
        setTransparentDown(record, on);
    return 0;
}

namespace {

// Invalidates the window's frame and not its client area: the system then
// draws the frame (its scroll bars with it) at the window's next update, by
// itself or inside the composition's repaint of the window, without asking
// the window to paint its client area again.
void invalidateFrameOnly(TrackedWindow *record)
{
    record->barsRedrawPending = false;
    // The rectangles in client coordinates, from the record (both kept in one
    // coordinate system by the tracked-window procedure).
    const RECT &c = record->clientRect;
    RECT outer = record->windowRect;
    OffsetRect(&outer, -c.left, -c.top);
    const RECT client = {0, 0, c.right - c.left, c.bottom - c.top};
    HRGN frame = CreateRectRgnIndirect(&outer);
    HRGN inner = CreateRectRgnIndirect(&client);
    if (frame && inner && CombineRgn(frame, frame, inner, RGN_DIFF) != NULLREGION)
        RedrawWindow(record->window, nullptr, frame, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    if (frame)
        DeleteObject(frame);
    if (inner)
        DeleteObject(inner);
}

}  // namespace

int suspendTrackedRedraw(TrackedWindow *record, int flag, int nested, SuspendValidation validation)
{
    if (flag == 1) {
        if (record->suspendCount < INT8_MAX)
            record->suspendCount++;
        if (!nested && record->ownSuspendCount < INT8_MAX)
            record->ownSuspendCount++;
    } else if (record->suspendCount > 0) {
        record->suspendCount--;
        if (!nested && record->ownSuspendCount > 0)
            record->ownSuspendCount--;
        // Unpaired ends (an ancestor resumed more than it suspended) leave no
        // own suspension deeper than the whole.
        record->ownSuspendCount = std::min(record->ownSuspendCount, record->suspendCount);
        // Nothing drawn while suspended reached the buffers: none of them
        // counts as holding the window's picture any more.
        if (record->suspendCount == 0 && record->validRegion.exists())
            record->validRegion.setRect({0, 0, 0, 0});
    }
    if (!nested && (flag != 1 || validation == SuspendValidation::BothEnds)) {
        // Drops the pending paint of the outer window, client area and frame
        // in one request (a ValidateRect before it would validate a part of the same).
        RedrawWindow(record->window, nullptr, nullptr, RDW_VALIDATE | RDW_FRAME);
    }
    if (record->suspendCount == 0 && record->barsRedrawPending)
        invalidateFrameOnly(record);
    for (TrackedWindow *child : record->children)
        suspendTrackedRedraw(child, flag, 1);
    return 0;
}

int setTrackedRedraw(HWND window, int redraw, SuspendValidation validation)
{
    TrackedWindow *record = trackedWindowOf(window);
    if (record && record->bufferOwner &&
        GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(renderFloorSeam.trackedWindowProc.load()))
        return suspendTrackedRedraw(record, redraw ? 0 : 1, 0, validation);
    if (record)
        record->ownRedrawMessage = true;
    SendMessageW(window, WM_SETREDRAW, WPARAM(redraw), 0);
    if (trackedWindowOf(window) == record && record)
        record->ownRedrawMessage = false;
    return 0;
}

// ---- Size limits ---------------------------------------------------------------------------

int SetControlSizeLimits(HWND window, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    TrackedWindow *record = IsWindow(window) ? trackedWindowOf(window) : nullptr;
    if (!record)
        return 1;
    RECT r = {};
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    auto limited = [](int present, int minimum, int maximum) {
        if (minimum != 0 && present < minimum)
            return minimum;
        if (maximum != 0 && present > maximum)
            return maximum;
        return -1;
    };
    const int newWidth = limited(width, minWidth, maxWidth), newHeight = limited(height, minHeight, maxHeight);
    record->minWidth = minWidth;
    record->minHeight = minHeight;
    record->maxWidth = maxWidth;
    record->maxHeight = maxHeight;
    record->sizeLimitsOn = true;
    if (newWidth >= 0 || newHeight >= 0)
        SetWindowPos(window, nullptr, 0, 0, newWidth >= 0 ? newWidth : width, newHeight >= 0 ? newHeight : height,
                     SWP_NOMOVE);
    return 1;
}
