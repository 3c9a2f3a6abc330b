// rebar_layout_fuzz.cpp - libFuzzer target for rebar layout files, which are
// outside input. A layout that is read carries only allowed style bits and
// clamped widths, no more bands than the cap, may be saved again, and writing
// it and reading the result back gives the same bands.
#include "rebars/portable/rebar_layout_file.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<RebarLayoutBand> bands;
    if (!readRebarLayout(data, size, bands)) {
        if (!bands.empty())
            std::abort();
        return 0;
    }
    if (bands.size() > maxRebarLayoutBands || !isSavableRebarLayout(bands))
        std::abort();
    for (const RebarLayoutBand &band : bands)
        if ((band.style & ~allowedRebarLayoutStyles) || band.cx < 0 || band.cx > maxRebarBandWidth)
            std::abort();
    std::string again = writeRebarLayout(bands);
    std::vector<RebarLayoutBand> reread;
    if (!readRebarLayout(again.data(), again.size(), reread) || reread.size() != bands.size())
        std::abort();
    for (size_t i = 0; i < bands.size(); ++i)
        if (reread[i].id != bands[i].id || reread[i].cx != bands[i].cx || reread[i].style != bands[i].style)
            std::abort();
    return 0;
}
