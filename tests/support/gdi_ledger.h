// gdi_ledger.h - the object ledger: counts the GDI objects (and icons) that are
// alive in the test process, by kind, because GetGuiResources cannot be relied
// on (Wine answers 0).
//
// install() detours the gdi32 and user32 functions that make and destroy these
// objects through the toolkit's own detour layer (render/detours/detours.h). Every
// handle one of them hands out is entered under its kind; DeleteObject,
// DeleteDC, DestroyIcon and DestroyCursor take it out again when they succeed.
// A handle is entered once however many of the detoured functions it passes
// through (CreateFontW reaching CreateFontIndirectExW), and deleting a handle
// the ledger never saw changes nothing, so objects made before install() or by
// a path that is not detoured are simply not counted. The detours only watch:
// each calls the real function and returns its result unchanged.
//
// Use: call GdiLedger::install() once (it is idempotent), take a snapshot
// before and after the code under test, and compare the difference:
//     GdiCounts before = GdiLedger::snapshot();
//     ... create and free ...
//     EXPECT_TRUE((GdiLedger::snapshot() - before).zero()) << (GdiLedger::snapshot() - before).describe();
// The counts are process-wide and thread-safe; objects another thread of the
// test makes meanwhile count too.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace testsupport {

enum class GdiKind { Dc, Bitmap, Font, Brush, Pen, Region, Icon, Count };

// Live objects per kind (or, as a difference of two snapshots, the change).
struct GdiCounts {
    long counts[int(GdiKind::Count)] = {};

    long operator[](GdiKind kind) const { return counts[int(kind)]; }
    long total() const;
    bool zero() const;  // every kind 0 (a difference with nothing gained or lost)
    GdiCounts operator-(const GdiCounts &earlier) const;
    // "dc=0 bitmap=+2 font=0 ..." for failure messages.
    std::string describe() const;
};

class GdiLedger {
public:
    // Detours the creators and destroyers; true when every one of them could be
    // detoured (those that could not are listed by unhooked()). Later calls do
    // nothing and give the first call's answer.
    static bool install();
    // Names of the functions that could not be detoured.
    static std::vector<std::string> unhooked();
    // The live counts now.
    static GdiCounts snapshot();
    // The objects made since install(), freed or not: the difference of two
    // readings counts what the code between them made, even when it freed
    // everything again (a temporary bitmap per paint).
    static GdiCounts made();
};

}  // namespace testsupport
