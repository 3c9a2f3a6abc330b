// example_driver.cpp - runs the example program (examples/) and uses it as a
// person would: real pointer and key input (SendInput) only, and the screen
// read back as it shows. It checks the commands the program logs, a few
// screen pixels and the program's exit code.
//
//   example_driver.exe <OstrelExample.exe> <log file>
//
// The program is started with "--log <log file>": it appends a line per
// command it carries out and the screen rectangles of its parts ("place
// <name> left top right bottom") once shown and after each change. Every step
// waits for its condition with a generous time-out, so a busy machine only
// makes the run slower. Exit code 0 when every check passed.
//
// Win32 only: the driver knows nothing of the toolkit.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

int failures = 0;

void pass(const wchar_t *what)
{
    wprintf(L"  ok: %ls\n", what);
    fflush(stdout);
}

void fail(const std::wstring &what)
{
    wprintf(L"  FAILED: %ls\n", what.c_str());
    fflush(stdout);
    ++failures;
}

bool check(bool condition, const wchar_t *what)
{
    if (condition)
        pass(what);
    else
        fail(what);
    return condition;
}

// ---- The program and its log ----------------------------------------------------------

struct Program {
    PROCESS_INFORMATION process = {};
    std::wstring logPath;

    bool running() const { return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }

    std::vector<std::wstring> lines() const
    {
        std::vector<std::wstring> result;
        FILE *file = _wfopen(logPath.c_str(), L"r, ccs=UTF-8");
        if (!file)
            file = _wfopen(logPath.c_str(), L"r");
        if (!file)
            return result;
        wchar_t buffer[512];
        while (fgetws(buffer, 512, file)) {
            std::wstring line = buffer;
            while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
                line.pop_back();
            result.push_back(line);
        }
        fclose(file);
        return result;
    }

    size_t lineCount() const { return lines().size(); }

    // The first line from index `from` on that starts with `prefix`, or "".
    std::wstring find(const std::wstring &prefix, size_t from = 0) const
    {
        std::vector<std::wstring> all = lines();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].compare(0, prefix.size(), prefix) == 0)
                return all[i];
        return L"";
    }

    // The last logged place of a part.
    bool place(const std::wstring &name, RECT *rect) const
    {
        const std::wstring prefix = L"place " + name + L" ";
        bool found = false;
        for (const std::wstring &line : lines())
            if (line.compare(0, prefix.size(), prefix) == 0 &&
                swscanf(line.c_str() + prefix.size(), L"%ld %ld %ld %ld", &rect->left, &rect->top, &rect->right,
                        &rect->bottom) == 4)
                found = true;
        return found;
    }
};

// Polls until the condition holds, up to timeoutMs; false on time-out or when
// the program ended meanwhile (unless that is what is waited for).
bool waitFor(const Program &program, const std::function<bool()> &condition, DWORD timeoutMs,
             bool programMayEnd = false)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition())
            return true;
        if (!programMayEnd && !program.running())
            return false;
        if (GetTickCount64() > end)
            return false;
        Sleep(50);
    }
}

// Waits for a line after `from` that starts with `prefix`; returns it, or "".
std::wstring waitForLine(const Program &program, const std::wstring &prefix, size_t from, DWORD timeoutMs = 30000)
{
    std::wstring line;
    waitFor(
        program, [&] { return !(line = program.find(prefix, from)).empty(); }, timeoutMs);
    return line;
}

// ---- Input --------------------------------------------------------------------------

void sendMouse(DWORD flags, int x = 0, int y = 0)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
        input.mi.dx = LONG((x * 65535LL + (width - 1) / 2) / (width - 1));
        input.mi.dy = LONG((y * 65535LL + (height - 1) / 2) / (height - 1));
    }
    SendInput(1, &input, sizeof input);
}

// Moves the pointer to a screen point, as a person would: one motion event.
void moveTo(int x, int y)
{
    sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
    Sleep(30);
}

// The press and the release carry the point, as a mouse's own do: under
// Wine's X11 driver the X crossing events of a window that appeared or went
// away can put the pointer back where the X server last had it, after the
// move and before the press.
void clickAt(int x, int y)
{
    moveTo(x, y);
    sendMouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
    Sleep(30);
    sendMouse(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
}

POINT centreOf(const RECT &r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

INPUT keyInput(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses a modifier and a key and lets both go.
//
// Under Wine's X11 driver a pointer move also reaches the program as X
// crossing events, read only when its queue has run empty, and with each comes
// the X server's view of the keyboard. That view never holds a key given
// through SendInput, so Wine lets go of a modifier held at that moment and the
// key after it arrives bare. A person's keys pass through the X server, so the
// loss is the harness's own: the program is first left to go idle (sent
// messages answered and some time with nothing queued, so that the crossing
// events of the last clicks are read), then the four key events are given at
// once, leaving no empty queue between the modifier and the key.
void pressChord(WORD modifier, WORD key)
{
    HWND main = FindWindowW(L"OstrelExampleWindow", L"Ostrel Example");
    for (int round = 0; round < 4 && main; ++round) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
        Sleep(50);
    }
    INPUT inputs[] = {keyInput(modifier, false), keyInput(key, false), keyInput(key, true), keyInput(modifier, true)};
    SendInput(UINT(std::size(inputs)), inputs, sizeof(INPUT));
}

// ---- The screen -----------------------------------------------------------------------

// A copy of a screen rectangle, 32 bits per pixel.
struct Capture {
    RECT area = {};
    std::vector<COLORREF> pixels;  // row by row

    explicit Capture(const RECT &r) : area(r)
    {
        const int width = r.right - r.left, height = r.bottom - r.top;
        if (width <= 0 || height <= 0)
            return;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
            GdiFlush();
            const DWORD *source = static_cast<const DWORD *>(bits);
            pixels.resize(size_t(width) * height);
            for (size_t i = 0; i < pixels.size(); ++i)  // 0x00RRGGBB to COLORREF
                pixels[i] = RGB((source[i] >> 16) & 0xFF, (source[i] >> 8) & 0xFF, source[i] & 0xFF);
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    int width() const { return area.right - area.left; }
    int height() const { return area.bottom - area.top; }
    // Screen coordinates.
    COLORREF at(int x, int y) const { return pixels[size_t(y - area.top) * width() + (x - area.left)]; }
};

bool closeTo(COLORREF a, COLORREF b, int tolerance)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

int luminance(COLORREF c)
{
    return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
}

// Text ink: dark pixels.
bool isInk(COLORREF c)
{
    return luminance(c) < 110;
}

// True when the rectangle holds a straight line of the colour: a column (or
// row) at least `share` percent of whose pixels along the given span have it.
bool hasLine(const Capture &capture, COLORREF colour, bool vertical, int share)
{
    const int outer = vertical ? capture.width() : capture.height();
    const int inner = vertical ? capture.height() : capture.width();
    for (int o = 0; o < outer; ++o) {
        int count = 0;
        for (int i = 0; i < inner; ++i) {
            const int x = capture.area.left + (vertical ? o : i), y = capture.area.top + (vertical ? i : o);
            if (closeTo(capture.at(x, y), colour, 24))
                ++count;
        }
        if (count * 100 >= inner * share)
            return true;
    }
    return false;
}

int countNear(const Capture &capture, COLORREF colour, int tolerance)
{
    int count = 0;
    for (COLORREF c : capture.pixels)
        if (closeTo(c, colour, tolerance))
            ++count;
    return count;
}

// ---- The checks -----------------------------------------------------------------------

const COLORREF AXIS = RGB(0x1F, 0x3F, 0x7F);         // the Graph's frame and ticks
const COLORREF SERIES1 = RGB(0xD0, 0x30, 0x20);      // "sin t"
const COLORREF SERIES2 = RGB(0x20, 0x80, 0xD0);      // "damped cos 2t"
const COLORREF OFFICE_GRIPPER = RGB(101, 147, 207);  // frame of the blue Office 2007 gripper
const COLORREF GREY_GRIPPER = RGB(76, 83, 92);       // ... and of its grey variant

bool graphDrawn(const Program &program)
{
    RECT graph;
    if (!program.place(L"graph", &graph))
        return false;
    Capture capture(graph);
    return !capture.pixels.empty() && hasLine(capture, AXIS, true, 40) && hasLine(capture, AXIS, false, 40) &&
           countNear(capture, SERIES1, 40) > 20 && countNear(capture, SERIES2, 40) > 20;
}

// A menu-bar title is whole when its text lies inside the bar with room
// below it: no ink on the bar's last two rows, and some ink in the title.
void checkTitle(const Program &program, const wchar_t *title)
{
    RECT bar, rect;
    const std::wstring name = std::wstring(L"title:") + title;
    if (!program.place(L"menubar", &bar) || !program.place(name, &rect)) {
        fail(L"the place of the menu title " + std::wstring(title) + L" is logged");
        return;
    }
    const bool inside =
        rect.left >= bar.left && rect.right <= bar.right && rect.top >= bar.top && rect.bottom <= bar.bottom;
    Capture capture({rect.left, bar.top, rect.right, bar.bottom});
    int inkRows = 0, lowestInk = -1;
    for (int y = bar.top; y < bar.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (isInk(capture.at(x, y))) {
                ++inkRows;
                lowestInk = y;
                break;
            }
    const bool whole = inside && inkRows >= 5 && lowestInk >= 0 && lowestInk < bar.bottom - 2;
    check(whole, (L"the menu title " + std::wstring(title) + L" is shown whole inside the bar").c_str());
}

// A skinned button shows its caption centred in a frame of its own: ink in
// the middle, and both side edges darker than the page beside them along the
// middle half of the button.
void checkButton(const Program &program, const wchar_t *name)
{
    RECT rect;
    if (!program.place(std::wstring(L"button:") + name, &rect)) {
        fail(L"the place of the button " + std::wstring(name) + L" is logged");
        return;
    }
    Capture capture({rect.left - 4, rect.top, rect.right + 4, rect.bottom});
    int ink = 0;
    RECT inkBox = {rect.right, rect.bottom, rect.left, rect.top};
    for (int y = rect.top + 4; y < rect.bottom - 4; ++y)
        for (int x = rect.left + 4; x < rect.right - 4; ++x)
            if (isInk(capture.at(x, y))) {
                ++ink;
                inkBox = {std::min(inkBox.left, LONG(x)), std::min(inkBox.top, LONG(y)),
                          std::max(inkBox.right, LONG(x + 1)), std::max(inkBox.bottom, LONG(y + 1))};
            }
    // The skins centre the caption.
    const POINT middle = centreOf(rect), inkMiddle = centreOf(inkBox);
    const bool centred = abs(inkMiddle.x - middle.x) <= (rect.right - rect.left) / 10 &&
                         abs(inkMiddle.y - middle.y) <= (rect.bottom - rect.top) / 5;
    const int height = rect.bottom - rect.top;
    int framed = 0;
    for (int y = rect.top + height / 4; y < rect.bottom - height / 4; ++y) {
        int left = 255, right = 255;
        for (int d = 0; d < 3; ++d) {
            left = std::min(left, luminance(capture.at(rect.left + d, y)));
            right = std::min(right, luminance(capture.at(rect.right - 1 - d, y)));
        }
        if (left < luminance(capture.at(rect.left - 3, y)) - 30 && right < luminance(capture.at(rect.right + 2, y)) - 30)
            ++framed;
    }
    check(ink >= 10 && centred && framed >= height / 2 - 1,
          (L"the skinned button " + std::wstring(name) + L" shows its caption centred in its frame").c_str());
}

HWND visibleMenuPopup()
{
    for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
         popup = FindWindowExW(nullptr, popup, L"#32768", nullptr))
        if (IsWindowVisible(popup))
            return popup;
    return nullptr;
}

// Waits until the splitter's gripper shows a colour over at least 20 pixels.
bool gripperShows(const Program &program, COLORREF colour)
{
    RECT gripper;
    return program.place(L"gripper", &gripper) &&
           waitFor(
               program,
               [&] {
                   Capture capture({gripper.left - 1, gripper.top, gripper.right + 1, gripper.bottom});
                   return countNear(capture, colour, 12) >= 20;
               },
               20000);
}

// Clicks the middle of a menu-bar title as a person would and waits for its
// drop-down; null when the title is not placed or no drop-down shows.
HWND openTitle(const Program &program, const wchar_t *title, POINT *clicked = nullptr)
{
    RECT place;
    if (!program.place(std::wstring(L"title:") + title, &place))
        return nullptr;
    POINT p = centreOf(place);
    if (clicked)
        *clicked = p;
    clickAt(p.x, p.y);
    HWND popup = nullptr;
    waitFor(
        program, [&] { return (popup = visibleMenuPopup()) != nullptr; }, 20000);
    return popup;
}

int run(const std::wstring &exe, const std::wstring &logPath)
{
    Program program;
    program.logPath = logPath;
    DeleteFileW(logPath.c_str());
    std::wstring commandLine = L"\"" + exe + L"\" --log \"" + logPath + L"\"";
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") == std::wstring::npos ? 0 : exe.find_last_of(L"\\/"));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &program.process)) {
        fail(L"the program starts (CreateProcess error " + std::to_wstring(GetLastError()) + L")");
        return 1;
    }

    if (!check(!waitForLine(program, L"ready", 0, 120000).empty(), L"the program shows its window and logs ready"))
        goto end;

    // ---- What the window shows ----
    check(waitFor(
              program, [&] { return graphDrawn(program); }, 30000),
          L"the Graph shows its axes and both series");
    for (const wchar_t *title : {L"File", L"Edit", L"View"})
        checkTitle(program, title);
    checkButton(program, L"NextSkin");
    checkButton(program, L"OfficeBars");

    {
        // ---- A menu: File, then its first item, New ----
        size_t from = program.lineCount();
        if (HWND popup = openTitle(program, L"File")) {
            RECT r;
            GetWindowRect(popup, &r);
            // The first item's middle: items are at least 16 pixels high
            // below a frame of a few pixels.
            clickAt(r.left + 40, r.top + 11);
        }
        check(!waitForLine(program, L"command New", from).empty(), L"a click on File and New runs New");
        check(waitFor(
                  program, [] { return visibleMenuPopup() == nullptr; }, 20000),
              L"the menu closes");
    }
    {
        // ---- A toolbar button ----
        RECT tool;
        size_t from = program.lineCount();
        if (program.place(L"tool:Save", &tool)) {
            POINT p = centreOf(tool);
            clickAt(p.x, p.y);
        }
        check(!waitForLine(program, L"command Save", from).empty(), L"a click on the toolbar's Save button runs Save");
    }
    {
        // ---- A keyboard shortcut ----
        size_t from = program.lineCount();
        pressChord(VK_CONTROL, 'O');
        check(!waitForLine(program, L"command Open", from).empty(), L"Ctrl+O runs Open");
    }
    {
        // ---- A drag of the splitter's gripper, 60 pixels to the right ----
        // The pointer moves once the program has taken the press, as a
        // person's hand moves once the press was felt.
        RECT before, after;
        size_t from = program.lineCount();
        bool pressed = false;
        if (program.place(L"gripper", &before)) {
            POINT p = centreOf(before);
            moveTo(p.x, p.y);
            sendMouse(MOUSEEVENTF_LEFTDOWN);
            pressed = !waitForLine(program, L"splitter pressed", from).empty();
            for (int step = 1; step <= 6; ++step)
                moveTo(p.x + 10 * step, p.y);
            sendMouse(MOUSEEVENTF_LEFTUP);
        }
        const bool released = !waitForLine(program, L"splitter released", from).empty();
        const bool moved = program.place(L"gripper", &after) && after.left == before.left + 60;
        check(pressed && released, L"a press and a release on the gripper reach the program");
        check(moved, L"a drag of the gripper moves it with the pointer, 60 pixels");
    }
    {
        // ---- A skin switch: from the raised built-in skin to the Office 2007 one ----
        RECT button;
        size_t from = program.lineCount();
        if (program.place(L"button:NextSkin", &button)) {
            POINT p = centreOf(button);
            clickAt(p.x, p.y);
        }
        check(!waitForLine(program, L"skin office2007SplitterSkin", from).empty(),
              L"the Next splitter skin button switches to the Office 2007 splitter skin");
        check(gripperShows(program, OFFICE_GRIPPER), L"the gripper shows the Office 2007 look");
    }
    {
        // ---- A colour mode from the last item of the View menu, Grey: the
        // Office 2007 gripper takes the frame colour of its grey variant ----
        size_t from = program.lineCount();
        if (HWND popup = openTitle(program, L"View")) {
            RECT r;
            GetWindowRect(popup, &r);
            clickAt(r.left + 40, r.bottom - 11);
        }
        check(!waitForLine(program, L"colours grey", from).empty(),
              L"a click on View and Grey switches to the grey colours");
        check(gripperShows(program, GREY_GRIPPER), L"the gripper shows the grey Office 2007 look");
    }
    {
        // ---- File opened a second time shows its items again ----
        bool shown = false, closed = false;
        POINT p;
        if (HWND popup = openTitle(program, L"File", &p)) {
            shown = waitFor(
                program,
                [&] {
                    RECT r;
                    GetWindowRect(popup, &r);
                    Capture capture(r);
                    int ink = 0;
                    for (COLORREF c : capture.pixels)
                        if (isInk(c))
                            ++ink;
                    return ink >= 100;
                },
                20000);
            clickAt(p.x, p.y);  // the title again closes it
            closed = waitFor(
                program, [] { return visibleMenuPopup() == nullptr; }, 20000);
        }
        check(shown, L"the File menu opened a second time shows its items");
        check(closed, L"a click on its title closes it");
    }
    {
        // ---- Closing: a click on the close box of the window's caption ----
        RECT window;
        if (program.place(L"window", &window)) {
            // The client rectangle's top-right corner, up into the caption.
            HWND main = FindWindowW(L"OstrelExampleWindow", L"Ostrel Example");
            RECT frame = {};
            GetWindowRect(main, &frame);
            const int border = frame.right - window.right;
            const int x = frame.right - border - GetSystemMetrics(SM_CXSIZE) / 2 - 1;
            const int y = frame.top + border + GetSystemMetrics(SM_CYCAPTION) / 2;
            clickAt(x, y);
        }
    }
end:
    const bool ended = waitFor(
        program, [&] { return !program.running(); }, 60000, true);
    DWORD code = STILL_ACTIVE;
    if (ended)
        GetExitCodeProcess(program.process.hProcess, &code);
    else
        TerminateProcess(program.process.hProcess, 99);
    check(ended && code == 0, (L"the program ends with exit code 0 (" +
                               (ended ? std::to_wstring(code) : std::wstring(L"still running")) + L")")
                                  .c_str());
    check(!program.find(L"exit 0").empty(), L"the program logs its end after FreeToolkit");
    CloseHandle(program.process.hThread);
    CloseHandle(program.process.hProcess);
    return failures ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3) {
        fwprintf(stderr, L"usage: example_driver <OstrelExample.exe> <log file>\n");
        return 2;
    }
    const int result = run(argv[1], argv[2]);
    wprintf(L"%ls\n", result == 0 ? L"example run: every check passed" : L"example run: FAILED");
    return result;
}
