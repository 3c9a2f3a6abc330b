// Image files: loading PNG, JPEG, BMP and ICO files that the test writes
// itself, at their own and at requested sizes, sharing by file name with
// holder counts, the image folder, the size readers, the list-view icon cache,
// and the GDI+ and runtime-image conversions.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <png.h>
#include <cstring>
#include <gtest/gtest.h>
#include "tests/support/file_fixtures.h"
#include <string>
#include <vector>
#include "testsupport.h"
#include "tests/win/image_fixtures.h"
#include "core/image_files.h"
#include "core/image_convert.h"
#include "core/system_access.h"
#include "runtime/image.h"
#include "ostrel.h"

using namespace imagefixtures;

namespace {

// A fresh folder under the temporary folder, removed with its files at the end.
class ImageFiles : public ::testing::Test {
protected:
    // The process id in the folder name keeps test programs that run at the same time apart. Tests
    // within one process get the same name again, so each relies on TearDown having removed the
    // folder of the one before.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ostrel_image_files_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        // The tests pass bare file names to LoadImageFile, which are looked up in this folder.
        SetImageFolder(folder_.c_str());
    }
    void TearDown() override
    {
        // The files go first because RemoveDirectoryW removes only an empty folder. A file that a
        // test has already deleted, such as shared.png, merely makes DeleteFileW fail, and the
        // result is ignored.
        for (const std::wstring &f : written_)
            DeleteFileW(f.c_str());
        RemoveDirectoryW(folder_.c_str());
        // Setting an empty folder leaves a lone backslash in imageFolder, as FolderAndFailures
        // checks, so the string is cleared as well before the next test.
        SetImageFolder(L"");
        imageFolder.clear();
    }
    std::wstring path(const wchar_t *name) { return folder_ + L"\\" + name; }
    // Every file put in the folder has to be listed here, or it outlives the test and keeps
    // RemoveDirectoryW from succeeding.
    void remember(const wchar_t *name) { written_.push_back(path(name)); }

    // Replaces a file of the same name. An empty vector gives a file of zero length, which
    // FolderAndFailures uses. The handle is closed before returning, since it was opened without
    // sharing and would block the loader.
    void writeBytes(const wchar_t *name, const std::vector<uint8_t> &bytes)
    {
        remember(name);
        HANDLE f = CreateFileW(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
        CloseHandle(f);
    }

    // A 24-bit BMP file of a solid colour (0xRRGGBB).
    void writeBmp(const wchar_t *name, int w, int h, uint32_t rgb)
    {
        const std::string b = filefixtures::bmpFile(w, h, 0, 0, rgb);
        writeBytes(name, std::vector<uint8_t>(b.begin(), b.end()));
    }

    // A one-image 32-bit ICO file of a solid colour with an all-opaque mask.
    void writeIco(const wchar_t *name, int size, uint32_t argb)
    {
        // Mask rows hold one bit per pixel and are padded to whole 32-bit words: a size of 32
        // gives 63 / 32 * 4 = 4 bytes, and 33 would give 8.
        int maskStride = (size + 31) / 32 * 4;
        // The 40-byte bitmap header, the colour pixels and the mask together. For size 32 that is
        // 40 + 4096 + 128 = 4264 bytes.
        uint32_t imageBytes = 40 + uint32_t(size * size * 4 + maskStride * size);
        // Six bytes of file header and one 16-byte directory entry come before the image. Zero
        // filling also supplies the mask at the end, where a clear bit means an opaque pixel, and
        // the header fields not set below.
        std::vector<uint8_t> b(6 + 16 + imageBytes, 0);
        // ICO fields are little-endian, so the low byte is stored first; put32 does the same for
        // four bytes.
        auto put16 = [&](size_t at, uint32_t v) {
            b[at] = uint8_t(v);
            b[at + 1] = uint8_t(v >> 8);
        };
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = uint8_t(v >> (8 * i));
        };
        // Type 1 marks an icon rather than a cursor, and the next field says that the file holds
        // one image.
        put16(2, 1);
        put16(4, 1);
        // Width and height have one byte each in the directory entry, so sizes up to 255 are
        // stored as they are.
        b[6] = uint8_t(size);
        b[7] = uint8_t(size);
        put16(10, 1);
        put16(12, 32);
        put32(14, imageBytes);
        // The image data starts right after the header and the single entry, 6 + 16 = 22.
        put32(18, 22);
        put32(22, 40);
        put32(26, uint32_t(size));
        // The bitmap header of an icon counts the colour rows and the mask rows together, so the
        // height is doubled: 64 for a 32-pixel icon.
        put32(30, uint32_t(size * 2));
        put16(34, 1);
        put16(36, 32);
        // The pixels start at 22 + 40 = 62. Icon rows are stored bottom-up, but with a single
        // colour the order makes no difference.
        for (int i = 0; i < size * size; ++i)
            put32(62 + size_t(i) * 4, argb);
        writeBytes(name, b);
    }

    // A PNG or JPEG file of a solid colour, written through GDI+'s encoders.
    void writeEncoded(const wchar_t *name, const wchar_t *mime, int w, int h, uint32_t argb)
    {
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(startGdiPlus());
        remember(name);
        // GDI+ uses this buffer in place instead of copying it, so the vector has to live until
        // the bitmap is disposed of at the end.
        std::vector<uint32_t> px(size_t(w) * h, argb);
        GpBitmap *bitmap = nullptr;
        ASSERT_EQ(gdiPlusImagingEntries.GdipCreateBitmapFromScan0(w, h, w * 4, GpPixelFormat32bppARGB,
                                                                  reinterpret_cast<BYTE *>(px.data()), &bitmap),
                  GpOk);
        UINT count = 0, size = 0;
        gdiPlusImagingEntries.GdipGetImageEncodersSize(&count, &size);
        // The size is in bytes and exceeds count times the structure size, because the strings
        // that the entries point to lie in the same block. The chosen encoder points into this
        // buffer too, so it must outlast the save.
        std::vector<uint8_t> buffer(size);
        auto *codecs = reinterpret_cast<GpImageCodecInfo *>(buffer.data());
        gdiPlusImagingEntries.GdipGetImageEncoders(count, size, codecs);
        const CLSID *encoder = nullptr;
        for (UINT i = 0; i < count; ++i)
            if (lstrcmpiW(codecs[i].MimeType, mime) == 0)
                encoder = &codecs[i].Clsid;
        ASSERT_TRUE(encoder);
        EXPECT_EQ(gdiPlusImagingEntries.GdipSaveImageToFile(bitmap, path(name).c_str(), encoder, nullptr), GpOk);
        gdiPlusImagingEntries.GdipDisposeImage(bitmap);
    }

    // A PNG file of w x h opaque pixels whose colour changes along the picture.
    void writePng(const wchar_t *name, int w, int h)
    {
        // Red takes the low byte of the pixel's index and green the next byte, so pixel 300
        // becomes red 44, green 1, blue 0x80. Rows run on from one another, so a strip changes
        // along its length whether it is tall or wide.
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size() / 4; ++i) {
            rgba[i * 4] = uint8_t(i);
            rgba[i * 4 + 1] = uint8_t(i >> 8);
            rgba[i * 4 + 2] = 0x80;
            rgba[i * 4 + 3] = 255;
        }
        png_image png;
        // libpng's simplified API expects the structure to be zeroed, its opaque pointer above
        // all, before the version is set.
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png.width = png_uint_32(w);
        png.height = png_uint_32(h);
        png.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With no output buffer the call only works out the size needed. The second call writes
        // the data and sets size to the bytes really used, to which the vector is then cut.
        ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
        std::vector<uint8_t> bytes(size);
        ASSERT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
        bytes.resize(size);
        writeBytes(name, bytes);
    }

    std::wstring folder_;
    std::vector<std::wstring> written_;
};

// The most memory the process has had in use so far.
SIZE_T peakWorkingSet()
{
    // The peak never falls during the life of the process. The difference of two readings is
    // therefore how far a step pushed it up, and is zero when the step stayed below an earlier
    // peak.
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

struct Size {
    int width, height;
};

Size sizeOf(HANDLE image)
{
    return {GetImageWidth(image), GetImageHeight(image)};
}

// The colour (0xRRGGBB) at the middle of a loaded bitmap or icon.
uint32_t middleColour(HANDLE image)
{
    int w = 0, h = 0;
    std::vector<uint32_t> px = isIcon(image) ? iconPixels(static_cast<HICON>(image), &w, &h)
                                             : testsupport::bitmapPixels(static_cast<HBITMAP>(image), &w, &h);
    // The alpha byte is masked off, so a real result is at most 0xFFFFFF and the value for an
    // unreadable image cannot be mistaken for a pixel. For a 64 x 64 image the index is 32 * 64 +
    // 32 = 2080.
    return px.empty() ? 0xDEADBEEF : px[size_t(h / 2) * w + w / 2] & 0xFFFFFF;
}

}  // namespace

// A requested width or height of 0 keeps the file's own measure on that axis alone, not in
// proportion: 32 x 0 on the 64 x 64 PNG gives 32 x 64. An ICO file gives an icon without any flag,
// while the other formats need LOADIMAGE_ICON. JPEG is lossy, so its colour may be slightly off.
TEST_F(ImageFiles, EachFormatLoadsAtItsOwnAndAtARequestedSize)
{
    writeEncoded(L"frame.png", L"image/png", 64, 64, 0xFF2080C0);
    writeEncoded(L"photo.jpg", L"image/jpeg", 40, 30, 0xFF808080);
    writeBmp(L"plain.bmp", 10, 6, 0x4080C0);
    writeIco(L"mark.ico", 32, 0xFFC04020);
    struct Case {
        const wchar_t *file;
        int width, height, flags;
        Size expected;
        bool icon;
        uint32_t colour;
        int tolerance;
    } cases[] = {
        {L"frame.png", 0, 0, 0, {64, 64}, false, 0x2080C0, 0},
        {L"frame.png", 32, 0, 0, {32, 64}, false, 0x2080C0, 0},
        {L"frame.png", 24, 24, LOADIMAGE_ICON, {24, 24}, true, 0x2080C0, 0},
        {L"photo.jpg", 0, 0, 0, {40, 30}, false, 0x808080, 3},
        {L"photo.jpg", 20, 15, 0, {20, 15}, false, 0x808080, 3},
        {L"plain.bmp", 0, 0, 0, {10, 6}, false, 0x4080C0, 0},
        {L"plain.bmp", 0, 12, 0, {10, 12}, false, 0x4080C0, 0},
        {L"plain.bmp", 0, 0, LOADIMAGE_ICON, {10, 6}, true, 0x4080C0, 0},
        {L"mark.ico", 0, 0, 0, {32, 32}, true, 0xC04020, 0},
        {L"mark.ico", 16, 16, 0, {16, 16}, true, 0xC04020, 0},
    };
    for (const Case &c : cases) {
        HANDLE image = LoadImageFile(c.file, c.width, c.height, c.flags);
        ASSERT_TRUE(image) << c.file << " " << c.width << "x" << c.height;
        EXPECT_EQ(isIcon(image), c.icon) << c.file;
        Size s = sizeOf(image);
        EXPECT_EQ(s.width, c.expected.width) << c.file << " " << c.width << "x" << c.height;
        EXPECT_EQ(s.height, c.expected.height) << c.file << " " << c.width << "x" << c.height;
        EXPECT_LE(testsupport::rgbDistance(middleColour(image), c.colour), c.tolerance) << c.file;
        EXPECT_NE(FreeImageHandle(image), 0);
        EXPECT_EQ(GetObjectType(image), 0u) << "freed";
    }
    // Loads without LOADIMAGE_SHARED must leave nothing in the shared map.
    EXPECT_TRUE(sharedImageMap.empty());
}

// Sharing goes by file name alone. The second call asks for another size and for an icon, yet gets
// the first handle back, still 32 wide, and only raises the count.
TEST_F(ImageFiles, SharedLoadsCountHoldersAndFreeOnTheLastRelease)
{
    writeEncoded(L"shared.png", L"image/png", 64, 64, 0xFF00FF00);
    HANDLE first = LoadImageFile(L"shared.png", 32, 0, LOADIMAGE_SHARED);
    HANDLE second = LoadImageFile(L"shared.png", 16, 16, LOADIMAGE_SHARED | LOADIMAGE_ICON);
    ASSERT_TRUE(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(sizeOf(second).width, 32);
    EXPECT_EQ(sharedImageMap.at(handleKey(first)).count, 2);

    // An unshared load is a different image; freeing it leaves the shared one.
    HANDLE own = LoadImageFile(L"shared.png", 0, 0, 0);
    ASSERT_TRUE(own);
    EXPECT_NE(own, first);
    FreeImageHandle(own);
    EXPECT_EQ(sizeOf(first).width, 32);

    // A registered name is served even after the file is gone.
    DeleteFileW(path(L"shared.png").c_str());
    HANDLE third = LoadImageFile(L"shared.png", 0, 0, LOADIMAGE_SHARED);
    EXPECT_EQ(third, first);

    // The three shared loads made three holders, so the count goes from 3 to 1 here and the bitmap
    // must survive. The next release destroys it and drops both the handle's entry and the file
    // name's entry.
    FreeImageHandle(first);
    FreeImageHandle(first);
    EXPECT_EQ(GetObjectType(first), OBJ_BITMAP) << "one holder is left";
    FreeImageHandle(first);
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(sharedImageMap.count(handleKey(first)), 0u);
    EXPECT_EQ(sharedImageFileMap.count(L"shared.png"), 0u);
}

// A tiny file may ask for a large picture: a strip one pixel wide stretched
// across and shrunk down. The resize must go through the small intermediate
// (shrink first), and a target beyond the pixel cap must fail with 0.
TEST_F(ImageFiles, ThinStripsResizeWithinThePixelCap)
{
    struct Case {
        const wchar_t *file;
        int sourceW, sourceH, width, height;
        bool loads;
    };
    // The accepted targets reach 32768 x 1024, about 33.5 million pixels or 128 MiB at four bytes
    // each. The refused one, 32768 x 2048, has twice that, so the cap lies between the two.
    const Case cases[] = {
        {L"tall8k.png", 1, 8192, 8192, 1024, true},      // across first would need 1 GiB
        {L"tall32k.png", 1, 32768, 32768, 1024, true},   // across first would need 16 GiB
        {L"tall32k.png", 1, 32768, 32768, 2048, false},  // the target itself is over the cap
        {L"wide32k.png", 32768, 1, 1024, 32768, true},
    };
    writePng(L"tall8k.png", 1, 8192);
    writePng(L"tall32k.png", 1, 32768);
    writePng(L"wide32k.png", 32768, 1);
    // If the counter could not be read, both readings would be 0 and the growth check below would
    // pass without measuring anything.
    ASSERT_NE(peakWorkingSet(), 0u);
    for (const Case &c : cases) {
        const SIZE_T before = peakWorkingSet();
        HANDLE image = LoadImageFile(c.file, c.width, c.height, 0);
        // Result and its copy, 128 MiB each at most: the intermediate adds little.
        const SIZE_T grown = peakWorkingSet() - before;
        // 512 MiB is twice the 256 MiB of the largest result and its copy. The check comes before
        // the branch, so a refused load is held to the limit as well.
        EXPECT_LT(grown, SIZE_T(512) << 20) << c.file << " " << c.width << " x " << c.height;
        if (!c.loads) {
            EXPECT_EQ(image, nullptr) << c.file;
            continue;
        }
        ASSERT_TRUE(image) << c.file << " " << c.width << " x " << c.height;
        EXPECT_EQ(GetImageWidth(image), c.width);
        EXPECT_EQ(GetImageHeight(image), c.height);
        // Each image is freed before the next case, or the memory still held would add to the next
        // case's growth.
        FreeImageHandle(image);
    }
}

TEST_F(ImageFiles, FolderAndFailures)
{
    writeBmp(L"inside.bmp", 3, 3, 0x112233);
    // With and without the trailing backslash the folder is the same.
    SetImageFolder(folder_.c_str());
    const std::wstring withSlash = imageFolder;
    SetImageFolder((folder_ + L"\\").c_str());
    EXPECT_EQ(imageFolder, withSlash);
    EXPECT_EQ(imageFolder.back(), L'\\');
    HANDLE inside = LoadImageFile(L"inside.bmp", 0, 0, 0);
    EXPECT_TRUE(inside);
    FreeImageHandle(inside);
    // An empty folder is accepted too, and the trailing backslash is added even then, which leaves
    // a lone backslash.
    EXPECT_EQ(SetImageFolder(L""), 1);
    EXPECT_EQ(imageFolder, L"\\");
    // The real folder is put back so that the files written next are found and fail because of
    // their contents.
    SetImageFolder(folder_.c_str());

    writeBytes(L"empty.png", {});
    // The bytes begin like the PNG signature but depart from it after the fourth, so a check of
    // the first letters alone would let the file through.
    writeBytes(L"noise.png", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (const wchar_t *name : {L"missing.png", L"empty.png", L"noise.png", L""}) {
        // The loads ask for sharing because a failed one could then leave a name behind. Neither
        // map may keep an entry for it.
        EXPECT_EQ(LoadImageFile(name, 0, 0, LOADIMAGE_SHARED), nullptr) << name;
        EXPECT_EQ(sharedImageFileMap.count(name), 0u) << name;
    }
    EXPECT_TRUE(sharedImageMap.empty());

    // A path the toolkit is given passes its one path check: no raw or device
    // namespace, in either separator.
    imageFolder.clear();
    // The same file loads by its plain path, so the refusals below are due to the prefix alone.
    HANDLE plain = LoadImageFile(path(L"inside.bmp").c_str(), 0, 0, 0);
    EXPECT_TRUE(plain);
    FreeImageHandle(plain);
    for (const wchar_t *prefix : {L"\\\\?\\", L"\\\\?/", L"\\??\\", L"\\\\.\\"}) {
        const std::wstring raw = prefix + path(L"inside.bmp");
        EXPECT_EQ(LoadImageFile(raw.c_str(), 0, 0, 0), nullptr) << std::string(raw.begin(), raw.end());
    }
}

TEST(ImageSizes, IconsBitmapsAndOtherHandles)
{
    // A monochrome icon's mask is twice its height; it has no colour bitmap.
    HBITMAP mask = makeMask(32, 64, std::vector<bool>(32 * 64, false));
    // With no colour bitmap, Windows reads the mask as two halves stacked, AND above XOR, so a 32
    // x 64 mask describes a 32 x 32 icon. CreateIconIndirect copies the mask, which is why it is
    // deleted separately at the end.
    ICONINFO info = {TRUE, 0, 0, mask, nullptr};
    HICON mono = CreateIconIndirect(&info);
    ASSERT_TRUE(mono);
    int64_t w = -1, h = -1;
    // The return value 1 marks an icon. The size given is the raw mask's, 32 x 64 here, whereas
    // GetImageWidth and GetImageHeight report 0 for an icon without a colour bitmap.
    EXPECT_EQ(getImageSize(mono, &w, &h), 1);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(GetImageHeight(mono), 0);
    EXPECT_EQ(GetImageWidth(mono), 0);

    HBITMAP bitmap = makeSolidDib(24, 7, 5, 0);
    EXPECT_EQ(getImageSize(bitmap, &w, &h), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(GetImageWidth(bitmap), 7);
    EXPECT_EQ(GetImageHeight(bitmap), 5);

    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(GetImageWidth(brush), 0);
    EXPECT_EQ(GetImageHeight(brush), 0);
    // A brush returns 0 just as a bitmap does, so the return value tells icons from the rest and
    // not success from failure.
    EXPECT_EQ(getImageSize(brush, &w, &h), 0);
    // This bitmap never came from LoadImageFile. A handle that is not registered as shared is
    // deleted at once.
    EXPECT_EQ(FreeImageHandle(bitmap), 1);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    DeleteObject(brush);
    DestroyIcon(mono);
    DeleteObject(mask);
}

// ---- List views ----------------------------------------------------------------------

static HWND makeListView(HWND parent, int presetIcons)
{
    HWND list = CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 100, parent, nullptr,
                              nullptr, nullptr);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 80;
    // Two columns are needed so that subitem 1 exists for the test to put an icon on.
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&column));
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, LPARAM(&column));
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4);
    // The fillers take the first indexes, so the next icon added lands at index presetIcons.
    for (int i = 0; i < presetIcons; ++i) {
        HICON filler =
            makeIcon(32, 16, 16, std::vector<uint32_t>(256, 0xFF000000u | uint32_t(i)), std::vector<bool>(256));
        // An index of -1 appends. The image list stores its own copy, so the icon can be destroyed
        // straight away.
        ImageList_ReplaceIcon(images, -1, filler);
        DestroyIcon(filler);
    }
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
    for (int i = 0; i < 2; ++i) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t *>(L"x");
        SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item));
    }
    return list;
}

static int itemImage(HWND list, int item, int subItem)
{
    // Asks the control itself rather than the icon cache, so the tests see the index that was
    // really set on the item.
    LVITEMW lv = {};
    lv.mask = LVIF_IMAGE;
    lv.iItem = item;
    lv.iSubItem = subItem;
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&lv));
    return lv.iImage;
}

TEST(ListViewIcons, OneCopyPerImageListAndTheRightIndexInEach)
{
    InitCommonControls();
    HWND parent = testsupport::createTestWindow(420, 120);
    // The lists start with two icons and none, so the same icon must get index 2 in the first and
    // 0 in the second. An index remembered per icon alone, without its image list, would be wrong
    // in the second.
    HWND first = makeListView(parent, 2), second = makeListView(parent, 0);
    HIMAGELIST firstImages = HIMAGELIST(SendMessageW(first, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    HIMAGELIST secondImages = HIMAGELIST(SendMessageW(second, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    HICON icon = makeIcon(32, 16, 16, std::vector<uint32_t>(256, 0xFFFF0000), std::vector<bool>(256));

    EXPECT_EQ(SetListViewItemIcon(INT_PTR(first), 0, 0, icon), 0);
    // The same icon on another row and subitem must reuse index 2, so the count stays at the two
    // fillers plus one.
    EXPECT_EQ(SetListViewItemIcon(INT_PTR(first), 1, 1, icon), 0);
    EXPECT_EQ(ImageList_GetImageCount(firstImages), 3) << "added once";
    EXPECT_EQ(itemImage(first, 0, 0), 2);
    EXPECT_EQ(itemImage(first, 1, 1), 2);
    // A report view shows images on subitems only with this extended style. makeListView does not
    // set it, so SetListViewItemIcon must have.
    EXPECT_TRUE(SendMessageW(first, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_SUBITEMIMAGES);

    // A second list view gets its own copy, at its own index.
    SetListViewItemIcon(INT_PTR(second), 0, 0, icon);
    EXPECT_EQ(ImageList_GetImageCount(secondImages), 1);
    EXPECT_EQ(itemImage(second, 0, 0), 0);

    // Without a small-icon image list nothing changes.
    HWND bare =
        CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    // The call returns 0 with or without an image list, so the unchanged cache size is what shows
    // that nothing was added.
    size_t cached = listViewIconList.size();
    EXPECT_EQ(SetListViewItemIcon(INT_PTR(bare), 0, 0, icon), 0);
    EXPECT_EQ(listViewIconList.size(), cached);

    // Destroying the parent also destroys its three child list views.
    DestroyWindow(parent);
    ImageList_Destroy(firstImages);
    ImageList_Destroy(secondImages);
    DestroyIcon(icon);
}

// ---- GDI+ bitmaps and runtime images -----------------------------------------------------

TEST(ImageConvertGdiPlus, GdiPlusBitmapIsUprightAndLeavesTheSourceAlone)
{
    // Top row red, bottom row blue, in a bottom-up and a top-down DIB.
    const std::vector<uint32_t> pixels = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    HBITMAP bottomUp = makeDib(32, 2, 2, pixels);
    // The pixel memory belongs to the DIB section and goes away with it. The rows are top-down, so
    // the array can be copied in as it stands.
    uint32_t *topDownBits = nullptr;
    HBITMAP topDown = createDibSection32(2, 2, &topDownBits);
    std::copy(pixels.begin(), pixels.end(), topDownBits);
    HBITMAP depth24 = makeDib(24, 2, 2, pixels);
    rt::Image *runtimeImage = rt::createImage(2, 2, 32);
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t *>(runtimeImage->bits));
    // Here image is what the function is given, and source is the bitmap whose pixels are compared
    // afterwards. They differ only for the runtime image, which is passed as the object itself.
    struct {
        const char *what;
        const void *image;
        HBITMAP source;
    } sources[] = {
        {"bottom-up", bottomUp, bottomUp},
        {"top-down", topDown, topDown},
        {"24-bit", depth24, depth24},
        {"runtime image", runtimeImage, runtimeImage->bitmap},
    };
    for (auto &[what, given, source] : sources) {
        std::vector<uint32_t> before = testsupport::bitmapPixels(source);
        GpImage *image = createGdiPlusBitmap(given);
        ASSERT_TRUE(image);
        testsupport::Dib dib(2, 2);
        GpGraphics *graphics = nullptr;
        ASSERT_EQ(gdiPlusImagingEntries.GdipCreateFromHDC(dib.dc(), &graphics), GpOk);
        // Source and target are both 2 x 2 pixels, so nothing is scaled and each pixel lands
        // unblended at its own place.
        gdiPlusImagingEntries.GdipDrawImageRectRectI(graphics, image, 0, 0, 2, 2, 0, 0, 2, 2, GpUnitPixel, nullptr,
                                                     nullptr, nullptr);
        gdiPlusImagingEntries.GdipDeleteGraphics(graphics);
        gdiPlusImagingEntries.GdipDisposeImage(image);
        // GDI may batch drawing calls, so they are flushed before the DIB's memory is read
        // directly.
        GdiFlush();
        // One pixel from the top row and one from the bottom: an image that came out upside down
        // would swap red and blue.
        EXPECT_EQ(dib.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << what;
        EXPECT_EQ(dib.pixel(1, 1) & 0xFFFFFF, 0x0000FFu) << what;
        // Compares all 32 bits, alpha included, after the GDI+ image is gone, so disposing of it
        // must not harm the source either.
        EXPECT_EQ(testsupport::bitmapPixels(source), before) << what << ": the source's pixels are unchanged";
    }
    rt::freeImage(runtimeImage);
    DeleteObject(bottomUp);
    DeleteObject(topDown);
    DeleteObject(depth24);
}

TEST(ImageConvertGdiPlus, RuntimeImageFromBitmap)
{
    // The pixels run row by row from the top, so index 1 is the middle of the top row and index 5
    // the bottom right corner.
    HBITMAP source = makeDib(32, 3, 2, {0x80102030, 0xFF405060, 0, 0, 0, 0xFFFFFFFF});
    // Depth 0 means the source's own depth, 32 here.
    for (int depth : {0, 32, 24}) {
        rt::Image *image = createImageFromBitmap(source, depth);
        ASSERT_TRUE(image) << depth;
        EXPECT_EQ(image->depth, depth ? depth : 32);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        std::vector<uint32_t> px = testsupport::bitmapPixels(image->bitmap);
        EXPECT_EQ(px[1] & 0xFFFFFF, 0x405060u);
        EXPECT_EQ(px[5] & 0xFFFFFF, 0xFFFFFFu);
        // A 24-bit image has no alpha to compare. At 32 bits the half-transparent pixel must come
        // through unchanged; premultiplied it would read 0x80081018.
        if (depth != 24) {
            EXPECT_EQ(px[0], 0x80102030u);
        }
        // The source is converted again on the next pass, so freeing the image must leave it
        // intact.
        rt::freeImage(image);
    }
    // A device-dependent bitmap has no accessible bits.
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    // The refusal is a null result, which callers have to check for.
    EXPECT_EQ(createImageFromBitmap(ddb, 0), nullptr);
    DeleteObject(ddb);
    DeleteObject(source);
}
