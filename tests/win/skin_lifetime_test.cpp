// skin_lifetime_test.cpp - how long what a skin makes lives: packs the
// toolkit saved itself, whole and damaged, loaded, applied to buttons,
// switched away from and freed, cycle after cycle on the object ledger and
// the heap; and skins freed on another thread while the user-interface
// thread shows them on buttons. OSTREL_ALSO_CLASSIC
//
// OSTREL_SKIN_PACK_CYCLES sets the number of load/apply/free cycles (a few
// hundred here, thousands in scripts/soak.sh); OSTREL_SKIN_FREE_SECONDS the
// time of the two-thread loop.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "ostrel.h"
#include "control_fixtures.h"
#include "gdi_ledger.h"
#include "panel_fixtures.h"
#include "testsupport.h"
#include "controls/buttonex.h"
#include "core/gradient.h"
#include "core/image_derivatives.h"
#include "runtime/font.h"
#include "runtime/portable/zip_pack.h"
#include "skin/builtin_skins.h"
#include "skin/skin_objects.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/folder_fixtures.h"

using namespace testsupport;
using controlfixtures::cycleCount;
using controlfixtures::heapBytesInUse;
using panelfixtures::TopWindow;

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

std::string readBytes(const std::wstring &path)
{
    return filefixtures::readFile(path);
}

void writeBytes(const std::wstring &path, const std::string &data)
{
    if (FILE *f = _wfopen(path.c_str(), L"wb")) {
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }
}

using filefixtures::bmpFile;

// A scratch skin folder with "good.sknz": a pack the toolkit saved of a skin
// whose states name layer, border, mask and state images and a font.
class PackFolder {
public:
    PackFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ostrel_skinlife_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        folderfixtures::removeTree(folder_);
        CreateDirectoryW(folder_.c_str(), nullptr);
        SetSkinFolder(folder_.c_str());
        writeBytes(folder_ + L"back.bmp", bmpFile(32, 24, 0, 0, 0x3050A0));
        writeBytes(folder_ + L"over.bmp", bmpFile(8, 8, 0, 0, 0xC0C0C0));
        writeBytes(folder_ + L"border.bmp", bmpFile(12, 12, 3, 0x203040, 0xFFFFFF));
        writeBytes(folder_ + L"mask.bmp", bmpFile(12, 12, 2, 0x000000, 0xFFFFFF));
        writeBytes(folder_ + L"glyph.bmp", bmpFile(16, 16, 4, 0x00FF00, 0x802020));
        const INT_PTR skin = CreateSkin(L"made");
        SetSkinAutoUpdate(skin, 0);
        for (const wchar_t *state : {L"normal", L"hot", L"disabled"}) {
            SetSkinProperty(skin, L"buttonex", state, L"background image", L"back.bmp");
            SetSkinProperty(skin, L"buttonex", state, L"background position", L"stretch: true;");
            SetSkinProperty(skin, L"buttonex", state, L"overlay image", L"over.bmp");
            SetSkinProperty(skin, L"buttonex", state, L"border image",
                            L"border.bmp; top: 3; left: 3; bottom: 3; right: 3;");
            SetSkinProperty(skin, L"buttonex", state, L"border mask",
                            L"mask.bmp; top: 2; left: 2; bottom: 2; right: 2;");
            SetSkinProperty(skin, L"buttonex", state, L"image", L"glyph.bmp");
            SetSkinProperty(skin, L"buttonex", state, L"text", L"font: tahoma, 9, bold; colour: rgb(255,255,255);");
            SetSkinProperty(skin, L"buttonex", state, L"text position", L"x: centre; y: centre;");
        }
        saved_ = SaveSkin(skin, L"good", SKINSAVE_PACK) == 1;
        FreeSkin(skin);
        good_ = readBytes(folder_ + L"good.sknz");
        // From here on the images are found in the packs alone.
        for (const wchar_t *name : {L"back.bmp", L"over.bmp", L"border.bmp", L"mask.bmp", L"glyph.bmp"})
            DeleteFileW((folder_ + name).c_str());
    }
    ~PackFolder() { folderfixtures::removeTree(folder_); }
    PackFolder(const PackFolder &) = delete;
    PackFolder &operator=(const PackFolder &) = delete;

    bool saved() const { return saved_ && !good_.empty(); }
    const std::string &good() const { return good_; }
    // Writes a pack under a name of the folder.
    void write(const std::wstring &name, const std::string &bytes) const { writeBytes(folder_ + name, bytes); }

private:
    std::wstring folder_;
    std::string good_;
    bool saved_ = false;
};

// The entries of a pack, in order.
std::vector<std::pair<std::string, std::string>> packEntries(const std::string &pack)
{
    std::vector<std::pair<std::string, std::string>> entries;
    rt::ZipReader reader(reinterpret_cast<const unsigned char *>(pack.data()), pack.size());
    std::vector<rt::ZipEntry> listed;
    reader.list(listed);
    for (const rt::ZipEntry &entry : listed) {
        std::vector<unsigned char> data;
        if (reader.extract(entry.name, data))
            entries.push_back(
                {std::string(entry.name.begin(), entry.name.end()), std::string(data.begin(), data.end())});
    }
    return entries;
}

struct DamagedPack {
    const char *what;
    std::string bytes;
};

// The good pack and damaged forms of it: bytes flipped, cut short, entries
// doubled or left out, counts and sizes in the directory made huge.
std::vector<DamagedPack> packCases(const std::string &good)
{
    std::vector<DamagedPack> cases = {{"the pack as saved", good}};
    for (int part : {3, 2}) {
        std::string flipped = good;
        for (size_t at = flipped.size() / part; at < flipped.size() / part + 24 && at < flipped.size(); ++at)
            flipped[at] = char(~flipped[at]);
        cases.push_back({part == 3 ? "bytes flipped a third in" : "bytes flipped half-way", flipped});
    }
    cases.push_back({"cut short", good.substr(0, good.size() * 3 / 4)});
    cases.push_back({"end record cut off", good.substr(0, good.size() - 10)});
    std::string huge = good;
    if (huge.size() > 22) {
        const size_t end = huge.size() - 22;  // the end record (the pack has no comment)
        for (size_t at : {end + 8, end + 9, end + 10, end + 11, end + 12, end + 13, end + 14, end + 15})
            huge[at] = char(0xFF);
    }
    cases.push_back({"huge counts in the end record", huge});
    const auto entries = packEntries(good);
    std::vector<std::pair<std::string, std::string>> doubled, withoutImages, garbled;
    for (const auto &entry : entries) {
        doubled.push_back(entry);
        doubled.push_back(entry);
        if (entry.first == "define_skin.xml" || entry.first == "back.bmp")
            withoutImages.push_back(entry);
        garbled.push_back({entry.first, entry.first == "border.bmp" ? std::string(64, 'x') : entry.second});
    }
    cases.push_back({"every entry twice", filefixtures::makeZip(doubled)});
    cases.push_back({"images left out", filefixtures::makeZip(withoutImages)});
    cases.push_back({"an image that no loader takes", filefixtures::makeZip(garbled)});
    return cases;
}

// What lasts between cycles, all of it.
struct Counts {
    GdiCounts gdi;
    size_t heap, skinObjects, derivatives, fills, fonts, skins;
    static Counts now()
    {
        pumpUntilIdle(5, 200);
        return Counts{GdiLedger::snapshot(),   heapBytesInUse(),    liveSkinObjectCount(), liveImageDerivativeCount(),
                      liveGradientFillCount(), rt::liveFontCount(), skinList.count()};
    }
};

// Whether the window shows the same pixels over the rectangle.
std::vector<uint32_t> pixelsOf(HWND window, const RECT &r)
{
    const panelfixtures::Screen screen(window);
    std::vector<uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(screen.at(x, y));
    return pixels;
}

// What a button's record names for drawing is alive: its fonts are fonts and
// its images bitmaps or icons (a freed skin's objects would not be).
bool namesOnlyLiveObjects(INT_PTR value, std::string &why)
{
    ButtonEx *button = getButtonEx(value);
    if (!button)
        return true;
    for (int s = 0; s < BUTTONEX_STATE_COUNT; ++s) {
        if (button->font[s] && GetObjectType(button->font[s]) != OBJ_FONT) {
            why = "state " + std::to_string(s) + ": font freed";
            return false;
        }
        for (int v : {LOOK_BACKGROUND_IMAGE, LOOK_OVERLAY_IMAGE, LOOK_BORDER_IMAGE}) {
            HANDLE image = reinterpret_cast<HANDLE>(button->look[v][s]);
            ICONINFO info = {};
            if (!image || GetObjectType(image) == OBJ_BITMAP)
                continue;
            if (GetIconInfo(static_cast<HICON>(image), &info)) {
                DeleteObject(info.hbmColor);
                DeleteObject(info.hbmMask);
                continue;
            }
            why = "state " + std::to_string(s) + ": image " + std::to_string(v) + " freed";
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(SkinLifetime, LoadApplySwitchFreeCyclesLeaveNothingBehind)
{
    ASSERT_TRUE(GdiLedger::install());
    PackFolder folder;
    ASSERT_TRUE(folder.saved());
    const std::vector<DamagedPack> cases = packCases(folder.good());
    TopWindow top(360, 120);
    INT_PTR buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] =
            CreateButtonEx(top, Ostrel_Any, 10 + i * 110, 10, 100, 26, L"Cycle", nullptr, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(buttons[i], 0);
    }
    bool loaded = false, refused = false, partly = false;
    std::string results;  // of the first round
    auto cycle = [&](const DamagedPack &c) {
        folder.write(L"case.sknz", c.bytes);
        const INT_PTR skin = LoadSkin(L"case");
        loaded = loaded || skin > 0;
        refused = refused || skin == 0;
        partly = partly || skin < 0;
        if (!loaded || !refused || !partly)
            results += std::string(c.what) + ": " + (skin > 0 ? "loads" : std::to_string(skin)) + "; ";
        if (skin <= 0)
            return;
        for (INT_PTR button : buttons)
            EXPECT_EQ(SetButtonExSkin(button, skin, L"", 0), 1) << c.what;
        DisableButtonEx(buttons[1], 1);
        DisableButtonEx(buttons[1], 0);
        pumpUntilIdle(5, 200);
        for (INT_PTR button : buttons)
            SetButtonExSkin(button, sysButtonSkin, L"", 0);
        EXPECT_EQ(FreeSkin(skin), 1) << c.what;
    };
    // The first round makes what lasts (the built-in skin, the registered faces).
    for (const DamagedPack &c : cases)
        cycle(c);
    ASSERT_TRUE(loaded) << "the pack as saved loads";
    EXPECT_TRUE(refused && partly) << "the damaged packs are refused and loaded partly too: " << results;

    const Counts before = Counts::now();
    const int cycles = cycleCount("OSTREL_SKIN_PACK_CYCLES", 200);
    for (int i = 0; i < cycles; ++i)
        cycle(cases[size_t(i) % cases.size()]);
    const Counts after = Counts::now();
    const GdiCounts change = after.gdi - before.gdi;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
    EXPECT_EQ(after.skinObjects, before.skinObjects);
    EXPECT_EQ(after.derivatives, before.derivatives);
    EXPECT_EQ(after.fills, before.fills);
    EXPECT_EQ(after.fonts, before.fonts);
    EXPECT_EQ(after.skins, before.skins);
    // A few bytes of noise (a table grown once), never a loss per cycle.
    const double heapPerCycle = (double(after.heap) - double(before.heap)) / cycles;
    std::printf("%d cycles: heap %+lld bytes, GDI objects %+ld\n", cycles,
                (long long)after.heap - (long long)before.heap, change.total());
    EXPECT_LT(heapPerCycle, 32.0) << "heap bytes per cycle";
    for (INT_PTR button : buttons)
        FreeButtonEx(button);
}

// A skin freed while buttons show it: they keep their look, with objects of
// their own to let go, and no longer name the skin. Then a loader thread
// loads and frees skins while this thread applies them to twelve buttons.
TEST(SkinLifetime, ASkinFreedUnderItsButtonsIsNeverReadFreed)
{
    ASSERT_TRUE(GdiLedger::install());
    PackFolder folder;
    ASSERT_TRUE(folder.saved());
    folder.write(L"race.sknz", folder.good());
    TopWindow top(480, 160);
    std::vector<INT_PTR> buttons;
    for (int i = 0; i < 12; ++i)
        buttons.push_back(CreateButtonEx(top, Ostrel_Any, 10 + (i % 4) * 115, 10 + (i / 4) * 40, 105, 30, L"Shown",
                                         nullptr, nullptr, nullptr, nullptr, 0));
    // A skin shown and left keeps its state images on the buttons (a skin
    // without "image" leaves them): once in, the counts are what stays.
    auto showAndLeave = [&] {
        const INT_PTR skin = LoadSkin(L"race");
        ASSERT_GT(skin, 0);
        for (INT_PTR button : buttons)
            SetButtonExSkin(button, skin, L"", 0);
        for (INT_PTR button : buttons)
            SetButtonExSkin(button, sysButtonSkin, L"", 0);
        FreeSkin(skin);
    };
    showAndLeave();
    const Counts before = Counts::now();

    // Freed on another thread while all twelve show it.
    const INT_PTR skin = LoadSkin(L"race");
    ASSERT_GT(skin, 0);
    for (INT_PTR button : buttons)
        ASSERT_EQ(SetButtonExSkin(button, skin, L"", 0), 1);
    // The stored looks go on the page again (disabled and back: the reduced
    // look of the resting state) and the caption is drawn again.
    auto showAgain = [&] {
        for (INT_PTR button : buttons) {
            DisableButtonEx(button, 1);
            DisableButtonEx(button, 0);
            SetButtonExText(button, L"Shown");
        }
        pumpUntilIdle();
    };
    showAgain();
    const RECT shown = {10, 10, 470, 150};
    const std::vector<uint32_t> look = pixelsOf(top, shown);
    std::thread([skin] { EXPECT_EQ(FreeSkin(skin), 1); }).join();
    for (INT_PTR button : buttons) {
        EXPECT_EQ(GetButtonExSkin(button), 0) << "a freed skin is no button's skin";
        std::string why;
        EXPECT_TRUE(namesOnlyLiveObjects(button, why)) << why;
    }
    showAgain();
    const std::vector<uint32_t> after = pixelsOf(top, shown);
    EXPECT_EQ(std::mismatch(look.begin(), look.end(), after.begin()).first - look.begin(), std::ptrdiff_t(look.size()))
        << "the buttons show what they showed";

    // A loader thread loads and frees while this thread applies and repaints.
    std::atomic<INT_PTR> published{0};
    std::atomic<bool> stop{false};
    std::atomic<long> frees{0};
    std::thread loader([&] {
        while (!stop) {
            const INT_PTR loaded = LoadSkin(L"race");
            if (loaded <= 0)
                continue;
            published = loaded;
            Sleep(1 + DWORD(frees % 3));
            published = 0;
            FreeSkin(loaded);
            ++frees;
        }
    });
    const DWORD limit = DWORD(cycleCount("OSTREL_SKIN_FREE_SECONDS", 3)) * 1000;
    const DWORD start = GetTickCount();
    long applied = 0, checks = 0;
    std::string why;
    bool live = true;
    while (GetTickCount() - start < limit && live) {
        const INT_PTR current = published;
        for (INT_PTR button : buttons)
            applied += SetButtonExSkin(button, current, L"", 0);
        for (INT_PTR button : buttons) {
            live = live && namesOnlyLiveObjects(button, why);
            ++checks;
            const INT_PTR named = GetButtonExSkin(button);
            live = live && (named == 0 || named == current || IsSkin(named));
        }
        pumpUntilIdle(1, 20);
    }
    stop = true;
    loader.join();
    EXPECT_TRUE(live) << why;
    EXPECT_GT(frees.load(), 10) << "the loader thread freed skins";
    EXPECT_GT(applied, 0) << "skins were applied before they were freed";
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    for (DWORD i = 0; i < count && i < 256; ++i)
        EXPECT_TRUE(HeapValidate(heaps[i], 0, nullptr)) << "heap " << i;

    // Back on the built-in skin, nothing of the freed skins remains.
    showAndLeave();
    const Counts end = Counts::now();
    EXPECT_TRUE((end.gdi - before.gdi).zero()) << (end.gdi - before.gdi).describe();
    EXPECT_EQ(end.skinObjects, before.skinObjects);
    EXPECT_EQ(end.derivatives, before.derivatives);
    EXPECT_EQ(end.skins, before.skins);
    for (INT_PTR button : buttons)
        FreeButtonEx(button);
}
