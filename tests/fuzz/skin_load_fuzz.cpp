// skin_load_fuzz.cpp - libFuzzer target for the loading path of skin files: the
// input is tried as a pack (document entry extracted with its cap) and as a
// skin document; what is read is written out and must read back the same.
#include "skin/portable/skin_document.h"

#include <cstdint>
#include <cstdlib>

using namespace skindoc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> document(data, data + size);
    std::vector<unsigned char> extracted;
    if (extractPackDocument(data, size, extracted)) document.swap(extracted);
    std::vector<SkinEntry> entries;
    if (readSkinDocument(document.data(), document.size(), entries) == READ_NOT_SKIN) return 0;

    // What was read writes out as a document that reads back with as many
    // properties, each under the same names.
    DocSkin skin;
    skin.name = L"fuzz";
    for (const SkinEntry &e : entries)
        skin.components.push_back({e.component, {{e.state, {{e.property, e.value}}}}});
    const std::string written = writeSkinDocument(skin);
    std::vector<SkinEntry> again;
    if (readSkinDocument(written.data(), written.size(), again) != READ_OK || again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].property != entries[i].property || again[i].state != entries[i].state) std::abort();
    return 0;
}
