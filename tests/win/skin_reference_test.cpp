// skin_reference_test.cpp - the minimal skin of the user's reference
// (docs/skins.md): the reference shows the skin file of tests/data/skins_doc
// word for word, and that file loads and gives a button the look it describes.
#include "ostrel.h"
#include "testsupport.h"
#include "panel_fixtures.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const auto *toolkit = ::testing::AddGlobalTestEnvironment(new panelfixtures::TrackingToolkit);

// A text file's bytes with carriage returns taken out (a checkout may add them).
std::string readText(const std::wstring &path)
{
    std::string text;
    if (FILE *file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        fclose(file);
    }
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The folder of the reference's skin file. The data folder is named from the
// support file's compile-time path, which a compiler cache may have made
// relative: then the folders above this program are searched for it.
std::wstring skinsDocFolder()
{
    const std::wstring inData = L"tests\\data\\skins_doc\\";
    std::wstring folder = testsupport::testDataFolder(L"skins_doc");
    for (std::wstring up = testsupport::besideThisProgram(L"");
         GetFileAttributesW((folder + L"minimal.skn").c_str()) == INVALID_FILE_ATTRIBUTES && up.size() > 3;) {
        up = up.substr(0, up.find_last_of(L'\\', up.size() - 2) + 1);
        folder = up + inData;
    }
    return folder;
}

}  // namespace

TEST(SkinReference, TheMinimalSkinIsInTheReferenceAndGivesAButtonItsLook)
{
    const std::wstring folder = skinsDocFolder();
    const std::string skinFile = readText(folder + L"minimal.skn"),
                      reference = readText(folder + L"..\\..\\..\\docs\\skins.md");
    ASSERT_FALSE(skinFile.empty());
    EXPECT_NE(reference.find("```xml\n" + skinFile + "```"), std::string::npos)
        << "docs/skins.md shows the skin file word for word";

    ASSERT_EQ(SetSkinFolder(folder.c_str()), 1);
    const INT_PTR skin = LoadSkin(L"minimal");
    ASSERT_GT(skin, 0);
    panelfixtures::TopWindow top(200, 80);
    const int x = 10, y = 10, width = 100, height = 28;
    const INT_PTR button =
        CreateButtonEx(top, Ostrel_Any, x, y, width, height, L"OK", nullptr, nullptr, nullptr, nullptr, skin);
    ASSERT_NE(button, 0);
    const panelfixtures::Screen screen(top);
    // The blue fill of the normal state, and the white caption in the middle.
    EXPECT_LE(testsupport::rgbDistance(screen.at(x + 3, y + 3), 0x3366CC), 4) << std::hex << screen.at(x + 3, y + 3);
    int white = 0;
    for (int dy = 6; dy < height - 6; ++dy)
        for (int dx = width / 2 - 15; dx < width / 2 + 15; ++dx)
            white += testsupport::rgbDistance(screen.at(x + dx, y + dy), 0xFFFFFF) <= 40;
    EXPECT_GT(white, 5) << "a white caption in the middle of the button";
    FreeButtonEx(button);
    FreeSkin(skin);
}
