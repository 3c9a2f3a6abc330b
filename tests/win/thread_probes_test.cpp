// thread_probes_test.cpp - two threads calling the same readers at once, as an
// application's animation callback on the render thread and its window
// procedures on the user-interface thread do: the skin readers on two skins,
// the text getters (the controls' among them), the palette brush readers and
// the blit caches. Each probe counts the wrong answers of both threads; a
// crash fails the run. Threads that read texts and end, with the heaps
// checked after them. And skin loads and saves on one thread while the other
// works with relative file names: the current directory belongs to the whole
// process.
//
// Each thread makes 200000 calls; the environment variable OSTREL_PROBE_CALLS
// sets another count for a longer run by hand. The control text getters race
// the user-interface thread that changes and frees the controls
// (OSTREL_TEXT_RACE_CYCLES, run long by scripts/soak.sh).
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "testsupport.h"
#include "ostrel.h"
#include "core/colour.h"
#include "core/ui_element.h"
#include "runtime/thread_objects.h"
#include "skin/builtin_skins.h"
#include "skin/skin_tree.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/folder_fixtures.h"

using namespace testsupport;

namespace {

struct StartedToolkit : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(InitialiseToolkit(), 0); }
};
const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

long probeCalls()
{
    const char *text = std::getenv("OSTREL_PROBE_CALLS");
    long calls = text ? std::atol(text) : 0;
    return calls > 0 ? calls : 200000;
}

// Runs `call(thread, n)` for n = 0 .. calls - 1 on two threads started
// together; `call` answers whether its result was right. Returns the wrong
// answers of both threads.
long runOnTwoThreads(const std::function<bool(int thread, long n)> &call)
{
    const long calls = probeCalls();
    std::atomic<int> ready{0};
    std::atomic<long> wrong{0};
    auto body = [&](int thread) {
        ++ready;
        while (ready.load() < 2) {
        }
        long mine = 0;
        for (long n = 0; n < calls; ++n)
            if (!call(thread, n))
                ++mine;
        wrong += mine;
    };
    std::thread first(body, 0), second(body, 1);
    first.join();
    second.join();
    return wrong.load();
}

// Two skins of the same shape, with different values, so that a reader that
// strays into the other skin gives a wrong answer rather than none.
struct TwoSkins {
    INT_PTR skins[2];
    const wchar_t *names[2] = {L"probe skin one", L"probe skin two"};
    const wchar_t *captions[2] = {L"first, alpha", L"second, beta"};
    INT64 colours[2] = {RGB(10, 20, 30), RGB(200, 100, 50)};
    TwoSkins()
    {
        const wchar_t *values[2] = {L"colour: rgb(10,20,30); caption: first, alpha;",
                                    L"colour: rgb(200,100,50); caption: second, beta;"};
        for (int s = 0; s < 2; ++s) {
            skins[s] = CreateSkin(names[s]);
            SetSkinAutoUpdate(skins[s], 0);
            // Several nodes before the one read, so that every walk takes a while.
            for (const wchar_t *component : {L"buttonex", L"splitterex", L"explorerbar", L"probe"})
                for (const wchar_t *state : {L"normal", L"hot", L"pressed"})
                    for (const wchar_t *property : {L"background", L"border", L"text"})
                        SetSkinProperty(skins[s], component, state, property, values[s]);
        }
    }
    ~TwoSkins()
    {
        for (INT_PTR skin : skins)
            FreeSkin(skin);
    }
};

}  // namespace

TEST(ThreadProbes, SkinItemColourOnTwoSkins)
{
    TwoSkins two;
    long wrong = runOnTwoThreads([&](int t, long) {
        return GetSkinItemColour(two.skins[t], L"probe", L"pressed", L"text", L"colour", 1) == two.colours[t];
    });
    EXPECT_EQ(wrong, 0);
}

TEST(ThreadProbes, TextGettersGiveEachThreadItsOwnText)
{
    TwoSkins two;
    HFONT fonts[2] = {CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"),
                      CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Courier New")};
    const wchar_t *faces[2] = {L"Tahoma", L"Courier New"};
    const wchar_t *seconds[2] = {L"alpha", L"beta"};
    long wrong = runOnTwoThreads([&](int t, long n) {
        INT_PTR skin = two.skins[t];
        switch (n % 5) {
        case 0:
            return std::wcscmp(GetSkinName(skin), two.names[t]) == 0;
        case 1:
            return std::wcscmp(GetSkinPropertyItem(skin, L"buttonex", L"hot", L"border", L"caption"),
                               two.captions[t]) == 0;
        case 2:
            return std::wcscmp(GetSkinItemParameter(skin, L"splitterex", L"normal", L"text", L"caption", 2),
                               seconds[t]) == 0;
        case 3: {
            const wchar_t *value = GetSkinProperty(skin, L"probe", L"hot", L"background");
            return std::wcsstr(value, two.captions[t]) != nullptr;
        }
        default:
            return std::wcscmp(GetFontName(fonts[t]), faces[t]) == 0;
        }
    });
    EXPECT_EQ(wrong, 0);
    DeleteObject(fonts[0]);
    DeleteObject(fonts[1]);
}

// Frees the heaps refused: a pointer that is no block of the heap (one read
// from memory already freed, say).
std::atomic<long> refusedFrees{0};
BOOLEAN(WINAPI *realRtlFreeHeap)(HANDLE, ULONG, void *) = nullptr;

BOOLEAN WINAPI countingRtlFreeHeap(HANDLE heap, ULONG flags, void *block)
{
    const BOOLEAN freed = realRtlFreeHeap(heap, flags, block);
    if (!freed && block)
        refusedFrees.fetch_add(1, std::memory_order_relaxed);
    return freed;
}

// Threads that read texts through the getters and end while another thread
// still reads and copies texts: an ending thread gives its result text back
// whole, through the toolkit's own thread-end callback, and touches no memory
// that the reading thread may have been given since: no free of the process
// is refused, and every heap of the process is whole afterwards.
// OSTREL_THREAD_END_ROUNDS sets the rounds of three ending threads each (CI:
// 40; scripts/soak.sh: many).
TEST(ThreadProbes, TextGettersOnThreadsThatEndLeaveTheHeapsWhole)
{
    static const bool detoured =
        detourSystemFunction(L"ntdll.dll", "RtlFreeHeap", reinterpret_cast<void *>(countingRtlFreeHeap),
                             reinterpret_cast<void **>(&realRtlFreeHeap));
    ASSERT_TRUE(detoured);
    const char *variable = std::getenv("OSTREL_THREAD_END_ROUNDS");
    const long rounds = variable && std::atol(variable) > 0 ? std::atol(variable) : 40;
    const int endingPerRound = 3;
    TwoSkins two;
    HFONT font = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    auto readRight = [&](int t, long n) {
        switch (n % 3) {
        case 0:
            return std::wstring(GetSkinName(two.skins[t])) == two.names[t];
        case 1:
            return std::wstring(GetSkinItemParameter(two.skins[t], L"splitterex", L"normal", L"text", L"caption", 1)) ==
                   (t ? L"second" : L"first");
        default:
            return std::wstring(GetFontName(font)) == L"Tahoma";
        }
    };
    const long destroyedBefore = rt::threadObjectsDestroyed(), refusedBefore = refusedFrees.load();
    std::atomic<long> wrong{0};
    std::atomic<bool> done{false};
    // Copies of the texts in blocks of the sizes the ending threads give back.
    std::thread reader([&] {
        for (long n = 0; !done.load(); ++n)
            if (!readRight(int(n % 2), n))
                ++wrong;
    });
    for (long round = 0; round < rounds; ++round) {
        std::thread ending[endingPerRound];
        for (int i = 0; i < endingPerRound; ++i)
            ending[i] = std::thread([&, i] {
                for (long n = 0; n < 10 + 10 * i; ++n)
                    if (!readRight(i % 2, n))
                        ++wrong;
            });
        for (std::thread &thread : ending)
            thread.join();
    }
    done = true;
    reader.join();
    DeleteObject(font);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(refusedFrees.load() - refusedBefore, 0) << "frees of what was no heap block";
    EXPECT_GE(rt::threadObjectsDestroyed() - destroyedBefore, rounds * endingPerRound)
        << "result texts given back by the threads that ended";
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(DWORD(std::size(heaps)), heaps);
    ASSERT_GT(count, 0u);
    for (DWORD i = 0; i < std::min<DWORD>(count, DWORD(std::size(heaps))); ++i)
        EXPECT_TRUE(HeapValidate(heaps[i], 0, nullptr)) << "heap " << i;
}

TEST(ThreadProbes, PaletteBrushesHandedOutStayAlive)
{
    // One role, two colours: the Office 2003 blue column and the Whidbey one.
    const int role = 25;
    currentColourMode = UICOLOURMODE_DEFAULT_BLUE;
    const COLORREF expected[2] = {COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2003, role, PALETTE_READ_COLORREF)),
                                  COLORREF(whidbeyPaletteArray[role].colours[0])};
    ASSERT_NE(expected[0], expected[1]);
    long wrong = runOnTwoThreads([&](int t, long) {
        auto brush =
            reinterpret_cast<HBRUSH>(t == 0 ? getOfficePaletteColour(UISTYLE_OFFICE2003, role, PALETTE_READ_BRUSH)
                                            : getWhidbeyPaletteColour(UISTYLE_WHIDBEY, role));
        LOGBRUSH read{};
        return GetObjectW(brush, sizeof read, &read) == int(sizeof read) && read.lbColor == expected[t];
    });
    currentColourMode = UICOLOURMODE_DEFAULT;
    EXPECT_EQ(wrong, 0);
}

TEST(ThreadProbes, BlitCachesWhileAnotherThreadFreesThem)
{
    // A framed check-box face: its inside has the colour of role 14.
    currentColourMode = UICOLOURMODE_DEFAULT_BLUE;
    COLORREF inside = COLORREF(getOfficePaletteColour(UISTYLE_OFFICE2003, 14, PALETTE_READ_COLORREF));
    const uint32_t expected = uint32_t(GetRValue(inside)) << 16 | GetGValue(inside) << 8 | GetBValue(inside);
    Dib targets[2] = {Dib(12, 12), Dib(16, 16)};
    // The second thread frees the caches on every eighth call and draws on the others.
    long wrong = runOnTwoThreads([&](int t, long n) {
        if (t == 1 && n % 8 == 0) {
            freeBlitCaches();
            return true;
        }
        Dib &target = targets[t];
        target.fill(0xFFFFFFFF);
        RECT box = {0, 0, target.width(), target.height()};
        drawUIStyleElement(target.dc(), UISTYLE_OFFICE2003, 15, &box, 0);
        GdiFlush();
        return (target.pixel(target.width() / 2, target.height() / 2) & 0xFFFFFF) == expected;
    });
    freeBlitCaches();
    currentColourMode = UICOLOURMODE_DEFAULT;
    EXPECT_EQ(wrong, 0);
}

// The captions of a ButtonEx and the text of a TextControl, read on another
// thread while this (their user-interface) thread sets them back and forth
// and frees the controls and makes them again under the same IDs: every
// answer is one whole text, or none while no control has the ID. The count of
// cycles is OSTREL_TEXT_RACE_CYCLES (small in CI, large in scripts/soak.sh).
TEST(ThreadProbes, ControlTextGettersWhileTheTextChangesAndTheControlGoes)
{
    const char *variable = std::getenv("OSTREL_TEXT_RACE_CYCLES");
    const long cycles = variable && std::atol(variable) > 0 ? std::atol(variable) : 150;
    HWND parent = createTestWindow(300, 200);
    // Words of different lengths, so that a read torn between them cannot look whole.
    std::wstring texts[2];
    for (int i = 0; i < 120; ++i) {
        texts[0] += L"alpha ";
        if (i < 40)
            texts[1] += L"beta ";
    }
    struct Kind {
        INT_PTR (*make)(HWND parent, INT_PTR id, const wchar_t *text);
        int (*set)(INT_PTR, const wchar_t *);
        const wchar_t *(*get)(INT_PTR);
        int (*free)(INT_PTR);
    } kinds[2] = {
        {[](HWND p, INT_PTR id, const wchar_t *t) { return CreateButtonEx(p, id, 0, 0, 80, 24, t, 0, 0, 0, 0, -1); },
         SetButtonExText, GetButtonExText, FreeButtonEx},
        {[](HWND p, INT_PTR id, const wchar_t *t) { return CreateTextControl(p, id, 0, 30, 200, 60, t, 0); },
         SetTextControlText, GetTextControlText, FreeTextControl},
    };
    for (const Kind &kind : kinds) {
        const INT_PTR id = 4321 + (&kind - kinds);  // explicit, so that it can be taken again
        ASSERT_NE(kind.make(parent, id, texts[0].c_str()), 0);
        std::atomic<bool> done{false};
        std::atomic<long> reads{0}, wrong{0};
        std::thread reader([&] {
            while (!done.load()) {
                const std::wstring answer = kind.get(id);
                if (!answer.empty() && answer != texts[0] && answer != texts[1])
                    ++wrong;
                ++reads;
            }
        });
        long remade = 0;
        for (long n = 0; n < cycles; ++n) {
            for (int i = 0; i < 4; ++i)
                kind.set(id, texts[i % 2].c_str());
            kind.free(id);
            remade += kind.make(parent, id, texts[n % 2].c_str()) != 0 ? 1 : 0;
        }
        done = true;
        reader.join();
        EXPECT_EQ(remade, cycles) << "made again under the same ID";
        EXPECT_EQ(wrong.load(), 0) << reads.load() << " reads";
        kind.free(id);
    }
    DestroyWindow(parent);
}

// Loads and saves of a skin from a skin folder on one thread, relative file
// names on the other: every relative file lands in the current directory, and
// the current directory stays what that thread made it.
TEST(ThreadProbes, SkinLoadsAndSavesLeaveTheCurrentDirectoryToOtherThreads)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root =
                           std::wstring(temp) + L"ostrel_cwd_probe_" + std::to_wstring(GetCurrentProcessId()) + L"\\",
                       skins = root + L"skins\\", work = root + L"work\\";
    for (const std::wstring &folder : {root, skins, work})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string document = "<?xml version=\"1.0\"?><Skin><Name id=\"race\"/><Component id=\"buttonex\">"
                                 "<State id=\"normal\"><Property id=\"raw\">data.bin</Property>"
                                 "<Property id=\"text\">colour: red;</Property></State></Component></Skin>";
    for (const auto &[name, bytes] : {std::pair<std::wstring, std::string>{L"race.skn", document},
                                      std::pair<std::wstring, std::string>{L"data.bin", "raw bytes"}}) {
        FILE *f = _wfopen((skins + name).c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    ASSERT_EQ(SetSkinFolder(skins.c_str()), 1);
    wchar_t started[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, started);
    ASSERT_TRUE(SetCurrentDirectoryW(work.c_str()));
    wchar_t workDirectory[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, workDirectory);

    const long rounds = std::max(200L, probeCalls() / 1000);
    std::atomic<bool> done{false};
    std::atomic<long> loadFailures{0};
    std::thread loader([&] {
        for (long n = 0; n < rounds; ++n) {
            const INT_PTR skin = LoadSkin(L"race");
            if (skin <= 0 || SaveSkin(skin, L"racesaved", n % 2 ? SKINSAVE_PACK : 0) != 1)
                ++loadFailures;
            if (skin > 0)
                FreeSkin(skin);
        }
        done = true;
    });
    long strayed = 0, moved = 0, files = 0;
    while (!done.load()) {
        HANDLE file = CreateFileW(L"probe.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            ++files;
        }
        if (DeleteFileW((skins + L"probe.txt").c_str()))
            ++strayed;
        DeleteFileW((work + L"probe.txt").c_str());
        wchar_t now[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, now);
        if (std::wcscmp(now, workDirectory) != 0)
            ++moved;
    }
    loader.join();
    SetCurrentDirectoryW(started);
    EXPECT_EQ(loadFailures.load(), 0);
    EXPECT_GT(files, 0);
    EXPECT_EQ(strayed, 0) << "of " << files << " relative files written into the skin folder";
    EXPECT_EQ(moved, 0) << "times the current directory was another";
    // The saved skin is where the skin folder is.
    EXPECT_NE(GetFileAttributesW((skins + L"racesaved.sknz").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((skins + L"racesaved\\racesaved.skn").c_str()), INVALID_FILE_ATTRIBUTES);
    for (const wchar_t *name :
         {L"racesaved\\racesaved.skn", L"racesaved\\data.bin", L"racesaved.sknz", L"race.skn", L"data.bin"})
        DeleteFileW((skins + name).c_str());
    for (const std::wstring &folder : {skins + L"racesaved", skins, work, root})
        RemoveDirectoryW(folder.c_str());
}

// The skin folder of the any-thread skin probes, in the temporary folder and
// made the skin folder: "work.sknz", a pack of 40 properties (pictures,
// fonts, gradients and colours).
class SkinWorkFolder {
public:
    SkinWorkFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        temp_ = temp;
        folder_ = temp_ + L"ostrel_skin_workers_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        if (!CreateDirectoryW(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return;
        std::string document = "<?xml version=\"1.0\"?><Skin><Component id=\"buttonex\">";
        std::vector<std::pair<std::string, std::string>> entries;
        for (int state = 0; state < 4; ++state) {
            document += "<State id=\"s" + std::to_string(state) + "\">";
            for (int p = 0; p < 10; ++p) {
                const int n = state * 10 + p;
                const std::string value = n % 5 == 0   ? "img" + std::to_string(n % 6) + ".png"
                                          : n % 5 == 1 ? "font: tahoma, " + std::to_string(8 + n % 4) + ", bold;"
                                                       : "gradient: vertical, #102030, #405060; colour: red;";
                document += "<Property id=\"p" + std::to_string(p) + "\">" + value + "</Property>";
            }
            document += "</State>";
        }
        document += "</Component></Skin>";
        for (int i = 0; i < 6; ++i) {
            const EmbeddedImage &png = explorerBarPngImages[i];
            entries.push_back(
                {"img" + std::to_string(i) + ".png", std::string(reinterpret_cast<const char *>(png.data), png.size)});
        }
        entries.push_back({"define_skin.xml", document});
        const std::string pack = filefixtures::makeZip(entries);
        FILE *f = _wfopen((folder_ + L"work.sknz").c_str(), L"wb");
        if (!f)
            return;
        made_ = fwrite(pack.data(), 1, pack.size(), f) == pack.size();
        fclose(f);
        made_ = made_ && SetSkinFolder(folder_.c_str()) == 1;
    }
    ~SkinWorkFolder()
    {
        SetSkinFolder(temp_.c_str());
        for (const std::wstring &name : folderfixtures::namesIn(folder_))
            DeleteFileW((folder_ + name).c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    bool made() const { return made_; }

private:
    std::wstring temp_, folder_;
    bool made_ = false;
};

// Workers that call the skin functions any thread may call (loads of the
// work pack, saves, copies, frees, setters with fonts, readers) until they
// are ended, counting their calls and the wrong answers.
class SkinWorkers {
public:
    explicit SkinWorkers(int count)
    {
        for (int w = 0; w < count; ++w)
            threads_.emplace_back([this, w] { work(w); });
    }
    ~SkinWorkers() { end(); }
    void end()
    {
        stop_ = true;
        for (std::thread &t : threads_)
            if (t.joinable())
                t.join();
    }
    long operations() const { return operations_.load(); }
    long failures() const { return failures_.load(); }

private:
    void work(int w)
    {
        const std::wstring name = L"worker" + std::to_wstring(w);
        const INT_PTR own = CreateSkin(name.c_str());
        SetSkinAutoUpdate(own, 0);
        for (long n = 0; !stop_.load(); ++n) {
            bool ok = true;
            switch (n % 4) {
            case 0: {
                const INT_PTR loaded = LoadSkin(L"work");
                ok = loaded > 0 && GetSkinItemColour(loaded, L"buttonex", L"s3", L"p2", L"colour", 1) == 255;
                FreeSkin(loaded);
                break;
            }
            case 1:
                ok = SaveSkin(own, (name + L"saved").c_str(), SKINSAVE_PACK) == 1;
                break;
            case 2:
                ok = FreeSkin(CopySkin(own)) == 1;
                break;
            default:
                ok = SetSkinProperty(own, L"buttonex", L"normal", L"text",
                                     (L"font: tahoma, " + std::to_wstring(8 + n % 7) + L", bold;").c_str()) == 1;
            }
            failures_ += ok ? 0 : 1;
            ++operations_;
        }
        FreeSkin(own);
    }
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<long> operations_{0}, failures_{0};
};

int skinWorkerCount()
{
    const char *text = std::getenv("OSTREL_SKIN_WORKERS");
    return text && std::atoi(text) >= 0 ? std::atoi(text) : 4;
}

// A skin the interface thread shows on a ButtonEx, on a window of its own.
struct ShownSkin {
    INT_PTR skin = CreateSkin(L"shown skin");
    HWND parent = createTestWindow(200, 100);
    INT_PTR button = 0;
    ShownSkin()
    {
        SetSkinAutoUpdate(skin, 0);
        SetSkinProperty(skin, L"buttonex", L"normal", L"background", L"gradient: vertical, #ddeeff, #99bbdd;");
        SetSkinProperty(skin, L"buttonex", L"normal", L"text", L"font: tahoma, 9, bold; colour: navy;");
        ShowWindow(parent, SW_SHOW);
        button = CreateButtonEx(parent, Ostrel_Any, 10, 10, 120, 40, L"Turn", 0, 0, 0, 0, skin);
    }
    ~ShownSkin()
    {
        FreeButtonEx(button);
        DestroyWindow(parent);
        FreeSkin(skin);
    }
    // One frame: the skin read, applied and the button painted.
    void frame()
    {
        GetSkinProperty(skin, L"buttonex", L"normal", L"background");
        SetButtonExSkin(button, skin, nullptr, 0);
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
};

// Workers call the skin functions any thread may call beside the
// user-interface thread, which reads a skin, applies it to a button and
// repaints the button frame after frame, pumping its messages. The skin
// tree's lock is handed out in turn, the interface thread first: each of its
// holds comes after at most the one hold it found (never behind a queue of
// workers that ask again and again), and no worker holds the lock across its
// files, decoding or fonts (skin_load_bounds_test holds a load inside its
// reading). The workers are OSTREL_SKIN_WORKERS (4; scripts/soak.sh runs 16
// too), the frames OSTREL_SKIN_FRAMES (150); the frames' longest gap is
// printed for the soak log, never asserted.
TEST(ThreadProbes, SkinWorkersLeaveTheInterfaceThreadItsTurn)
{
    const char *framesText = std::getenv("OSTREL_SKIN_FRAMES");
    const int workers = skinWorkerCount();
    const long frames = framesText && std::atol(framesText) > 0 ? std::atol(framesText) : 150;
    SkinWorkFolder folder;
    ASSERT_TRUE(folder.made());
    ShownSkin shown;
    ASSERT_NE(shown.button, 0);

    SkinWorkers running(workers);
    unsigned long long mostAhead = 0;
    double longestGap = 0;
    LARGE_INTEGER frequency, last, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&last);
    for (long frame = 0; frame < frames; ++frame) {
        unsigned long long ahead = 0;
        {
            SkinTreeLock turn(&ahead);
        }
        mostAhead = std::max(mostAhead, ahead);
        shown.frame();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        QueryPerformanceCounter(&now);
        longestGap = std::max(longestGap, double(now.QuadPart - last.QuadPart) * 1000.0 / double(frequency.QuadPart));
        last = now;
    }
    running.end();
    std::printf("skin workers %d: %ld frames, longest gap %.1f ms, %ld worker calls\n", workers, frames, longestGap,
                running.operations());

    EXPECT_LE(mostAhead, 1u) << "holds of workers before one of the interface thread";
    EXPECT_EQ(running.operations() > 0, workers > 0);
    EXPECT_EQ(running.failures(), 0);
}

// The interface thread's message loop with a 10 ms timer, each tick a frame
// of the shown skin, beside the skin workers: the loop's gaps (between two
// ticks handled), how long of the longest the thread ran, and how long it
// waited for the skin tree's lock, measured by the lock itself. A worker
// holds the lock only to link, copy or store what it made apart, and the
// interface thread queues first, so it waits for one short hold at most
// (milliseconds; longer only while the processor is taken from the holder).
// The gaps themselves are the processor's, shared with the workers and,
// under Wine, with the server their calls go through: the thread neither
// runs nor waits for the lock in its longest gap. They are printed, never
// asserted. Runs OSTREL_SKIN_GAP_SECONDS (3; a probe by hand: 60, under
// taskset -c 0-2 or 0-1).
TEST(ThreadProbes, SkinWorkersNeverKeepTheInterfaceLoopWaitingOnTheLock)
{
    const char *secondsText = std::getenv("OSTREL_SKIN_GAP_SECONDS");
    const int workers = skinWorkerCount();
    const double seconds = secondsText && std::atof(secondsText) > 0 ? std::atof(secondsText) : 3;
    SkinWorkFolder folder;
    ASSERT_TRUE(folder.made());
    ShownSkin shown;
    ASSERT_NE(shown.button, 0);
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    ASSERT_NE(timer, 0u);

    SkinWorkers running(workers);
    takeSkinTreeLongestInterfaceWait();
    LARGE_INTEGER frequency, start, last, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    last = start;
    auto ms = [&](long long ticks) { return double(ticks) * 1000.0 / double(frequency.QuadPart); };
    double longestGap = 0, longestLockWait = 0, lockWaitInLongestGap = 0, cpuInLongestGap = 0;
    long ticks = 0;
    auto cpuTime = [] {
        FILETIME created, ended, kernel, user;
        GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
        return (ULARGE_INTEGER{{kernel.dwLowDateTime, kernel.dwHighDateTime}}.QuadPart +
                ULARGE_INTEGER{{user.dwLowDateTime, user.dwHighDateTime}}.QuadPart) /
               10000.0;
    };
    double cpuLast = cpuTime();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
            QueryPerformanceCounter(&now);
            const double gap = ms(now.QuadPart - last.QuadPart), cpu = cpuTime();
            const double lockWait = takeSkinTreeLongestInterfaceWait();
            longestLockWait = std::max(longestLockWait, lockWait);
            if (gap > longestGap) {
                longestGap = gap;
                lockWaitInLongestGap = lockWait;
                cpuInLongestGap = cpu - cpuLast;
            }
            ++ticks;
            if (ms(now.QuadPart - start.QuadPart) >= seconds * 1000)
                break;
            shown.frame();
            QueryPerformanceCounter(&last);
            cpuLast = cpuTime();
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    running.end();
    std::printf("skin workers %d, %.0f s: %ld ticks, longest gap %.1f ms (of it %.1f ms waiting for the lock, %.1f "
                "ms on the processor), longest wait for the lock %.1f ms, %ld worker calls\n",
                workers, seconds, ticks, longestGap, lockWaitInLongestGap, cpuInLongestGap, longestLockWait,
                running.operations());
    EXPECT_LT(longestLockWait, 250.0) << "the interface thread waited for a worker's hold of the skin tree's lock";
    EXPECT_EQ(running.operations() > 0, workers > 0);
    EXPECT_EQ(running.failures(), 0);
}
