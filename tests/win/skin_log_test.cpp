// skin_log_test.cpp - the skin log on the system's debug output: a line
// reaches a debug-output listener (the DBWIN buffer that debug-output viewers
// read) whole, in pieces that Wine's "debugstr" channel prints without
// cutting them. The CTest entry skin_log_test.debugstr runs this program with
// WINEDEBUG=+debugstr and checks what Wine printed (tests/CMakeLists.txt).
//
// OSTREL_OWN_SESSION: both runs take a Wine session of their own. The
// listener's buffer and events are the session's, by name: another test's
// program that writes debug output while the listener lives finds them, and
// after the listener is gone waits 10 s for it on each line, holding them
// open; two such programs keep them open for each other and never end.
#include "skin/skin_log.h"
#include "testsupport.h"
#include <gtest/gtest.h>
#include <cstring>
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
    DebugOutputListener()
    {
        ready_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
        data_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
        buffer_ = mapping_ ? static_cast<const char *>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096)) : nullptr;
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (ready_ && data_ && buffer_ && stop_)
            thread_ = std::thread([this] { listen(); });
    }
    ~DebugOutputListener()
    {
        SetEvent(stop_);
        if (thread_.joinable())
            thread_.join();
        if (buffer_)
            UnmapViewOfFile(buffer_);
        for (HANDLE handle : {ready_, data_, mapping_, stop_})
            if (handle)
                CloseHandle(handle);
    }
    bool listening() const { return thread_.joinable(); }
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
    std::thread thread_;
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

}  // namespace
