// gdi_ledger.cpp - see gdi_ledger.h.
//
// Nesting: system code often makes an object through another detoured
// function (CreateFontW calls CreateFontIndirectW; CopyImage and
// CreateIconIndirect make bitmaps that belong to the icon and are freed by
// DestroyIcon without a DeleteObject the ledger would see). Only the outermost
// detoured call on a thread records anything; what happens inside it is the
// called function's own business, and its result is what the caller owns.
//
// Icons are window-system objects, not GDI objects: their handles come from
// another table and can have the same value as a live GDI object (seen under
// Wine). The two families are kept apart, and each destroyer only takes
// handles of its own family out.
#include "gdi_ledger.h"
#include "testsupport.h"

#include <cstdio>
#include <unordered_map>

namespace testsupport {

namespace {

// Guards liveObjects' maps, liveCounts and madeCounts together, so that no reader sees a map entry
// without its count. Writers take it exclusively in noteMade and noteGone, readers take it shared
// in snapshot() and made(). An SRW lock cannot be taken again by the thread that holds it, so
// nothing called under it may come back to the ledger to record something.
SRWLOCK ledgerLock = SRWLOCK_INIT;
// Live handles by family (GDI objects, icons), made once by install(), never freed.
std::unordered_map<HANDLE, GdiKind> *liveObjects[2];
// Indexed by GdiKind and changed only when a map entry is added or removed, so each number equals
// the count of entries of that kind in the maps.
long liveCounts[int(GdiKind::Count)];
// Goes up beside liveCounts but never down: a bitmap made and deleted leaves liveCounts as it was
// and madeCounts one higher.
long madeCounts[int(GdiKind::Count)];  // every object entered since install(), freed or not
// Filled only while install() runs its one-time setup, which is why it is not under ledgerLock.
std::vector<std::string> failedHooks;

// Each thread has its own depth, so a detoured call on one thread never hides a call that another
// thread makes at the same moment.
thread_local int callDepth = 0;

// Marks one detoured call; `outer` is true when no other detoured call of this
// thread is running beneath it.
struct Nested {
    bool outer;
    // The old value decides: the first call finds 0 and is outer, leaving 1; a detoured function
    // reached from inside it finds 1 and is not. The object must therefore be built before the
    // real function is called.
    Nested() : outer(callDepth++ == 0) {}
    // Runs when the detour returns, after its recording is done, so the depth is back to 0 once
    // the outermost call has ended.
    ~Nested() { --callDepth; }
};

// The values index liveObjects, whose size of two must grow with any family added here.
enum Family { GdiFamily, IconFamily };

Family familyOf(GdiKind kind)
{
    return kind == GdiKind::Icon ? IconFamily : GdiFamily;
}

void noteMade(GdiKind kind, HANDLE handle)
{
    // A creator that failed hands over null, as does GetIconInfo for the colour bitmap of a
    // monochrome icon. Callers rely on this test and pass their results unchecked.
    if (!handle)
        return;
    // The code under test may call GetLastError right after the detoured function. The lock and
    // the map's allocation could overwrite the value the real call left, so it is kept here and
    // put back at the end.
    DWORD error = GetLastError();
    AcquireSRWLockExclusive(&ledgerLock);
    // The insertion fails when the handle is already in its family's map, and then neither count
    // moves. Entering one bitmap handle twice gives a live count of 1, not 2.
    if (liveObjects[familyOf(kind)]->emplace(handle, kind).second) {
        ++liveCounts[int(kind)];
        ++madeCounts[int(kind)];
    }
    ReleaseSRWLockExclusive(&ledgerLock);
    SetLastError(error);
}

void noteGone(Family family, HANDLE handle)
{
    DWORD error = GetLastError();
    AcquireSRWLockExclusive(&ledgerLock);
    // A handle that was never entered, such as a stock object passed to DeleteObject, is not found
    // and changes nothing, so the live counts cannot fall below zero.
    auto found = liveObjects[family]->find(handle);
    if (found != liveObjects[family]->end()) {
        // The kind comes from the entry, because a destroyer knows only the family: DeleteObject
        // takes fonts, pens and bitmaps alike. It must be read before erase() makes the iterator
        // invalid.
        --liveCounts[int(found->second)];
        liveObjects[family]->erase(found);
    }
    ReleaseSRWLockExclusive(&ledgerLock);
    SetLastError(error);
}

GdiKind kindOfImageType(UINT type)
{
    // Cursors come out as Icon too, which puts them in the family that DestroyCursor and
    // DestroyIcon take handles from.
    return type == IMAGE_BITMAP ? GdiKind::Bitmap : GdiKind::Icon;
}

// One detour per creator: calls the real function, records the outermost result.
#define LEDGER_CREATOR(kind, Ret, name, params, args)                                                                  \
    Ret(WINAPI *real##name) params = nullptr;                                                                          \
    Ret WINAPI ledger##name params                                                                                     \
    {                                                                                                                  \
        Nested nested;                                                                                                 \
        Ret made = real##name args;                                                                                    \
        if (nested.outer)                                                                                              \
            noteMade(kind, made);                                                                                      \
        return made;                                                                                                   \
    }

// Each use defines a pair, here realCreateCompatibleDC and ledgerCreateCompatibleDC, whose names
// HOOK pastes together again below. The pointer stays null until install() has it filled, and a
// creator added here is watched only once it also has a row in ledgerHooks.
LEDGER_CREATOR(GdiKind::Dc, HDC, CreateCompatibleDC, (HDC dc), (dc))
LEDGER_CREATOR(GdiKind::Dc, HDC, CreateDCW, (LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW *mode),
               (driver, device, port, mode))
LEDGER_CREATOR(GdiKind::Dc, HDC, CreateDCA, (LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA *mode),
               (driver, device, port, mode))
LEDGER_CREATOR(GdiKind::Dc, HDC, CreateICW, (LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW *mode),
               (driver, device, port, mode))

LEDGER_CREATOR(GdiKind::Bitmap, HBITMAP, CreateCompatibleBitmap, (HDC dc, int width, int height), (dc, width, height))
LEDGER_CREATOR(GdiKind::Bitmap, HBITMAP, CreateDiscardableBitmap, (HDC dc, int width, int height), (dc, width, height))
LEDGER_CREATOR(GdiKind::Bitmap, HBITMAP, CreateBitmap,
               (int width, int height, UINT planes, UINT bitsPerPixel, const void *bits),
               (width, height, planes, bitsPerPixel, bits))
LEDGER_CREATOR(GdiKind::Bitmap, HBITMAP, CreateBitmapIndirect, (const BITMAP *bitmap), (bitmap))
LEDGER_CREATOR(GdiKind::Bitmap, HBITMAP, CreateDIBSection,
               (HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD offset),
               (dc, info, usage, bits, section, offset))
LEDGER_CREATOR(GdiKind::Bitmap, HBITMAP, CreateDIBitmap,
               (HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                UINT usage),
               (dc, header, init, bits, info, usage))

LEDGER_CREATOR(GdiKind::Font, HFONT, CreateFontIndirectW, (const LOGFONTW *font), (font))
LEDGER_CREATOR(GdiKind::Font, HFONT, CreateFontIndirectA, (const LOGFONTA *font), (font))
LEDGER_CREATOR(GdiKind::Font, HFONT, CreateFontIndirectExW, (const ENUMLOGFONTEXDVW *font), (font))
LEDGER_CREATOR(GdiKind::Font, HFONT, CreateFontW,
               (int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                DWORD pitchAndFamily, LPCWSTR face),
               (height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision,
                clipPrecision, quality, pitchAndFamily, face))

LEDGER_CREATOR(GdiKind::Brush, HBRUSH, CreateSolidBrush, (COLORREF colour), (colour))
LEDGER_CREATOR(GdiKind::Brush, HBRUSH, CreateBrushIndirect, (const LOGBRUSH *brush), (brush))
LEDGER_CREATOR(GdiKind::Brush, HBRUSH, CreateHatchBrush, (int hatch, COLORREF colour), (hatch, colour))
LEDGER_CREATOR(GdiKind::Brush, HBRUSH, CreatePatternBrush, (HBITMAP bitmap), (bitmap))
LEDGER_CREATOR(GdiKind::Brush, HBRUSH, CreateDIBPatternBrushPt, (const void *packed, UINT usage), (packed, usage))

LEDGER_CREATOR(GdiKind::Pen, HPEN, CreatePen, (int style, int width, COLORREF colour), (style, width, colour))
LEDGER_CREATOR(GdiKind::Pen, HPEN, CreatePenIndirect, (const LOGPEN *pen), (pen))
LEDGER_CREATOR(GdiKind::Pen, HPEN, ExtCreatePen,
               (DWORD style, DWORD width, const LOGBRUSH *brush, DWORD styleCount, const DWORD *styles),
               (style, width, brush, styleCount, styles))

LEDGER_CREATOR(GdiKind::Region, HRGN, CreateRectRgn, (int left, int top, int right, int bottom),
               (left, top, right, bottom))
LEDGER_CREATOR(GdiKind::Region, HRGN, CreateRectRgnIndirect, (const RECT *rect), (rect))
LEDGER_CREATOR(GdiKind::Region, HRGN, CreateRoundRectRgn,
               (int left, int top, int right, int bottom, int cornerWidth, int cornerHeight),
               (left, top, right, bottom, cornerWidth, cornerHeight))
LEDGER_CREATOR(GdiKind::Region, HRGN, CreateEllipticRgn, (int left, int top, int right, int bottom),
               (left, top, right, bottom))
LEDGER_CREATOR(GdiKind::Region, HRGN, CreateEllipticRgnIndirect, (const RECT *rect), (rect))
LEDGER_CREATOR(GdiKind::Region, HRGN, CreatePolygonRgn, (const POINT *points, int count, int mode),
               (points, count, mode))
LEDGER_CREATOR(GdiKind::Region, HRGN, CreatePolyPolygonRgn,
               (const POINT *points, const INT *counts, int polygons, int mode), (points, counts, polygons, mode))
LEDGER_CREATOR(GdiKind::Region, HRGN, ExtCreateRegion, (const XFORM *transform, DWORD size, const RGNDATA *data),
               (transform, size, data))
LEDGER_CREATOR(GdiKind::Region, HRGN, PathToRegion, (HDC dc), (dc))

LEDGER_CREATOR(GdiKind::Icon, HICON, CreateIconIndirect, (PICONINFO info), (info))
LEDGER_CREATOR(GdiKind::Icon, HICON, CreateIconFromResourceEx,
               (PBYTE bits, DWORD size, BOOL icon, DWORD version, int width, int height, UINT flags),
               (bits, size, icon, version, width, height, flags))
LEDGER_CREATOR(GdiKind::Icon, HICON, CopyIcon, (HICON icon), (icon))

#undef LEDGER_CREATOR

HANDLE(WINAPI *realCopyImage)(HANDLE image, UINT type, int width, int height, UINT flags) = nullptr;
// Written out by hand because one call can both make an object and destroy another, and because
// the kind depends on the type argument.
HANDLE WINAPI ledgerCopyImage(HANDLE image, UINT type, int width, int height, UINT flags)
{
    Nested nested;
    HANDLE made = realCopyImage(image, type, width, height, flags);
    // A failed copy must leave the ledger alone even with LR_COPYDELETEORG set, so the result is
    // tested before the original is taken out.
    if (nested.outer && made) {
        // Any deletion of the original inside CopyImage is a nested call that goes unrecorded, so
        // it is taken out here. If the same handle comes back the object still lives and its entry
        // stays. Copying a recorded bitmap A to a new B with the flag leaves the live count
        // unchanged (one out, one in) and raises the made count by one.
        if ((flags & LR_COPYDELETEORG) && made != image)
            noteGone(familyOf(kindOfImageType(type)), image);
        noteMade(kindOfImageType(type), made);
    }
    return made;
}

HANDLE(WINAPI *realLoadImageW)
(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags) = nullptr;
// The type argument chooses the kind, as in ledgerCopyImage. A failed load needs no test of its
// own, since noteMade ignores null.
HANDLE WINAPI ledgerLoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags)
{
    Nested nested;
    HANDLE made = realLoadImageW(instance, name, type, width, height, flags);
    // Shared images belong to the system and are never destroyed by their users.
    if (nested.outer && !(flags & LR_SHARED))
        noteMade(kindOfImageType(type), made);
    return made;
}

// The two bitmaps GetIconInfo hands out are the caller's to delete.
BOOL(WINAPI *realGetIconInfo)(HICON icon, PICONINFO info) = nullptr;
BOOL WINAPI ledgerGetIconInfo(HICON icon, PICONINFO info)
{
    Nested nested;
    BOOL done = realGetIconInfo(icon, info);
    // The structure is read only after success, when its fields have been filled in. The bitmaps
    // were made inside the real call, where nothing is recorded, so they are entered from here:
    // two for a colour icon, one for a monochrome icon. The icon itself is not entered, as no new
    // one is made.
    if (nested.outer && done && info) {
        noteMade(GdiKind::Bitmap, info->hbmMask);
        noteMade(GdiKind::Bitmap, info->hbmColor);
    }
    return done;
}

BOOL(WINAPI *realGetIconInfoExW)(HICON icon, PICONINFOEXW info) = nullptr;
// The same bookkeeping as ledgerGetIconInfo for the extended structure; a change to one belongs in
// both.
BOOL WINAPI ledgerGetIconInfoExW(HICON icon, PICONINFOEXW info)
{
    Nested nested;
    BOOL done = realGetIconInfoExW(icon, info);
    if (nested.outer && done && info) {
        noteMade(GdiKind::Bitmap, info->hbmMask);
        noteMade(GdiKind::Bitmap, info->hbmColor);
    }
    return done;
}

// One detour per destroyer: a handle leaves the ledger when the real call succeeds.
#define LEDGER_DESTROYER(family, Handle, name)                                                                         \
    BOOL(WINAPI *real##name)(Handle) = nullptr;                                                                        \
    BOOL WINAPI ledger##name(Handle handle)                                                                            \
    {                                                                                                                  \
        Nested nested;                                                                                                 \
        BOOL done = real##name(handle);                                                                                \
        if (nested.outer && done)                                                                                      \
            noteGone(family, handle);                                                                                  \
        return done;                                                                                                   \
    }

// The family argument picks the map that is searched, so DestroyIcon cannot remove a GDI object
// whose handle has the same value. A call that returns FALSE keeps the entry, and the object goes
// on counting as live.
LEDGER_DESTROYER(GdiFamily, HGDIOBJ, DeleteObject)
LEDGER_DESTROYER(GdiFamily, HDC, DeleteDC)
LEDGER_DESTROYER(IconFamily, HICON, DestroyIcon)
LEDGER_DESTROYER(IconFamily, HCURSOR, DestroyCursor)

#undef LEDGER_DESTROYER

struct LedgerHook {
    const wchar_t *module;
    const char *function;
    void *detour;
    // Address of the matching real pointer, through which the detour reaches the function it
    // stands in for.
    void **real;
};

// One name yields the whole row: CreatePen gives the string "CreatePen", the detour
// ledgerCreatePen and the address of realCreatePen. The casts drop the function types, so the
// compiler will not notice a detour whose signature differs from the real function's.
#define HOOK(module, name)                                                                                             \
    {                                                                                                                  \
        module, #name, reinterpret_cast<void *>(ledger##name), reinterpret_cast<void **>(&real##name)                  \
    }

// The module here must be one that install() loads.
const LedgerHook ledgerHooks[] = {
    HOOK(L"gdi32", CreateCompatibleDC),
    HOOK(L"gdi32", CreateDCW),
    HOOK(L"gdi32", CreateDCA),
    HOOK(L"gdi32", CreateICW),
    HOOK(L"gdi32", CreateCompatibleBitmap),
    HOOK(L"gdi32", CreateDiscardableBitmap),
    HOOK(L"gdi32", CreateBitmap),
    HOOK(L"gdi32", CreateBitmapIndirect),
    HOOK(L"gdi32", CreateDIBSection),
    HOOK(L"gdi32", CreateDIBitmap),
    HOOK(L"gdi32", CreateFontIndirectW),
    HOOK(L"gdi32", CreateFontIndirectA),
    HOOK(L"gdi32", CreateFontIndirectExW),
    HOOK(L"gdi32", CreateFontW),
    HOOK(L"gdi32", CreateSolidBrush),
    HOOK(L"gdi32", CreateBrushIndirect),
    HOOK(L"gdi32", CreateHatchBrush),
    HOOK(L"gdi32", CreatePatternBrush),
    HOOK(L"gdi32", CreateDIBPatternBrushPt),
    HOOK(L"gdi32", CreatePen),
    HOOK(L"gdi32", CreatePenIndirect),
    HOOK(L"gdi32", ExtCreatePen),
    HOOK(L"gdi32", CreateRectRgn),
    HOOK(L"gdi32", CreateRectRgnIndirect),
    HOOK(L"gdi32", CreateRoundRectRgn),
    HOOK(L"gdi32", CreateEllipticRgn),
    HOOK(L"gdi32", CreateEllipticRgnIndirect),
    HOOK(L"gdi32", CreatePolygonRgn),
    HOOK(L"gdi32", CreatePolyPolygonRgn),
    HOOK(L"gdi32", ExtCreateRegion),
    HOOK(L"gdi32", PathToRegion),
    HOOK(L"gdi32", DeleteObject),
    HOOK(L"gdi32", DeleteDC),
    HOOK(L"user32", CreateIconIndirect),
    HOOK(L"user32", CreateIconFromResourceEx),
    HOOK(L"user32", CopyIcon),
    HOOK(L"user32", CopyImage),
    HOOK(L"user32", LoadImageW),
    HOOK(L"user32", GetIconInfo),
    HOOK(L"user32", GetIconInfoExW),
    HOOK(L"user32", DestroyIcon),
    HOOK(L"user32", DestroyCursor),
};

#undef HOOK

// In the order of GdiKind, since describe() looks names up by number. A kind added without a name
// would leave a null pointer here for describe() to print.
const char *const kindNames[int(GdiKind::Count)] = {"dc", "bitmap", "font", "brush", "pen", "region", "icon"};

}  // namespace

long GdiCounts::total() const
{
    // Gains and losses cancel in a difference: two bitmaps more and two fonts fewer add up to 0.
    // Use zero() to ask whether nothing changed.
    long sum = 0;
    for (long n : counts)
        sum += n;
    return sum;
}

bool GdiCounts::zero() const
{
    for (long n : counts)
        if (n)
            return false;
    return true;
}

GdiCounts GdiCounts::operator-(const GdiCounts &earlier) const
{
    // The later reading goes on the left, so 5 bitmaps now against 3 before gives +2, and a
    // negative number means that more were freed than made.
    GdiCounts out;
    for (int i = 0; i < int(GdiKind::Count); ++i)
        out.counts[i] = counts[i] - earlier.counts[i];
    return out;
}

std::string GdiCounts::describe() const
{
    std::string out;
    // Large enough for the longest part: a space, a six-letter name, the equals sign, a sign and
    // ten digits of a 32-bit long make 19 characters, plus the terminator.
    char part[32];
    for (int i = 0; i < int(GdiKind::Count); ++i) {
        // The plus flag puts a sign on zero too, so an unchanged kind reads "pen=+0". The
        // separator is left out before the first kind only.
        std::snprintf(part, sizeof part, "%s%s=%+ld", i ? " " : "", kindNames[i], counts[i]);
        out += part;
    }
    return out;
}

bool GdiLedger::install()
{
    // A function-local static is initialised once, and threads that call install() meanwhile wait
    // for it to finish, so the detours are not set twice.
    static const bool complete = [] {
        // Both maps must exist before the first detour is set: from then on any thread that calls
        // the function can reach noteMade or noteGone, which use the maps without a null test.
        liveObjects[GdiFamily] = new std::unordered_map<HANDLE, GdiKind>();
        liveObjects[IconFamily] = new std::unordered_map<HANDLE, GdiKind>();
        // Loaded before the loop so that both modules are in the process when their functions are
        // looked up; the references are kept, as the detours stay for the life of the process.
        LoadLibraryW(L"gdi32.dll");
        LoadLibraryW(L"user32.dll");
        for (const LedgerHook &hook : ledgerHooks)
            if (!detourSystemFunction(hook.module, hook.function, hook.detour, hook.real))
                failedHooks.push_back(hook.function);  // that function is simply not watched
        return failedHooks.empty();
    }();
    return complete;
}

std::vector<std::string> GdiLedger::unhooked()
{
    // Returns a copy. The list is also empty before install() has run, so an empty result proves
    // success only after that call.
    return failedHooks;
}

GdiCounts GdiLedger::snapshot()
{
    GdiCounts out;
    // All kinds are copied under one hold of the lock, so the numbers belong to the same moment.
    // Before install() they are all 0.
    AcquireSRWLockShared(&ledgerLock);
    for (int i = 0; i < int(GdiKind::Count); ++i)
        out.counts[i] = liveCounts[i];
    ReleaseSRWLockShared(&ledgerLock);
    return out;
}

GdiCounts GdiLedger::made()
{
    GdiCounts out;
    // A separate hold of the lock from the one in snapshot(), so on a busy process the two
    // readings may describe different moments.
    AcquireSRWLockShared(&ledgerLock);
    for (int i = 0; i < int(GdiKind::Count); ++i)
        out.counts[i] = madeCounts[i];
    ReleaseSRWLockShared(&ledgerLock);
    return out;
}

}  // namespace testsupport
