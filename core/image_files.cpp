// image_files.cpp - image files turned into icons and bitmaps, shared by file
// name with a count of holders; the size readers; and the list-view icon
// service with its process-wide cache.
//
// Icon files are read by the system (LoadImageW); PNG, JPEG and BMP files by
// the runtime layer's decoders. A shared image is in sharedImageMap (by handle)
// and sharedImageFileMap (by file name) or in neither.
#include "core/image_files.h"
#include "core/image_convert.h"
#include "core/control_ids.h"
#include "runtime/selected_object.h"
#include "runtime/image.h"
#include "runtime/no_exceptions.h"
#include "runtime/portable/output_paths.h"
#include "ostrel.h"

#include <commctrl.h>

std::wstring imageFolder;
std::unordered_map<std::wstring, SharedImage> sharedImageMap;
std::unordered_map<std::wstring, HANDLE> sharedImageFileMap;
std::list<ListViewIcon> listViewIconList;

// ---- Sizes ---------------------------------------------------------------------------

// Size of an icon's colour bitmap (or, when allowed, its mask) or of a bitmap.
// Returns 1 for an icon, 0 for a bitmap, -1 for anything else.
static int readImageSize(HANDLE image, bool maskFallback, int64_t *width, int64_t *height)
{
    *width = *height = 0;
    if (!image)
        return -1;
    ICONINFO info = {};
    BITMAP bm = {};
    if (GetIconInfo(static_cast<HICON>(image), &info)) {
        HBITMAP source = info.hbmColor ? info.hbmColor : (maskFallback ? info.hbmMask : nullptr);
        if (source && GetObjectW(source, sizeof(bm), &bm)) {
            *width = bm.bmWidth;
            *height = bm.bmHeight;
        }
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        return 1;
    }
    if (GetObjectType(image) == OBJ_BITMAP && GetObjectW(image, sizeof(bm), &bm)) {
        *width = bm.bmWidth;
        *height = bm.bmHeight;
        return 0;
    }
    // An icon's bitmaps are copied to be read: with the process's GDI table
    // full that fails, and what the size was needed for (a control's image
    // list) would be missing for good; counted, so that the work answers failure.
    rt::noteRefusalIfObjectsRefused();
    return -1;
}

int getImageSize(HANDLE image, int64_t *width, int64_t *height)
{
    return readImageSize(image, true, width, height) == 1 ? 1 : 0;
}

int GetImageWidth(HANDLE image)
{
    int64_t w, h;
    readImageSize(image, false, &w, &h);
    return int(w);
}

int GetImageHeight(HANDLE image)
{
    int64_t w, h;
    readImageSize(image, false, &w, &h);
    return int(h);
}

// ---- Loading and sharing ------------------------------------------------------------

int SetImageFolder(const wchar_t *folder)
{
    return rt::withoutExceptions(0, [&] {
        std::wstring value = folder ? folder : L"";
        if (value.empty() || value.back() != L'\\')
            value += L'\\';
        imageFolder.swap(value);
        return 1;
    });
}

// The runtime's decoders, for a file that is not an icon file: a bitmap (a DIB
// section of the decoded depth), or an icon with LOADIMAGE_ICON. A width or
// height of 0 takes the image's own value; no proportional scaling.
static HANDLE loadDecodedImage(const std::wstring &path, int width, int height, int flags)
{
    rt::Image *image = rt::loadImage(path.c_str());
    if (!image)
        return nullptr;
    if (width != 0 || height != 0) {
        int w = width != 0 ? width : image->width, h = height != 0 ? height : image->height;
        if (w != image->width || h != image->height) {
            rt::Image *resized = rt::resizeImage(image, w, h);
            rt::freeImage(image);
            image = resized;
            if (!image)
                return nullptr;
        }
    }
    HANDLE result = nullptr;
    if (flags & LOADIMAGE_ICON) {
        result = convertBitmapToIcon(image->bitmap);
    } else {
        HBITMAP copy = createDibSection(image->width, image->height, image->depth, false, nullptr);
        HDC source = rt::imageDC(image);
        HDC target = copy && source ? CreateCompatibleDC(source) : nullptr;
        if (target) {
            {
                SelectedObject selected(target, copy);
                BitBlt(target, 0, 0, image->width, image->height, source, 0, 0, SRCCOPY);
            }
            DeleteDC(target);
            GdiFlush();
            result = copy;
        } else if (copy) {
            DeleteObject(copy);
        }
    }
    rt::freeImage(image);
    return result;
}

static HANDLE loadImageFile(const wchar_t *fileName, int width, int height, int flags)
{
    if (!fileName)
        return nullptr;
    const bool shared = (flags & LOADIMAGE_SHARED) != 0;
    if (shared) {
        auto known = sharedImageFileMap.find(fileName);
        if (known != sharedImageFileMap.end()) {
            ++sharedImageMap[handleKey(known->second)].count;
            return known->second;
        }
    }
    std::wstring path = imageFolder + fileName;
    // The toolkit's one check of the paths it is given: no device, raw or stream name.
    if (!rt::isPlainFilePath(path))
        return nullptr;
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes.nFileSizeHigh == 0 && attributes.nFileSizeLow == 0))
        return nullptr;

    HANDLE image = LoadImageW(GetModuleHandleW(nullptr), path.c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE);
    if (!image)
        image = loadDecodedImage(path, width, height, flags);
    if (image && shared) {
        try {
            sharedImageMap[handleKey(image)] = SharedImage{1, fileName};
            sharedImageFileMap[fileName] = image;
        } catch (...) {
            // Registered in both maps or in neither, and no handle lost.
            sharedImageMap.erase(handleKey(image));
            if (!DestroyIcon(static_cast<HICON>(image)))
                DeleteObject(image);
            throw;
        }
    }
    return image;
}

HANDLE LoadImageFile(const wchar_t *fileName, int width, int height, int flags)
{
    return rt::withoutExceptions(HANDLE(nullptr), [&] { return loadImageFile(fileName, width, height, flags); });
}

static int freeImageHandle(HANDLE image)
{
    auto entry = sharedImageMap.find(handleKey(image));
    if (entry != sharedImageMap.end()) {
        if (entry->second.count > 1) {
            --entry->second.count;
            return 1;
        }
        sharedImageFileMap.erase(entry->second.fileName);
        sharedImageMap.erase(entry);
    }
    if (DestroyIcon(static_cast<HICON>(image)))
        return 1;
    return DeleteObject(image);
}

int FreeImageHandle(HANDLE image)
{
    return rt::withoutExceptions(0, [&] { return freeImageHandle(image); });
}

// ---- List views -------------------------------------------------------------------------

static int setListViewItemIcon(INT_PTR listView, int item, int subItem, HICON icon)
{
    // A toolkit control ID, else a window handle.
    HWND window = getControlWindow(listView);
    if (!window)
        window = reinterpret_cast<HWND>(listView);
    if (!IsWindow(window))
        return 0;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(window, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (!images)
        return 0;
    SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, LVS_EX_SUBITEMIMAGES);

    // An index only means something in the image list it was added to, so the
    // cache is keyed by both: two list views each get their own copy.
    ListViewIcon *cached = nullptr;
    for (ListViewIcon &entry : listViewIconList)
        if (entry.icon == icon && entry.imageList == images) {
            cached = &entry;
            break;
        }
    if (!cached) {
        listViewIconList.push_back(ListViewIcon{ImageList_ReplaceIcon(images, -1, icon), icon, images});
        cached = &listViewIconList.back();
    } else if (cached->index == -1) {
        cached->index = ImageList_ReplaceIcon(images, -1, icon);
    }

    LVITEMW lvItem = {};
    lvItem.mask = LVIF_IMAGE;
    lvItem.iItem = item;
    lvItem.iSubItem = subItem;
    lvItem.iImage = cached->index;
    SendMessageW(window, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem));
    return 0;
}

int SetListViewItemIcon(INT_PTR listView, int item, int subItem, HICON icon)
{
    return rt::withoutExceptions(0, [&] { return setListViewItemIcon(listView, item, subItem, icon); });
}
