// The start and end of the application runtime: the private heap and the
// memory blocks on it, what the library starts make (classes, the common
// controls' editor library, COM, GDI+), and what the end releases of what a
// program left behind (windows, fonts, images, popup menus, toolbars, the
// thread's callback, current parent and pending events).
#include "runtime/app_window.h"
#include "runtime/current_parent.h"
#include "runtime/font.h"
#include "runtime/gadgets.h"
#include "runtime/image.h"
#include "runtime/memory.h"
#include "runtime/menu.h"
#include "runtime/runtime_start.h"
#include "runtime/toolbar.h"
#include "runtime/vector_drawing.h"
#include "gdi_ledger.h"
#include <gtest/gtest.h>
#include <objbase.h>

using namespace testsupport;

namespace {

bool classRegistered(const wchar_t *name)
{
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), name, &info) != FALSE;
}

// True when this thread is in a single-threaded COM apartment: joining the
// multithreaded one is then refused. A successful join is undone at once.
bool inSingleThreadedApartment()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result == RPC_E_CHANGED_MODE;
}

int callbackCalls = 0;
LRESULT CALLBACK countingCallback(HWND, UINT, WPARAM, LPARAM)
{
    ++callbackCalls;
    return rt::PROCESS_DEFAULT;
}

TEST(RuntimeStart, PrivateHeapAndWhatTheLibrariesStart)
{
    ASSERT_EQ(rt::privateHeap(), nullptr);
    EXPECT_EQ(rt::allocateMemory(16), nullptr);  // no heap before the start
    EXPECT_FALSE(inSingleThreadedApartment());

    HINSTANCE instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(rt::startRuntime(instance));
    EXPECT_EQ(rt::refusedLibraryStarts(), 0);
    EXPECT_EQ(rt::programInstance(), instance);
    HANDLE heap = rt::privateHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_NE(heap, GetProcessHeap());
    // Started once: a second start is refused and keeps the heap.
    EXPECT_FALSE(rt::startRuntime(instance));
    EXPECT_EQ(rt::privateHeap(), heap);

    // Blocks come zeroed from the private heap, which grows past its first 4096 bytes.
    const size_t sizes[] = {1, 100, 4096, 1 << 20};
    for (size_t size : sizes) {
        auto *block = static_cast<unsigned char *>(rt::allocateMemory(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_TRUE(HeapValidate(heap, 0, block)) << size;
        EXPECT_GE(rt::memorySize(block), size);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[size - 1], 0);
        rt::freeMemory(block);
    }

    // What the starts made: the runtime's window class and its own control
    // classes, the editor's class with its library, COM in this thread's
    // single-threaded apartment, GDI+.
    for (const wchar_t *name : {L"OstrelRuntimeWindow", L"OstrelRuntimeCanvas", L"OstrelRuntimeHyperLink",
                                L"OstrelRuntimeContainer", L"RichEdit20W"})
        EXPECT_TRUE(classRegistered(name)) << std::string(name, name + wcslen(name));
    EXPECT_TRUE(inSingleThreadedApartment());
    EXPECT_TRUE(rt::vectorDrawingStarted());

    rt::endRuntime();
    EXPECT_EQ(rt::privateHeap(), nullptr);
    EXPECT_EQ(rt::programInstance(), nullptr);
    EXPECT_EQ(rt::allocateMemory(16), nullptr);
    for (const wchar_t *name :
         {L"OstrelRuntimeWindow", L"OstrelRuntimeCanvas", L"OstrelRuntimeHyperLink", L"OstrelRuntimeContainer"})
        EXPECT_FALSE(classRegistered(name)) << std::string(name, name + wcslen(name));
    EXPECT_FALSE(inSingleThreadedApartment());
    EXPECT_FALSE(rt::vectorDrawingStarted());
    rt::endRuntime();  // not running: nothing
}

TEST(RuntimeStart, EndReleasesWhatTheProgramLeft)
{
    GdiLedger::install();
    ASSERT_TRUE(rt::startRuntime(GetModuleHandleW(nullptr)));
    const GdiCounts before = GdiLedger::snapshot();

    // A runtime window with a canvas and a toolbar on it, a pending close
    // event, the thread's callback and current parent; a font, an image with
    // its drawing DC and the drawing target, a popup menu and a memory block.
    const INT_PTR number = 7;
    HWND window = reinterpret_cast<HWND>(rt::openWindow(number, 0, 0, 300, 200, L"left", rt::WINDOW_TITLEBAR));
    ASSERT_NE(window, nullptr);
    rt::setCurrentParent(window);
    ASSERT_NE(rt::createCanvas(rt::ANY_NUMBER, 0, 0, 50, 50), 0);
    const int64_t toolbar = rt::createToolbar(-1, window);
    ASSERT_GT(toolbar, 0);
    HWND toolbarWindow = rt::toolbarWindow(toolbar);
    rt::setWindowCallback(countingCallback);
    SendMessageW(window, WM_CLOSE, 0, 0);  // queued as the close event, not handed out
    rt::Font *font = rt::createFont(L"Arial", 10, 0);
    ASSERT_NE(font, nullptr);
    rt::Image *image = rt::createImage(64, 64);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(rt::imageDC(image), nullptr);
    ASSERT_TRUE(rt::startDrawing(image));
    rt::fillRect(0, 0, 64, 64, rt::rgba(255, 0, 0));
    ASSERT_NE(rt::pixel(0, 0), 0u);
    rt::PopupMenu *menu = rt::createPopupMenu();
    ASSERT_NE(menu, nullptr);
    HMENU menuHandle = menu->handle;
    void *block = rt::allocateMemory(256);
    ASSERT_NE(block, nullptr);
    EXPECT_GT((GdiLedger::snapshot() - before).total(), 0);

    rt::endRuntime();

    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(rt::windowOf(number), nullptr);
    EXPECT_FALSE(IsWindow(toolbarWindow));
    EXPECT_FALSE(rt::isToolbar(toolbar));
    EXPECT_EQ(rt::currentParent(), nullptr);
    EXPECT_FALSE(rt::isFont(font));
    EXPECT_FALSE(rt::isImage(image));
    EXPECT_FALSE(rt::isPopupMenu(menu));
    EXPECT_FALSE(IsMenu(menuHandle));
    // Fonts, bitmaps and DCs the program left are deleted with their objects.
    const GdiCounts left = GdiLedger::snapshot() - before;
    EXPECT_LE(left[GdiKind::Font], 0) << left.describe();
    EXPECT_LE(left[GdiKind::Bitmap], 0) << left.describe();
    EXPECT_LE(left[GdiKind::Dc], 0) << left.describe();
    rt::freeMemory(block);           // after the end: ignored, the heap took it
    EXPECT_EQ(rt::pixel(0, 0), 0u);  // no drawing target on this thread any more

    // Started again, nothing of the first run comes back: no event waits, the
    // old callback is not called for a new window, the classes are there again.
    ASSERT_TRUE(rt::startRuntime(GetModuleHandleW(nullptr)));
    EXPECT_EQ(rt::waitWindowEvent(0), 0);
    callbackCalls = 0;
    HWND again = reinterpret_cast<HWND>(rt::openWindow(number, 0, 0, 100, 100, L"again", rt::WINDOW_TITLEBAR));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(callbackCalls, 0);
    EXPECT_TRUE(classRegistered(L"OstrelRuntimeCanvas"));
    rt::endRuntime();
    EXPECT_FALSE(IsWindow(again));
}

}  // namespace
