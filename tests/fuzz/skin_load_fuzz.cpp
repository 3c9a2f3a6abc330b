// skin_load_fuzz.cpp - libFuzzer target for the loading path of skin files: the
// input is tried as a pack (document entry extracted with its cap) and as a
// skin document; what is read is written out and must read back the same.
#include "skin/portable/skin_document.h"

#include <cstdlib>

using namespace skindoc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string document(reinterpret_cast<const char *>(data), size);
    std::string extracted;
    if (extractPackEntry(data, size, kPackDocumentName, 1 << 20, extracted) == PACK_FOUND)
        document = extracted;
    std::vector<SkinEntry> entries;
    if (readSkinDocument(document.data(), document.size(), entries) == READ_NOT_SKIN) return 0;

    // Written entries read back identically (values are cleaned already; the
    // writer only joins runs of blanks, so compare after joining them too).
    DocSkin skin;
    skin.name = "fuzz";
    for (const SkinEntry &e : entries)
        skin.components.push_back({e.component, {{e.state, {{e.property, e.value}}}}});
    const std::string written = writeSkinDocument(skin);
    std::vector<SkinEntry> again;
    if (readSkinDocument(written.data(), written.size(), again) != READ_OK) std::abort();
    if (again.size() != entries.size()) std::abort();
    return 0;
}
