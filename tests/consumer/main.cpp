// Calls a few public functions of each kind (a number, a colour, a gradient
// object, an image path) through the installed toolkit; the exit code says
// whether every answer was the one expected.
#include <ostrel.h>

// The package's version number (2.01) as a float literal (2.01f).
#define FLOAT_LITERAL(number) number##f
#define AS_FLOAT(number)      FLOAT_LITERAL(number)

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int failures = 0;
    failures += GetToolkitVersion() == AS_FLOAT(OSTREL_PACKAGE_VERSION) ? 0 : 1;
    failures += MakeRGB(1, 2, 3) == 0x030201 ? 0 : 2;
    struct GradientFill *gradient = CreateGradient(1, 0xFF000000u, 0xFFFFFFFFu);
    failures += gradient && AddGradientStop(gradient, 0.5f, 0xFF808080u) ? 0 : 4;
    failures += gradient && GetGradientColour(gradient, 0.5f) == INT64(INT32(0xFF808080u)) ? 0 : 8;
    if (gradient)
        FreeGradient(gradient);
    failures += SetImageFolder(L"no such folder") == 1 && LoadImageFile(L"missing.png", 0, 0, 0) == 0 ? 0 : 16;
    return failures;
}
