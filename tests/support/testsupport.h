// testsupport.h - helpers for the Win32 tests: message pumping, pixel read-back,
// message-sequence recording and a message-box recorder.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Marks a test source that should also run with visual styles off (see tests/CMakeLists.txt).
#define OSTREL_ALSO_CLASSIC

namespace testsupport {

// True when this run uses the prefix with visual styles turned off.
bool classicRun();

// The path of a file in this test program's folder (a child program built beside it).
std::wstring besideThisProgram(const wchar_t *name);

// Dispatches messages of this thread until the queue has stayed empty for
// idleMs milliseconds, or maxMs have passed.
void pumpUntilIdle(DWORD idleMs = 30, DWORD maxMs = 2000);

// Dispatches messages of this thread until done() answers true (checked
// before each wait) or maxMs have passed; returns done()'s last answer. For
// conditions that other threads bring about: the time-out only bounds a
// failure, it is never what a test measures.
bool pumpUntil(const std::function<bool()> &done, DWORD maxMs = 10000);

// A 32-bit top-down DIB section selected into its own memory DC.
class Dib {
public:
    Dib(int width, int height);
    ~Dib();
    Dib(const Dib &) = delete;
    Dib &operator=(const Dib &) = delete;
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t *bits() const { return bits_; }
    // 0xAARRGGBB as stored in the DIB.
    uint32_t pixel(int x, int y) const { return bits_[size_t(y) * width_ + x]; }
    void fill(uint32_t argb);

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_, old_;
    uint32_t *bits_;
};

// Copies the 32-bit pixels of any bitmap (0xAARRGGBB, top-down).
std::vector<uint32_t> bitmapPixels(HBITMAP bitmap, int *width = nullptr, int *height = nullptr);

// Reads back what a window shows on the screen: its client area, 0x00RRGGBB.
std::vector<uint32_t> captureClient(HWND window, int *width = nullptr, int *height = nullptr);
// The same as a person sees it: read from the screen (GetDC(NULL)), past any
// buffer the window's own DC may be diverted to.
std::vector<uint32_t> screenOfClient(HWND window, int *width = nullptr);

// Colour distance per channel (max of |dr|, |dg|, |db|, ignoring alpha).
int rgbDistance(uint32_t a, uint32_t b);

// ---- Comparing pictures ---------------------------------------------------
//
// Every test that compares two pictures pixel by pixel does it here. Pictures
// of different sizes never compare as alike: a pixel that only one of them
// has always differs.

// A picture, or a rectangle of one: width x height pixels whose rows start
// stride pixels apart. It views pixels it does not own.
struct PixelArea {
    const uint32_t *pixels = nullptr;
    int width = 0, height = 0, stride = 0;

    PixelArea() = default;
    PixelArea(const uint32_t *pixels, int width, int height, int stride);
    // A picture of rows `width` pixels long; a last row cut short is left out.
    PixelArea(const std::vector<uint32_t> &pixels, int width);
    PixelArea(const Dib &dib);  // a Dib is a picture as it stands
    // The part of this picture within r (clipped to it).
    PixelArea part(const RECT &r) const;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(stride) + size_t(x)]; }
};

// The pixels of a rectangle of any picture that answers at(x, y), row by row,
// for pictures that do not show their memory.
template <class Picture>
std::vector<uint32_t> pixelsIn(const Picture &picture, const RECT &r)
{
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(picture.at(x, y));
    return out;
}

// Which channels a comparison reads.
enum class Channels { colour, colourAndAlpha };

// How two pictures differ.
struct PixelDifference {
    int count = 0;               // pixels farther apart than the tolerance, or in one picture only
    int worst = 0;               // the largest distance between two pixels both pictures have
    POINT first = {-1, -1};      // the first differing pixel, row by row
    RECT bounds = {0, 0, 0, 0};  // the smallest rectangle holding every differing pixel
};

// Compares two pictures pixel by pixel: a pixel differs where the two are
// farther apart than tolerance on a channel (rgbDistance, and alpha when asked).
PixelDifference comparePixels(const PixelArea &a, const PixelArea &b, int tolerance = 0,
                              Channels channels = Channels::colour);
// The count of comparePixels for two pictures stored row after row: the pixels
// one has past the other's end all count.
int differingPixels(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int tolerance,
                    Channels channels = Channels::colour);

// ---- Message-sequence recording -----------------------------------------
//
// One ordered log for several windows: the control under test and its parent
// (watched with parent = true), and anything a test records by hand, such as
// the calls a user callback receives. separate() puts a marker between what a
// call did at once and what the message pump brings later, so a sequence can
// say on which side of it a message must come.

enum MsgFlags : unsigned {
    MSG_WPARAM = 1,    // compare wParam
    MSG_LPARAM = 2,    // compare lParam
    MSG_OPTIONAL = 4,  // may be missing
    MSG_PARENT = 8,    // comes to a window watched as a parent (else to one that is not)
};

// The marker that separate() logs (and a sequence expects where it stands).
constexpr UINT RECORD_SEPARATOR = WM_APP + 0x3FF0;

struct RecordedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool parent;  // the window was watched as a parent
};

struct ExpectedMessage {
    UINT message;
    unsigned flags;
    WPARAM wParam;
    LPARAM lParam;
};

// Records the messages that chosen windows receive, by subclassing them.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    // Start recording a window (subclass); only messages in `only` are kept when it is not empty.
    void watch(HWND window, bool parent = false);
    void onlyMessages(std::vector<UINT> only) { only_ = std::move(only); }
    // Logs a message by hand (a user callback's call), subject to onlyMessages.
    void record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool parent = false);
    // Logs RECORD_SEPARATOR: what follows came later than what precedes.
    void separate();
    void clear() { messages_.clear(); }
    const std::vector<RecordedMessage> &messages() const { return messages_; }
    // Messages received by one window, in order.
    std::vector<RecordedMessage> messagesOf(HWND window) const;
    // Compares the messages of `window` against an expected sequence; on a mismatch
    // returns false and describes it in *why.
    bool matches(HWND window, const std::vector<ExpectedMessage> &expected, std::string *why) const;
    // Compares the whole log (every window, separators included) against a sequence.
    bool matchesSequence(const std::vector<ExpectedMessage> &expected, std::string *why) const;

private:
    static LRESULT CALLBACK subclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    bool keeps(UINT message) const;
    std::vector<HWND> watched_;
    std::vector<HWND> parents_;
    std::vector<UINT> only_;
    std::vector<RecordedMessage> messages_;
};

// ---- Input at client coordinates -------------------------------------------
//
// Real input through SendInput, as a user would give it: the pointer is put on
// a point of a window's client area first. The input is queued; pump messages
// afterwards for it to arrive.

// Moves the pointer to (x, y) of the window's client area, and gives the move
// once the X server has the pointer there too (a little over 0.1 s; at once
// while a window holds the pointer).
void moveMouseTo(HWND window, int x, int y);
// Moves there and clicks the left (or right) button.
void clickAt(HWND window, int x, int y, bool right = false);
// Moves there and presses (down true) or releases the left button, alone: a
// press and a release at different points make a drag.
void leftButtonAt(HWND window, int x, int y, bool down);
// Types the text into the window that has the keyboard focus.
void typeText(const wchar_t *text);
// Presses (down true) or releases a virtual key as the keyboard gives it: with
// its scan code, and the extended flag for the keys that carry it (arrows,
// Insert, Delete, Home, End, Page Up and Down).
void sendKey(WORD key, bool down);
// Presses and releases a key.
void tapKey(WORD key);
// Presses a modifier and a key and lets both go, the four events queued at
// once. Under Wine's X11 driver the X crossing events of an earlier pointer
// move, read whenever the program's queue runs empty, bring the X server's
// keyboard state, which never holds a key given through SendInput: read
// between the modifier and the key, they let go of the modifier. A person's
// keys pass through the X server, so that loss is the harness's own.
void pressChord(WORD modifier, WORD key);

// A glide of the pointer as a person's mouse gives it.
//
// Under Wine's X11 driver the X server's pointer is the pointer: GetCursorPos
// reads it once the system's position is a moment old, and Wine moves the
// system's position to it whenever the pointer enters one of its windows, as
// it does when a title's menu closes. SendInput moves the X pointer too, by a
// warp that needs the pointer grab, and while a menu is open its thread holds
// that grab ("refusing to warp pointer without exclusive grab"): a glide given
// through SendInput leaves the X pointer at the last click, and the pointer
// jumps back there at every switch of titles. A person's mouse moves the X
// pointer itself. So a glide is given to the X server as device motion
// (XTEST, through xdotool), which Wine turns into mouse input exactly as it
// does a real mouse's.

// Glides the pointer in a straight line from one point of a window's client
// area to another, `pixels` at a time, one step every periodMs; waits until it
// is there. False when it did not get there.
bool glidePointer(HWND window, POINT from, POINT to, int pixels, int periodMs);

// ---- A person at the keyboard and mouse -----------------------------------

// Runs the person's part on a thread of its own, giving input and reading the
// screen, while this thread pumps messages: a menu is tracked by a modal loop
// on this thread, which nothing on it could step through. When the part ends
// (or gives up), no menu is left open. `programTakes`, when given, is the
// program's own part of its loop (IsDialogMessage, TranslateAccelerator): a
// message it takes is neither translated nor dispatched.
void asAPerson(const std::function<void()> &part, const std::function<bool(MSG *)> &programTakes = nullptr);
// Waits (on the person's thread) until the condition holds or ms have passed.
bool waitUntil(const std::function<bool()> &condition, DWORD ms = 15000);
// The open popup menu: the visible popup-menu window, 0 when none shows.
HWND shownPopup();
// Waits (on the person's thread) until the window's thread is back in
// asAPerson's loop and finds nothing queued: everything given before has been
// taken and its handlers have returned. A menu bar's drop-down runs inside
// the toolbar's press, and the toolbar drops every press queued for it when
// the drop-down returns; the drop-down answers the presses it finds queued
// as the menu closes, but not one given in the moment after it looked: a
// person clicks again once the window has finished with the closed menu. Not
// while a menu is open (its modal loop runs instead).
bool waitForWindowThread(DWORD ms = 15000);

// ---- Detours of system functions -------------------------------------------

// Puts a detour on `function` of `module` for the rest of the process (the
// toolkit's detour layer, set up here if the toolkit has not started it);
// `*real` then calls the function itself. True once the detour is in place.
bool detourSystemFunction(const wchar_t *module, const char *function, void *detour, void **real);

// ---- Message boxes --------------------------------------------------------

struct RecordedBox {
    std::wstring title;
    std::wstring text;
    UINT flags;
};

// While alive, every toolkit message box is recorded instead of shown and
// answered with `answer`.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    const std::vector<RecordedBox> &boxes() const;
    void clear();
};

// A plain top-level window of a registered test class, shown, with a client area
// of the given size; `proc` (may be null: DefWindowProc) is its window procedure.
HWND createTestWindow(int width, int height, const wchar_t *title = L"test", WNDPROC proc = nullptr);

// The folder tests/data/<name>\ of the source tree, with a trailing backslash
// (a Unix path reads as Z:\... under Wine).
std::wstring testDataFolder(const wchar_t *name);

}  // namespace testsupport
