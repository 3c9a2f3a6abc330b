// panelex_page.cpp - the pages of a PanelEx: adding, inserting, freeing and
// showing them, and panelExPageWindowProc, which paints the outermost page,
// routes the page's messages to the container's user callback and on to the
// container's parent, cuts static controls a background brush from the
// off-screen buffer, and lays out rebars hosted on the page.
//
// Design note
// -----------
// Page records live in the elements of their container's `pages` list; a
// page window's WM_NCDESTROY removes its element, so walks that destroy pages
// first collect the windows. The current page follows the page order when it
// is destroyed: the next page, else the previous one.
//
// The paint of the root page takes the dirty state over at its start and
// paints all of it (render/containers/dirty_region.cpp): in render mode the collected
// region is added to the window's update region first, so a paint the window
// system asks for does not drop areas it did not know about.
#include "render/containers/panelex.h"
#include "core/border_images.h"
#include "runtime/selected_object.h"
#include "core/toolkit.h"
#include "render/containers/dirty_region.h"
#include "render/looks/page_looks.h"
#include "render/tracking/floor_seam.h"
#include "render/containers/render_seam.h"
#include "render/tracking/window_tracking.h"
#include "runtime/current_parent.h"
#include "render/records/window_records.h"
#include "render/start/render_lifecycle.h"
#include "runtime/destroy_messages.h"
#include "runtime/image.h"
#include <vector>

PanelExPage *pageInsertPosition = nullptr;

namespace {

void registerPageClass()
{
    if (panelExPageClassName[0])
        return;
    lstrcpyW(panelExPageClassName, L"Ostrel_PanelExPage");
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = panelExPageWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = panelExPageClassName;
    RegisterClassExW(&wc);
}

}  // namespace

// ---- Looking pages up -----------------------------------------------------------------

int pageIndex(PanelEx *panel, const PanelExPage *page)
{
    int index = 0;
    for (PanelExPage &each : panel->pages) {
        if (&each == page)
            return index;
        ++index;
    }
    return -1;
}

// ---- Adding pages ---------------------------------------------------------------------

namespace {

HWND addPage(PanelEx *panel, INT_PTR background, HANDLE image, int x, int y, int width, int height, int flags,
             bool withImage)
{
    registerPageClass();
    const bool first = panel->currentPage == nullptr;
    // The layer's image first: a copy the system refused (its GDI table full)
    // makes no page, as the caller's image may be gone before it could be
    // copied again.
    HIMAGELIST imageList = nullptr;
    int imageWidth = width, imageHeight = height;
    if (withImage && image) {
        const long refusedBefore = rt::systemRefusals();
        imageList = makePageImageList(image, &imageWidth, &imageHeight, (flags & PANELEXPAGE_MASKED) != 0, false);
        if (rt::systemRefusals() != refusedBefore) {
            if (imageList)
                ImageList_Destroy(imageList);
            return nullptr;
        }
    }
    HWND window = CreateWindowExW(WS_EX_TRANSPARENT | WS_EX_CONTROLPARENT, panelExPageClassName, nullptr,
                                  WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, panel->width, panel->height,
                                  panel->window, nullptr, GetModuleHandleW(nullptr), nullptr);
    PanelExPage *page = nullptr;
    if (window)
        page = pageInsertPosition ? panel->pages.insertBefore(pageInsertPosition) : &panel->pages.append();
    if (!page) {
        if (window)
            DestroyWindow(window);
        if (imageList)
            ImageList_Destroy(imageList);
        return nullptr;
    }
    page->window = window;
    page->panelExWindow = panel->window;
    page->panelEx = panel;
    page->background = background;
    page->backgroundFill = holdLayerFill(background);
    page->secondBackground = -1;
    page->borderImages = createImageSet();
    page->opacity = 255;
    if (withImage) {
        page->flags = uint32_t(flags);
        if (image) {
            page->image = imageList;
            page->imageX = x;
            page->imageY = y;
            page->imageWidth = imageWidth;
            page->imageHeight = imageHeight;
        }
    }
    if (first)
        panel->currentPage = page;

    pageRecords().attach(window, page);
    SetPropW(window, MAKEINTATOM(panelExPageAtom), page);
    if (TrackedWindow *record = trackedWindowOf(window)) {
        record->page = page;
        page->trackedWindow = record;
    }
    if (!(flags & PANELEXPAGE_NOAUTOPARENT))
        rt::setCurrentParent(window);
    if (first) {
        ShowWindow(window, SW_SHOW);
        ShowWindow(panel->window, SW_SHOW);
    }
    return window;
}

HWND insertPage(INT_PTR panelArgument, INT_PTR position, INT_PTR background, HANDLE image, int x, int y, int width,
                int height, int flags, bool withImage)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel)
        return nullptr;
    PanelExPage *before = nullptr;
    if (position != -1 && !(before = findPanelExPage(panel, position)))
        return nullptr;
    pageInsertPosition = before;
    HWND window = addPage(panel, background, image, x, y, width, height, flags, withImage);
    pageInsertPosition = nullptr;
    return window;
}

}  // namespace

HWND AddPanelExPage(INT_PTR panelArgument, INT_PTR background)
{
    PanelEx *panel = getPanelEx(panelArgument);
    return panel ? addPage(panel, background, nullptr, 0, 0, 0, 0, 0, false) : nullptr;
}

HWND AddPanelExPageWithImage(INT_PTR panelArgument, INT_PTR background, HANDLE image, int x, int y, int width,
                             int height, int flags)
{
    PanelEx *panel = getPanelEx(panelArgument);
    return panel ? addPage(panel, background, image, x, y, width, height, flags, true) : nullptr;
}

HWND InsertPanelExPage(INT_PTR panelArgument, INT_PTR position, INT_PTR background)
{
    return insertPage(panelArgument, position, background, nullptr, 0, 0, 0, 0, 0, false);
}

HWND InsertPanelExPageWithImage(INT_PTR panelArgument, INT_PTR position, INT_PTR background, HANDLE image, int x, int y,
                                int width, int height, int flags)
{
    return insertPage(panelArgument, position, background, image, x, y, width, height, flags, true);
}

// ---- Freeing and showing pages -------------------------------------------------------------

int FreePanelExPage(INT_PTR panelArgument, int index)
{
    PanelEx *panel = getPanelEx(panelArgument);
    if (!panel)
        return 0;
    if (index == -1) {
        panel->currentPage = nullptr;
        // Each destruction removes its element: take the windows first.
        std::vector<HWND> windows;
        for (PanelExPage &page : panel->pages)
            windows.push_back(page.window);
        for (HWND window : windows)
            DestroyWindow(window);
        return 1;
    }
    int at = 0;
    for (PanelExPage &page : panel->pages) {
        if (at++ == index) {
            DestroyWindow(page.window);
            return 1;
        }
    }
    return 0;
}

namespace {

void hideIfVisible(HWND window)
{
    if (window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(window, SW_HIDE);
}

int showPage(PanelEx *panel, PanelExPage *page)
{
    if (PanelExPage *old = panel->currentPage) {
        ShowWindow(old->window, SW_HIDE);
        hideIfVisible(old->horizontalBar);
        hideIfVisible(old->verticalBar);
        hideIfVisible(old->scrollBox);
    }
    panel->currentPage = page;
    if (!page->autoScroll) {
        RECT client;
        GetClientRect(panel->window, &client);
        MoveWindow(page->window, 0, 0, client.right, client.bottom, FALSE);
    }
    SendMessageW(page->window, WM_SETREDRAW, 0, 0);
    ShowWindow(page->window, SW_SHOW);
    SendMessageW(page->window, WM_SETREDRAW, 1, 0);
    if (page->horizontalBarShown && page->horizontalBar)
        ShowWindow(page->horizontalBar, SW_SHOW);
    if (page->verticalBarShown && page->verticalBar)
        ShowWindow(page->verticalBar, SW_SHOW);
    refreshPanelEx(panel, nullptr, REFRESH_UPDATESCROLL);
    return 1;
}

}  // namespace

int ShowPanelExPage(INT_PTR panelArgument, INT_PTR pageArgument)
{
    PanelEx *panel = getPanelEx(panelArgument);
    PanelExPage *page = findPanelExPage(panel, pageArgument);
    return page ? showPage(panel, page) : 0;
}

// ---- panelExPageWindowProc -----------------------------------------------------------------

namespace {

// One repaint the window system asks for gives one paint of the root page:
// refreshes made meanwhile on this thread (a user callback's refresh) add
// nothing (RefreshPanelEx), and the composition brings invalidated children
// up to date within this paint (systemPaint).
LRESULT onPaint(PanelEx *panel, PanelExPage *page, HWND window, LPARAM lParam)
{
    const bool outermost = isOutermostPanelEx(panel);
    DirtyTakeOver take;
    const bool wasSystemPaint = panel->systemPaint;
    if (outermost) {
        take = beginDirtyPaint(panel, false);
        // Areas collected in render mode are painted by this paint too.
        if (take.region && panel->renderMode.load())
            InvalidateRgn(window, take.region, FALSE);
        panel->systemPaint = true;
    }
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    const RECT &r = paint.rcPaint;
    if (page->nestedPaintState != NestedPaintState::Composed && !panel->dontDraw &&
        (r.left || r.top || r.right || r.bottom))
        if (auto paintPanelExPage = renderFloorSeam.paintPanelExPage.load())
            paintPanelExPage(page, paint.hdc, window, reinterpret_cast<HWND>(lParam), 0);
    EndPaint(window, &paint);
    if (outermost) {
        panel->systemPaint = wasSystemPaint;
        endDirtyPaint(panel, take);
    }
    return 0;
}

// WM_PRINTCLIENT: the page's composed picture from its root's buffer. A
// themed control that draws its parent's background under its transparent
// parts (DrawThemeParentBackground) asks the page this way, so its buffer
// gets what the page shows there.
LRESULT onPrintClient(PanelEx *panel, PanelExPage *page, HWND window, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = callPanelExCallback(panel, window, WM_PRINTCLIENT, wParam, lParam))
        return result;
    TrackedWindow *pageRecord = page->trackedWindow;
    PanelEx *owner = pageRecord ? pageRecord->bufferOwner : nullptr;
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (!owner || !owner->bufferDC || !dc)
        return 0;
    TrackedWindow *rootPage = pageRecord->rootCurrentPage ? pageRecord->rootCurrentPage->trackedWindow : nullptr;
    POINT d = {0, 0};
    if (rootPage && rootPage != pageRecord)
        d = trackedClientOffset(pageRecord, rootPage);
    RECT area = {0, 0, pageRecord->clientRect.right - pageRecord->clientRect.left,
                 pageRecord->clientRect.bottom - pageRecord->clientRect.top};
    RECT clip;
    if (GetClipBox(dc, &clip) != ERROR && clip.right > clip.left)
        IntersectRect(&area, &area, &clip);
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, owner->bufferDC, area.left + d.x,
           area.top + d.y, SRCCOPY);
    return 0;
}

// A pattern brush of the buffer area behind a static control, cached on the
// static's record until the tracking code resets it.
LRESULT onCtlColorStatic(PanelEx *panel, PanelExPage *page, HWND window, WPARAM wParam, LPARAM lParam)
{
    if (panel->dontDraw)
        return 0;
    if (LRESULT result = callPanelExCallback(panel, panel->window, WM_CTLCOLORSTATIC, wParam, lParam))
        return result;
    HWND staticWindow = reinterpret_cast<HWND>(lParam);
    TrackedWindow *staticRecord = trackedWindowOf(staticWindow);
    if (!staticRecord)
        return 0;
    HDC staticDC = reinterpret_cast<HDC>(wParam);
    TrackedWindow *pageRecord = page->trackedWindow;
    if (pageRecord && !staticRecord->staticBrush && pageRecord->rootCurrentPage) {
        PanelExPage *rootPage = pageRecord->rootCurrentPage;
        PanelEx *rootPanel = rootPage->panelEx;
        if (rootPanel && !rootPanel->bufferDC)
            if (auto paintPanelExPage = renderFloorSeam.paintPanelExPage.load())
                paintPanelExPage(rootPage, staticDC, window, nullptr, 0);
        HDC source = rootPanel ? rootPanel->bufferDC : nullptr;
        HWND sourceWindow = pageRecord->rootPageWindow;
        if (page->opacity < 255) {
            source = panel->alphaDC;
            sourceWindow = window;
        }
        if (source) {
            RECT area = trackedClientRectIn(staticRecord, sourceWindow);
            int width = area.right - area.left, height = area.bottom - area.top;
            HDC memory = CreateCompatibleDC(staticDC);
            HBITMAP bitmap = CreateCompatibleBitmap(staticDC, width > 0 ? width : 1, height > 0 ? height : 1);
            if (memory && bitmap) {
                {
                    SelectedObject selected(memory, bitmap);
                    BitBlt(memory, 0, 0, width, height, source, area.left, area.top, SRCCOPY);
                }
                staticRecord->staticBrush = CreatePatternBrush(bitmap);
            }
            if (bitmap)
                DeleteObject(bitmap);
            if (memory)
                DeleteDC(memory);
        }
    }
    SetBkMode(staticDC, TRANSPARENT);
    return reinterpret_cast<LRESULT>(staticRecord->staticBrush);
}

// Rebars hosted on the page follow its width; the rebars lay themselves out.
LRESULT onSize(HWND window)
{
    if (auto layoutPageRebars = renderSeam.layoutPageRebars.load())
        layoutPageRebars(window);
    return 0;
}

void setPageCursor(const PanelExPage *page)
{
    INT_PTR cursor = reinterpret_cast<INT_PTR>(page->cursor);
    if (cursor > 0)
        SetCursor(page->cursor);
    else if (cursor == 0)
        SetCursor(arrowCursor);
}

LRESULT onNcDestroy(PanelEx *panel, PanelExPage *page, HWND window)
{
    RemovePropW(window, MAKEINTATOM(panelExPageAtom));
    PanelExPage *newCurrent = nullptr;
    if (panel->currentPage == page) {
        // The next page in order becomes current, else the one before.
        PanelExPage *previous = nullptr, *next = nullptr;
        bool found = false;
        for (PanelExPage &each : panel->pages) {
            if (found) {
                next = &each;
                break;
            }
            if (&each == page)
                found = true;
            else
                previous = &each;
        }
        newCurrent = next ? next : previous;
        panel->currentPage = newCurrent;
    }
    releaseLayerImage(page->image, page->imageShared);
    releaseLayerImage(page->secondImage, page->secondImageShared);
    releaseImageSet(page->borderImages);
    dropLayerFill(page->background, page->backgroundFill);
    dropLayerFill(page->secondBackground, page->secondBackgroundFill);
    page->backgroundFill = page->secondBackgroundFill = 0;
    freeLayerCache(page);
    if (page->trackedWindow)
        page->trackedWindow->page = nullptr;
    if (pageInsertPosition == page)
        pageInsertPosition = nullptr;
    rt::forgetCurrentParent(window);
    pageRecords().detach(window);
    if (panel->pages.select(page))
        panel->pages.deleteCurrent();
    if (!panel->destroying && newCurrent)
        showPage(panel, newCurrent);
    return 0;
}

}  // namespace

LRESULT CALLBACK panelExPageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    PanelExPage *page = pageOfWindow(window);
    PanelEx *panel = page ? page->panelEx : nullptr;
    if (!page || !panel)
        return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    case WM_PAINT:
        return onPaint(panel, page, window, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        if (page->flags & PANELEXPAGE_HITTRANSPARENT)
            return HTTRANSPARENT;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SIZE:
        return onSize(window);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        setPageCursor(page);
        callPanelExCallback(panel, window, message, wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        callPanelExCallback(panel, window, message, wParam, lParam);
        return 0;
    case WM_COMMAND: {
        LRESULT result = callPanelExCallback(panel, panel->window, message, wParam, lParam);
        if (result == 0)
            result = SendMessageW(GetParent(panel->window), message, wParam, lParam);
        return result;
    }
    case WM_NOTIFY:
        return callPanelExCallback(panel, window, message, wParam, lParam);
    case WM_HYPERLINKHOVER:
    case WM_HYPERLINKCLICK:
    case WM_REBARHEIGHTCHANGED:
        callPanelExCallback(panel, window, message, wParam, lParam);
        return SendMessageW(GetParent(panel->window), message, wParam, lParam);
    case WM_SKINCHANGED:
        if (panel->callback) {
            callPanelExCallback(panel, panel->window, message, wParam, lParam);
            callPanelExCallback(panel, window, message, wParam, lParam);
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        return onCtlColorStatic(panel, page, window, wParam, lParam);
    case WM_PRINTCLIENT:
        return onPrintClient(panel, page, window, wParam, lParam);
    case WM_NCDESTROY:
        return onNcDestroy(panel, page, window);
    default: {
        LRESULT result = callPanelExCallback(panel, window, message, wParam, lParam);
        if (result == 0)
            result = DefWindowProcW(window, message, wParam, lParam);
        return result;
    }
    }
}
