// palette_tables.h - the default colours of the three UI-style palettes, as
// generated into palette_tables.cpp. initialiseColourTables copies them into the
// palette arrays; roles missing from a table stay 0 in every column.
#pragma once
#include <cstdint>

struct PaletteDefaultRow4 {
    int role;
    uint32_t cells[4];  // blue, olive, silver, grey
};
struct PaletteDefaultRow3 {
    int role;
    uint32_t cells[3];  // blue, silver, grey
};

extern const PaletteDefaultRow4 whidbeyDefaultColours[];
extern const int whidbeyDefaultColoursCount;
extern const PaletteDefaultRow4 office2003DefaultColours[];
extern const int office2003DefaultColoursCount;
extern const PaletteDefaultRow3 office2007DefaultColours[];
extern const int office2007DefaultColoursCount;

// FNV-1a (32-bit) over the role and the cells of every row, little-endian,
// Whidbey then Office 2003 then Office 2007: what the generator wrote.
extern const uint32_t paletteDefaultsChecksum;
