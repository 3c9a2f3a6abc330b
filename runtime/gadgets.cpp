// gadgets.cpp - see gadgets.h. The system's classes do the work; the runtime
// keeps the numbers, the default font, and three small classes of its own
// (canvas, hyperlink, container), each painting inside BeginPaint/EndPaint.
#include "runtime/gadgets.h"
#include "runtime/app_window.h"
#include "runtime/current_parent.h"
#include "runtime/library.h"
#include "runtime/selected_object.h"
#include "runtime/destroy_messages.h"

#include <commctrl.h>
#include <richedit.h>
#include <map>
#include <string>
#include <vector>

namespace rt {

namespace {

// Creates child controls in the current parent window, files them in a table under their numbers,
// and carries out later item, state, text and drawing calls by number. The creating functions
// first start the common controls and the runtime's own window classes, then go through
// makeGadget, which records the window with a kind. That kind decides which messages the item and
// state functions send; a kind without a case is refused. Canvas and hyperlink windows keep their
// data behind GWLP_USERDATA, from WM_NCCREATE to WM_NCDESTROY. A new container becomes the current
// parent, so the gadgets made after it land inside it.
enum GadgetKind {
    KIND_OTHER,
    KIND_COMBO,
    KIND_LISTBOX,
    KIND_LISTVIEW,
    KIND_TREE,
    KIND_TRACKBAR,
    KIND_PROGRESS,
    KIND_SPIN,
    KIND_CANVAS
};

// What the table remembers of one control. Neither window is owned here: both are children that
// the system destroys along with their parent.
struct Gadget {
    HWND window;
    HWND buddy;  // the up-down control of a spin box
    GadgetKind kind;
};

// Map nodes do not move, so a pointer from findGadget stays good while other numbers are added.
std::map<INT_PTR, Gadget> &gadgetTable()
{
    static std::map<INT_PTR, Gadget> table;
    return table;
}

// Only ever counts up, even when the window then cannot be made, so a number once handed out is
// not handed out again.
INT_PTR nextDynamicNumber = 0x20000;

// Entries are cleaned up lazily: no one reports a destroyed window to the table, so a lookup that
// meets one drops the entry and answers as for an unknown number. The pointer returned leads into
// the table and ends with its entry, so use it at once and do not keep it.
const Gadget *findGadget(INT_PTR number)
{
    auto &table = gadgetTable();
    auto found = table.find(number);
    if (found == table.end())
        return nullptr;
    if (!IsWindow(found->second.window)) {
        table.erase(found);
        return nullptr;
    }
    return &found->second;
}

// A stock object belongs to the system: it can be given to many controls and needs no deleting.
HFONT defaultFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Creates the window in the current parent and registers the number.
INT_PTR makeGadget(INT_PTR number, GadgetKind kind, DWORD exStyle, const wchar_t *className, const wchar_t *text,
                   DWORD style, int x, int y, int width, int height, HWND *created = nullptr)
{
    HWND parent = currentParent();
    // Refused before a dynamic number is drawn, so these failures use none up.
    if (!parent || number < ANY_NUMBER)
        return 0;
    const bool dynamic = number == ANY_NUMBER;
    if (dynamic)
        number = nextDynamicNumber++;
    // The control id takes only the low 16 bits, the room WM_COMMAND has for it: 0x20003 goes in
    // as 3, while the table keeps the full number.
    HWND window =
        CreateWindowExW(exStyle, className, text ? text : L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        parent, reinterpret_cast<HMENU>(number & 0xFFFF), GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return 0;
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    // A number used a second time leads to the new window from here on; the earlier window is not
    // destroyed by this.
    gadgetTable()[number] = Gadget{window, nullptr, kind};
    if (created)
        *created = window;
    // A caller that left the choice of number open needs to learn it; one that chose it gets the
    // window handle instead. Both are nonzero, so 0 is left to mean failure.
    return dynamic ? number : reinterpret_cast<INT_PTR>(window);
}

// ---- Canvas -----------------------------------------------------------------

struct CanvasPicture {
    // Lives as long as the window, with the bitmap selected throughout: canvasDC hands it out for
    // drawing and WM_PAINT copies from it.
    HDC dc;
    HBITMAP bitmap;
    // The bitmap the DC was created with, kept so that it can be put back before the clean-up.
    HGDIOBJ oldBitmap;
};

const wchar_t canvasClassName[] = L"OstrelRuntimeCanvas";

// Drawing goes to an off-screen bitmap and the window merely shows it, so a picture survives being
// covered and uncovered without the program drawing it again.
LRESULT CALLBACK canvasWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    // Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY, which is why the
    // other cases test it.
    auto *picture = reinterpret_cast<CanvasPicture *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
        picture = new CanvasPicture{};
        HDC screen = GetDC(nullptr);
        picture->dc = CreateCompatibleDC(screen);
        // Made compatible with the screen and not with the new memory DC, which starts out with a
        // monochrome bitmap and would pass that format on. A width or height of 0 is raised to 1
        // so that there is a bitmap to select.
        picture->bitmap = CreateCompatibleBitmap(screen, cs->cx > 0 ? cs->cx : 1, cs->cy > 0 ? cs->cy : 1);
        ReleaseDC(nullptr, screen);
        picture->oldBitmap = SelectObject(picture->dc, picture->bitmap);
        RECT all = {0, 0, cs->cx, cs->cy};
        // A new bitmap's contents are undefined, so it is filled before the first paint can show
        // it.
        FillRect(picture->dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture));
        break;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased. WM_PAINT covers the area anyway, and erasing first
        // would flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // Window and bitmap share the same coordinates, so copying just the invalid rectangle is
        // enough.
        if (picture)
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, picture->dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        if (picture) {
            // The order matters: GDI does not delete a bitmap that is still selected into a DC, so
            // the old one goes back in first.
            SelectObject(picture->dc, picture->oldBitmap);
            DeleteObject(picture->bitmap);
            DeleteDC(picture->dc);
            delete picture;
            // Keeps a message that still arrives after this from reaching the freed picture.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- Hyperlink ----------------------------------------------------------------

struct HyperLink {
    COLORREF colour;
    // Owned by the link and deleted with it; null if GDI could not make it, and painting then uses
    // the default font.
    HFONT underlined;
};

const wchar_t hyperLinkClassName[] = L"OstrelRuntimeHyperLink";

// Acts like a static control that can be clicked: releasing the left button sends the parent
// WM_COMMAND with STN_CLICKED, so the parent handles it as it would any control's notification.
LRESULT CALLBACK hyperLinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    auto *link = reinterpret_cast<HyperLink *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        // Blue is a starting value; createHyperLink puts the caller's colour in once the window
        // exists.
        link = new HyperLink{RGB(0, 0, 255), nullptr};
        LOGFONTW lf = {};
        // Starts from the default font's own description, so the link differs from its neighbours
        // only by the underline.
        GetObjectW(defaultFont(), sizeof(lf), &lf);
        lf.lfUnderline = TRUE;
        link->underlined = CreateFontIndirectW(&lf);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link));
        // Leads on to DefWindowProcW, which stores the window text that WM_PAINT reads later and
        // answers TRUE; an answer of 0 would call the creation off.
        break;
    }
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
        // TRUE ends the cursor handling here; passed on, the message could let another cursor
        // replace the hand.
        return TRUE;
    case WM_LBUTTONUP:
        // The parent may destroy this window while it handles the click, so the link's data is not
        // touched after the call.
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        // The parent chooses the background, as for a static control.
        HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(
            GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
        // The brush belongs to the parent or to the system, so it is not deleted here.
        FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        // A longer text is shown cut to its first 511 characters, the last place being the
        // terminator's.
        wchar_t text[512];
        GetWindowTextW(window, text, 512);
        {
            // The inner block ends the selection before EndPaint gives the DC back. DT_NOPREFIX
            // below makes an ampersand in the text show as it is instead of underlining the next
            // letter.
            SelectedObject font(dc, link && link->underlined ? link->underlined : defaultFont());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, link ? link->colour : RGB(0, 0, 255));
            DrawTextW(dc, text, -1, &r, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_NCDESTROY:
        if (link) {
            DeleteObject(link->underlined);
            delete link;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- Container ------------------------------------------------------------------

const wchar_t containerClassName[] = L"OstrelRuntimeContainer";

// Relays what its controls report, parameters unchanged, so the receiver sees the control's own id
// and handle. A container inside a container passes the message up one level at a time.
LRESULT CALLBACK containerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (rt::isStrayDestroyMessage(window, message))
        return 0;  // no destruction sent it: nothing to take apart, nobody to tell
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The controls inside speak to the container's parent, as if they stood on it.
        return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_DESTROY:
        // Otherwise a gadget created later could be given a window that no longer exists as its
        // parent.
        forgetCurrentParent(window);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool ownClassesRegistered = false;
bool commonControlsStarted = false;

void registerOwnClasses()
{
    if (ownClassesRegistered)
        return;
    ownClassesRegistered = true;
    const struct {
        const wchar_t *name;
        WNDPROC procedure;
        // Null for the hyperlink, which sets the hand itself in WM_SETCURSOR.
        HCURSOR cursor;
        // Null where the procedure answers WM_ERASEBKGND itself. A system colour is given as its
        // index plus one, as the class structure expects.
        HBRUSH background;
    } classes[3] = {
        {canvasClassName, canvasWindowProc, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)), nullptr},
        {hyperLinkClassName, hyperLinkWindowProc, nullptr, nullptr},
        {containerClassName, containerWindowProc, LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)),
         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
    };
    for (const auto &c : classes) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = c.procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = c.cursor;
        wc.hbrBackground = c.background;
        wc.lpszClassName = c.name;
        // The result is not needed: if a class is still registered from an earlier start, the call
        // fails and the existing class goes on serving.
        RegisterClassExW(&wc);
    }
}

// Called at the top of each creating function, so a gadget can be made without
// startStandardControls having run; after the first call it returns at once.
void startCommonControls()
{
    if (commonControlsStarted)
        return;
    commonControlsStarted = true;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES |
                                                 ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    registerOwnClasses();
}

// The rich-text editor's class comes with its library, loaded once and kept
// until the process ends: an editor window may outlive any end of ours.
HMODULE richEditLibrary()
{
    // The static is set just once, so a failed load is remembered too: createEditor then keeps
    // returning 0 for the rest of the process.
    static HMODULE library = openLibrary(L"riched20.dll");
    return library;
}

// Appends the folders below `folder` (full path ending in '\'), depth-first.
void listFolders(HWND combo, const std::wstring &folder, int depth, int &budget)
{
    // The budget is shared by reference through the recursion, so it limits the lines of the whole
    // list, not those of one folder.
    if (depth > 2 || budget <= 0)
        return;
    WIN32_FIND_DATAW found;
    HANDLE find =
        FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchLimitToDirectories, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // Names are gathered and the search closed before going deeper, so no search handle stays open
    // during the recursion.
    std::vector<std::wstring> names;
    do {
        // Limiting the search to directories is only a hint that a file system may ignore, so the
        // attribute is tested as well.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(found.cFileName, L".") != 0 &&
            wcscmp(found.cFileName, L"..") != 0 && !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::wstring &name : names) {
        if (budget-- <= 0)
            return;
        // Three spaces a level: a folder directly below the root gets 3, one inside it gets 6, and
        // the root line itself has none.
        const std::wstring line = std::wstring(size_t(depth + 1) * 3, L' ') + name;
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        // Only the first level is opened further, so the list shows the root's folders and the
        // folders in those.
        if (depth == 0)
            listFolders(combo, folder + name + L"\\", depth + 1, budget);
    }
}

}  // namespace

HWND gadgetOf(INT_PTR number)
{
    const Gadget *g = findGadget(number);
    return g ? g->window : nullptr;
}

INT_PTR createFolderCombo(INT_PTR number, int x, int y, int width, int height, const wchar_t *folder)
{
    startCommonControls();
    HWND combo = nullptr;
    // The list drops 200 pixels below the field.
    const INT_PTR result = makeGadget(number, KIND_COMBO, 0, WC_COMBOBOXW, nullptr,
                                      CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, x, y, width, height + 200, &combo);
    if (!result)
        return 0;
    // Brings the root to the form listFolders needs, since names are appended to it directly:
    // "C:/skins" becomes "C:\skins\".
    std::wstring root = folder ? folder : L"C:\\";
    for (wchar_t &c : root)
        if (c == L'/')
            c = L'\\';
    if (!root.empty() && root.back() != L'\\')
        root += L'\\';
    // The combo box has no sorting style, so lines keep the order they were added in. The
    // indentation relies on that, and so does selecting entry 0 to show the root.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.c_str()));
    int budget = 200;
    listFolders(combo, root, 0, budget);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return result;
}

INT_PTR createComboBox(INT_PTR number, int x, int y, int width, int height, bool editable)
{
    startCommonControls();
    const DWORD style = (editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST) | WS_VSCROLL | WS_TABSTOP;
    // The height of a combo box window includes its dropped list: a field height of 24 creates a
    // window of 224.
    return makeGadget(number, KIND_COMBO, 0, WC_COMBOBOXW, nullptr, style, x, y, width, height + 200);
}

INT_PTR createTrackBar(INT_PTR number, int x, int y, int width, int height, int minimum, int maximum, bool autoTicks)
{
    startCommonControls();
    HWND bar = nullptr;
    const INT_PTR result = makeGadget(number, KIND_TRACKBAR, 0, TRACKBAR_CLASSW, nullptr,
                                      (autoTicks ? TBS_AUTOTICKS : 0) | WS_TABSTOP, x, y, width, height, &bar);
    // This message carries both limits in one parameter, 16 bits each; the progress bar and the
    // spin box use messages with 32-bit limits.
    if (result)
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
    return result;
}

INT_PTR createDatePicker(INT_PTR number, int x, int y, int width, int height)
{
    startCommonControls();
    return makeGadget(number, KIND_OTHER, 0, DATETIMEPICK_CLASSW, nullptr, DTS_SHORTDATEFORMAT | WS_TABSTOP, x, y,
                      width, height);
}

INT_PTR createCalendar(INT_PTR number, int x, int y, int width, int height)
{
    startCommonControls();
    return makeGadget(number, KIND_OTHER, 0, MONTHCAL_CLASSW, nullptr, WS_TABSTOP, x, y, width, height);
}

INT_PTR createSpinBox(INT_PTR number, int x, int y, int width, int height, int minimum, int maximum)
{
    startCommonControls();
    HWND edit = nullptr;
    const INT_PTR result = makeGadget(number, KIND_SPIN, WS_EX_CLIENTEDGE, WC_EDITW, L"0",
                                      ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, x, y, width, height, &edit);
    if (!result)
        return 0;
    // UDS_ALIGNRIGHT takes the arrows' width from the edit field, so both fit the width given.
    HWND arrows =
        CreateWindowExW(0, UPDOWN_CLASSW, L"",
                        WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                        0, 0, 0, GetParent(edit), nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without arrows the field still stands as a plain number field: its buddy stays null,
    // setGadgetState answers false and getGadgetState -1.
    if (arrows) {
        // The buddy is set before the position, because the arrows write their position into the
        // field they are tied to: with a minimum of 5 the text changes from "0" to "5" here.
        SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageW(arrows, UDM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
        SendMessageW(arrows, UDM_SETPOS32, 0, LPARAM(minimum));
        // The result may be a window handle instead of the table's key, so the entry is found by
        // its window.
        for (auto &entry : gadgetTable())
            if (entry.second.window == edit)
                entry.second.buddy = arrows;
    }
    return result;
}

INT_PTR createCanvas(INT_PTR number, int x, int y, int width, int height)
{
    startCommonControls();
    return makeGadget(number, KIND_CANVAS, 0, canvasClassName, nullptr, 0, x, y, width, height);
}

INT_PTR createButton(INT_PTR number, int x, int y, int width, int height, const wchar_t *text)
{
    startCommonControls();
    return makeGadget(number, KIND_OTHER, 0, WC_BUTTONW, text, BS_PUSHBUTTON | WS_TABSTOP, x, y, width, height);
}

INT_PTR createIPAddress(INT_PTR number, int x, int y, int width, int height)
{
    startCommonControls();
    return makeGadget(number, KIND_OTHER, 0, WC_IPADDRESSW, nullptr, WS_TABSTOP, x, y, width, height);
}

INT_PTR createText(INT_PTR number, int x, int y, int width, int height, const wchar_t *text)
{
    startCommonControls();
    return makeGadget(number, KIND_OTHER, 0, WC_STATICW, text, SS_LEFT, x, y, width, height);
}

INT_PTR createHyperLink(INT_PTR number, int x, int y, int width, int height, const wchar_t *text, COLORREF colour)
{
    startCommonControls();
    HWND window = nullptr;
    const INT_PTR result = makeGadget(number, KIND_OTHER, 0, hyperLinkClassName, text, 0, x, y, width, height, &window);
    // The colour can wait until after creation: the first WM_PAINT arrives only when messages are
    // next fetched, and by then it is in place.
    if (result)
        if (auto *link = reinterpret_cast<HyperLink *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            link->colour = colour;
    return result;
}

INT_PTR createStringField(INT_PTR number, int x, int y, int width, int height, const wchar_t *text)
{
    startCommonControls();
    return makeGadget(number, KIND_OTHER, WS_EX_CLIENTEDGE, WC_EDITW, text, ES_AUTOHSCROLL | WS_TABSTOP, x, y, width,
                      height);
}

INT_PTR createEditor(INT_PTR number, int x, int y, int width, int height)
{
    startCommonControls();
    // The library registers the editor's window class as it loads, so it must be there before the
    // window is created.
    if (!richEditLibrary())
        return 0;
    return makeGadget(number, KIND_OTHER, WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, nullptr,
                      ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, x, y, width,
                      height);
}

INT_PTR createListBox(INT_PTR number, int x, int y, int width, int height, bool extendedSelection)
{
    startCommonControls();
    // LBS_NOINTEGRALHEIGHT keeps the height asked for; without it the box shrinks to a whole
    // number of lines.
    return makeGadget(number, KIND_LISTBOX, WS_EX_CLIENTEDGE, WC_LISTBOXW, nullptr,
                      LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP |
                          (extendedSelection ? LBS_EXTENDEDSEL : 0),
                      x, y, width, height);
}

INT_PTR createListView(INT_PTR number, int x, int y, int width, int height, const wchar_t *firstTitle, int firstWidth)
{
    startCommonControls();
    HWND list = nullptr;
    const INT_PTR result = makeGadget(number, KIND_LISTVIEW, WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                                      LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, x, y, width, height, &list);
    if (result) {
        // The first parameter is a mask, so only the full-row selection bit changes.
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        // A report view shows its items in columns, so the first column is made along with the
        // list; addGadgetColumn appends the others.
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t *>(firstTitle ? firstTitle : L"");
        column.cx = firstWidth;
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    }
    return result;
}

INT_PTR createTree(INT_PTR number, int x, int y, int width, int height)
{
    startCommonControls();
    return makeGadget(number, KIND_TREE, WS_EX_CLIENTEDGE, WC_TREEVIEWW, nullptr,
                      TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP, x, y, width,
                      height);
}

INT_PTR createProgressBar(INT_PTR number, int x, int y, int width, int height, int minimum, int maximum)
{
    startCommonControls();
    HWND bar = nullptr;
    const INT_PTR result = makeGadget(number, KIND_PROGRESS, 0, PROGRESS_CLASSW, nullptr, 0, x, y, width, height, &bar);
    if (result)
        SendMessageW(bar, PBM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
    return result;
}

INT_PTR createContainer(INT_PTR number, int x, int y, int width, int height, bool sunken)
{
    startCommonControls();
    HWND window = nullptr;
    // WS_CLIPCHILDREN keeps the container's background from being painted over the controls inside
    // it.
    const INT_PTR result = makeGadget(number, KIND_OTHER, sunken ? WS_EX_CLIENTEDGE : 0, containerClassName, nullptr,
                                      WS_CLIPCHILDREN, x, y, width, height, &window);
    // On failure the current parent stays as it was. On success it stays the container until
    // someone sets another, so the caller has to switch back.
    if (result)
        setCurrentParent(window);
    return result;
}

int addGadgetItem(INT_PTR number, const wchar_t *text)
{
    const Gadget *g = findGadget(number);
    if (!g || !text)
        return -1;
    switch (g->kind) {
    case KIND_COMBO: {
        const LRESULT at = SendMessageW(g->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The control has two negative answers, general failure and lack of space; callers see -1
        // for both.
        return at < 0 ? -1 : int(at);
    }
    case KIND_LISTBOX: {
        const LRESULT at = SendMessageW(g->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        return at < 0 ? -1 : int(at);
    }
    case KIND_TREE: {
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<wchar_t *>(text);
        if (!SendMessageW(g->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)))
            return -1;
        // The insert message returns a handle, not a position. Each item goes last at the root, so
        // the count less one gives its place: the third item yields 2.
        return int(SendMessageW(g->window, TVM_GETCOUNT, 0, 0)) - 1;
    }
    case KIND_LISTVIEW: {
        // Column texts are separated by line feeds.
        std::vector<std::wstring> columns(1);
        // "a", line feed, "b" gives the columns "a" and "b". The vector starts with one element,
        // so an empty text still yields an item with one empty column.
        for (const wchar_t *p = text; *p; ++p) {
            if (*p == L'\n')
                columns.emplace_back();
            else
                columns.back() += *p;
        }
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        // The present item count as index puts the new row at the end.
        item.iItem = int(SendMessageW(g->window, LVM_GETITEMCOUNT, 0, 0));
        // The structure wants a writable pointer. The control copies the text, so the vector may
        // go when the function returns.
        item.pszText = &columns[0][0];
        const int at = int(SendMessageW(g->window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (at < 0)
            return -1;
        for (size_t c = 1; c < columns.size(); ++c) {
            LVITEMW sub = {};
            sub.iSubItem = int(c);
            sub.pszText = &columns[c][0];
            SendMessageW(g->window, LVM_SETITEMTEXTW, WPARAM(at), reinterpret_cast<LPARAM>(&sub));
        }
        return at;
    }
    default:
        return -1;
    }
}

int addGadgetColumn(INT_PTR number, const wchar_t *title, int width)
{
    const Gadget *g = findGadget(number);
    if (!g || g->kind != KIND_LISTVIEW)
        return -1;
    HWND header = reinterpret_cast<HWND>(SendMessageW(g->window, LVM_GETHEADER, 0, 0));
    // The list is asked how many columns it has through its header: with two present, the new one
    // goes in at index 2. The same value as subitem ties it to the third part of an item's text.
    const int at = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t *>(title ? title : L"");
    column.cx = width;
    column.iSubItem = at;
    return int(SendMessageW(g->window, LVM_INSERTCOLUMNW, WPARAM(at), reinterpret_cast<LPARAM>(&column)));
}

// True means that the gadget's kind has a state and the message was sent, not that the control
// accepted the value. For a combo box, -1 clears the selection.
bool setGadgetState(INT_PTR number, int state)
{
    const Gadget *g = findGadget(number);
    if (!g)
        return false;
    switch (g->kind) {
    case KIND_COMBO:
        SendMessageW(g->window, CB_SETCURSEL, WPARAM(state), 0);
        return true;
    case KIND_LISTBOX:
        SendMessageW(g->window, LB_SETCURSEL, WPARAM(state), 0);
        return true;
    case KIND_TRACKBAR:
        SendMessageW(g->window, TBM_SETPOS, TRUE, LPARAM(state));
        return true;
    case KIND_PROGRESS:
        SendMessageW(g->window, PBM_SETPOS, WPARAM(state), 0);
        return true;
    case KIND_SPIN:
        if (!g->buddy)
            return false;
        SendMessageW(g->buddy, UDM_SETPOS32, 0, LPARAM(state));
        return true;
    default:
        return false;
    }
}

// -1 has several meanings: an unknown number, a kind without a state, a spin box without arrows,
// or a list with nothing selected, since CB_ERR and LB_ERR are -1 too.
int getGadgetState(INT_PTR number)
{
    const Gadget *g = findGadget(number);
    if (!g)
        return -1;
    switch (g->kind) {
    case KIND_COMBO:
        return int(SendMessageW(g->window, CB_GETCURSEL, 0, 0));
    case KIND_LISTBOX:
        return int(SendMessageW(g->window, LB_GETCURSEL, 0, 0));
    case KIND_TRACKBAR:
        return int(SendMessageW(g->window, TBM_GETPOS, 0, 0));
    case KIND_PROGRESS:
        return int(SendMessageW(g->window, PBM_GETPOS, 0, 0));
    case KIND_SPIN:
        return g->buddy ? int(SendMessageW(g->buddy, UDM_GETPOS32, 0, 0)) : -1;
    default:
        return -1;
    }
}

bool setGadgetText(INT_PTR number, const wchar_t *text)
{
    const Gadget *g = findGadget(number);
    return g && SetWindowTextW(g->window, text ? text : L"");
}

// The DC belongs to the canvas and ends with its window, so the caller must neither release nor
// delete it. Drawing on it changes the bitmap alone; canvasDrawn then brings it to the screen.
HDC canvasDC(INT_PTR number)
{
    const Gadget *g = findGadget(number);
    if (!g || g->kind != KIND_CANVAS)
        return nullptr;
    auto *picture = reinterpret_cast<CanvasPicture *>(GetWindowLongPtrW(g->window, GWLP_USERDATA));
    return picture ? picture->dc : nullptr;
}

void canvasDrawn(INT_PTR number)
{
    const Gadget *g = findGadget(number);
    // Only marks the window as out of date, so several calls before the next WM_PAINT lead to a
    // single copy. No erasing is asked for, as the picture covers the area.
    if (g && g->kind == KIND_CANVAS)
        InvalidateRect(g->window, nullptr, FALSE);
}

// False reports just the rich-text library; the other controls have been started by then.
bool startStandardControls()
{
    startCommonControls();
    return richEditLibrary() != nullptr;
}

void endStandardControls()
{
    // Gadgets are refused from here on until a parent is set again. The table is left alone, as
    // findGadget drops dead entries by itself.
    setCurrentParent(nullptr);
    // A class whose windows still live stays registered (the windows library
    // ends after this one, so a control on a runtime window the program left
    // keeps its class); the next start registers whatever is missing again.
    for (const wchar_t *name : {canvasClassName, hyperLinkClassName, containerClassName})
        UnregisterClassW(name, GetModuleHandleW(nullptr));
    // Both flags fall together: registerOwnClasses is reached only through startCommonControls, so
    // clearing one alone would keep the classes from being registered again.
    ownClassesRegistered = false;
    commonControlsStarted = false;
}

}  // namespace rt
