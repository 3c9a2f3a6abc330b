// rebar.cpp - rebar records, creation, the band functions and the height
// notification (see rebar.h).
//
// Sections: state and look-ups / creation / bands / backgrounds and heights /
// freeing.
#include "rebars/rebar.h"
#include "barhost/bar_host_seam.h"
#include "toolbars/toolbars_for_rebars.h"
#include "core/control_ids.h"
#include "core/system_access.h"
#include "core/small_routines.h"
#include "runtime/image.h"

#include <cwctype>
#include <string>

// ---- State and look-ups ----------------------------------------------------------------

rt::CursorList<RebarRecord> rebarList;
rt::CursorList<RebarBandRecord> rebarBandList;

int bandResizeIndex = -1;
int rebarInsertPosition = -2;
int64_t currentRebarId = -1;
HHOOK bandResizeMouseHook = nullptr;

void initialiseRebarState()
{
    bandResizeIndex = -1;
    rebarInsertPosition = -2;
    currentRebarId = -1;
}

RebarRecord *findRebar(int64_t rebar)
{
    for (RebarRecord &record : rebarList)
        if (record.id == rebar || reinterpret_cast<intptr_t>(record.window) == rebar)
            return &record;
    return nullptr;
}

RebarRecord *findRebarOfWindow(HWND window)
{
    if (!window)
        return nullptr;
    for (RebarRecord &record : rebarList)
        if (record.window == window)
            return &record;
    return nullptr;
}

RebarBandRecord *bandRecordOf(LPARAM lParam)
{
    if (!lParam)
        return nullptr;
    for (RebarBandRecord &band : rebarBandList)
        if (reinterpret_cast<LPARAM>(&band) == lParam)
            return &band;
    return nullptr;
}

bool isRebarWindow(HWND window)
{
    return isWindowOfClass(window, REBARCLASSNAMEW);
}

bool isToolbarWindow(HWND window)
{
    return isWindowOfClass(window, TOOLBARCLASSNAMEW);
}

bool getRebarBand(HWND rebar, int index, UINT mask, REBARBANDINFOW *info)
{
    *info = {};
    info->cbSize = REBAR_BAND_INFO_SIZE;
    info->fMask = mask;
    return SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(info)) != 0;
}

// The index of a band argument: the band with that id, else the argument
// itself taken as an index.
static int bandIndexOf(HWND rebar, int band)
{
    int index = int(SendMessageW(rebar, RB_IDTOINDEX, WPARAM(band), 0));
    return index == -1 ? band : index;
}

static void setThemeOff(HWND rebar, bool off)
{
    if (setWindowThemeProc)
        off ? setWindowThemeProc(rebar, L"", L"") : setWindowThemeProc(rebar, nullptr, nullptr);
}

// ---- Creation ----------------------------------------------------------------------------

INT_PTR CreateRebar(int id, HWND parent, HBITMAP background, int flags, BYTE composited)
{
    ControlIdEntry *entry = allocateControlId(id);
    if (!entry)
        return 0;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);

    DWORD style = (DWORD(flags) & ~REBAR_OPTION_BITS) | CCS_NODIVIDER;
    uint8_t bordersRemoved = 0;
    if (background || (flags & UISTYLE_OFFICE2003)) {
        if (style & RBS_BANDBORDERS)
            bordersRemoved = 1;
        style &= ~DWORD(RBS_BANDBORDERS);
    }
    HWND window =
        CreateWindowExW(0, REBARCLASSNAMEW, nullptr, style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        // Nothing holds the ID but this call: a later CreateRebar may take it.
        releaseControlId(entry->id);
        return 0;
    }

    RebarRecord &record = rebarList.append(RebarRecord{});
    record.id = entry->id;
    record.window = window;
    record.parent = parent;
    record.bandBordersRemoved = bordersRemoved;
    record.composited = composited ? -1 : 0;
    entry->window = window;
    currentRebarId = record.id;

    if (background) {
        record.defaultBackground = record.backgroundBitmap = background;
        setThemeOff(window, true);
    }
    record.uiStyle = (flags & UISTYLE_OFFICE2003)   ? UISTYLE_OFFICE2003
                     : (flags & UISTYLE_OFFICE2007) ? UISTYLE_OFFICE2007
                                                    : 0;
    if (rt::Image **slot = officeBackgroundSlot(record.uiStyle)) {
        if (!officeBackgroundImage(*slot))
            *slot = OFFICE_BACKGROUND_ASKED;
        // Renders the asked-for image and hands it to this rebar's default
        // background with every other rebar of the style (list elements stay put).
        renderOfficeBackgrounds(0);
        if (rt::Image *image = officeBackgroundImage(*slot))
            record.defaultBackground = image->bitmap;
        setThemeOff(window, true);
    }

    REBARINFO bar = {sizeof bar, RBIM_IMAGELIST, nullptr};
    SendMessageW(window, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&bar));
    record.bandTemplate.cbSize = REBAR_BAND_INFO_SIZE;
    record.bandTemplate.fMask =
        RBBIM_STYLE | RBBIM_COLORS | RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_BACKGROUND;
    record.bandTemplate.fStyle = RBBS_CHILDEDGE;

    if (!bandResizeMouseHook)
        bandResizeMouseHook =
            SetWindowsHookExW(WH_MOUSE, bandResizeMouseHookProc, nullptr, GetWindowThreadProcessId(window, nullptr));

    // The stock null brush: nothing to make per rebar and nothing to free.
    SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));

    SetWindowSubclass(window, rebarSubclassProc, 0, 0);
    subclassBarHostWindow(parent, true);
    return id == Ostrel_Any ? INT_PTR(record.id) : reinterpret_cast<INT_PTR>(window);
}

HWND GetRebarHandle(int id)
{
    for (const RebarRecord &record : rebarList)
        if (record.id == id)
            return record.window;
    return nullptr;
}

// ---- Bands ---------------------------------------------------------------------------------

// The window a band holds: a toolkit toolbar's id or container stands for the
// toolbar window itself, whose empty container is hidden.
static HWND bandChildWindow(INT_PTR child)
{
    if (ToolbarRecord *toolbar = findToolbar(child)) {
        if (toolbar->container)
            ShowWindow(toolbar->container, SW_HIDE);
        return toolbar->window;
    }
    HWND window = reinterpret_cast<HWND>(child);
    if (window)
        for (ToolbarRecord &toolbar : toolbarList)
            if (toolbar.container == window) {
                ShowWindow(window, SW_HIDE);
                return toolbar.window;
            }
    return window;
}

// The width a band needs to show a toolbar whole: its buttons in one row.
static UINT toolbarIdealWidth(HWND toolbar)
{
    SIZE ideal = {};
    SendMessageW(toolbar, TB_GETIDEALSIZE, FALSE, reinterpret_cast<LPARAM>(&ideal));
    return UINT(ideal.cx < 0 ? 0 : ideal.cx);
}

void syncToolbarBandIdealWidth(HWND toolbar)
{
    HWND rebar = toolbar ? GetParent(toolbar) : nullptr;
    if (!findRebarOfWindow(rebar))
        return;
    const int count = int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW info;
        if (!getRebarBand(rebar, i, RBBIM_CHILD | RBBIM_IDEALSIZE, &info) || info.hwndChild != toolbar)
            continue;
        const UINT ideal = toolbarIdealWidth(toolbar);
        if (info.cxIdeal != ideal) {
            info.fMask = RBBIM_IDEALSIZE;
            info.cxIdeal = ideal;
            SendMessageW(rebar, RB_SETBANDINFOW, WPARAM(i), reinterpret_cast<LPARAM>(&info));
            // A new ideal width alone lays nothing out (Wine's rebar), so the
            // chevron would keep its old state: the rebar lays its bands out
            // again at its own size, as it does at every WM_SIZE.
            RECT client = {};
            GetClientRect(rebar, &client);
            SendMessageW(rebar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        }
        return;
    }
}

int64_t rebarStyleForToolbar(HWND window, RebarLookup which)
{
    if (rebarList.empty())
        return 0;
    if (which == RebarLookup::ParentOfWindow)
        window = GetParent(window);
    for (const RebarRecord &rebar : rebarList)
        if (rebar.window == window && rebar.uiStyle != 0)
            return rebar.uiStyle;
    return 0;
}

void keepMenuBarBandMargin(HWND toolbar, int oldHeight, int newHeight)
{
    HWND rebar = GetParent(toolbar);
    for (const RebarRecord &record : rebarList) {
        if (record.window != rebar)
            continue;
        const int bands = int(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
        for (int band = 0; band < bands; ++band) {
            REBARBANDINFOW info = {};
            info.cbSize = sizeof info;
            info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
            if (!SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(band), reinterpret_cast<LPARAM>(&info)) ||
                info.hwndChild != toolbar)
                continue;
            info.cyMinChild = UINT(newHeight + int(info.cyMinChild) - oldHeight);
            info.fMask = RBBIM_CHILDSIZE;
            SendMessageW(rebar, RB_SETBANDINFOW, WPARAM(band), reinterpret_cast<LPARAM>(&info));
            break;
        }
        break;
    }
}

int AddRebarBand(INT_PTR child, const wchar_t *text, int width, int minWidth, int height, HBITMAP background,
                 int bandStyle)
{
    if (currentRebarId == -1)
        return 0;
    RebarRecord *rebar = nullptr;
    for (RebarRecord &record : rebarList)
        if (record.id == currentRebarId) {
            rebar = &record;
            break;
        }
    if (!rebar)
        return -1;
    HWND rebarWindow = rebar->window;
    HWND childWindow = bandChildWindow(child);
    // The rebar, or a window holding it, cannot be one of its bands' windows.
    if (childWindow && (childWindow == rebarWindow || IsChild(childWindow, rebarWindow)))
        return 0;
    const int32_t bandId = int32_t(rebar->nextBandId);

    std::wstring textCopy = text ? text : L"";
    REBARBANDINFOW band = rebar->bandTemplate;
    band.lpText = textCopy.data();
    band.hwndChild = childWindow;
    band.cxMinChild = UINT(minWidth < 0 ? 0 : minWidth);
    band.cx = band.cxIdeal = UINT(width < 0 ? 0 : width);
    band.wID = UINT(bandId);
    band.fMask = RBBIM_STYLE | RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_BACKGROUND | RBBIM_ID |
                 RBBIM_IDEALSIZE | RBBIM_LPARAM;

    RebarBandRecord &record = rebarBandList.append(RebarBandRecord{});
    record.parent = rebar->parent;
    record.rebar = rebarWindow;
    record.child = childWindow;
    record.bandId = bandId;
    record.visible = 255;
    band.lParam = reinterpret_cast<LPARAM>(&record);

    if (bandStyle)
        band.fStyle = UINT(bandStyle);
    if (background) {
        record.background = background;
        band.hbmBack = background;
        SetWindowLongPtrW(rebarWindow, GWL_STYLE,
                          GetWindowLongPtrW(rebarWindow, GWL_STYLE) & ~LONG_PTR(RBS_BANDBORDERS));
    } else if (rebar->defaultBackground) {
        band.fStyle |= RBBS_FIXEDBMP;
        band.hbmBack = rebar->defaultBackground;
    } else {
        band.hbmBack = nullptr;
    }

    // Only a toolbar is asked for its button size: another class may give the
    // message a meaning of its own.
    bool toolbarChild = isToolbarWindow(childWindow);
    int bandHeight = height > 0 ? height : 0;
    if (!bandHeight && toolbarChild)
        bandHeight = HIWORD(SendMessageW(childWindow, TB_GETBUTTONSIZE, 0, 0));
    if (!bandHeight && childWindow) {
        RECT rect = {};
        GetWindowRect(childWindow, &rect);
        bandHeight = rect.bottom - rect.top;
    }
    band.cyMinChild = band.cyChild = UINT(bandHeight);
    band.cyIntegral = 1;
    if (toolbarChild) {
        LRESULT toolbarStyle = SendMessageW(childWindow, TB_GETSTYLE, 0, 0);
        SendMessageW(childWindow, TB_SETSTYLE, 0, toolbarStyle | CCS_NODIVIDER | CCS_NORESIZE);
        // The rebar shows a band's chevron while the band is narrower than its
        // ideal width: a toolbar's is the width its buttons take, whatever
        // width the band starts with, so a chevron shows while a button is
        // cut off and only then. The toolbar keeps it so as its buttons change.
        band.cxIdeal = toolbarIdealWidth(childWindow);
    }

    int at = rebarInsertPosition == -2 ? -1 : rebarInsertPosition;
    if (!SendMessageW(rebarWindow, RB_INSERTBANDW, WPARAM(at), reinterpret_cast<LPARAM>(&band))) {
        RebarBandRecord *made = bandRecordOf(band.lParam);
        if (made)
            rt::removeElement(rebarBandList, made);
        return 0;
    }
    if (RebarRecord *again = findRebarOfWindow(rebarWindow))
        again->nextBandId = bandId + 1;
    return bandId;
}

int InsertRebarBand(INT_PTR rebarArgument, int band, INT_PTR child, const wchar_t *text, int width, int minWidth,
                    int height, HBITMAP background, int bandStyle)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    if (!rebar)
        return 0;
    rebarInsertPosition = bandIndexOf(rebar->window, band);
    currentRebarId = rebar->id;
    int result = AddRebarBand(child, text, width, minWidth, height, background, bandStyle);
    rebarInsertPosition = -2;
    return result;
}

int RemoveRebarBand(INT_PTR rebarArgument, int band)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    if (!rebar)
        return 0;
    HWND window = rebar->window;
    int byId = int(SendMessageW(window, RB_IDTOINDEX, WPARAM(band), 0));
    int index = byId;
    int32_t wanted = band;
    if (byId == -1) {
        // No band has the argument as id: it is an index.
        REBARBANDINFOW info;
        if (!getRebarBand(window, band, RBBIM_ID, &info))
            return 0;
        index = band;
        wanted = int32_t(info.wID);
    }
    for (RebarBandRecord &record : rebarBandList)
        if (record.rebar == window && record.bandId == wanted) {
            SendMessageW(window, RB_DELETEBAND, WPARAM(index), 0);
            rt::removeElement(rebarBandList, &record);
            return 1;
        }
    return 0;
}

int ShowRebarBand(INT_PTR rebarArgument, int band, int show)
{
    HWND window = reinterpret_cast<HWND>(rebarArgument);
    if (!IsWindow(window)) {
        RebarRecord *rebar = nullptr;
        for (RebarRecord &record : rebarList)
            if (record.id == rebarArgument) {
                rebar = &record;
                break;
            }
        if (!rebar)
            return 0;
        window = rebar->window;
    }
    if (!isRebarWindow(window))
        return 0;
    int index = bandIndexOf(window, band);
    REBARBANDINFOW info;
    if (!getRebarBand(window, index, RBBIM_LPARAM, &info))
        return 0;
    SendMessageW(window, RB_SHOWBAND, WPARAM(index), show ? TRUE : FALSE);
    if (RebarBandRecord *record = bandRecordOf(info.lParam)) {
        record->visible = show ? 255 : 0;
        layoutRebarBands(record->parent);
    }
    // Only what the change left invalid is painted.
    RECT update = {};
    GetUpdateRect(window, &update, FALSE);
    RedrawWindow(window, &update, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return 1;
}

int MoveRebarBand(INT_PTR rebarArgument, int from, int to)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    if (!rebar)
        return 0;
    return int(SendMessageW(rebar->window, RB_MOVEBAND, WPARAM(from), LPARAM(to)));
}

int GetRebarBandId(INT_PTR rebarArgument, int index)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    if (!rebar)
        return -1;
    REBARBANDINFOW info;
    if (!getRebarBand(rebar->window, index, RBBIM_ID, &info))
        return 0;
    return int(info.wID);
}

// ---- Backgrounds and heights ---------------------------------------------------------------

int SetRebarBackground(INT_PTR rebarArgument, int uiStyle)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    if (!rebar)
        return 0;
    if (uiStyle != 0 && uiStyle != UISTYLE_OFFICE2003 && uiStyle != UISTYLE_OFFICE2007)
        return 0;
    HWND window = rebar->window;
    HBITMAP oldBitmap = nullptr;
    if (rt::Image **slot = officeBackgroundSlot(rebar->uiStyle))
        if (rt::Image *image = officeBackgroundImage(*slot))
            oldBitmap = image->bitmap;
    rebar->uiStyle = uiStyle;
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);

    if (uiStyle != 0) {
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        if (style & RBS_BANDBORDERS) {
            rebar->bandBordersRemoved = 1;
            SetWindowLongPtrW(window, GWL_STYLE, style & ~LONG_PTR(RBS_BANDBORDERS));
        }
        setThemeOff(window, true);
        rt::Image **slot = officeBackgroundSlot(uiStyle);
        if (!officeBackgroundImage(*slot)) {
            *slot = OFFICE_BACKGROUND_ASKED;
            renderOfficeBackgrounds(0);
        }
        rt::Image *image = officeBackgroundImage(*slot);
        replaceRebarBandBackgrounds(oldBitmap, image ? image->bitmap : nullptr, uiStyle);
    } else {
        replaceRebarBandBackgrounds(oldBitmap, nullptr, 0);
        rebar = findRebarOfWindow(window);
        if (!rebar->backgroundBitmap)
            setThemeOff(window, false);
        if (rebar->bandBordersRemoved) {
            SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | RBS_BANDBORDERS);
            rebar->bandBordersRemoved = 0;
        }
    }
    rebar = findRebarOfWindow(window);
    HWND parent = rebar->parent;
    int height = int(SendMessageW(window, RB_GETBARHEIGHT, 0, 0));
    SetWindowPos(window, nullptr, 0, 0, 0, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    layoutRebarBands(parent);
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (rebarList.select(findRebarOfWindow(window)))
        notifyRebarHeightChange(0);
    return 1;
}

int GetRebarHeight(INT_PTR rebarArgument)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    HWND window = rebar ? rebar->window : reinterpret_cast<HWND>(rebarArgument);
    // RB_GETBARHEIGHT is a WM_USER message: another class may take it for something else.
    if (!isRebarWindow(window))
        return 0;
    return int(SendMessageW(window, RB_GETBARHEIGHT, 0, 0));
}

INT_PTR SetRebarCallback(INT_PTR rebarArgument, WNDPROC procedure)
{
    RebarRecord *rebar = findRebar(rebarArgument);
    if (!procedure || !rebar)
        return -1;
    WNDPROC previous = rebar->heightCallback;
    rebar->heightCallback = procedure;
    return reinterpret_cast<INT_PTR>(previous);
}

int notifyRebarHeightChange(int64_t height)
{
    RebarRecord *rebar = rebarList.current();
    if (!rebar)
        return 0;
    if (height == 0)
        height = GetRebarHeight(reinterpret_cast<INT_PTR>(rebar->window));
    // Kept per rebar: one rebar's announcement must not hide another's change.
    if (height == rebar->lastHeight)
        return 0;
    rebar->lastHeight = int32_t(height);
    HWND window = rebar->window;
    WNDPROC callback = rebar->heightCallback;
    if (callback)
        CallWindowProcW(callback, window, WM_REBARHEIGHTCHANGED, WPARAM(height), reinterpret_cast<LPARAM>(window));
    SendMessageW(GetAncestor(window, GA_ROOT), WM_REBARHEIGHTCHANGED, WPARAM(height), reinterpret_cast<LPARAM>(window));
    SendMessageW(GetAncestor(window, GA_PARENT), WM_REBARHEIGHTCHANGED, WPARAM(height),
                 reinterpret_cast<LPARAM>(window));
    return 0;
}

void onRebarWindowPosChanging(HWND window, const WINDOWPOS *position)
{
    if (!position || (position->flags & SWP_NOSIZE) || rebarList.empty())
        return;
    if (RebarRecord *rebar = findRebarOfWindow(window)) {
        rebarList.select(rebar);
        notifyRebarHeightChange(position->cy > 0 ? position->cy : 0);
    }
}

// ---- Freeing ---------------------------------------------------------------------------------

// The walk of FreeRebar: frees and removes every record of the
// list that `matches` (all of them for -1), or the first match for any other
// argument. 1 for -1 or when a record was freed, else 0.
template <typename Record, typename Matches, typename Free>
int freeBarRecords(rt::CursorList<Record> &list, int64_t argument, Matches matches, Free free)
{
    bool found = false;
    list.resetCursor();
    while (list.next()) {
        Record *record = list.current();
        if (argument != -1 && !matches(*record))
            continue;
        free(*record);
        list.deleteCurrent();
        found = true;
        if (argument != -1)
            break;
    }
    return argument == -1 || found ? 1 : 0;
}

// True while the toolkit's subclass is the outermost procedure of the rebar:
// the procedure lives in the common controls, the module of the rebar class
// itself, so nobody subclassed the rebar after it (the tracking procedure
// lies under it). Removing the last subclass entry sets the window procedure
// back to the one found at the first SetWindowSubclass, which would cut out a
// procedure an application put on top of it afterwards.
static bool rebarSubclassIsOutermost(HWND window)
{
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE procedureModule = nullptr, classModule = nullptr;
    const auto procedure = reinterpret_cast<LPCWSTR>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    const auto classProcedure = reinterpret_cast<LPCWSTR>(GetClassLongPtrW(window, GCLP_WNDPROC));
    if (!procedure || procedure == classProcedure || !GetModuleHandleExW(flags, procedure, &procedureModule))
        return false;
    if (!classProcedure || !GetModuleHandleExW(flags, classProcedure, &classModule))
        return false;
    return procedureModule == classModule;
}

static void freeRebarRecord(const RebarRecord &rebar)
{
    HWND window = rebar.window;
    if (IsWindow(window)) {
        // The rebar is hidden first, and every band lets go of its window,
        // hidden as the deletion would hide it, from the last band to the
        // first: letting go is a change the rebar lays out, and from the last
        // band none of the windows still held moves. Each band deleted from
        // the front then makes the rebar lay out and invalidate every band
        // after it, which is quadratic in the band count; so the bands are
        // hidden from the last to the second first (a band hidden at the end
        // moves no band before it, and holds no window any more). The rows
        // vanish from the bottom, so the height notifications are those the
        // deletions would send, only before them. The bands are then deleted
        // from the first, with the deletion notifications in the same order
        // as before, and no deletion moves a band. The rebar is destroyed at
        // the end anyway.
        ShowWindow(window, SW_HIDE);
        // Every message to a window subclassed through the common controls
        // looks its subclass chain up in a window property, a round trip to
        // the window server under Wine, and taking the bands apart sends the
        // rebar several messages per band. The hidden rebar paints no
        // chevron and takes no press any more, so the toolkit's subclass
        // goes first, unless an application procedure sits on top of it.
        if (rebarSubclassIsOutermost(window))
            RemoveWindowSubclass(window, rebarSubclassProc, 0);
        const int count = int(SendMessageW(window, RB_GETBANDCOUNT, 0, 0));
        for (int i = count - 1; i >= 0; --i) {
            REBARBANDINFOW band;
            if (!getRebarBand(window, i, RBBIM_CHILD, &band) || !band.hwndChild)
                continue;
            ShowWindow(band.hwndChild, SW_HIDE);
            band.hwndChild = nullptr;
            SendMessageW(window, RB_SETBANDINFOW, WPARAM(i), reinterpret_cast<LPARAM>(&band));
        }
        for (int i = count - 1; i > 0; --i) {
            REBARBANDINFOW band;
            if (!getRebarBand(window, i, RBBIM_STYLE, &band) || (band.fStyle & RBBS_HIDDEN))
                continue;
            band.fStyle |= RBBS_HIDDEN;
            SendMessageW(window, RB_SETBANDINFOW, WPARAM(i), reinterpret_cast<LPARAM>(&band));
        }
        while (SendMessageW(window, RB_DELETEBAND, 0, 0))
            ;
    }
    HWND home = IsWindow(window) ? GetParent(window) : rebar.parent;
    rebarBandList.resetCursor();
    while (rebarBandList.next()) {
        RebarBandRecord *band = rebarBandList.current();
        if (band->rebar != window)
            continue;
        if (band->child && IsWindow(band->child) && home)
            SetParent(band->child, home);
        rebarBandList.deleteCurrent();
    }
    if (IsWindow(window))
        DestroyWindow(window);
    // A later CreateRebar may take the ID again.
    releaseControlId(rebar.id);
}

int FreeRebar(INT_PTR rebar)
{
    if (rebar == -1)
        return freeBarRecords(
            rebarList, -1, [](const RebarRecord &) { return true; }, freeRebarRecord);
    RebarRecord *found = findRebar(rebar);
    if (!found)
        return 0;
    return freeBarRecords(
        rebarList, 0, [found](const RebarRecord &r) { return &r == found; }, freeRebarRecord);
}
