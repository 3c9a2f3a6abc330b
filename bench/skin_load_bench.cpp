// skin_load_bench.cpp - LoadSkin of a pack with 500 properties and 20 images,
// against the bare cost of reading the same pack: libarchive extracting every
// entry plus an expat parse of the document, in the same run.
#include "ostrel.h"
#include "skin/builtin_skins.h"
#include "skin/portable/skin_document.h"
#include "runtime/portable/zip_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring folder;
std::wstring packPath;

// Writes "benchskin.sknz" once: 20 PNG images and a document of 500 properties,
// 20 of them naming the images.
void makePack()
{
    if (!packPath.empty()) return;
    InitialiseToolkit();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"ostrel_skin_bench\\";
    CreateDirectoryW(folder.c_str(), nullptr);

    rt::ZipWriter zip;
    skindoc::DocSkin doc;
    doc.name = L"benchskin";
    const wchar_t *states[] = {L"normal", L"hot", L"pressed", L"disabled", L"selected"};
    for (int c = 0; c < 10; ++c) {
        skindoc::DocComponent component{L"component" + std::to_wstring(c), {}};
        for (const wchar_t *state : states) {
            skindoc::DocState s{state, {}};
            for (int p = 0; p < 10; ++p) {
                const int n = int(doc.components.size() * 50 + component.states.size() * 10 + s.properties.size());
                std::wstring value = n % 25 == 0 ? L"img" + std::to_wstring(n / 25) + L".png"
                                                 : L"top: " + std::to_wstring(n) + L"; left: 2; bottom: 3; right: 4;";
                s.properties.push_back({L"property" + std::to_wstring(p), value});
            }
            component.states.push_back(std::move(s));
        }
        doc.components.push_back(std::move(component));
    }
    for (int i = 0; i < 20; ++i) {
        const EmbeddedImage &png = explorerBarPngImages[i % 12];
        zip.add(L"img" + std::to_wstring(i) + L".png", png.data, png.size);
    }
    const std::string xml = skindoc::writeSkinDocument(doc);
    zip.add(skindoc::kPackDocumentName, xml.data(), xml.size());
    std::vector<unsigned char> bytes;
    zip.finish(bytes);
    packPath = folder + L"benchskin.sknz";
    FILE *f = _wfopen(packPath.c_str(), L"wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    SetSkinFolder(folder.c_str());
}

void XMLCALL countElement(void *user, const XML_Char *, const XML_Char **) { ++*static_cast<long *>(user); }

void SkinLoadBaseline(benchmark::State &state)
{
    makePack();
    for (auto _ : state) {
        archive *a = archive_read_new();
        archive_read_support_format_zip(a);
        archive_read_open_filename_w(a, packPath.c_str(), 65536);
        archive_entry *entry;
        std::vector<char> data, document;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            data.resize(size_t(archive_entry_size(entry)));
            archive_read_data(a, data.data(), data.size());
            if (std::string(archive_entry_pathname(entry)) == "define_skin.xml") document = data;
        }
        archive_read_free(a);
        long elements = 0;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, countElement);
        XML_Parse(parser, document.data(), int(document.size()), XML_TRUE);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
    }
}

void SkinLoadLoadSkin(benchmark::State &state)
{
    makePack();
    for (auto _ : state) {
        const INT_PTR skin = LoadSkin(L"benchskin");
        if (skin <= 0) {
            state.SkipWithError("LoadSkin failed");
            break;
        }
        FreeSkin(skin);
    }
}

}  // namespace

BENCHMARK(SkinLoadBaseline)->Name("SkinLoad/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(SkinLoadLoadSkin)->Name("SkinLoad/LoadSkin")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
