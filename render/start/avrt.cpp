// avrt.cpp - see avrt.h.
#include "render/start/avrt.h"
#include "core/core_seam.h"

HMODULE avrtModule = nullptr;
AvSetMmThreadCharacteristicsFn avSetMmThreadCharacteristicsProc = nullptr;

int loadAvrt()
{
    avrtModule = LoadLibraryW(L"Avrt.dll");
    if (avrtModule)
        avSetMmThreadCharacteristicsProc = reinterpret_cast<AvSetMmThreadCharacteristicsFn>(
            GetProcAddress(avrtModule, "AvSetMmThreadCharacteristicsW"));
    return 0;
}

int unloadAvrt()
{
    if (avrtModule)
        FreeLibrary(avrtModule);
    // A later start must not reach into the released library.
    avrtModule = nullptr;
    avSetMmThreadCharacteristicsProc = nullptr;
    return 0;
}
