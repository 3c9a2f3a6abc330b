// rebar_layout_files.cpp - SaveRebarLayout and LoadRebarLayout: the band
// order, widths and styles of a rebar in a small XML file.
//
// The file format, its checks and its caps are in
// rebars/portable/rebar_layout_file.h. Loading reads and checks the whole file
// before it touches a band; saving refuses a layout that loading would refuse
// and writes through rt::writeFileReplacing, so a failed save leaves the old
// layout whole.
#include "rebars/portable/rebar_layout_file.h"
#include "rebars/rebar.h"
#include "runtime/files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

RebarRecord *layoutRebar(INT_PTR rebar, const wchar_t *fileName)
{
    if (!fileName || !isValidLayoutFileName(fileName))
        return nullptr;
    return findRebar(rebar);
}

}  // namespace

int SaveRebarLayout(INT_PTR rebarArgument, const wchar_t *fileName)
{
    RebarRecord *rebar = layoutRebar(rebarArgument, fileName);
    if (!rebar)
        return 0;
    HWND window = rebar->window;
    std::vector<RebarLayoutBand> bands;
    int count = int(SendMessageW(window, RB_GETBANDCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        REBARBANDINFOW info;
        if (!getRebarBand(window, i, RBBIM_STYLE | RBBIM_SIZE | RBBIM_ID, &info))
            return 0;
        bands.push_back({int32_t(info.wID), int32_t(info.cx), info.fStyle});
    }
    if (!isSavableRebarLayout(bands))
        return 0;
    std::string text = writeRebarLayout(bands);
    return rt::writeWholeFile(fileName, text.data(), text.size()) ? 1 : 0;
}

int LoadRebarLayout(INT_PTR rebarArgument, const wchar_t *fileName)
{
    RebarRecord *rebar = layoutRebar(rebarArgument, fileName);
    if (!rebar)
        return 0;
    HWND window = rebar->window;
    // An oversized file is refused before it is read.
    int64_t size = rt::fileSize(fileName);
    if (size < 0 || uint64_t(size) > maxRebarLayoutBytes)
        return 0;
    std::vector<unsigned char> data;
    std::vector<RebarLayoutBand> bands;
    if (!rt::readWholeFile(fileName, data, maxRebarLayoutBytes) || !readRebarLayout(data.data(), data.size(), bands))
        return 0;

    // Band ids once counted from 0; they count from 1 now, so that no band
    // shares its id with AddRebarBand's failure. A file naming a band 0 that
    // the rebar does not have was written with the old count.
    const bool oldCount = std::any_of(bands.begin(), bands.end(), [](const RebarLayoutBand &b) { return b.id == 0; }) &&
                          SendMessageW(window, RB_IDTOINDEX, 0, 0) < 0;
    if (oldCount)
        for (RebarLayoutBand &band : bands)
            if (band.id >= 0 && band.id < INT32_MAX)
                ++band.id;

    // Every value has been checked: from here on the layout is applied whole.
    // A band id the rebar does not have is skipped, so that its width and
    // style do not land on whichever band stands at its position.
    int count = int(SendMessageW(window, RB_GETBANDCOUNT, 0, 0));
    int position = 0;
    for (const RebarLayoutBand &band : bands) {
        if (position >= count)
            break;
        int index = int(SendMessageW(window, RB_IDTOINDEX, WPARAM(band.id), 0));
        if (index < 0)
            continue;
        SendMessageW(window, RB_MOVEBAND, WPARAM(index), LPARAM(position));
        REBARBANDINFOW info = {};
        info.cbSize = REBAR_BAND_INFO_SIZE;
        info.fMask = RBBIM_STYLE | RBBIM_SIZE;
        info.fStyle = band.style;
        info.cx = UINT(band.cx);
        SendMessageW(window, RB_SETBANDINFOW, WPARAM(position), reinterpret_cast<LPARAM>(&info));
        // The band record follows a band the layout hides or shows, so the
        // row measuring counts what is on the screen.
        REBARBANDINFOW held;
        if (getRebarBand(window, position, RBBIM_LPARAM, &held))
            if (RebarBandRecord *record = bandRecordOf(held.lParam))
                record->visible = (band.style & RBBS_HIDDEN) ? 0 : 255;
        ++position;
    }
    syncToolbarBandRows(window);
    if (rebarList.select(findRebarOfWindow(window)))
        notifyRebarHeightChange(0);
    return 1;
}
