// testsupport.cpp - see testsupport.h.
#include "testsupport.h"
#include "runtime/msgbox.h"
#include "render/detours/detours.h"
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace testsupport {

std::wstring besideThisProgram(const wchar_t *name)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

bool classicRun()
{
    const char *v = std::getenv("OSTREL_CLASSIC");
    return v && *v == '1';
}

void pumpUntilIdle(DWORD idleMs, DWORD maxMs)
{
    DWORD start = GetTickCount();
    DWORD lastBusy = start;
    for (;;) {
        MSG msg;
        bool any = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        DWORD now = GetTickCount();
        if (any)
            lastBusy = now;
        if (now - lastBusy >= idleMs || now - start >= maxMs)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

bool pumpUntil(const std::function<bool()> &done, DWORD maxMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (GetTickCount() - start >= maxMs)
            return done();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
}

Dib::Dib(int width, int height) : width_(width), height_(height)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t *>(bits);
    old_ = static_cast<HBITMAP>(SelectObject(dc_, bitmap_));
    fill(0);
}

Dib::~Dib()
{
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void Dib::fill(uint32_t argb)
{
    GdiFlush();
    for (size_t i = 0, n = size_t(width_) * height_; i < n; ++i)
        bits_[i] = argb;
}

std::vector<uint32_t> bitmapPixels(HBITMAP bitmap, int *width, int *height)
{
    BITMAP bm = {};
    std::vector<uint32_t> out;
    if (!GetObjectW(bitmap, sizeof(bm), &bm))
        return out;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    out.resize(size_t(bm.bmWidth) * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    GdiFlush();
    GetDIBits(dc, bitmap, 0, bm.bmHeight, out.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (width)
        *width = bm.bmWidth;
    if (height)
        *height = bm.bmHeight;
    return out;
}

std::vector<uint32_t> captureClient(HWND window, int *width, int *height)
{
    RECT rc;
    GetClientRect(window, &rc);
    Dib dib(rc.right, rc.bottom);
    HDC wdc = GetDC(window);
    BitBlt(dib.dc(), 0, 0, rc.right, rc.bottom, wdc, 0, 0, SRCCOPY);
    ReleaseDC(window, wdc);
    GdiFlush();
    std::vector<uint32_t> out(dib.bits(), dib.bits() + size_t(rc.right) * rc.bottom);
    for (auto &p : out)
        p &= 0xFFFFFF;
    if (width)
        *width = rc.right;
    if (height)
        *height = rc.bottom;
    return out;
}

std::vector<uint32_t> screenOfClient(HWND window, int *width)
{
    RECT r;
    GetClientRect(window, &r);
    POINT at = {0, 0};
    ClientToScreen(window, &at);
    Dib dib(r.right, r.bottom);
    HDC screen = GetDC(nullptr);
    BitBlt(dib.dc(), 0, 0, r.right, r.bottom, screen, at.x, at.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    if (width)
        *width = r.right;
    std::vector<uint32_t> out(dib.bits(), dib.bits() + size_t(r.right) * r.bottom);
    for (uint32_t &p : out)
        p &= 0xFFFFFF;
    return out;
}

int rgbDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int x = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        d = std::max(d, x < 0 ? -x : x);
    }
    return d;
}

PixelArea::PixelArea(const uint32_t *pixels, int width, int height, int stride)
    : pixels(pixels), width(std::max(width, 0)), height(std::max(height, 0)), stride(stride)
{
}

PixelArea::PixelArea(const std::vector<uint32_t> &pixels, int width)
    : PixelArea(pixels.data(), width, width > 0 ? int(pixels.size() / size_t(width)) : 0, width)
{
}

PixelArea::PixelArea(const Dib &dib) : PixelArea(dib.bits(), dib.width(), dib.height(), dib.width()) {}

PixelArea PixelArea::part(const RECT &r) const
{
    const int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
    const int right = std::min<int>(r.right, width), bottom = std::min<int>(r.bottom, height);
    if (right <= left || bottom <= top)
        return PixelArea(pixels, 0, 0, stride);
    return PixelArea(pixels + size_t(top) * size_t(stride) + size_t(left), right - left, bottom - top, stride);
}

PixelDifference comparePixels(const PixelArea &a, const PixelArea &b, int tolerance, Channels channels)
{
    PixelDifference d;
    const auto note = [&d](int x, int y) {
        if (d.count++ == 0) {
            d.first = {x, y};
            d.bounds = {x, y, x + 1, y + 1};
        }
        d.bounds = {std::min<LONG>(d.bounds.left, x), std::min<LONG>(d.bounds.top, y),
                    std::max<LONG>(d.bounds.right, x + 1), std::max<LONG>(d.bounds.bottom, y + 1)};
    };
    const int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inA = x < a.width && y < a.height, inB = x < b.width && y < b.height;
            if (inA != inB) {
                note(x, y);
                continue;
            }
            if (!inA)
                continue;
            const uint32_t pa = a.at(x, y), pb = b.at(x, y);
            int distance = rgbDistance(pa, pb);
            if (channels == Channels::colourAndAlpha)
                distance = std::max(distance, std::abs(int(pa >> 24) - int(pb >> 24)));
            d.worst = std::max(d.worst, distance);
            if (distance > tolerance)
                note(x, y);
        }
    return d;
}

int differingPixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance, Channels channels)
{
    // As single rows, so that a picture longer than the other differs by its extra pixels.
    return comparePixels(PixelArea(a.data(), int(a.size()), 1, int(a.size())),
                         PixelArea(b.data(), int(b.size()), 1, int(b.size())), tolerance, channels)
        .count;
}

// ---- MessageRecorder -------------------------------------------------------

MessageRecorder::MessageRecorder() = default;

MessageRecorder::~MessageRecorder()
{
    for (HWND w : watched_)
        if (IsWindow(w))
            RemoveWindowSubclass(w, subclassProc, reinterpret_cast<UINT_PTR>(this));
}

void MessageRecorder::watch(HWND window, bool parent)
{
    if (SetWindowSubclass(window, subclassProc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this))) {
        watched_.push_back(window);
        if (parent)
            parents_.push_back(window);
    }
}

bool MessageRecorder::keeps(UINT message) const
{
    if (only_.empty() || message == RECORD_SEPARATOR)
        return true;
    for (UINT o : only_)
        if (o == message)
            return true;
    return false;
}

void MessageRecorder::record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool parent)
{
    if (keeps(message))
        messages_.push_back({window, message, wParam, lParam, parent});
}

void MessageRecorder::separate()
{
    messages_.push_back({nullptr, RECORD_SEPARATOR, 0, 0, false});
}

LRESULT CALLBACK MessageRecorder::subclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data)
{
    auto *self = reinterpret_cast<MessageRecorder *>(data);
    bool parent = std::find(self->parents_.begin(), self->parents_.end(), w) != self->parents_.end();
    self->record(w, m, wp, lp, parent);
    if (m == WM_NCDESTROY)
        RemoveWindowSubclass(w, subclassProc, reinterpret_cast<UINT_PTR>(self));
    return DefSubclassProc(w, m, wp, lp);
}

namespace {

bool sameMessage(const RecordedMessage &got, const ExpectedMessage &x, bool checkRole)
{
    return got.message == x.message && (!(x.flags & MSG_WPARAM) || got.wParam == x.wParam) &&
           (!(x.flags & MSG_LPARAM) || got.lParam == x.lParam) &&
           (!checkRole || x.message == RECORD_SEPARATOR || got.parent == ((x.flags & MSG_PARENT) != 0));
}

bool compareSequence(const std::vector<RecordedMessage> &got, const std::vector<ExpectedMessage> &expected,
                     bool checkRole, std::string *why)
{
    size_t g = 0;
    char buf[220];
    for (size_t e = 0; e < expected.size(); ++e) {
        const ExpectedMessage &x = expected[e];
        if (g < got.size() && sameMessage(got[g], x, checkRole)) {
            ++g;
        } else if (!(x.flags & MSG_OPTIONAL)) {
            if (why) {
                if (g < got.size())
                    snprintf(buf, sizeof buf,
                             "expected #%zu message 0x%04x%s wp=%llu lp=%lld, got 0x%04x%s wp=%llu lp=%lld", e,
                             x.message, (x.flags & MSG_PARENT) ? " (parent)" : "", (unsigned long long)x.wParam,
                             (long long)x.lParam, got[g].message, got[g].parent ? " (parent)" : "",
                             (unsigned long long)got[g].wParam, (long long)got[g].lParam);
                else
                    snprintf(buf, sizeof buf, "expected #%zu message 0x%04x, got no more messages", e, x.message);
                *why = buf;
            }
            return false;
        }
    }
    if (g != got.size()) {
        if (why) {
            snprintf(buf, sizeof buf, "%zu unexpected message(s) after the sequence, first 0x%04x", got.size() - g,
                     got[g].message);
            *why = buf;
        }
        return false;
    }
    return true;
}

}  // namespace

std::vector<RecordedMessage> MessageRecorder::messagesOf(HWND window) const
{
    std::vector<RecordedMessage> out;
    for (const auto &m : messages_)
        if (m.window == window)
            out.push_back(m);
    return out;
}

bool MessageRecorder::matches(HWND window, const std::vector<ExpectedMessage> &expected, std::string *why) const
{
    return compareSequence(messagesOf(window), expected, false, why);
}

bool MessageRecorder::matchesSequence(const std::vector<ExpectedMessage> &expected, std::string *why) const
{
    return compareSequence(messages_, expected, true, why);
}

// ---- Input ------------------------------------------------------------------

namespace {

// Whether a window holds the pointer: a menu's modal loop, a move or size
// loop, or a capture. Wine then gives the X server no warp of the pointer.
bool pointerHeld()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(0, &info) && ((info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_INMOVESIZE)) ||
                                          info.hwndCapture || info.hwndMenuOwner);
}

}  // namespace

void moveMouseTo(HWND window, int x, int y)
{
    POINT at = {x, y};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    // Under Wine the window system takes the new position at once and warps
    // the X server's pointer after it, which a loaded X server may do late;
    // and where the window system asks where the pointer is (TrackMouseEvent
    // asks it for the window under the pointer), it asks the X server once
    // its own position is 100 ms old. A move handled late then meets a
    // pointer still at its old place: the toolbar under it turns a title hot
    // and is refused the leave tracking, and the title stays hot after the
    // pointer has gone. A person's mouse moves the X pointer first and the
    // window system after it, never the other way round: the move is given
    // once the X server has the pointer there too.
    POINT put = {};
    GetCursorPos(&put);  // where the window system put it: inside the screen
    if (!pointerHeld()) {
        const DWORD since = GetTickCount();
        waitUntil(
            [&] {
                POINT now = {};
                return GetTickCount() - since > 110 && GetCursorPos(&now) && now.x == put.x && now.y == put.y;
            },
            5000);
    }
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;  // a zero move, so hooks and TrackMouseEvent see the pointer there
    SendInput(1, &input, sizeof(INPUT));
}

bool glidePointer(HWND window, POINT from, POINT to, int pixels, int periodMs)
{
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    const int steps = std::max(1, int(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y))) / pixels);
    std::wstring line = L"/usr/bin/xdotool";
    wchar_t step[96];
    for (int s = 1; s <= steps; ++s) {
        const long x = from.x + (to.x - from.x) * s / steps, y = from.y + (to.y - from.y) * s / steps;
        swprintf(step, 96, L" mousemove %ld %ld sleep %d.%03d", x, y, periodMs / 1000, periodMs % 1000);
        line += step;
    }
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
        std::fprintf(stderr, "xdotool could not be started (error %lu)\n", GetLastError());
        return false;
    }
    // A Unix program's process handle is not waited on here: the pointer is.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return waitUntil(
        [&] {
            POINT at = {};
            return GetCursorPos(&at) && at.x == to.x && at.y == to.y;
        },
        DWORD(steps * periodMs + 15000));
}

void clickAt(HWND window, int x, int y, bool right)
{
    moveMouseTo(window, x, y);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

void leftButtonAt(HWND window, int x, int y, bool down)
{
    moveMouseTo(window, x, y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof(INPUT));
}

void typeText(const wchar_t *text)
{
    std::vector<INPUT> inputs;
    for (const wchar_t *c = text; *c; ++c) {
        INPUT down = {};
        down.type = INPUT_KEYBOARD;
        down.ki.wScan = *c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    if (!inputs.empty())
        SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

static INPUT keyInput(WORD key, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
        break;
    }
    if (!down)
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
    return input;
}

void sendKey(WORD key, bool down)
{
    INPUT input = keyInput(key, down);
    SendInput(1, &input, sizeof(INPUT));
}

void pressChord(WORD modifier, WORD key)
{
    INPUT inputs[] = {keyInput(modifier, true), keyInput(key, true), keyInput(key, false), keyInput(modifier, false)};
    SendInput(UINT(std::size(inputs)), inputs, sizeof(INPUT));
}

void tapKey(WORD key)
{
    sendKey(key, true);
    sendKey(key, false);
}

// ---- MessageBoxRecorder ----------------------------------------------------

static std::vector<RecordedBox> recordedBoxes;
static int recordedAnswer = IDOK;

static int recordBox(HWND, const wchar_t *text, const wchar_t *title, UINT flags)
{
    recordedBoxes.push_back({title ? title : L"", text ? text : L"", flags});
    return recordedAnswer;
}

MessageBoxRecorder::MessageBoxRecorder(int answer)
{
    recordedBoxes.clear();
    recordedAnswer = answer;
    rt::setMessageBoxHandler(recordBox);
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    rt::setMessageBoxHandler(nullptr);
}

const std::vector<RecordedBox> &MessageBoxRecorder::boxes() const
{
    return recordedBoxes;
}
void MessageBoxRecorder::clear()
{
    recordedBoxes.clear();
}

// ---- Test windows ----------------------------------------------------------

HWND createTestWindow(int width, int height, const wchar_t *title, WNDPROC proc)
{
    static const wchar_t *className = L"OstrelTestWindow";
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        registered = true;
    }
    RECT rc = {0, 0, width, height};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND w = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, rc.right - rc.left,
                             rc.bottom - rc.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (w && proc)
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    if (w) {
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
        pumpUntilIdle();
    }
    return w;
}

std::wstring testDataFolder(const wchar_t *name)
{
    // The build names the folder as an absolute path: __FILE__ may be relative
    // to the compiler's folder (ccache's base_dir makes it so), which is not
    // the folder a test runs in.
    std::string data = OSTREL_TEST_DATA_DIR;
    std::wstring folder(data.begin(), data.end());
    folder += L"\\";
    folder += name;
    folder += L'\\';
    for (wchar_t &c : folder)
        if (c == L'/')
            c = L'\\';
    return folder[0] == L'\\' ? L"Z:" + folder : folder;
}

// ---- A person at the keyboard and mouse -----------------------------------

HWND shownPopup()
{
    // Every popup-menu window, not only the first in the z-order: a hidden
    // one (a submenu's not yet shown, one on its way out) may lie above the
    // one shown.
    for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
         popup = FindWindowExW(nullptr, popup, L"#32768", nullptr))
        if (IsWindowVisible(popup))
            return popup;
    return nullptr;
}

// Passes of asAPerson's loop that found the window's thread with nothing
// queued (see waitForWindowThread).
static std::atomic<unsigned> windowThreadIdlePasses{0};

void asAPerson(const std::function<void()> &part, const std::function<bool(MSG *)> &programTakes)
{
    std::atomic<bool> done{false};
    const DWORD uiThread = GetCurrentThreadId();
    std::thread person([&] {
        part();
        for (int tries = 0; tries < 20 && shownPopup(); ++tries) {
            tapKey(VK_ESCAPE);
            Sleep(200);
        }
        done = true;
        PostThreadMessageW(uiThread, WM_NULL, 0, 0);
    });
    // The window's thread pumps for as long as the person acts, however long
    // that is (a soak gives hundreds of rounds): the person's calls into the
    // windows wait for it, so a thread that stopped pumping and joined would
    // wait for the person for ever. A person that never ends fails the test by
    // its time-out.
    while (!done) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (programTakes && programTakes(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ++windowThreadIdlePasses;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    person.join();
}

bool waitUntil(const std::function<bool()> &condition, DWORD ms)
{
    for (const DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20))
        if (condition())
            return true;
    return condition();
}

bool waitForWindowThread(DWORD ms)
{
    // A pass counted after this call began found everything given before it
    // taken: the first pass seen may have looked at the queue before.
    const unsigned start = windowThreadIdlePasses;
    return waitUntil([start] { return windowThreadIdlePasses - start >= 2; }, ms);
}

bool detourSystemFunction(const wchar_t *module, const char *function, void *detour, void **real)
{
    MH_Initialize();  // already done when the toolkit has started: fine
    void *target = nullptr;
    return MH_CreateHookApiEx(module, function, detour, real, &target) == MH_OK && MH_EnableHook(target) == MH_OK;
}

}  // namespace testsupport
