// explorerbar.cpp - ExplorerBar: a vertical bar of collapsible groups, each a
// toggle header and a panel of item buttons, with the eased group animation
// and the skin application.
//
// Design note
// -----------
// The bar is a PanelEx with one page that holds, per group, a header (a toggle
// ButtonEx) and the group panel (a PanelEx whose page holds the item
// ButtonEx controls). The layout stacks headers and panels at the panels'
// present heights; items hang from their panel's bottom edge, so a panel
// that shrinks slides its content up under the header. The group's page
// slides with the items rather than being sized to the panel (layoutItems).
//
// Animation. A header click flips the group's flag and starts its animation
// with the group as first and the bar as second user value, so the animation
// thread gathers the animating groups of one bar into one group of calls per
// tick: each frame leaves its panel's new height in the group record (under
// the bar's lock), and the render call (render thread) leaves one layout and
// one refresh of the bar to the render paint of its tree, which the render
// thread sends at the end of the frame: the user-interface thread lays the
// bar out through its WM_SIZE and paints in that one message. The layout
// takes the heights and places every header and panel in one pass, so a
// moving panel is sized and moved by one call, and no window is moved across
// threads (each such move would be a message sent to the user-interface
// thread and waited for). A render that comes after the next tick has begun
// applies the latest heights: no frame is left behind.
//
// Placement. Under Wine every window moved costs several sent messages and
// server round trips, so a layout moves only what changes: a window already
// at its place, whose z-order position is already the one the layout would
// give it (the tracking's records say both), is left out, and no move asks
// for WM_CHILDACTIVATE. Each move is one SetWindowPos without redraw or
// erase (the bar's refresh paints what moved): a window-position batch
// costs two more server round trips, and a resize without SWP_DEFERERASE
// one more for the parent's erase, which paints nothing here. A new item is made at the bottom of its siblings,
// where the layout's z-order wants the last item; a new group's header and
// panel go on top. Adding a group or an item thus moves the new windows and
// those below them, never the whole bar, and the new group alone takes the
// group look (the others hold it already).
//
// Lifetime. The render thread waits for the user-interface thread's render
// paint, so that thread must never wait for the threads while it destroys a
// bar; the layout left to that paint finds the bar by its window. At
// WM_DESTROY the bar is marked dying (phases under way touch nothing from
// then on) and each group's animation is stopped without waiting; the record
// is freed when the threads report the last of them released, or at
// WM_NCDESTROY when none was running.
//
// Sections: records and look-up / creation, groups and items / the bar's
// procedures / the group animation / skin application.
#include "controls/explorerbar.h"
#include "controls/skin_looks.h"
#include "core/control_ids.h"
#include "render/threads/animation_thread.h"
#include "render/containers/panelex.h"
#include "render/records/window_records.h"
#include "render/tracking/window_tracking.h"
#include "runtime/image.h"
#include "skin/builtin_skins.h"
#include "skin/skin_tree.h"
#include "controls/control_lifecycle.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

// ---- Records and look-up -------------------------------------------------------------------

namespace {

WindowRecords<ExplorerBar> &barRecords()
{
    static auto *records = new WindowRecords<ExplorerBar>;
    return *records;
}

WindowRecords<ExplorerBarGroup> &groupRecords()
{
    static auto *records = new WindowRecords<ExplorerBarGroup>;
    return *records;
}

INT_PTR asValue(HWND window)
{
    return reinterpret_cast<INT_PTR>(window);
}

ExplorerBar *barOfCallbackWindow(HWND window)
{
    if (ExplorerBar *bar = barRecords().find(window))
        return bar;
    return barRecords().find(GetParent(window));
}

ExplorerBarGroup *groupOfCallbackWindow(HWND window)
{
    if (ExplorerBarGroup *group = groupRecords().find(window))
        return group;
    return groupRecords().find(GetParent(window));
}

void refreshBar(ExplorerBar *bar)
{
    RefreshPanelEx(asValue(bar->window), nullptr, 0);
}

// Lays the bar out through its own WM_SIZE. The message carries the real
// client size: the tracking of the bar's window takes a WM_SIZE's size as the
// window's, and a size of 0 would leave the bar unable to repaint.
void sendBarLayout(ExplorerBar *bar)
{
    RECT client = {};
    GetClientRect(bar->window, &client);
    SendMessageW(bar->window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

int clientHeight(HWND window)
{
    RECT r = {};
    GetClientRect(window, &r);
    return r.bottom;
}

// The panel height to give a group at the next layout.
void setPendingHeight(ExplorerBarGroup *group, int64_t height)
{
    rt::MutexLock hold(group->bar->heightLock);
    group->pendingHeight = height;
}

void applyGroupLook(ExplorerBar *bar, ExplorerBarGroup *group);
void layoutItems(ExplorerBarGroup *group);

}  // namespace

ExplorerBar *getExplorerBar(INT_PTR value)
{
    return barRecords().find(controlWindowFromValue(int64_t(value)));
}

ExplorerBarGroup *explorerBarGroupAt(ExplorerBar *bar, int64_t index)
{
    if (!bar || index < -1)
        return nullptr;
    if (index == -1)
        return bar->groups.count() ? &*std::prev(bar->groups.end()) : nullptr;
    for (ExplorerBarGroup &group : bar->groups)
        if (index-- == 0)
            return &group;
    return nullptr;
}

int64_t explorerBarGroupHeight(const ExplorerBar *bar, int64_t n)
{
    const int64_t height = int64_t(bar->groupMargin.top) + bar->groupMargin.bottom +
                           n * (bar->itemHeight + bar->itemPadding.top + bar->itemPadding.bottom) -
                           bar->itemPadding.bottom;
    return height < bar->headerHeight ? bar->headerHeight : height;
}

// ---- Creation, groups and items -------------------------------------------------------------

INT_PTR CreateExplorerBar(HWND parent, INT_PTR id, int x, int y, int width, int height, INT_PTR skin)
{
    if (!IsWindow(parent))
        return 0;
    ControlIdEntry *entry = allocateControlId(int64_t(id));
    if (!entry)
        return 0;
    const int64_t barId = entry->id;
    // A built-in skin the system refused images or fonts of (its GDI table
    // full) is not kept: the bar would lack them for good.
    const long refusedBefore = rt::systemRefusals();
    if (skin == UISTYLE_OFFICE2007) {
        createDefaultSkin(L"office2007xbarskin");
        skin = office2007XBarSkin;
    } else if (skin == 0 || !IsSkin(skin)) {
        createDefaultSkin(L"sysxbarskin");
        skin = sysXBarSkin;
    }
    if (rt::systemRefusals() != refusedBefore) {
        releaseControlId(barId);
        return 0;
    }

    // Every failure from here on gives the ID back and frees what was made.
    const INT_PTR panel = CreatePanelEx(Ostrel_Any, parent, x, y, width, height, explorerBarWindowProc);
    HWND window = panel ? GetPanelExWindow(panel, -1) : nullptr;
    HWND page =
        window ? AddPanelExPageWithImage(asValue(window), 0, nullptr, 0, 0, 0, 0, PANELEXPAGE_NOAUTOPARENT) : nullptr;
    ExplorerBar *bar = page ? new (std::nothrow) ExplorerBar : nullptr;
    if (bar) {
        barRecords().attach(window, bar);
        if (!SetPropW(window, MAKEINTATOM(explorerBarAtom), bar)) {
            barRecords().detach(window);
            delete bar;
            bar = nullptr;
        }
    }
    if (!bar) {
        if (window)
            FreePanelEx(asValue(window));
        releaseControlId(barId);
        return 0;
    }
    // The page grows a vertical bar when its content is taller than the bar, never a horizontal one.
    SetPanelExPageScrolling(asValue(window), 0, PANELEX_AUTOSCROLL | AUTOSCROLL_NOHORIZONTAL, 1);
    bar->id = int32_t(barId);
    bar->threadId = GetCurrentThreadId();
    bar->window = window;
    bar->page = page;
    bar->skin = skin;
    entry->window.store(window);
    if (!SetExplorerBarSkin(asValue(window), skin, L"", 0)) {
        createDefaultSkin(L"sysxbarskin");
        SetExplorerBarSkin(asValue(window), sysXBarSkin, L"", 0);
    }
    if (rt::systemRefusals() != refusedBefore) {
        DestroyWindow(window);
        return 0;
    }
    return id == Ostrel_Any ? INT_PTR(barId) : asValue(window);
}

INT_PTR AddExplorerBarGroupWithImages(INT_PTR barValue, const wchar_t *title, HANDLE normal, HANDLE hot, HANDLE pressed,
                                      HANDLE selected, HANDLE selectedHot, HANDLE selectedPressed, HANDLE disabled,
                                      BYTE flags)
{
    ExplorerBar *bar = getExplorerBar(barValue);
    if (!bar)
        return 0;
    const INT_PTR panelValue = CreatePanelEx(Ostrel_Any, bar->page, 0, 0, 0, 0, explorerBarGroupWindowProc);
    HWND panel = panelValue ? GetPanelExWindow(panelValue, -1) : nullptr;
    if (!panel)
        return 0;
    HWND panelPage = AddPanelExPageWithImage(asValue(panel), 0, nullptr, 0, 0, 0, 0, PANELEXPAGE_NOAUTOPARENT);
    const INT_PTR headerId = panelPage
                                 ? CreateToggleButtonEx(bar->page, Ostrel_Any, 0, 0, 0, 0, title, normal, hot, pressed,
                                                        selected, selectedHot, selectedPressed, disabled, -1)
                                 : 0;
    HWND header = headerId ? GetButtonExHandle(INT32(headerId)) : nullptr;
    // The header's look before the group joins the bar: a look the system
    // refused images of (its GDI table full, the glyph's list) makes no group.
    const long refusedBefore = rt::systemRefusals();
    if (header && !SetButtonExSkin(asValue(header), bar->skin, L"explorerbar group header", 0) &&
        rt::systemRefusals() != refusedBefore) {
        FreeButtonEx(asValue(header));
        header = nullptr;
    }
    ExplorerBarGroup *group = nullptr;
    if (header) {
        try {
            ExplorerBarGroup made;
            made.title = title ? title : L"";
            group = &bar->groups.append(std::move(made));
        } catch (const std::bad_alloc &) {
            group = nullptr;
        }
    }
    if (!group) {
        if (header)
            FreeButtonEx(asValue(header));
        FreePanelEx(asValue(panel));
        return 0;
    }
    group->bar = bar;
    group->headerWindow = header;
    group->headerId = headerId;
    group->panel = panel;
    group->panelPage = panelPage;
    group->animationId = -1;
    if (PanelExPage *pageRecord = pageOfWindow(panelPage))
        pageRecord->placedByControl = true;  // placed by layoutItems
    int64_t height = explorerBarGroupHeight(bar, 0);
    if (flags) {
        group->collapsed = 1;
        group->fullHeight = height;
        height = 0;
        SetButtonExToggleState(asValue(header), BUTTONEX_TOGGLE_ON);
    }
    groupRecords().attach(panel, group);
    SetPropW(panel, MAKEINTATOM(explorerBarAtom), group);

    applyGroupLook(bar, group);
    setPendingHeight(group, height);
    sendBarLayout(bar);
    refreshBar(bar);
    return headerId;
}

INT_PTR AddExplorerBarGroup(INT_PTR bar, const wchar_t *title, BYTE flags)
{
    return AddExplorerBarGroupWithImages(bar, title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         flags);
}

INT_PTR AddExplorerBarItemWithImages(INT_PTR barValue, INT64 groupIndex, INT32 itemId, const wchar_t *text,
                                     HANDLE normal, HANDLE hot, HANDLE pressed, HANDLE disabled)
{
    ExplorerBar *bar = getExplorerBar(barValue);
    ExplorerBarGroup *group = explorerBarGroupAt(bar, groupIndex);
    if (!group)
        return 0;
    const auto used = [&](int32_t candidate) {
        for (const ExplorerBarItem &item : group->items)
            if (item.itemId == candidate)
                return true;
        return false;
    };
    const bool allocated = itemId == -1;
    if (allocated) {
        // Unique within the group: the command range is far larger than any group.
        do
            itemId = int32_t(allocateCommandId());
        while (used(itemId));
    } else if (used(itemId)) {
        return 0;
    }
    const INT_PTR buttonId =
        CreateButtonEx(group->panelPage, Ostrel_Any, 0, 0, 0, 0, text, normal, hot, pressed, disabled, -1);
    HWND button = buttonId ? GetButtonExHandle(INT32(buttonId)) : nullptr;
    if (!button)
        return 0;
    // The item's look before it joins the group: a look the system refused
    // state images of (its GDI table full) makes no item.
    if (!SetButtonExSkin(asValue(button), bar->skin, L"explorerbar group item", 1) && IsSkin(bar->skin)) {
        FreeButtonEx(asValue(button));
        return 0;
    }
    try {
        group->items.append(ExplorerBarItem{itemId, int32_t(buttonId), button});
    } catch (const std::bad_alloc &) {
        FreeButtonEx(asValue(button));
        return 0;
    }
    int64_t height = explorerBarGroupHeight(bar, int64_t(group->items.count()));
    if (group->collapsed) {
        group->fullHeight = height;
        height = 0;
    }
    setPendingHeight(group, height);
    sendBarLayout(bar);
    // A panel whose size stayed (a collapsed group) had no WM_SIZE to place the item.
    layoutItems(group);
    refreshBar(bar);
    return allocated ? INT_PTR(itemId) : asValue(button);
}

INT_PTR AddExplorerBarItem(INT_PTR bar, INT64 group, INT32 itemId, const wchar_t *text)
{
    return AddExplorerBarItemWithImages(bar, group, itemId, text, nullptr, nullptr, nullptr, nullptr);
}

int GetExplorerBarGroupState(INT_PTR bar, INT64 group)
{
    ExplorerBarGroup *found = explorerBarGroupAt(getExplorerBar(bar), group);
    return found && found->collapsed ? 1 : 0;
}

int IsExplorerBarGroup(INT_PTR bar, INT64 group, BYTE unused)
{
    (void)unused;
    return explorerBarGroupAt(getExplorerBar(bar), group) ? 1 : 0;
}

INT_PTR GetExplorerBarSkin(INT_PTR bar)
{
    ExplorerBar *found = getExplorerBar(bar);
    return found ? found->skin : 0;
}

HWND GetExplorerBarHandle(INT32 id)
{
    ExplorerBar *found = getExplorerBar(id);
    return found ? found->window : nullptr;
}

int FreeExplorerBar(INT_PTR bar)
{
    ExplorerBar *found = getExplorerBar(bar);
    if (!found)
        return 0;
    DestroyWindow(found->window);
    return 1;
}

// ---- The bar's procedures --------------------------------------------------------------------

namespace {

// A window and where a layout puts it, in its parent's client coordinates.
struct Placement {
    HWND window;
    RECT rect;
};

// True when the first `keep` windows of the list may stay where they are in
// the z-order: once the rest of the list is stacked on top, in list order,
// they lie below it in reverse list order, above every other child, as the
// whole list deferred with HWND_TOP would leave them. `order` is the parent's
// children, topmost first; `index` gives each listed record's place in the list.
bool keepsZOrder(const std::vector<TrackedWindow *> &order,
                 const std::unordered_map<const TrackedWindow *, size_t> &index, size_t keep)
{
    size_t expected = keep;
    for (const TrackedWindow *child : order) {
        if (expected == 0)
            return true;
        const auto found = index.find(child);
        if (found != index.end() && found->second >= keep)
            continue;  // stacked on top by the layout
        if (found == index.end() || found->second != expected - 1)
            return false;
        --expected;
    }
    return expected == 0;
}

// Places the windows (children of one parent) as moving each in list order
// with insert-after HWND_TOP and SWP_NOREDRAW would, leaving out what that
// would not change: a window at its rectangle whose z-order position is
// already the one it would get. Positions and z-order come from the
// tracking's records; windows it does not know are all moved.
void placeWindows(HWND parent, const std::vector<Placement> &list)
{
    const size_t n = list.size();
    std::vector<TrackedWindow *> records(n, nullptr);
    TrackedWindow *parentRecord = trackedWindowOf(parent);
    bool known = parentRecord != nullptr;
    for (size_t i = 0; known && i < n; ++i) {
        records[i] = trackedWindowOf(list[i].window);
        known = records[i] && records[i]->parentTracked == parentRecord;
    }
    size_t keep = 0;
    if (known && n) {
        std::unordered_map<const TrackedWindow *, size_t> index;
        index.reserve(n);
        for (size_t i = 0; i < n; ++i)
            index.emplace(records[i], i);
        const std::vector<TrackedWindow *> &order = trackedChildrenInOrder(parentRecord);
        // Mostly the whole list, or all but the windows just added, keeps its order.
        for (keep = n; keep > 0 && !keepsZOrder(order, index, keep); --keep) {
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const RECT &r = list[i].rect;
        UINT flags = SWP_NOREDRAW | SWP_NOACTIVATE | SWP_DEFERERASE;
        if (i < keep) {
            if (EqualRect(&records[i]->windowRect, &r))
                continue;
            flags |= SWP_NOZORDER;
        }
        SetWindowPos(list[i].window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    }
}

RECT rectAt(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return RECT{LONG(x), LONG(y), LONG(x + width), LONG(y + height)};
}

void layoutBar(ExplorerBar *bar)
{
    RECT client = {};
    GetClientRect(bar->window, &client);
    int64_t W = client.right;
    const INT_PTR window = asValue(bar->window);
    if (GetPanelExPageAttribute(window, 0, PANELEX_VSCROLL) == 1) {
        RECT scroll = {};
        GetClientRect(reinterpret_cast<HWND>(GetPanelExPageAttribute(window, 0, PANELEX_VSCROLLBAR)), &scroll);
        W -= scroll.right;
    }
    const int64_t X = int64_t(bar->margin.left) + bar->groupPadding.left;
    int64_t Y = bar->margin.top;
    const int64_t width = W - bar->margin.left - bar->margin.right - bar->groupPadding.left - bar->groupPadding.right;
    if (!bar->groups.count())
        return;
    std::vector<Placement> places;
    places.reserve(2 * bar->groups.count());
    {
        rt::MutexLock hold(bar->heightLock);
        for (ExplorerBarGroup &group : bar->groups) {
            Y += bar->groupPadding.top;
            places.push_back({group.headerWindow, rectAt(X, Y, width, bar->headerHeight)});
            Y += bar->headerHeight;
            // A height an animation frame or an addition left for this layout, else the present one.
            const int64_t panelHeight = group.pendingHeight >= 0 ? group.pendingHeight : clientHeight(group.panel);
            group.pendingHeight = -1;
            places.push_back({group.panel, rectAt(X, Y, width, panelHeight)});
            Y += panelHeight + bar->groupPadding.bottom;
        }
    }
    placeWindows(bar->page, places);
}

// Places the group's page and its items. The page is not sized to the panel
// but slides inside it: its bottom lies on the panel's bottom, and it is as
// tall as the group at full height (or as the panel, when that is taller).
// Items hang from the page's bottom, so they lie where hanging from the
// panel's bottom puts them, and while an animation grows and shrinks the
// panel they keep their places on the page: each frame moves the page once
// instead of sizing it and moving every item. Nothing shows of this: a page
// draws its looks over its PanelEx's client area, and the panel clips the
// page and the items above its top edge.
void layoutItems(ExplorerBarGroup *group)
{
    const ExplorerBar *bar = group->bar;
    RECT client = {};
    GetClientRect(group->panel, &client);
    const int64_t W = client.right, H = client.bottom;
    const int64_t P = std::max(H, explorerBarGroupHeight(bar, int64_t(group->items.count())));
    placeWindows(group->panel, {{group->panelPage, rectAt(0, H - P, W, P)}});
    if (!group->items.count())
        return;
    const int64_t X = int64_t(bar->groupMargin.left) + bar->itemPadding.left;
    const int64_t width =
        W - bar->groupMargin.left - bar->groupMargin.right - bar->itemPadding.left - bar->itemPadding.right;
    int64_t Y = P - bar->groupMargin.bottom;
    std::vector<Placement> places;
    places.reserve(group->items.count());
    bool last = true;
    for (auto it = group->items.end(); it != group->items.begin();) {
        --it;
        if (!last)
            Y -= bar->itemPadding.bottom;
        last = false;
        Y -= bar->itemHeight;
        places.push_back({it->buttonWindow, rectAt(X, Y, width, bar->itemHeight)});
    }
    placeWindows(group->panelPage, places);
}

// Shows a group at the end of its animation at once: the path when the
// animation thread cannot take the animation.
void settleGroup(ExplorerBarGroup *group)
{
    setPendingHeight(group, group->collapsed ? 0 : explorerBarGroupHeight(group->bar, group->items.count()));
    SetPanelExPageOpacity(asValue(group->panel), 0, group->collapsed ? 0 : 255, 1);
    layoutBar(group->bar);
    refreshBar(group->bar);
}

LRESULT onBarCommand(ExplorerBar *bar, WPARAM wParam)
{
    if (HIWORD(wParam) != 0)
        return 0;
    const int64_t clicked = LOWORD(wParam);
    for (ExplorerBarGroup &group : bar->groups) {
        if (group.headerId != clicked)
            continue;
        group.collapsed = group.collapsed ? 0 : 1;
        const int id = StartAnimation(group.panel, group.animationId, 60, 0, explorerBarGroupAnimationProc,
                                      INT64(reinterpret_cast<INT_PTR>(&group)), INT64(reinterpret_cast<INT_PTR>(bar)));
        if (id >= 0)
            group.animationId = id;
        else
            settleGroup(&group);
        return 1;
    }
    for (ExplorerBarGroup &group : bar->groups)
        for (const ExplorerBarItem &item : group.items)
            if (item.buttonId == clicked) {
                PostMessageW(GetParent(bar->window), WM_COMMAND, WPARAM(uint32_t(item.itemId)), 0);
                return 1;
            }
    return 0;
}

void onBarSkinChanged(ExplorerBar *bar, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR window = asValue(bar->window);
    if (lParam == 0) {
        if (GetSkinAutoUpdate(bar->skin) == 1)
            SetExplorerBarSkin(window, bar->skin, L"", 2);
    } else if (wParam == 0) {
        if (lParam == bar->skin && GetSkinAutoUpdate(bar->skin) == 1)
            SetExplorerBarSkin(window, lParam, L"", 1);
    } else if (GetSkinAutoUpdate(bar->skin) == 1) {
        SetExplorerBarSkin(window, lParam, L"", 1);
    }
}

// Frees the record once no thread holds it.
void freeBarRecord(ExplorerBar *bar)
{
    delete bar;
}

// WM_DESTROY: phases under way stop touching the bar, and each animation is
// stopped without waiting (the render thread may be sending to this thread).
void onBarDestroy(ExplorerBar *bar)
{
    bar->dying.store(1);
    for (ExplorerBarGroup &group : bar->groups)
        stopAnimationForRelease(bar->release, group.animationId);
}

void onBarNcDestroy(ExplorerBar *bar)
{
    RemovePropW(bar->window, MAKEINTATOM(explorerBarAtom));
    barRecords().detach(bar->window);
    releaseControlId(bar->id);
    releaseAfterAnimations(bar->release, bar, [](void *record) { freeBarRecord(static_cast<ExplorerBar *>(record)); });
}

}  // namespace

LRESULT CALLBACK explorerBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ExplorerBar *bar = barOfCallbackWindow(window);
    if (!bar)
        return 0;
    switch (message) {
    case WM_SIZE:
        if (window == bar->window)
            layoutBar(bar);
        return 0;
    case WM_COMMAND:
        return onBarCommand(bar, wParam);
    case WM_SKINCHANGED:
        // The container passes it with its own window, then with the page's: one application.
        if (window == bar->window)
            onBarSkinChanged(bar, wParam, lParam);
        return 0;
    case WM_DESTROY:
        if (window == bar->window)
            onBarDestroy(bar);
        return 0;
    case WM_NCDESTROY:
        if (window == bar->window)
            onBarNcDestroy(bar);
        return 0;
    default:
        return 0;
    }
}

LRESULT CALLBACK explorerBarGroupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ExplorerBarGroup *group = groupOfCallbackWindow(window);
    if (!group)
        return 0;
    switch (message) {
    case WM_SIZE:
        if (window == group->panel)
            layoutItems(group);
        break;
    case WM_NCDESTROY:
        if (window == group->panel) {
            RemovePropW(window, MAKEINTATOM(explorerBarAtom));
            groupRecords().detach(window);
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---- The group animation ------------------------------------------------------------------------
//
// The panel's bottom edge moves to its target by a step that starts at 2
// pixels and is then an eighth of the distance left (at least 1 pixel); the
// page's opacity follows the visible share of the full height.

namespace {

void startGroupAnimation(ExplorerBarGroup *group)
{
    group->fullHeight = explorerBarGroupHeight(group->bar, int64_t(group->items.count()));
    RECT r = {};
    GetClientRect(group->panel, &r);
    MapWindowPoints(group->panel, GetParent(group->panel), reinterpret_cast<POINT *>(&r), 2);
    group->panelRect = r;
    group->edge = r.bottom;
    group->target = group->collapsed ? double(r.top) : double(r.top) + double(group->fullHeight);
    group->step = 2;
}

INT_PTR groupFrame(ExplorerBarGroup *group)
{
    const double full = group->fullHeight > 0 ? double(group->fullHeight) : 1.0;
    bool done = false;
    if (group->target > group->edge) {
        group->edge += group->step;
        group->opacity = 255.0 - std::fabs(group->edge - group->target) * 255.0 / full;
        if (!(group->target > group->edge)) {
            group->edge = group->target;
            group->opacity = 255;
            done = true;
        }
    } else {
        group->edge -= group->step;
        group->opacity = std::fabs(group->edge - group->target) * 255.0 / full;
        if (group->target >= group->edge) {
            group->edge = group->target;
            group->opacity = 0;
            done = true;
        }
    }
    group->step = std::fabs(group->edge - group->target) / 8.0;
    if (group->step < 1)
        group->step = 1;

    // The panel's new height waits for the render call's layout, which gives
    // it and places every header and panel below in one pass.
    setPendingHeight(group, int64_t(std::nearbyint(group->edge - group->panelRect.top)));
    SetPanelExPageOpacity(asValue(group->panel), 0, int(std::nearbyint(group->opacity)), 1);
    return done ? 1 : 0;
}

// The bar's layout and refresh as the render paint of its tree runs them, on
// the user-interface thread, right before it paints.
void layoutBarBeforeRenderPaint(HWND window)
{
    ExplorerBar *bar = barRecords().find(window);
    if (!bar || bar->dying.load())
        return;
    sendBarLayout(bar);
    refreshBar(bar);
}

// The render call leaves the layout and the refresh to the render paint that
// the render thread sends at the end of this frame: the user-interface thread
// lays the bar out and paints it in one message, where a layout sent on its
// own was one more message to send, and one more turn of that thread's queue
// before the paint. Called on the user-interface thread (or where the tree is
// not in render mode), it lays out and refreshes at once.
void renderBar(ExplorerBar *bar)
{
    if (bar->dying.load())
        return;
    if (GetCurrentThreadId() != bar->threadId && queueWorkBeforeRenderPaint(bar->window, layoutBarBeforeRenderPaint))
        return;
    RECT client = {};
    GetClientRect(bar->window, &client);
    SendNotifyMessageW(bar->window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    refreshBar(bar);
}

}  // namespace

INT_PTR CALLBACK explorerBarGroupAnimationProc(INT64 animationId, int phase, INT64 groupValue, INT64 barValue)
{
    (void)animationId;
    auto *group = reinterpret_cast<ExplorerBarGroup *>(INT_PTR(groupValue));
    auto *bar = reinterpret_cast<ExplorerBar *>(INT_PTR(barValue));
    if (!group || !bar)
        return 0;
    // A bar on its way out: nothing more is moved; a frame ends its animation.
    if (bar->dying.load())
        return phase == ANIMATION_FRAME ? 1 : 0;
    switch (phase) {
    case ANIMATION_STARTED:
        startGroupAnimation(group);
        return 0;
    case ANIMATION_FRAME:
        return groupFrame(group);
    case ANIMATION_RENDER:
        renderBar(bar);
        return 0;
    default:
        return 0;
    }
}

// ---- Skin application ---------------------------------------------------------------------------

namespace {

void applyLook(HWND container, const PageLook &look, const BorderInsetsCarry &carry)
{
    const RECT slice = {carry.insets[0], carry.insets[1], carry.insets[2], carry.insets[3]};
    applyPageLook(asValue(container), look, carry.set ? &slice : nullptr, nullptr);
}

// The group look of the bar's skin and component on one new group's panel,
// as the bar's skin application gives it to every group.
void applyGroupLook(ExplorerBar *bar, ExplorerBarGroup *group)
{
    SkinTreeLock lock;
    if (!IsSkin(bar->skin))
        return;
    const std::wstring component = bar->component.empty() ? std::wstring(L"explorerbar") : bar->component;
    const StateReader read{bar->skin, component, L"normal"};
    PageLook look;
    BorderInsetsCarry carry;
    readPageLook(read, L"group ", look, carry, -1);
    applyLook(group->panel, look, carry);
}

}  // namespace

int SetExplorerBarSkin(INT_PTR barValue, INT_PTR skin, const wchar_t *componentText, BYTE flags)
{
    ExplorerBar *bar = getExplorerBar(barValue);
    if (!bar)
        return 0;
    std::wstring component = componentText ? componentText : L"";
    {
        SkinTreeLock lock;
        if (!IsSkin(skin))
            return 0;
        if (component.empty())
            component = bar->component;
        if (component.empty())
            component = L"explorerbar";
        const StateReader read{skin, component, L"normal"};
        const auto insets = [&](const wchar_t *property) {
            ExplorerBarInsets i;
            i.top = int32_t(read.number(property, L"top"));
            i.left = int32_t(read.number(property, L"left"));
            i.bottom = int32_t(read.number(property, L"bottom"));
            i.right = int32_t(read.number(property, L"right"));
            return i;
        };
        const ExplorerBarInsets margin = insets(L"margin"), groupPadding = insets(L"group padding"),
                                groupMargin = insets(L"group margin"), itemPadding = insets(L"item padding");
        int64_t headerHeight = readTextInteger(read.text(L"header height"));
        int64_t itemHeight = readTextInteger(read.text(L"item height"));
        if (headerHeight == 0)
            headerHeight = 25;
        if (itemHeight == 0)
            itemHeight = 22;

        PageLook look;
        BorderInsetsCarry carry;
        readPageLook(read, L"", look, carry, -1);
        applyLook(bar->window, look, carry);
        bar->margin = margin;
        bar->groupPadding = groupPadding;
        bar->groupMargin = groupMargin;
        bar->itemPadding = itemPadding;
        bar->headerHeight = headerHeight;
        bar->itemHeight = itemHeight;

        PageLook groupLook;
        BorderInsetsCarry groupCarry;  // the group look starts again without insets
        readPageLook(read, L"group ", groupLook, groupCarry, -1);
        for (ExplorerBarGroup &group : bar->groups) {
            applyLook(group.panel, groupLook, groupCarry);
            if (flags == 2)
                continue;
            SetButtonExSkin(asValue(group.headerWindow), skin, L"explorerbar group header", 1);
            for (const ExplorerBarItem &item : group.items)
                SetButtonExSkin(asValue(item.buttonWindow), skin, L"explorerbar group item", 1);
        }
        try {
            bar->component = component;
        } catch (const std::bad_alloc &) {
        }
        bar->skin = skin;
    }
    if (flags == 0)
        refreshBar(bar);
    return 1;
}
