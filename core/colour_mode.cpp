// colour_mode.cpp - the colour-mode switch: SetUIColourMode, the scheme name that
// skins are qualified with, and the window enumeration that switches redrawing
// of every visible direct child of the process's visible top-level windows off
// and on again.
//
// Order matters: the children are suspended and released before any cache is
// flushed, then the caches go (blit caches, rebar backgrounds, disabled images,
// menu snapshots), and last the skins are re-applied under the new name.
#include "core/colour.h"
#include "core/core_seam.h"
#include "core/redraw_suspension.h"

namespace {

// The scheme name that goes with a mode 0 to 9.
const wchar_t *schemeNameOfMode(int mode)
{
    static const wchar_t *const names[] = {L"", L"blue", L"olive", L"silver", L"grey"};
    return names[mode % 5];
}

}  // namespace

BOOL CALLBACK redrawProcessWindowsEnumProc(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(processId))
        suspendAndResumeChildRedraw(window);
    return TRUE;
}

int setColourSchemeName(const wchar_t *name)
{
    std::wstring s = name ? name : L"";
    for (wchar_t &c : s)
        c = wchar_t(towlower(c));
    size_t first = s.find_first_not_of(L' ');
    s = first == std::wstring::npos ? std::wstring() : s.substr(first, s.find_last_not_of(L' ') - first + 1);
    storeColourSchemeName(s);
    if (auto refreshSkin = coreSeam.RefreshSkin.load())
        refreshSkin(0);
    return 1;
}

int SetUIColourMode(int mode)
{
    if (mode < 0 || mode > 9)
        return 0;
    const wchar_t *scheme = schemeNameOfMode(mode);
    currentColourMode = mode;
    EnumWindows(redrawProcessWindowsEnumProc, LPARAM(GetCurrentProcessId()));
    notifyPaletteChange(false);
    setColourSchemeName(scheme);
    return 1;
}
