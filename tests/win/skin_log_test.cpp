// skin_log_test.cpp - the skin log on the system's debug output: a line
// reaches a debug-output listener (the DBWIN buffer that debug-output viewers
// read) whole, in pieces that Wine's "debugstr" channel prints without
// cutting them. The CTest entry skin_log_test.debugstr runs this program with
// WINEDEBUG=+debugstr and checks what Wine printed (tests/CMakeLists.txt).
//
// The log never makes a load wait for a viewer: a viewer that stops reading,
// or that holds the viewers' mutex, while a skin with slips loads; and one
// load's lines are capped, the last line saying how many were left out.
//
// OSTREL_OWN_SESSION: both runs take a Wine session of their own. The
// listener's buffer and events are the session's, by name: another test's
// program that writes debug output while the listener lives finds them, and
// after the listener is gone waits 10 s for it on each line, holding them
// open; two such programs keep them open for each other and never end.
#include "skin/skin_log.h"
#include "ostrel.h"
#include "folder_fixtures.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The listener's side of the debug output: the buffer and two events that
// OutputDebugStringA looks for by name. Each string a process writes comes
// with its process ID; only this process's are kept.
class DebugOutputListener {
public:
    // How the listener starts: reading, or stalled as a viewer that hangs
    // (its buffer and events made, nothing read), perhaps holding the mutex
    // that every writer of debug output takes first.
    enum class Start { Reading, Stalled, StalledHoldingMutex };

    explicit DebugOutputListener(Start start = Start::Reading)
    {
        ready_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
        data_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
        buffer_ = mapping_ ? static_cast<const char *>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096)) : nullptr;
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        made_ = ready_ && data_ && buffer_ && stop_;
        if (made_ && start == Start::StalledHoldingMutex) {
            // A mutex belongs to a thread: a thread of its own holds it until resume().
            HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            holder_ = std::thread([this, held] {
                HANDLE mutex = CreateMutexW(nullptr, FALSE, L"DBWinMutex");
                if (mutex && WaitForSingleObject(mutex, 30000) == WAIT_OBJECT_0) {
                    holdsMutex_ = true;
                    SetEvent(held);
                    WaitForSingleObject(stop_, INFINITE);
                    ReleaseMutex(mutex);
                } else {
                    SetEvent(held);
                }
                if (mutex)
                    CloseHandle(mutex);
            });
            WaitForSingleObject(held, 30000);
            CloseHandle(held);
            made_ = holdsMutex_;
        }
        if (made_ && start == Start::Reading)
            resume();
    }
    ~DebugOutputListener()
    {
        SetEvent(stop_);
        for (std::thread *t : {&thread_, &holder_})
            if (t->joinable())
                t->join();
        if (buffer_)
            UnmapViewOfFile(buffer_);
        for (HANDLE handle : {ready_, data_, mapping_, stop_})
            if (handle)
                CloseHandle(handle);
    }
    // Its objects are made (and the mutex held when asked).
    bool made() const { return made_; }
    bool listening() const { return thread_.joinable(); }
    // A stalled listener lets the mutex go and reads again.
    void resume()
    {
        if (holder_.joinable()) {
            SetEvent(stop_);
            holder_.join();
            ResetEvent(stop_);
        }
        if (made_ && !thread_.joinable())
            thread_ = std::thread([this] { listen(); });
    }
    // What this process wrote so far, one string per call.
    std::vector<std::string> strings()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return strings_;
    }

private:
    void listen()
    {
        for (;;) {
            SetEvent(ready_);
            HANDLE events[2] = {data_, stop_};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
                return;
            DWORD processId;
            memcpy(&processId, buffer_, sizeof processId);
            if (processId == GetCurrentProcessId()) {
                std::lock_guard<std::mutex> hold(lock_);
                strings_.emplace_back(buffer_ + sizeof processId);
            }
        }
    }
    HANDLE ready_ = nullptr, data_ = nullptr, mapping_ = nullptr, stop_ = nullptr;
    const char *buffer_ = nullptr;
    bool made_ = false;
    std::atomic<bool> holdsMutex_{false};
    std::thread thread_, holder_;
    std::mutex lock_;
    std::vector<std::string> strings_;
};

// The characters Wine prints for a string on its "debugstr" channel, between
// the quotes: line ends, tabs, quotes and backslashes escaped, other bytes
// outside printable ASCII as \xNN.
size_t printedWidth(const std::string &text)
{
    size_t width = 0;
    for (unsigned char c : text)
        width += (c == '\n' || c == '\r' || c == '\t' || c == '"' || c == '\\') ? 2 : (c < ' ' || c >= 127) ? 4 : 1;
    return width;
}

// Wine prints about 290 characters of one string whole, and an ellipsis for the rest.
const size_t widestPrintedWhole = 290;

// The probe lines of the debugstr run: a short one, and a long one holding a
// path (each backslash printed as two characters) that ends in a known text.
const std::wstring shortLine = L"debug output probe: a short line";
std::wstring longLine()
{
    std::wstring line = L"debug output probe: C:";
    for (int i = 0; i < 60; ++i)
        line += L"\\folder";
    return line + L"\\skin.skn(4): the end of the long line";
}

TEST(SkinLog, LinesReachADebugOutputListenerInPiecesWinePrintsWhole)
{
    DebugOutputListener listener;
    ASSERT_TRUE(listener.listening());
    for (const std::wstring &line : {shortLine, longLine()}) {
        const size_t before = listener.strings().size();
        logSkinProblem(line);
        const std::string expected = "Ostrel skin: " + std::string(line.begin(), line.end()) + "\n";
        std::string joined;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                const std::vector<std::string> strings = listener.strings();
                joined.clear();
                for (size_t i = before; i < strings.size(); ++i)
                    joined += strings[i];
                return joined.size() >= expected.size();
            },
            10000))
            << "nothing reached the listener";
        EXPECT_EQ(joined, expected);
        const std::vector<std::string> strings = listener.strings();
        for (size_t i = before; i < strings.size(); ++i) {
            EXPECT_LE(printedWidth(strings[i]), widestPrintedWhole) << strings[i];
            // The line end closes the line and nothing else.
            EXPECT_EQ(strings[i].find('\n') != std::string::npos, i + 1 == strings.size()) << strings[i];
        }
    }
}

// The sink's lines, while it lives.
struct SinkLines {
    std::mutex lock;
    std::vector<std::wstring> lines;
    SinkLines()
    {
        setSkinLogSink(
            [](const std::wstring &line, void *context) {
                auto *self = static_cast<SinkLines *>(context);
                std::lock_guard<std::mutex> hold(self->lock);
                self->lines.push_back(line);
            },
            this);
    }
    ~SinkLines() { setSkinLogSink(nullptr, nullptr); }
    std::vector<std::wstring> taken()
    {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
};

// A skin folder of one document, a skin whose one state sets `slips`
// properties no button reads (each a line of the log), removed at the end.
class SlipSkin {
public:
    explicit SlipSkin(int slips)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ostrel_skin_log_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
        std::string document = "<Skin><Component id=\"buttonex\"><State id=\"normal\">\r\n";
        for (int i = 0; i < slips; ++i)
            document += "<Property id=\"backgound\">#102030</Property>\r\n";
        document += "</State></Component></Skin>\r\n";
        FILE *f = _wfopen((folder_ + L"slips.skn").c_str(), L"wb");
        written_ = f && fwrite(document.data(), 1, document.size(), f) == document.size();
        if (f)
            fclose(f);
        written_ = written_ && SetSkinFolder(folder_.c_str()) == 1;
    }
    ~SlipSkin()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        SetSkinFolder(temp);
        folderfixtures::removeTree(folder_);
    }
    bool written() const { return written_; }

private:
    std::wstring folder_;
    bool written_ = false;
};

// LoadSkin on a thread of its own, as the interface thread would call it; the
// answer, or false when it did not return within `ms`. The thread is left to
// itself then (it may never return).
bool loadWithin(DWORD ms, const wchar_t *name, INT_PTR &skin)
{
    struct Call {
        std::wstring name;
        INT_PTR skin = 0;
    };
    auto *call = new Call{name};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void *argument) -> DWORD {
            auto *c = static_cast<Call *>(argument);
            c->skin = LoadSkin(c->name.c_str());
            return 0;
        },
        call, 0, nullptr);
    if (!thread)
        return false;
    const bool returned = WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (returned) {
        skin = call->skin;
        delete call;
    }
    return returned;
}

// A viewer that stops reading makes each OutputDebugStringA wait 10 s for it,
// and one that holds the viewers' mutex makes it wait for ever. A load of a
// skin with 50 slips returns all the same, at once (bounded well under the
// 10 s a single line would cost), and the viewer gets its 50 lines, in order,
// once it reads again.
TEST(SkinLog, ALoadNeverWaitsForAViewerThatStopsReading)
{
    InitialiseToolkit();
    const int slips = 50;
    SlipSkin files(slips);
    ASSERT_TRUE(files.written());
    for (DebugOutputListener::Start start :
         {DebugOutputListener::Start::Stalled, DebugOutputListener::Start::StalledHoldingMutex}) {
        const bool mutex = start == DebugOutputListener::Start::StalledHoldingMutex;
        SCOPED_TRACE(mutex ? "a viewer holding the mutex" : "a viewer that stopped reading");
        DebugOutputListener viewer(start);
        ASSERT_TRUE(viewer.made());
        SinkLines sink;
        INT_PTR skin = 0;
        ASSERT_TRUE(loadWithin(5000, L"slips", skin)) << "LoadSkin waited for the viewer";
        EXPECT_GT(skin, 0);
        FreeSkin(skin);
        EXPECT_EQ(sink.taken().size(), size_t(slips));

        viewer.resume();
        std::vector<std::string> lines;
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                lines.clear();
                for (const std::string &s : viewer.strings())
                    if (s.find("Ostrel skin: ") == 0 && s.find("slips.skn(") != std::string::npos)
                        lines.push_back(s);
                return lines.size() >= size_t(slips);
            },
            30000))
            << lines.size() << " lines reached the viewer";
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find("slips.skn(" + std::to_string(i + 2) + "): buttonex / normal / backgound"),
                      std::string::npos)
                << lines[i];
    }
    FreeToolkit();
}

// A pack of 100,000 slips writes the first lines of the load and one line
// saying how many more there were, not 100,000 lines.
TEST(SkinLog, TheLinesOfOneLoadAreCappedWithASummary)
{
    InitialiseToolkit();
    const int slips = 100000;
    SlipSkin files(slips);
    ASSERT_TRUE(files.written());
    SinkLines sink;
    const INT_PTR skin = LoadSkin(L"slips");
    EXPECT_GT(skin, 0);
    FreeSkin(skin);
    const std::vector<std::wstring> lines = sink.taken();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size(), 1000u);
    EXPECT_NE(lines[0].find(L"slips.skn(2): buttonex / normal / backgound"), std::wstring::npos) << lines[0];
    const std::wstring summary = L"LoadSkin \"slips\": " + std::to_wstring(slips - (lines.size() - 1)) +
                                 L" more lines left out (a load writes its first " + std::to_wstring(lines.size() - 1) +
                                 L")";
    EXPECT_EQ(lines.back(), summary);
    // The next load has its own count.
    sink.lines.clear();
    const INT_PTR again = LoadSkin(L"slips");
    FreeSkin(again);
    EXPECT_EQ(sink.taken().size(), lines.size());
    FreeToolkit();
}

}  // namespace
