// Menu records and items: popup menus and their current menu, automatic
// command IDs shared with every other holder, item texts with "$" and "$$",
// separators the menu keyboard passes over, images (taken in without icons),
// checks and radio groups,
// enabling and shortcuts, changing, inserting and deleting items, freeing,
// the settings, the failure paths rolled back, and create/free cycles flat on
// the object ledger, in the heap and in the registry of automatic IDs.
#include "menu_fixtures.h"
#include "core/control_ids.h"
#include "control_fixtures.h"
#include <atomic>
#include <functional>
#include <string>
#include "core/image_convert.h"
#include "menus/menus_for_toolbars.h"

using namespace testsupport;
using namespace menufixtures;

namespace {

const auto *started = ::testing::AddGlobalTestEnvironment(new StartedToolkit);

class Menus : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreeMenu(-1);
        clearShortcuts();
        menuShortcutsDisabled = 0;
        SetMenuImageSize(16, 16);
        failInsertMenuItem() = 0;
        failRemoveMenu() = 0;
        failCreatePopupMenu() = 0;
    }
};

HMENU newPopup(int style = UISTYLE_WHIDBEY)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, style);
    EXPECT_NE(menu, nullptr);
    return menu;
}

uint32_t imagePixel(HIMAGELIST list, int index)
{
    Dib dib(16, 16);
    dib.fill(0xFFFFFFFF);
    ImageList_Draw(list, index, dib.dc(), 0, 0, ILD_NORMAL);
    GdiFlush();
    return dib.pixel(8, 8) & 0xFFFFFF;
}

}  // namespace

TEST_F(Menus, APopupMenuIsCurrentAndFilledByAddMenuItem)
{
    HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2003);
    ASSERT_TRUE(IsMenu(menu)) << "the native menu handle, also for Ostrel_Any";
    MenuRecord *record = findMenuRecord(reinterpret_cast<intptr_t>(menu));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->uiStyle, 6) << "Office 2003 is stored as 6";
    EXPECT_EQ(record->kind, MenuRecordKind::Popup);
    EXPECT_EQ(record->barToolbar, nullptr);
    EXPECT_EQ(currentMenuId, record->id);
    EXPECT_EQ(GetMenuHandle(record->id), reinterpret_cast<INT_PTR>(menu));

    EXPECT_EQ(AddMenuItem(501, L"One", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(AddMenuSeparator(), 0);
    EXPECT_EQ(AddMenuItem(502, L"Two", nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    for (int position = 0; position < 3; ++position) {
        MENUITEMINFOW info = nativeItem(menu, UINT(position), true);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << position;
        auto *item = reinterpret_cast<MenuItemRecord *>(info.dwItemData);
        ASSERT_TRUE(isMenuItemRecord(item)) << position;
        EXPECT_EQ(item->position, position);
        EXPECT_EQ(item->menuRecord, record);
    }
    EXPECT_EQ(GetMenuBarHeight(reinterpret_cast<intptr_t>(menu)), 0) << "a popup menu has no bar";
    EXPECT_EQ(GetMenuHandle(999999), 0);
}

TEST_F(Menus, AnExplicitIdInUseFailsAndFreeingKeepsTheId)
{
    MessageBoxRecorder boxes;
    ASSERT_NE(CreateStyledPopupMenu(4711, 0), nullptr);
    EXPECT_EQ(CreateStyledPopupMenu(4711, 0), nullptr);
    EXPECT_TRUE(boxes.boxes().empty()) << "an ID in use fails silently";
    EXPECT_EQ(FreeMenu(4711), 1);
    EXPECT_EQ(CreateStyledPopupMenu(4711, 0), nullptr) << "a freed menu keeps its control ID";
    EXPECT_EQ(AddMenuItem(1, L"x", nullptr, nullptr, nullptr, 0), 0) << "no current menu after it was freed";
}

TEST_F(Menus, AutomaticCommandIdsAvoidEveryHeldId)
{
    newPopup();
    // The Graph's own commands, 65528 to 65534, are held from the toolkit's start.
    commandIdCounter = 65526;
    holdCommandId(10001);  // a toolbar button's command
    ASSERT_EQ(AddMenuItem(10003, L"explicit", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(AddMenuItem(-1, L"a", nullptr, nullptr, nullptr, 0), 65526);
    EXPECT_EQ(AddMenuItem(-1, L"b", nullptr, nullptr, nullptr, 0), 65527);
    EXPECT_EQ(AddMenuItem(-1, L"c", nullptr, nullptr, nullptr, 0), 10002)
        << "wrapped past the Graph's commands and the held 10001";
    EXPECT_EQ(AddMenuItem(-1, L"d", nullptr, nullptr, nullptr, 0), 10004) << "10003 is an item's";
    releaseCommandId(10001);

    // Deleting an item frees its ID for the automatic choice again.
    HMENU menu = reinterpret_cast<HMENU>(currentMenuHandle);
    ASSERT_TRUE(DeleteMenuItem(reinterpret_cast<intptr_t>(menu), 10002, 0));
    EXPECT_FALSE(commandIdInUse(10002));
    EXPECT_TRUE(commandIdInUse(10004));
    FreeMenu(-1);
    EXPECT_FALSE(commandIdInUse(10004)) << "freeing the menu releases its items' IDs";
    EXPECT_FALSE(commandIdInUse(10003));
}

TEST_F(Menus, AutomaticCommandIdsRunOutWithoutEndlessSearch)
{
    HMENU menu = newPopup();
    for (int id = 10001; id <= 65534; ++id)
        holdCommandId(id);
    size_t items = itemRecordCount();
    EXPECT_EQ(AddMenuItem(-1, L"none left", nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_EQ(itemRecordCount(), items);
    for (int id = 10001; id <= 65534; ++id)
        releaseCommandId(id);
    EXPECT_GT(AddMenuItem(-1, L"one again", nullptr, nullptr, nullptr, 0), 10000);
}

TEST_F(Menus, ItemTextsKeepTheirDollarsAndRegisterTheirShortcut)
{
    const struct {
        const wchar_t *text;
        uint64_t key, flags;  // the shortcut registered, key 0 for none
    } cases[] = {
        {L"Open$Ctrl+O", 'O', FCONTROL},
        {L"Save $$ As$Ctrl+S", 'S', FCONTROL},
        {L"Price $$5", 0, 0},
        {L"Ends in$", 0, 0},
        {L"Find$Ctrl+Shift+F3", VK_F3, FCONTROL | FSHIFT | FVIRTKEY},
    };
    HMENU menu = newPopup();
    UINT command = 600;
    for (const auto &c : cases) {
        ++command;
        ASSERT_EQ(AddMenuItem(int(command), c.text, nullptr, nullptr, nullptr, 0), 1);
        EXPECT_STREQ(GetMenuItemText(reinterpret_cast<intptr_t>(menu), int(command)), c.text);
        if (c.key) {
            EXPECT_EQ(shortcutCommand(nullptr, c.key, c.flags), int(command)) << "popup items register globally";
        }
    }
    EXPECT_EQ(shortcutCommand(nullptr, '5', 0), -1);
    EXPECT_STREQ(GetMenuItemText(reinterpret_cast<intptr_t>(menu), 4242), L"");

    // While menu shortcuts are off, texts register nothing.
    DisableMenuItemShortcuts(1);
    ASSERT_EQ(AddMenuItem(700, L"Quit$Ctrl+Q", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(shortcutCommand(nullptr, 'Q', FCONTROL), -1);
}

TEST_F(Menus, EmptyTextsAreNativeSeparatorsFromEveryCreator)
{
    HMENU menu = newPopup();
    ASSERT_EQ(AddMenuItem(801, L"A", nullptr, nullptr, nullptr, 0), 1);
    AddMenuSeparator();
    ASSERT_EQ(AddMenuItem(802, L"", nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(InsertMenuItemAt(reinterpret_cast<intptr_t>(menu), -1, 803, L"", nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(InsertMenuItemAt(reinterpret_cast<intptr_t>(menu), -1, 804, L"B", nullptr, nullptr, nullptr, 0), 1);
    const bool separator[] = {false, true, true, true, false};
    for (int position = 0; position < 5; ++position) {
        MENUITEMINFOW info = nativeItem(menu, UINT(position), true);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << position << ": still drawn by the toolkit";
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, separator[position]) << position;
        EXPECT_TRUE(isMenuItemRecord(reinterpret_cast<void *>(info.dwItemData))) << position;
    }
}

// The menu's own keyboard passes over the separators, also when nothing but
// separators lies further down, and ends on an item without any key left down.
TEST_F(Menus, TheMenuKeyboardSkipsSeparators)
{
    HWND owner = menuOwnerWindow();
    HMENU menu = newPopup();
    AddMenuSeparator();
    AddMenuItem(901, L"First", nullptr, nullptr, nullptr, 0);
    AddMenuSeparator();
    AddMenuSeparator();
    AddMenuItem(902, L"Second", nullptr, nullptr, nullptr, 0);
    AddMenuSeparator();

    struct Case {
        std::vector<WPARAM> keys;
        UINT chosen;
    } cases[] = {
        {{VK_DOWN, VK_RETURN}, 901},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 902},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 901},  // wraps to the first item again
        {{VK_UP, VK_RETURN}, 902},
    };
    for (const Case &c : cases) {
        for (WPARAM key : c.keys)
            PostMessageW(owner, WM_KEYDOWN, key, 1);
        // A safety net: a menu loop that never ends is closed after a while.
        SetTimer(owner, 1, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
        UINT chosen = UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 50, 50, owner, nullptr));
        KillTimer(owner, 1);
        EXPECT_EQ(chosen, c.chosen);
        pumpUntilIdle();
    }
    for (int key : {VK_DOWN, VK_UP, VK_RETURN})
        EXPECT_FALSE(GetAsyncKeyState(key) & 0x8000) << key;
    DestroyWindow(owner);
}

TEST_F(Menus, ImagesGoIntoTheItemsOwnList)
{
    HICON red = solidIcon(0xFF0000);
    HICON green = solidIcon(0x00FF00);
    HICON blue = solidIcon(0x0000FF);
    HBITMAP yellow = imagefixtures::makeSolidDib(32, 16, 16, 0xFFFFFF00);
    HMENU menu = newPopup();
    SetMenuImageSize(16, 16);

    const struct {
        const char *name;
        HANDLE image, hot, disabled;
        uint32_t normalColour, hotColour;
        bool hotFlag, disabledFlag;
    } cases[] = {
        {"icon only", red, nullptr, nullptr, 0xFF0000, 0xFF0000, false, false},
        {"all three", red, green, blue, 0xFF0000, 0x00FF00, true, true},
        {"a bitmap", yellow, nullptr, nullptr, 0xFFFF00, 0xFFFF00, false, false},
    };
    UINT command = 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++command;
        ASSERT_EQ(AddMenuItem(int(command), L"Image", c.image, c.hot, c.disabled, 0), 1);
        MenuItemRecord *item = recordOf(menu, command);
        ASSERT_TRUE(isMenuItemRecord(item));
        ASSERT_NE(item->imageList, nullptr);
        EXPECT_EQ(ImageList_GetImageCount(item->imageList), 3);
        EXPECT_TRUE(item->normalImage);
        EXPECT_EQ(item->hotImage, c.hotFlag);
        EXPECT_EQ(item->disabledImage, c.disabledFlag);
        EXPECT_LE(rgbDistance(imagePixel(item->imageList, 0), c.normalColour), 8);
        EXPECT_LE(rgbDistance(imagePixel(item->imageList, 1), c.hotColour), 8);
        if (c.disabled)
            EXPECT_LE(rgbDistance(imagePixel(item->imageList, 2), 0x0000FF), 8);
        else
            EXPECT_GT(rgbDistance(imagePixel(item->imageList, 2), c.normalColour), 40) << "a generated disabled look";
    }
    ASSERT_EQ(AddMenuItem(1100, L"No image", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(recordOf(menu, 1100)->imageList, nullptr);

    // New items take the image size of the moment; the old ones keep theirs.
    SetMenuImageSize(24, 20);
    ASSERT_EQ(AddMenuItem(1101, L"Big", red, nullptr, nullptr, 0), 1);
    int width = 0, height = 0;
    ImageList_GetIconSize(recordOf(menu, 1101)->imageList, &width, &height);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 20);
    ImageList_GetIconSize(recordOf(menu, 1001)->imageList, &width, &height);
    EXPECT_EQ(width, 16);

    // The caller's images are untouched.
    for (HICON icon : {red, green, blue})
        EXPECT_TRUE(imagefixtures::isIcon(icon));
    for (HICON icon : {red, green, blue})
        DestroyIcon(icon);
    DeleteObject(yellow);
}

namespace {

// Icons made from image lists and icons taken into them: the steps that
// cost milliseconds each under Wine.
std::atomic<long> iconSteps{0};
HICON(WINAPI *realGetIcon)(HIMAGELIST, INT, UINT) = nullptr;
INT(WINAPI *realReplaceIcon)(HIMAGELIST, INT, HICON) = nullptr;
HICON WINAPI countingGetIcon(HIMAGELIST list, INT index, UINT flags)
{
    ++iconSteps;
    return realGetIcon(list, index, flags);
}
INT WINAPI countingReplaceIcon(HIMAGELIST list, INT index, HICON icon)
{
    ++iconSteps;
    return realReplaceIcon(list, index, icon);
}

// Each image of a list drawn over white, black and grey, every pixel.
std::vector<uint32_t> drawnImages(HIMAGELIST list)
{
    std::vector<uint32_t> all;
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    for (int i = 0; i < ImageList_GetImageCount(list); ++i)
        for (uint32_t ground : {0xFFFFFFFFu, 0xFF000000u, 0xFF808080u}) {
            Dib dib(width, height);
            dib.fill(ground);
            ImageList_Draw(list, i, dib.dc(), 0, 0, ILD_TRANSPARENT);
            GdiFlush();
            all.insert(all.end(), dib.bits(), dib.bits() + size_t(width) * height);
        }
    return all;
}

}  // namespace

// An item's images go into its list without an icon made for each (icons are
// dear under Wine: a styled popup of ten items with images took a tenth of a
// second to make), and look exactly as they did when each went in as an
// icon: the given image, again for the hot state, and the disabled look made
// from the first, in every UI style. A bitmap of another size than the list's
// still goes in as an icon, which fits it to the list.
TEST_F(Menus, ImagesGoInWithoutIconsAndLookAsWhenTheyWentInAsIcons)
{
    static const bool detoured =
        detourSystemFunction(L"comctl32.dll", "ImageList_GetIcon", reinterpret_cast<void *>(countingGetIcon),
                             reinterpret_cast<void **>(&realGetIcon)) &&
        detourSystemFunction(L"comctl32.dll", "ImageList_ReplaceIcon", reinterpret_cast<void *>(countingReplaceIcon),
                             reinterpret_cast<void **>(&realReplaceIcon));
    ASSERT_TRUE(detoured);
    std::vector<uint32_t> page(256, 0xC02080F0);
    page[3 * 16 + 3] = 0;           // transparent
    page[5 * 16 + 5] = 0xFF00FF00;  // opaque
    std::vector<bool> masked(256, false);
    masked[0] = true;
    const struct {
        const char *name;
        HANDLE image;
        bool sameSize;  // goes in without an icon
    } sources[] = {
        {"32-bit bitmap with alpha", imagefixtures::makeDib(32, 16, 16, page), true},
        {"opaque bitmap", imagefixtures::makeSolidDib(32, 16, 16, 0xFF2080C0), true},
        {"bitmap with alpha 0 throughout", imagefixtures::makeSolidDib(32, 16, 16, 0x002080C0), true},
        {"24-bit bitmap", imagefixtures::makeSolidDib(24, 16, 16, 0xFF40A040), true},
        {"icon with alpha", imagefixtures::makeIcon(32, 16, 16, page, masked), true},
        {"icon with a mask", imagefixtures::makeIcon(24, 16, 16, page, masked), true},
        {"bitmap of another size", imagefixtures::makeSolidDib(32, 24, 20, 0xFFC04040), false},
    };
    for (int style : {int(UISTYLE_WHIDBEY), int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007), 0}) {
        HMENU menu = newPopup(style);
        for (const auto &source : sources) {
            SCOPED_TRACE(std::string(source.name) + ", style " + std::to_string(style));
            iconSteps = 0;
            ASSERT_EQ(AddMenuItem(1300, L"Image", source.image, nullptr, nullptr, 0), 1);
            if (source.sameSize) {
                EXPECT_EQ(iconSteps.load(), 0) << "icons made or taken in for one item";
            }
            MenuItemRecord *item = recordOf(menu, 1300);
            ASSERT_TRUE(isMenuItemRecord(item));
            ASSERT_EQ(ImageList_GetImageCount(item->imageList), 3);
            // The same list made through icons, as the images once went in.
            HIMAGELIST reference = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0);
            HICON asIcon = GetObjectType(source.image) == OBJ_BITMAP
                               ? convertBitmapToIcon(static_cast<HBITMAP>(source.image))
                               : CopyIcon(static_cast<HICON>(source.image));
            ImageList_ReplaceIcon(reference, -1, asIcon);
            ImageList_ReplaceIcon(reference, -1, asIcon);
            HICON disabled = disabledImageFromList(reference, 0, style);
            ImageList_ReplaceIcon(reference, -1, disabled);
            EXPECT_EQ(drawnImages(item->imageList), drawnImages(reference));
            DestroyIcon(disabled);
            DestroyIcon(asIcon);
            ImageList_Destroy(reference);
            DeleteMenuItem(reinterpret_cast<INT_PTR>(menu), 1300, 0);
        }
    }
    for (const auto &source : sources) {
        if (GetObjectType(source.image) == OBJ_BITMAP)
            DeleteObject(source.image);
        else
            DestroyIcon(static_cast<HICON>(source.image));
    }
}

TEST_F(Menus, ChecksAndRadioGroups)
{
    HMENU first = newPopup();
    for (int command : {1, 2, 3, 4})
        AddMenuItem(1200 + command, L"item", nullptr, nullptr, nullptr, 0);
    HMENU second = newPopup();
    AddMenuItem(1211, L"other menu", nullptr, nullptr, nullptr, 0);
    AddMenuItem(1212, L"other menu", nullptr, nullptr, nullptr, 0);
    auto menuOf = [](HMENU m) { return reinterpret_cast<intptr_t>(m); };
    auto checked = [&](HMENU m, int command) { return IsMenuItemChecked(menuOf(m), command); };

    EXPECT_EQ(SetMenuItemCheck(menuOf(first), 1201, MENUITEM_CHECKED), 1);
    EXPECT_EQ(checked(first, 1201), 1);
    EXPECT_EQ(SetMenuItemCheck(menuOf(first), 1201, 0), 1);
    EXPECT_EQ(checked(first, 1201), 0);

    // A and B join one group: checking B unchecks A.
    SetMenuItemCheck(menuOf(first), 1202, MENUITEM_RADIOCHECKED);
    SetMenuItemCheck(menuOf(first), 1203, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(checked(first, 1202), 0);
    EXPECT_EQ(checked(first, 1203), 1);
    int32_t group = recordOf(first, 1202)->radioGroup;
    EXPECT_EQ(recordOf(first, 1203)->radioGroup, group);
    EXPECT_TRUE(recordOf(first, 1203)->radio);

    // An item of another menu starts a new group and leaves the first alone.
    SetMenuItemCheck(menuOf(second), 1211, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(recordOf(second, 1211)->radioGroup, group + 1);
    EXPECT_EQ(checked(first, 1203), 1);

    // Joining the current group and closing it in one call; the next radio
    // item starts the next group.
    SetMenuItemCheck(menuOf(second), 1212, MENUITEM_RADIOCHECKED | MENUITEM_NEWRADIOGROUP);
    EXPECT_EQ(recordOf(second, 1212)->radioGroup, group + 1);
    EXPECT_EQ(checked(second, 1211), 0);
    SetMenuItemCheck(menuOf(first), 1204, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(recordOf(first, 1204)->radioGroup, group + 2);
    EXPECT_EQ(checked(first, 1203), 1) << "another group";

    // An item already in a group keeps it when checked again.
    SetMenuItemCheck(menuOf(first), 1202, MENUITEM_RADIOCHECKED);
    EXPECT_EQ(recordOf(first, 1202)->radioGroup, group);
    EXPECT_EQ(checked(first, 1203), 0);

    // The image-check flag follows the last call; flags of only it change no state.
    SetMenuItemCheck(menuOf(first), 1201, MENUITEM_IMAGECHECK);
    EXPECT_TRUE(recordOf(first, 1201)->imageCheck);
    EXPECT_EQ(checked(first, 1201), 0);
    SetMenuItemCheck(menuOf(first), 1201, MENUITEM_CHECKED);
    EXPECT_FALSE(recordOf(first, 1201)->imageCheck);

    // Missing items.
    EXPECT_EQ(SetMenuItemCheck(menuOf(first), 4242, MENUITEM_CHECKED), 0);
    int32_t before = radioGroupCounter;
    EXPECT_EQ(SetMenuItemCheck(menuOf(first), 4242, MENUITEM_NEWRADIOGROUP), 1) << "closes the group all the same";
    EXPECT_EQ(radioGroupCounter, before + 1);
    EXPECT_EQ(checked(first, 4242), -1);
}

// A generated disabled image is made the same however often it is made: at
// the add, again for each UI style the menu goes through, and again when the
// palette changes. The item's image keeps its transparency in its alpha
// channel alone, under a mask that shows every pixel, as a program that draws
// its icons makes them.
TEST_F(Menus, AGeneratedDisabledImageIsTheSameHoweverOftenItIsMade)
{
    std::vector<uint32_t> page(256, 0);
    for (int y = 1; y < 15; ++y)
        for (int x = 3; x < 13; ++x)
            page[size_t(y) * 16 + x] = x == 3 || x == 12 || y == 1 || y == 14 ? 0xFF505050 : 0xFFFFFFFF;
    HICON drawn = imagefixtures::makeIcon(32, 16, 16, page, std::vector<bool>(256, false));
    HMENU menu = newPopup(0);
    ASSERT_EQ(AddMenuItem(1201, L"Drawn", drawn, nullptr, nullptr, 0), 1);
    MenuItemRecord *item = recordOf(menu, 1201);
    ASSERT_TRUE(isMenuItemRecord(item));
    // The disabled image drawn over a mid grey, every pixel.
    const auto disabledLook = [&] {
        Dib dib(16, 16);
        dib.fill(0xFF808080);
        ImageList_Draw(item->imageList, 2, dib.dc(), 0, 0, ILD_TRANSPARENT);
        GdiFlush();
        return std::vector<uint32_t>(dib.bits(), dib.bits() + 256);
    };
    const std::vector<uint32_t> made = disabledLook();
    EXPECT_EQ(rgbDistance(made[0], 0x808080), 0) << "the corner is transparent";
    for (int style : {int(UISTYLE_OFFICE2003), int(UISTYLE_OFFICE2007), 0})
        ASSERT_EQ(SetMenuUIStyle(reinterpret_cast<intptr_t>(menu), style), 1);
    EXPECT_EQ(disabledLook(), made) << "after a round trip through the styles";
    SetUIColourMode(int(GetUIColourMode()));
    EXPECT_EQ(disabledLook(), made) << "after a change of the palette";
    DestroyIcon(drawn);
}

TEST_F(Menus, DisabledItemsHaveNoShortcutAndOnlyTheirOwnIsRemoved)
{
    // Two popup menus register the same keys globally; the second item's command wins.
    HMENU first = newPopup();
    AddMenuItem(1301, L"First$Ctrl+K", nullptr, nullptr, nullptr, 0);
    HMENU second = newPopup();
    AddMenuItem(1302, L"Second$Ctrl+K", nullptr, nullptr, nullptr, 0);
    AddMenuItem(1303, L"Third$Ctrl+J", nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(shortcutCommand(nullptr, 'K', FCONTROL), 1302);

    // Disabling or deleting the first item leaves the second item's shortcut.
    EXPECT_EQ(DisableMenuItem(reinterpret_cast<intptr_t>(first), 1301, 1), 1);
    EXPECT_TRUE(nativeItem(first, 1301, false).fState & MFS_GRAYED);
    EXPECT_EQ(shortcutCommand(nullptr, 'K', FCONTROL), 1302);
    EXPECT_TRUE(DeleteMenuItem(reinterpret_cast<intptr_t>(first), 1301, 0));
    EXPECT_EQ(shortcutCommand(nullptr, 'K', FCONTROL), 1302);

    // Disabling an item removes its own shortcut; enabling brings it back.
    EXPECT_EQ(DisableMenuItem(reinterpret_cast<intptr_t>(second), 1303, 1), 1);
    EXPECT_EQ(shortcutCommand(nullptr, 'J', FCONTROL), -1);
    EXPECT_EQ(DisableMenuItem(reinterpret_cast<intptr_t>(second), 1303, 0), 1);
    EXPECT_FALSE(nativeItem(second, 1303, false).fState & MFS_GRAYED);
    EXPECT_EQ(shortcutCommand(nullptr, 'J', FCONTROL), 1303);
    EXPECT_EQ(DisableMenuItem(reinterpret_cast<intptr_t>(second), 4242, 1), 0);
}

TEST_F(Menus, ChangingAnItem)
{
    HMENU menu = newPopup();
    HMENU oldSub = newPopup();
    HMENU newSub = newPopup();
    // The current menu is the last one made: fill the first through InsertMenuItemAt.
    intptr_t m = reinterpret_cast<intptr_t>(menu);
    ASSERT_EQ(InsertMenuItemAt(m, -1, 1401, L"Plain$Ctrl+1", nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(
        InsertMenuItemAt(m, -1, 1402, L"Sub$Ctrl+2", nullptr, nullptr, nullptr, reinterpret_cast<INT_PTR>(oldSub)), 1);

    // A new text replaces the shortcut: only the new one stays.
    EXPECT_EQ(ChangeMenuItem(m, 1401, L"Plain$Ctrl+3", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_STREQ(GetMenuItemText(m, 1401), L"Plain$Ctrl+3");
    EXPECT_EQ(shortcutCommand(nullptr, '1', FCONTROL), -1);
    EXPECT_EQ(shortcutCommand(nullptr, '3', FCONTROL), 1401);

    // An image given later makes the item's list.
    HICON red = solidIcon(0xFF0000);
    EXPECT_EQ(ChangeMenuItem(m, 1401, L"Plain$Ctrl+3", red, nullptr, nullptr, 0), 1);
    EXPECT_NE(recordOf(menu, 1401)->imageList, nullptr);
    DestroyIcon(red);

    // A new submenu for an item that has one: made again in its place, its
    // disabled and checked state kept; the old submenu lives on; a disabled
    // item's new shortcut is not registered.
    SetMenuItemCheck(m, 1402, MENUITEM_CHECKED);
    DisableMenuItem(m, 1402, 1);
    MenuItemRecord *record = recordOf(menu, 1402);
    EXPECT_EQ(ChangeMenuItem(m, 1402, L"Sub$Ctrl+4", nullptr, nullptr, nullptr, reinterpret_cast<INT_PTR>(newSub)), 1);
    MENUITEMINFOW info = nativeItem(menu, 1, true);
    EXPECT_EQ(info.wID, 1402u);
    EXPECT_EQ(info.hSubMenu, newSub);
    EXPECT_EQ(reinterpret_cast<MenuItemRecord *>(info.dwItemData), record) << "the same record";
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    EXPECT_TRUE(info.fState & MFS_GRAYED);
    EXPECT_TRUE(IsMenu(oldSub));
    EXPECT_EQ(shortcutCommand(nullptr, '4', FCONTROL), -1);
    DisableMenuItem(m, 1402, 0);
    EXPECT_EQ(shortcutCommand(nullptr, '4', FCONTROL), 1402);

    // A submenu given by its menu ID.
    MenuRecord *oldSubRecord = findMenuRecord(reinterpret_cast<intptr_t>(oldSub));
    EXPECT_EQ(ChangeMenuItem(m, 1402, L"Sub", nullptr, nullptr, nullptr, oldSubRecord->id), 1);
    EXPECT_EQ(nativeItem(menu, 1402, false).hSubMenu, oldSub);

    // An emptied text makes a separator, as every other empty text.
    EXPECT_EQ(ChangeMenuItem(m, 1401, L"", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(nativeItem(menu, 1401, false).fType & MFT_SEPARATOR);
    EXPECT_EQ(ChangeMenuItem(m, 4242, L"x", nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(Menus, InsertingAndDeletingRenumbers)
{
    HMENU menu = newPopup();
    intptr_t m = reinterpret_cast<intptr_t>(menu);
    for (int command : {1501, 1502, 1503})
        AddMenuItem(command, L"item", nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(InsertMenuItemAt(m, 0, 1500, L"new first", nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(InsertMenuItemAt(m, -1, 1504, L"appended", nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(InsertMenuItemAt(m, -1, 1505, L"", nullptr, nullptr, nullptr, SCROLL_MARKER_UP), 1);
    auto expectOrder = [&](std::vector<UINT> commands) {
        ASSERT_EQ(GetMenuItemCount(menu), int(commands.size()));
        for (int position = 0; position < int(commands.size()); ++position) {
            MENUITEMINFOW info = nativeItem(menu, UINT(position), true);
            EXPECT_EQ(info.wID, commands[size_t(position)]);
            EXPECT_EQ(reinterpret_cast<MenuItemRecord *>(info.dwItemData)->position, position);
        }
    };
    expectOrder({1500, 1501, 1502, 1503, 1504, 1505});
    EXPECT_EQ(recordOf(menu, 1505)->scrollMarker, SCROLL_MARKER_UP);
    EXPECT_EQ(nativeItem(menu, 1505, false).hSubMenu, nullptr) << "a marker, not a submenu";

    EXPECT_TRUE(DeleteMenuItem(m, 1502, 0));
    expectOrder({1500, 1501, 1503, 1504, 1505});
    EXPECT_TRUE(DeleteMenuItem(m, 0, 1));  // by position
    expectOrder({1501, 1503, 1504, 1505});
    EXPECT_EQ(DeleteMenuItem(m, 4242, 0), 0);
    EXPECT_EQ(DeleteMenuItem(m, 99, 1), 0);
    EXPECT_EQ(InsertMenuItemAt(424242, 0, 1, L"x", nullptr, nullptr, nullptr, 0), 0) << "no such menu";
}

TEST_F(Menus, ForeignItemsAreLeftAloneAndFreeingStillWorks)
{
    HMENU menu = newPopup();
    intptr_t m = reinterpret_cast<intptr_t>(menu);
    AddMenuItem(1601, L"ours", nullptr, nullptr, nullptr, 0);
    // An item the toolkit did not make, whose data looks like a record address.
    MenuItemRecord fake;
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
    info.fType = MFT_OWNERDRAW;
    info.wID = 1602;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(&fake);
    ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &info));
    AppendMenuW(menu, MF_STRING, 1603, L"plain");

    EXPECT_EQ(DeleteMenuItem(m, 1602, 0), 0);
    EXPECT_EQ(ChangeMenuItem(m, 1602, L"x", nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(SetMenuItemCheck(m, 1602, MENUITEM_CHECKED), 0);
    EXPECT_EQ(IsMenuItemChecked(m, 1602), -1);
    EXPECT_EQ(fake.text, L"") << "the foreign data was never written";
    size_t items = itemRecordCount();
    EXPECT_EQ(FreeMenu(m), 1);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(itemRecordCount(), items - 1);
}

TEST_F(Menus, SettingsChangeEveryMenuAndInvalidateCachedSizes)
{
    HMENU menu = newPopup();
    intptr_t m = reinterpret_cast<intptr_t>(menu);
    AddMenuItem(1701, L"item", nullptr, nullptr, nullptr, 0);
    MenuRecord *record = findMenuRecord(m);
    struct Case {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"AddMenuItem", [] { AddMenuItem(1702, L"more", nullptr, nullptr, nullptr, 0); }},
        {"InsertMenuItemAt", [m] { InsertMenuItemAt(m, 0, 1703, L"first", nullptr, nullptr, nullptr, 0); }},
        {"ChangeMenuItem", [m] { ChangeMenuItem(m, 1701, L"changed", nullptr, nullptr, nullptr, 0); }},
        {"SetMenuItemCheck", [m] { SetMenuItemCheck(m, 1701, MENUITEM_CHECKED); }},
        {"DisableMenuItem", [m] { DisableMenuItem(m, 1701, 1); }},
        {"DeleteMenuItem", [m] { DeleteMenuItem(m, 1702, 0); }},
        {"SetMenuUIStyle", [m] { SetMenuUIStyle(m, UISTYLE_OFFICE2007); }},
        {"SetMenuFont", [] { SetMenuFont(GetMenuFont()); }},
    };
    ensureMenuItemFont();
    for (const Case &c : cases) {
        record->cachedWidth = record->cachedHeight = 50;
        c.change();
        EXPECT_EQ(record->cachedWidth, 0) << c.name;
        EXPECT_EQ(record->cachedHeight, 0) << c.name;
    }
    EXPECT_EQ(record->uiStyle, UISTYLE_OFFICE2007);
    EXPECT_EQ(SetMenuUIStyle(m, UISTYLE_OFFICE2003), 1);
    EXPECT_EQ(record->uiStyle, 6);
    EXPECT_EQ(SetMenuUIStyle(424242, 0), 0);
}

TEST_F(Menus, TheMenuFontIsACopyOfTheOneGiven)
{
    HFONT mine = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    ASSERT_EQ(SetMenuFont(mine), 1);
    HFONT font = GetMenuFont();
    EXPECT_NE(font, mine) << "the toolkit keeps its own copy";
    LOGFONTW description = {};
    ASSERT_TRUE(GetObjectW(font, sizeof description, &description));
    EXPECT_EQ(description.lfHeight, -20);
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    EXPECT_EQ(GetObjectType(mine), DWORD(OBJ_FONT)) << "the caller's font is untouched";
    EXPECT_TRUE(DeleteObject(mine));

    EXPECT_EQ(SetMenuFont(reinterpret_cast<HFONT>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(SetMenuFont(nullptr), 0);
    EXPECT_EQ(GetMenuFont(), font);
}

// ---- Failures roll back --------------------------------------------------------------

TEST_F(Menus, AFailedNativeInsertLeavesNothingBehind)
{
    ASSERT_TRUE(installFailingMenuCalls());
    HMENU menu = newPopup();
    HICON red = solidIcon(0xFF0000);
    size_t items = itemRecordCount();
    GdiCounts before = GdiLedger::snapshot();

    failInsertMenuItem() = 1;
    EXPECT_EQ(AddMenuItem(1801, L"Lost$Ctrl+L", red, nullptr, nullptr, 0), 0);
    failInsertMenuItem() = 1;
    EXPECT_EQ(InsertMenuItemAt(reinterpret_cast<intptr_t>(menu), 0, 1802, L"Lost$Ctrl+M", red, nullptr, nullptr, 0), 0);
    failInsertMenuItem() = 1;
    AddMenuSeparator();

    EXPECT_EQ(itemRecordCount(), items);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_FALSE(commandIdInUse(1801));
    EXPECT_FALSE(commandIdInUse(1802));
    EXPECT_EQ(shortcutCommand(nullptr, 'L', FCONTROL), -1);
    EXPECT_EQ(shortcutCommand(nullptr, 'M', FCONTROL), -1);
    GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << "image lists and icons: " << change.describe();
    DestroyIcon(red);
}

TEST_F(Menus, AFailedRuntimeMenuGivesTheControlIdBack)
{
    ASSERT_TRUE(installFailingMenuCalls());
    failCreatePopupMenu() = 1;
    EXPECT_EQ(CreateStyledPopupMenu(4712, 0), nullptr);
    EXPECT_NE(CreateStyledPopupMenu(4712, 0), nullptr) << "the ID was released";
}

TEST_F(Menus, AnItemStaysWhenRemovingItFails)
{
    ASSERT_TRUE(installFailingMenuCalls());
    HMENU menu = newPopup();
    HICON red = solidIcon(0xFF0000);
    AddMenuItem(1901, L"Kept$Ctrl+P", red, nullptr, nullptr, 0);
    MenuItemRecord *item = recordOf(menu, 1901);

    failRemoveMenu() = 1;
    EXPECT_EQ(DeleteMenuItem(reinterpret_cast<intptr_t>(menu), 1901, 0), 0);
    ASSERT_TRUE(isMenuItemRecord(item)) << "the native item still points at its record";
    EXPECT_EQ(recordOf(menu, 1901), item);
    EXPECT_NE(item->imageList, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(item->imageList), 3);
    EXPECT_EQ(shortcutCommand(nullptr, 'P', FCONTROL), 1901);
    EXPECT_TRUE(commandIdInUse(1901));

    EXPECT_TRUE(DeleteMenuItem(reinterpret_cast<intptr_t>(menu), 1901, 0));
    EXPECT_FALSE(isMenuItemRecord(item));
    DestroyIcon(red);
}

// ---- Create and free, flat on the ledger -----------------------------------------------

TEST_F(Menus, CreateFreeCyclesWithImagesAreFlat)
{
    HICON red = solidIcon(0xFF0000);
    HICON green = solidIcon(0x00FF00);
    HBITMAP yellow = imagefixtures::makeSolidDib(32, 16, 16, 0xFFFFFF00);
    HWND owner = createTestWindow(300, 200, L"bar owner");
    auto cycle = [&] {
        HMENU sub = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2007);
        AddMenuItem(-1, L"Sub item", red, nullptr, nullptr, 0);
        HMENU menu = CreateStyledPopupMenu(Ostrel_Any, UISTYLE_OFFICE2003);
        AddMenuItem(-1, L"Open$Ctrl+O", red, green, nullptr, 0);
        AddMenuItem(-1, L"Bitmap", yellow, nullptr, nullptr, 0);
        AddMenuSeparator();
        AddMenuItem(-1, L"More", red, nullptr, red, reinterpret_cast<INT_PTR>(sub));
        InsertMenuItemAt(reinterpret_cast<intptr_t>(menu), 0, 77, L"First", green, nullptr, nullptr, 0);
        ChangeMenuItem(reinterpret_cast<intptr_t>(menu), 77, L"First!", red, nullptr, nullptr, 0);
        FreeMenu(reinterpret_cast<intptr_t>(sub));
        FreeMenu(reinterpret_cast<intptr_t>(menu));
        // A bar of two titles; its container is the caller's to free.
        const INT_PTR bar = CreateMenuBar(Ostrel_Any, owner, UISTYLE_OFFICE2007);
        AddMenuBarTitle(L"&File");
        AddMenuItem(-1, L"&New$Ctrl+N", red, nullptr, nullptr, 0);
        AddMenuBarTitle(L"&Edit");
        AddMenuItem(-1, L"&Copy", nullptr, nullptr, nullptr, 0);
        HWND container = GetParent(GetParent(reinterpret_cast<HWND>(GetMenuHandle(int(bar)))));
        FreeMenu(bar);
        FreePanelEx(reinterpret_cast<INT_PTR>(container));
    };
    // First use makes the lasting objects (menu font, glyph caches, the bar
    // toolbar's looks); a second bar on the same owner adds a few more, once.
    cycle();
    cycle();
    size_t menus = menuRecordCount(), items = itemRecordCount();
    const size_t ids = dynamicControlIdMap.size();
    GdiCounts before = GdiLedger::snapshot();
    const size_t heapBefore = controlfixtures::heapBytesInUse();
    int cycles = cycleCount(100);
    for (int i = 0; i < cycles; ++i)
        cycle();
    GdiCounts change = GdiLedger::snapshot() - before;
    EXPECT_TRUE(change.zero()) << cycles << " cycles: " << change.describe();
    // Memory too: a few bytes of noise, never a loss per menu.
    const double heapPerCycle = (double(controlfixtures::heapBytesInUse()) - double(heapBefore)) / cycles;
    EXPECT_LT(heapPerCycle, 16.0) << "heap bytes per cycle of two popups and a bar";
    EXPECT_EQ(dynamicControlIdMap.size(), ids) << "automatic IDs of freed menus stay taken";
    EXPECT_EQ(menuRecordCount(), menus);
    EXPECT_EQ(itemRecordCount(), items);
    DestroyWindow(owner);
    DestroyIcon(red);
    DestroyIcon(green);
    DeleteObject(yellow);
}

// A window's shortcut table lives while it holds a shortcut: a menu bar made
// and freed on windows that come and go leaves no table behind, and neither
// does a removal for a window that never had one.
TEST_F(Menus, CreateFreeCyclesOfABarLeaveNoShortcutTableBehind)
{
    const size_t tables = shortcutMap.size();
    for (int cycle = 0; cycle < 3; ++cycle) {
        HWND owner = createTestWindow(300, 200, L"bar owner");
        const INT_PTR bar = CreateMenuBar(Ostrel_Any, owner, 0);
        AddMenuBarTitle(L"&File");
        AddMenuItem(-1, L"&New$Ctrl+N", nullptr, nullptr, nullptr, 0);
        AddMenuItem(-1, L"&Open$Ctrl+O", nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(shortcutMap.size(), tables + 1);
        EXPECT_EQ(FreeMenu(bar), 1);
        EXPECT_EQ(shortcutMap.size(), tables) << "cycle " << cycle << ": the window's empty table stays";
        SetKeyboardShortcut(owner, -1, L"Ctrl+Q");
        EXPECT_EQ(shortcutMap.size(), tables) << "cycle " << cycle << ": a removal made a table";
        DestroyWindow(owner);
    }
}
