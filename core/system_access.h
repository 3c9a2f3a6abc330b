// system_access.h - visual styles (UxTheme), desktop composition (dwmapi) and
// GDI+, each loaded by name so that the toolkit runs, with less, where a
// library is missing.
//
// The toolkit never links to these libraries. It keeps module handles, entry
// points and the GDI+ entry tables in globals; callers test an entry point (or
// gdiPlusToken) before they call through it. The GDI+ flat-API types are our
// own declarations: do not include the SDK's GDI+ headers beside this one.
//
// Threads: loading, unloading and the theme handles belong to the
// user-interface thread. The animation thread reads compositionEnabled and
// calls the dwmapi entry points, which are set before that thread starts.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <uxtheme.h>
#include <dwmapi.h>

// ---- Visual styles ------------------------------------------------------------

using OpenThemeDataFn = HTHEME(WINAPI *)(HWND window, LPCWSTR classList);
using CloseThemeDataFn = HRESULT(WINAPI *)(HTHEME theme);
using DrawThemeBackgroundFn = HRESULT(WINAPI *)(HTHEME theme, HDC dc, int part, int state, const RECT *rect,
                                                const RECT *clip);
using DrawThemeParentBackgroundFn = HRESULT(WINAPI *)(HWND window, HDC dc, const RECT *rect);
using GetThemeSysColorFn = COLORREF(WINAPI *)(HTHEME theme, int colourId);
using GetThemeColorFn = HRESULT(WINAPI *)(HTHEME theme, int part, int state, int property, COLORREF *colour);
using GetThemeFontFn = HRESULT(WINAPI *)(HTHEME theme, HDC dc, int part, int state, int property, LOGFONTW *font);
using SetWindowThemeFn = HRESULT(WINAPI *)(HWND window, LPCWSTR subAppName, LPCWSTR subIdList);
using GetCurrentThemeNameFn = HRESULT(WINAPI *)(LPWSTR themeFile, int themeFileChars, LPWSTR colour, int colourChars,
                                                LPWSTR size, int sizeChars);
using GetWindowThemeFn = HTHEME(WINAPI *)(HWND window);

extern HMODULE uxThemeModule;  // 0 while UxTheme.dll is not loaded

// UxTheme entry points; 0 while the library is not loaded.
extern OpenThemeDataFn openThemeDataProc;
extern CloseThemeDataFn closeThemeDataProc;
extern DrawThemeBackgroundFn drawThemeBackgroundProc;
extern DrawThemeParentBackgroundFn drawThemeParentBackgroundProc;
extern GetThemeSysColorFn getThemeSysColorProc;
extern GetThemeColorFn getThemeColorProc;
extern GetThemeFontFn getThemeFontProc;
extern SetWindowThemeFn setWindowThemeProc;
extern GetCurrentThemeNameFn getCurrentThemeNameProc;
extern GetWindowThemeFn getWindowThemeProc;

extern int visualStylesActive;  // 1 when a visual-styles theme is in use
extern COLORREF themeColour;    // COLOR_ACTIVECAPTION of the scrollbar theme, read when that theme opens

// Theme handles for the window classes named; 0 when not open.
extern HTHEME scrollbarTheme;    // "scrollbar"
extern HTHEME explorerBarTheme;  // "explorerbar"
extern HTHEME rebarTheme;        // "rebar"
extern HTHEME tabTheme;          // "tab"
extern HTHEME toolbarTheme;      // "toolbar"
extern HTHEME menuTheme;         // "menu"
extern HTHEME buttonTheme;       // "button"

// Loads UxTheme.dll once, resolves its entry points, decides visualStylesActive
// and opens the seven theme handles. Returns uxThemeModule (0 when missing).
HMODULE loadUxTheme();
// Closes the theme handles, frees the library and clears every UxTheme global
// (handles, entry points, visualStylesActive). Returns 0.
int unloadUxTheme();
// After a visual-style change: closes each open theme handle and opens it
// again for the foreground window, re-reads themeColour (and the system colour
// scheme) when the "scrollbar" theme opens, and visualStylesActive. Without
// UxTheme, visualStylesActive and scrollbarTheme become 0. Returns 0.
int renewThemeHandles();

// ---- Desktop composition --------------------------------------------------------

using DwmIsCompositionEnabledFn = HRESULT(WINAPI *)(BOOL *enabled);
using DwmFlushFn = HRESULT(WINAPI *)();
using DwmGetCompositionTimingInfoFn = HRESULT(WINAPI *)(HWND window, DWM_TIMING_INFO *info);

extern HMODULE dwmApiModule;  // 0 when dwmapi.dll did not open
extern DwmIsCompositionEnabledFn dwmIsCompositionEnabledProc;
extern DwmFlushFn dwmFlushProc;
extern DwmGetCompositionTimingInfoFn dwmGetCompositionTimingInfoProc;
extern BOOL compositionEnabled;  // what DwmIsCompositionEnabled gave at start (1 = on)

// Opens dwmapi.dll, resolves its three entry points and reads compositionEnabled. Returns 0.
int loadDwmApi();
// Frees dwmapi.dll and clears its globals, compositionEnabled included. Returns 0.
int unloadDwmApi();
// Reads compositionEnabled again when dwmapi is loaded. Returns 0.
int refreshCompositionEnabled();

// ---- GDI+ flat-API types ----------------------------------------------------------
//
// Opaque objects. As in the flat API's C form, brush and image kinds share
// their base type, so a solid fill or a gradient is passed as a GpBrush.

struct GpGraphics;
struct GpBrush;
struct GpPen;
struct GpImage;
struct GpPath;
struct GpFont;
struct GpStringFormat;
struct GpImageAttributes;
struct GpRegion;
struct GpMatrix;
typedef GpBrush GpSolidFill;
typedef GpBrush GpLineGradient;
typedef GpBrush GpPathGradient;
typedef GpImage GpBitmap;

typedef int GpStatus;  // 0 (GpOk) on success
typedef float REAL;
typedef DWORD ARGB;         // alpha in bits 24-31, red 16-23, green 8-15, blue 0-7
typedef INT GpPixelFormat;  // one of the GpPixelFormat... values

enum : GpStatus { GpOk = 0 };

struct GpPoint {
    INT X, Y;
};
struct GpPointF {
    REAL X, Y;
};
struct GpRectF {
    REAL X, Y, Width, Height;
};

// Enumerations of the flat API, as plain integers with named values.
typedef INT GpUnit;
enum : GpUnit { GpUnitWorld = 0, GpUnitDisplay = 1, GpUnitPixel = 2, GpUnitPoint = 3 };
typedef INT GpWrapMode;
enum : GpWrapMode {
    GpWrapModeTile = 0,
    GpWrapModeTileFlipX = 1,
    GpWrapModeTileFlipY = 2,
    GpWrapModeTileFlipXY = 3,
    GpWrapModeClamp = 4
};
typedef INT GpCompositingMode;
enum : GpCompositingMode { GpCompositingModeSourceOver = 0, GpCompositingModeSourceCopy = 1 };
typedef INT GpCompositingQuality;
enum : GpCompositingQuality {
    GpCompositingQualityDefault = 0,
    GpCompositingQualityHighSpeed = 1,
    GpCompositingQualityHighQuality = 2,
    GpCompositingQualityGammaCorrected = 3,
    GpCompositingQualityAssumeLinear = 4
};
typedef INT GpPixelOffsetMode;
enum : GpPixelOffsetMode {
    GpPixelOffsetModeDefault = 0,
    GpPixelOffsetModeHighSpeed = 1,
    GpPixelOffsetModeHighQuality = 2,
    GpPixelOffsetModeNone = 3,
    GpPixelOffsetModeHalf = 4
};
typedef INT GpSmoothingMode;
enum : GpSmoothingMode {
    GpSmoothingModeDefault = 0,
    GpSmoothingModeHighSpeed = 1,
    GpSmoothingModeHighQuality = 2,
    GpSmoothingModeNone = 3,
    GpSmoothingModeAntiAlias = 4
};
typedef INT GpInterpolationMode;
enum : GpInterpolationMode {
    GpInterpolationModeDefault = 0,
    GpInterpolationModeLowQuality = 1,
    GpInterpolationModeHighQuality = 2,
    GpInterpolationModeBilinear = 3,
    GpInterpolationModeBicubic = 4,
    GpInterpolationModeNearestNeighbor = 5,
    GpInterpolationModeHighQualityBilinear = 6,
    GpInterpolationModeHighQualityBicubic = 7
};
typedef INT GpLineCap;
enum : GpLineCap {
    GpLineCapFlat = 0,
    GpLineCapSquare = 1,
    GpLineCapRound = 2,
    GpLineCapTriangle = 3,
    GpLineCapNoAnchor = 0x10,
    GpLineCapSquareAnchor = 0x11,
    GpLineCapRoundAnchor = 0x12,
    GpLineCapDiamondAnchor = 0x13,
    GpLineCapArrowAnchor = 0x14
};
typedef INT GpDashStyle;
enum : GpDashStyle {
    GpDashStyleSolid = 0,
    GpDashStyleDash = 1,
    GpDashStyleDot = 2,
    GpDashStyleDashDot = 3,
    GpDashStyleDashDotDot = 4
};
typedef INT GpFillMode;
enum : GpFillMode { GpFillModeAlternate = 0, GpFillModeWinding = 1 };
typedef INT GpMatrixOrder;
enum : GpMatrixOrder { GpMatrixOrderPrepend = 0, GpMatrixOrderAppend = 1 };
typedef INT GpCombineMode;
enum : GpCombineMode {
    GpCombineModeReplace = 0,
    GpCombineModeIntersect = 1,
    GpCombineModeUnion = 2,
    GpCombineModeXor = 3,
    GpCombineModeExclude = 4,
    GpCombineModeComplement = 5
};
typedef INT GpRotateFlipType;
enum : GpRotateFlipType {
    GpRotateNoneFlipNone = 0,
    GpRotate90FlipNone = 1,
    GpRotate180FlipNone = 2,
    GpRotate270FlipNone = 3,
    GpRotateNoneFlipX = 4,
    GpRotate90FlipX = 5,
    GpRotateNoneFlipY = 6,
    GpRotate270FlipX = 7
};
enum : GpPixelFormat {
    GpPixelFormat24bppRGB = 0x00021808,
    GpPixelFormat32bppRGB = 0x00022009,
    GpPixelFormat32bppARGB = 0x0026200A,
    GpPixelFormat32bppPARGB = 0x000E200B
};

// One image encoder as GdipGetImageEncoders lists it.
struct GpImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR *CodecName;
    const WCHAR *DllName;
    const WCHAR *FormatDescription;
    const WCHAR *FilenameExtension;
    const WCHAR *MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE *SigPattern;
    const BYTE *SigMask;
};

struct GpEncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void *Value;
};

struct GpEncoderParameters {
    UINT Count;
    GpEncoderParameter Parameter[1];  // Count entries
};

using GpDrawImageAbort = BOOL(WINAPI *)(void *data);

struct GdiplusStartupInput {
    UINT32 GdiplusVersion;
    void *DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
};

struct GdiplusStartupOutput {
    GpStatus(WINAPI *NotificationHook)(ULONG_PTR *token);
    void(WINAPI *NotificationUnhook)(ULONG_PTR token);
};

// ---- GDI+ entry tables ------------------------------------------------------------
//
// Each list gives the slots of one table in order: X(name, function type...).
// The tables are records of function pointers with the flat API's own names,
// e.g. gdiPlusVectorEntries.GdipFillPath(graphics, brush, path). A function
// that stands in both tables has a copy in each; callers use the table their
// area is meant to use.

#define OSTREL_GDIPLUS_IMAGING_ENTRIES(X)                                                                              \
    X(GdipCreateFromHDC, GpStatus(WINAPI *)(HDC dc, GpGraphics * *graphics))                                           \
    X(GdipCreateLineBrushI, GpStatus(WINAPI *)(const GpPoint *from, const GpPoint *to, ARGB colour1, ARGB colour2,     \
                                               GpWrapMode wrap, GpLineGradient **brush))                               \
    X(GdipCreateSolidFill, GpStatus(WINAPI *)(ARGB colour, GpSolidFill * *brush))                                      \
    X(GdipFillRectangleI,                                                                                              \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpBrush * brush, INT x, INT y, INT width, INT height))                 \
    X(GdipDeleteGraphics, GpStatus(WINAPI *)(GpGraphics * graphics))                                                   \
    X(GdipDeleteBrush, GpStatus(WINAPI *)(GpBrush * brush))                                                            \
    X(GdipDrawLineI, GpStatus(WINAPI *)(GpGraphics * graphics, GpPen * pen, INT x1, INT y1, INT x2, INT y2))           \
    X(GdipDeletePen, GpStatus(WINAPI *)(GpPen * pen))                                                                  \
    X(GdipDrawImageRectRectI,                                                                                          \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpImage * image, INT dstX, INT dstY, INT dstWidth, INT dstHeight,      \
                         INT srcX, INT srcY, INT srcWidth, INT srcHeight, GpUnit srcUnit,                              \
                         const GpImageAttributes *attributes, GpDrawImageAbort abort, void *abortData))                \
    X(GdipDisposeImage, GpStatus(WINAPI *)(GpImage * image))                                                           \
    X(GdipCreateBitmapFromHBITMAP, GpStatus(WINAPI *)(HBITMAP bitmap, HPALETTE palette, GpBitmap * *result))           \
    X(GdipCreateBitmapFromScan0,                                                                                       \
      GpStatus(WINAPI *)(INT width, INT height, INT stride, GpPixelFormat format, BYTE * scan0, GpBitmap * *result))   \
    X(GdipImageRotateFlip, GpStatus(WINAPI *)(GpImage * image, GpRotateFlipType type))                                 \
    X(GdipSetCompositingMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpCompositingMode mode))                       \
    X(GdipSetCompositingQuality, GpStatus(WINAPI *)(GpGraphics * graphics, GpCompositingQuality quality))              \
    X(GdipSetPixelOffsetMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpPixelOffsetMode mode))                       \
    X(GdipSetSmoothingMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpSmoothingMode mode))                           \
    X(GdipSetLinePresetBlend,                                                                                          \
      GpStatus(WINAPI *)(GpLineGradient * brush, const ARGB *colours, const REAL *positions, INT count))               \
    X(GdipGetImageEncodersSize, GpStatus(WINAPI *)(UINT * count, UINT * size))                                         \
    X(GdipGetImageEncoders, GpStatus(WINAPI *)(UINT count, UINT size, GpImageCodecInfo * encoders))                    \
    X(GdipSaveImageToFile, GpStatus(WINAPI *)(GpImage * image, const WCHAR *fileName, const CLSID *encoder,            \
                                              const GpEncoderParameters *parameters))                                  \
    X(GdipSaveImageToStream, GpStatus(WINAPI *)(GpImage * image, IStream * stream, const CLSID *encoder,               \
                                                const GpEncoderParameters *parameters))

#define OSTREL_GDIPLUS_VECTOR_ENTRIES(X)                                                                               \
    X(GdipCreateFromHDC, GpStatus(WINAPI *)(HDC dc, GpGraphics * *graphics))                                           \
    X(GdipSetCompositingMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpCompositingMode mode))                       \
    X(GdipSetCompositingQuality, GpStatus(WINAPI *)(GpGraphics * graphics, GpCompositingQuality quality))              \
    X(GdipSetPixelOffsetMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpPixelOffsetMode mode))                       \
    X(GdipSetSmoothingMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpSmoothingMode mode))                           \
    X(GdipSetInterpolationMode, GpStatus(WINAPI *)(GpGraphics * graphics, GpInterpolationMode mode))                   \
    X(GdipCreateLineBrushI, GpStatus(WINAPI *)(const GpPoint *from, const GpPoint *to, ARGB colour1, ARGB colour2,     \
                                               GpWrapMode wrap, GpLineGradient **brush))                               \
    X(GdipSetLinePresetBlend,                                                                                          \
      GpStatus(WINAPI *)(GpLineGradient * brush, const ARGB *colours, const REAL *positions, INT count))               \
    X(GdipFillRectangleI,                                                                                              \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpBrush * brush, INT x, INT y, INT width, INT height))                 \
    X(GdipCreatePathGradientI,                                                                                         \
      GpStatus(WINAPI *)(const GpPoint *points, INT count, GpWrapMode wrap, GpPathGradient **brush))                   \
    X(GdipSetPathGradientCenterPointI, GpStatus(WINAPI *)(GpPathGradient * brush, const GpPoint *point))               \
    X(GdipAddPathEllipseI, GpStatus(WINAPI *)(GpPath * path, INT x, INT y, INT width, INT height))                     \
    X(GdipCreatePathGradientFromPath, GpStatus(WINAPI *)(const GpPath *path, GpPathGradient **brush))                  \
    X(GdipDeleteGraphics, GpStatus(WINAPI *)(GpGraphics * graphics))                                                   \
    X(GdipCreatePen1, GpStatus(WINAPI *)(ARGB colour, REAL width, GpUnit unit, GpPen * *pen))                          \
    X(GdipCreateSolidFill, GpStatus(WINAPI *)(ARGB colour, GpSolidFill * *brush))                                      \
    X(GdipDeleteBrush, GpStatus(WINAPI *)(GpBrush * brush))                                                            \
    X(GdipDrawLines, GpStatus(WINAPI *)(GpGraphics * graphics, GpPen * pen, const GpPointF *points, INT count))        \
    X(GdipSetPenStartCap, GpStatus(WINAPI *)(GpPen * pen, GpLineCap cap))                                              \
    X(GdipSetPenEndCap, GpStatus(WINAPI *)(GpPen * pen, GpLineCap cap))                                                \
    X(GdipCreateFontFromDC, GpStatus(WINAPI *)(HDC dc, GpFont * *font))                                                \
    X(GdipDeleteFont, GpStatus(WINAPI *)(GpFont * font))                                                               \
    X(GdipDrawString, GpStatus(WINAPI *)(GpGraphics * graphics, const WCHAR *text, INT length, const GpFont *font,     \
                                         const GpRectF *layout, const GpStringFormat *format, const GpBrush *brush))   \
    X(GdipMeasureString, GpStatus(WINAPI *)(GpGraphics * graphics, const WCHAR *text, INT length, const GpFont *font,  \
                                            const GpRectF *layout, const GpStringFormat *format, GpRectF *bounds,      \
                                            INT *charactersFitted, INT *linesFilled))                                  \
    X(GdipRotateWorldTransform, GpStatus(WINAPI *)(GpGraphics * graphics, REAL angle, GpMatrixOrder order))            \
    X(GdipTranslateWorldTransform, GpStatus(WINAPI *)(GpGraphics * graphics, REAL dx, REAL dy, GpMatrixOrder order))   \
    X(GdipResetWorldTransform, GpStatus(WINAPI *)(GpGraphics * graphics))                                              \
    X(GdipAddPathArc,                                                                                                  \
      GpStatus(WINAPI *)(GpPath * path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle))    \
    X(GdipCreatePath, GpStatus(WINAPI *)(GpFillMode fill, GpPath * *path))                                             \
    X(GdipClosePathFigure, GpStatus(WINAPI *)(GpPath * path))                                                          \
    X(GdipDeletePath, GpStatus(WINAPI *)(GpPath * path))                                                               \
    X(GdipDrawPath, GpStatus(WINAPI *)(GpGraphics * graphics, GpPen * pen, GpPath * path))                             \
    X(GdipFillPath, GpStatus(WINAPI *)(GpGraphics * graphics, GpBrush * brush, GpPath * path))                         \
    X(GdipFillRectangle,                                                                                               \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpBrush * brush, REAL x, REAL y, REAL width, REAL height))             \
    X(GdipDrawRectangle,                                                                                               \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpPen * pen, REAL x, REAL y, REAL width, REAL height))                 \
    X(GdipSetPenDashStyle, GpStatus(WINAPI *)(GpPen * pen, GpDashStyle style))                                         \
    X(GdipCreateLineBrush, GpStatus(WINAPI *)(const GpPointF *from, const GpPointF *to, ARGB colour1, ARGB colour2,    \
                                              GpWrapMode wrap, GpLineGradient **brush))                                \
    X(GdipDrawEllipse,                                                                                                 \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpPen * pen, REAL x, REAL y, REAL width, REAL height))                 \
    X(GdipFillEllipse,                                                                                                 \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpBrush * brush, REAL x, REAL y, REAL width, REAL height))             \
    X(GdipAddPathLine, GpStatus(WINAPI *)(GpPath * path, REAL x1, REAL y1, REAL x2, REAL y2))                          \
    X(GdipAddPathLine2, GpStatus(WINAPI *)(GpPath * path, const GpPointF *points, INT count))                          \
    X(GdipAddPathPolygon, GpStatus(WINAPI *)(GpPath * path, const GpPointF *points, INT count))                        \
    X(GdipSetClipPath, GpStatus(WINAPI *)(GpGraphics * graphics, GpPath * path, GpCombineMode mode))                   \
    X(GdipSetPathGradientPresetBlend,                                                                                  \
      GpStatus(WINAPI *)(GpPathGradient * brush, const ARGB *colours, const REAL *positions, INT count))               \
    X(GdipDrawLineI, GpStatus(WINAPI *)(GpGraphics * graphics, GpPen * pen, INT x1, INT y1, INT x2, INT y2))           \
    X(GdipDeletePen, GpStatus(WINAPI *)(GpPen * pen))                                                                  \
    X(GdipSaveGraphics, GpStatus(WINAPI *)(GpGraphics * graphics, UINT * state))                                       \
    X(GdipRestoreGraphics, GpStatus(WINAPI *)(GpGraphics * graphics, UINT state))                                      \
    X(GdipSetClipRectI,                                                                                                \
      GpStatus(WINAPI *)(GpGraphics * graphics, INT x, INT y, INT width, INT height, GpCombineMode mode))              \
    X(GdipGetImageGraphicsContext, GpStatus(WINAPI *)(GpImage * image, GpGraphics * *graphics))                        \
    X(GdipCreateBitmapFromScan0,                                                                                       \
      GpStatus(WINAPI *)(INT width, INT height, INT stride, GpPixelFormat format, BYTE * scan0, GpBitmap * *result))   \
    X(GdipDisposeImage, GpStatus(WINAPI *)(GpImage * image))                                                           \
    X(GdipCreateRegionHrgn, GpStatus(WINAPI *)(HRGN region, GpRegion * *result))                                       \
    X(GdipSetClipRegion, GpStatus(WINAPI *)(GpGraphics * graphics, GpRegion * region, GpCombineMode mode))             \
    X(GdipDeleteRegion, GpStatus(WINAPI *)(GpRegion * region))                                                         \
    X(GdipDrawImageRectRect,                                                                                           \
      GpStatus(WINAPI *)(GpGraphics * graphics, GpImage * image, REAL dstX, REAL dstY, REAL dstWidth, REAL dstHeight,  \
                         REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, GpUnit srcUnit,                          \
                         const GpImageAttributes *attributes, GpDrawImageAbort abort, void *abortData))                \
    X(GdipClonePath, GpStatus(WINAPI *)(GpPath * path, GpPath * *clone))                                               \
    X(GdipWidenPath, GpStatus(WINAPI *)(GpPath * path, GpPen * pen, GpMatrix * matrix, REAL flatness))                 \
    X(GdipGetPointCount, GpStatus(WINAPI *)(GpPath * path, INT * count))                                               \
    X(GdipGetPathPoints, GpStatus(WINAPI *)(GpPath * path, GpPointF * points, INT count))                              \
    X(GdipGetPathTypes, GpStatus(WINAPI *)(GpPath * path, BYTE * types, INT count))                                    \
    X(GdipCreatePath2,                                                                                                 \
      GpStatus(WINAPI *)(const GpPointF *points, const BYTE *types, INT count, GpFillMode fill, GpPath **path))        \
    X(GdipCreateMatrix, GpStatus(WINAPI *)(GpMatrix * *matrix))                                                        \
    X(GdipDeleteMatrix, GpStatus(WINAPI *)(GpMatrix * matrix))                                                         \
    X(GdipGetWorldTransform, GpStatus(WINAPI *)(GpGraphics * graphics, GpMatrix * matrix))                             \
    X(GdipGetMatrixElements, GpStatus(WINAPI *)(const GpMatrix *matrix, REAL *elements))

// A named type for a slot's function-pointer type, so it can head a declaration.
template <typename Fn>
using GdiPlusEntry = Fn;
#define OSTREL_GDIPLUS_ENTRY_FIELD(name, ...) GdiPlusEntry<__VA_ARGS__> name;

struct GdiPlusImagingEntries {
    OSTREL_GDIPLUS_IMAGING_ENTRIES(OSTREL_GDIPLUS_ENTRY_FIELD)
};

struct GdiPlusVectorEntries {
    OSTREL_GDIPLUS_VECTOR_ENTRIES(OSTREL_GDIPLUS_ENTRY_FIELD)
};

extern HMODULE gdiPlusModule;                        // 0 while GDIPlus.DLL is not loaded
extern ULONG_PTR gdiPlusToken;                       // non-zero once GDI+ runs
extern GdiplusStartupOutput gdiPlusStartupOutput;    // what GdiplusStartup filled
extern ULONG_PTR gdiPlusHookToken;                   // from NotificationHook
extern GdiPlusImagingEntries gdiPlusImagingEntries;  // images, UI-style elements, page painting, bars
extern GdiPlusVectorEntries gdiPlusVectorEntries;    // gradients and the Graph control

// Starts GDI+ once per process (background thread suppressed, the calling
// thread hooked in its place) and fills both entry tables. Returns
// gdiPlusToken, or 0 when GDI+ is unavailable (a later call tries again).
ULONG_PTR startGdiPlus();
// Shuts GDI+ down, frees the library and clears the token and both tables. Returns 0.
int stopGdiPlus();

// ---- Helpers ------------------------------------------------------------------------

// GetProcAddress with a wide name (one byte per character); 0 when the module
// does not export it.
FARPROC getProcAddressByName(HMODULE module, const wchar_t *name);
// The work area of a monitor (MonitorFromPoint or MonitorFromRect with
// MONITOR_DEFAULTTONEAREST); the system's work area when it cannot be read.
RECT monitorWorkArea(HMONITOR monitor);
