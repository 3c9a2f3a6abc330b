// image_files.h - internal side of image files and shared images: the image
// folder, the shared-image registries, the list-view icon cache and the size
// reader the skin engine uses. The public functions are in ostrel_image.h.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

// One shared image: how many holders it has and the file name it came from.
struct SharedImage {
    int64_t count;          // holders of the handle
    std::wstring fileName;  // the name as given to LoadImageFile (key in sharedImageFileMap)
};

// One entry of the list-view icon cache. The cache is keyed by image list and
// icon: an index is only meaningful in the image list it was added to.
struct ListViewIcon {
    int index;             // index of the icon in imageList (-1 when the append failed)
    HICON icon;            // the icon (not owned)
    HIMAGELIST imageList;  // the small-icon image list the icon was added to
};

// Folder that image file names are relative to; empty, or ending in a backslash.
extern std::wstring imageFolder;
// Image handle (decimal text) -> its sharing record; file name -> image handle.
// Keys compare with regard to case. An image is in both maps or in neither.
extern std::unordered_map<std::wstring, SharedImage> sharedImageMap;
extern std::unordered_map<std::wstring, HANDLE> sharedImageFileMap;
// Process-wide cache of icon indexes in list-view image lists; never emptied.
extern std::list<ListViewIcon> listViewIconList;

// Writes width and height of an icon (colour bitmap, else mask bitmap) or a
// bitmap; returns 1 for an icon, 0 otherwise. Both addresses must be valid.
int getImageSize(HANDLE image, int64_t *width, int64_t *height);
