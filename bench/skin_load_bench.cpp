// skin_load_bench.cpp - loading and saving skins, each against the bare work on
// the same files in the same run:
//  SkinLoad    LoadSkin of a pack with 500 properties and 20 PNG images, against
//              libarchive extracting every entry, one expat parse of the
//              document and libpng decoding each image into memory; and, to
//              read that figure by, the 20 images made as the runtime makes
//              them (one DIB section each). LoadSkin loads and frees the skin;
//              LoadOnly times the load alone, FreeOnly the FreeSkin alone;
//  SkinFolder  the same skin as a folder ("x\x.skn" with the images as files),
//              against reading the document and the images, one expat parse
//              and libpng decoding each image; LoadSkin and LoadOnly as above;
//  SkinSave    SaveSkin of the pack-loaded skin to a new pack, against
//              libarchive writing the same entries to a new pack file; and, to
//              read that figure by, the bytes of that pack written as every
//              file of the toolkit is (DurableWrite: a temporary flushed to the
//              drive and renamed over the target);
//  SkinScale   LoadSkin of one state with 8,000 properties (the baseline) and
//              with 16,000: look-ups that grow with the list give 2x, walks
//              from the start of the list for every property give about 4x.
//  StyleFont, StyleGradient
//              SetSkinProperty of a value whose "font" (or "gradient") item
//              holds 1,000 parameters (the baseline), 4,000 and 16,000: a
//              linear reading gives 4x and 16x, one that splits the item again
//              for every parameter about 16x and 256x.
#include "ostrel.h"
#include "skin/builtin_skins.h"
#include "skin/portable/skin_document.h"
#include "runtime/files.h"
#include "runtime/image.h"
#include "runtime/portable/zip_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <expat.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int imageCount = 20;
std::wstring folder;       // the skin folder, ending in "\"
std::string packDocument;  // the document of the pack and folder skins
INT_PTR loadedPack = 0;    // the pack skin, loaded once for SkinSave

std::wstring imageName(int i)
{
    return L"img" + std::to_wstring(i) + L".png";
}
const EmbeddedImage &imageData(int i)
{
    return explorerBarPngImages[i % 12];
}

void writeFile(const std::wstring &path, const void *data, size_t size)
{
    FILE *f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return;
    fwrite(data, 1, size, f);
    fclose(f);
}

std::vector<char> readFile(const std::wstring &path)
{
    std::vector<char> bytes;
    FILE *f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    fseek(f, 0, SEEK_END);
    bytes.resize(size_t(ftell(f)));
    fseek(f, 0, SEEK_SET);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    return bytes;
}

// 500 properties in 10 components of 5 states; every 25th names one of the images.
std::string benchDocument()
{
    skindoc::DocSkin doc;
    doc.name = L"benchskin";
    const wchar_t *states[] = {L"normal", L"hot", L"pressed", L"disabled", L"selected"};
    int n = 0;
    for (int c = 0; c < 10; ++c) {
        skindoc::DocComponent component{L"component" + std::to_wstring(c), {}};
        for (const wchar_t *state : states) {
            skindoc::DocState s{state, {}};
            for (int p = 0; p < 10; ++p, ++n) {
                std::wstring value = n % 25 == 0 ? imageName(n / 25)
                                                 : L"top: " + std::to_wstring(n) + L"; left: 2; bottom: 3; right: 4;";
                s.properties.push_back({L"property" + std::to_wstring(p), value});
            }
            component.states.push_back(std::move(s));
        }
        doc.components.push_back(std::move(component));
    }
    return skindoc::writeSkinDocument(doc);
}

// One state holding `count` properties, none naming a file.
std::string scaleDocument(int count)
{
    skindoc::DocSkin doc;
    doc.name = L"scale";
    skindoc::DocState state{L"normal", {}};
    for (int p = 0; p < count; ++p)
        state.properties.push_back({L"property" + std::to_wstring(p), L"top: " + std::to_wstring(p) + L"; left: 2;"});
    doc.components.push_back({L"component", {std::move(state)}});
    return skindoc::writeSkinDocument(doc);
}

// Writes the skins once into a folder of the temporary folder and makes it the
// skin folder: "benchskin.sknz", "benchfolder\benchfolder.skn" with the images
// beside it, and "scale8000.skn", "scale16000.skn".
void makeSkins()
{
    if (!folder.empty())
        return;
    InitialiseToolkit();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"ostrel_skin_bench\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    packDocument = benchDocument();

    rt::ZipWriter zip;
    for (int i = 0; i < imageCount; ++i)
        zip.add(imageName(i), imageData(i).data, imageData(i).size);
    zip.add(skindoc::kPackDocumentName, packDocument.data(), packDocument.size());
    std::vector<unsigned char> pack;
    zip.finish(pack);
    writeFile(folder + L"benchskin.sknz", pack.data(), pack.size());

    const std::wstring skinDir = folder + L"benchfolder\\";
    CreateDirectoryW(skinDir.c_str(), nullptr);
    for (int i = 0; i < imageCount; ++i)
        writeFile(skinDir + imageName(i), imageData(i).data, imageData(i).size);
    writeFile(skinDir + L"benchfolder.skn", packDocument.data(), packDocument.size());

    for (int count : {8000, 16000}) {
        const std::string document = scaleDocument(count);
        writeFile(folder + L"scale" + std::to_wstring(count) + L".skn", document.data(), document.size());
    }
    SetSkinFolder(folder.c_str());
}

// ---- The bare work -----------------------------------------------------------------

void XMLCALL countElement(void *user, const XML_Char *, const XML_Char **)
{
    ++*static_cast<long *>(user);
}

long parseDocument(const std::vector<char> &document)
{
    long elements = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &elements);
    XML_SetStartElementHandler(parser, countElement);
    XML_Parse(parser, document.data(), int(document.size()), XML_TRUE);
    XML_ParserFree(parser);
    return elements;
}

// libpng's simplified read into a 32-bit buffer; false when it fails.
bool decodePng(const std::vector<char> &file)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size()))
        return false;
    png.format = PNG_FORMAT_BGRA;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[PNG_IMAGE_SIZE(png)]);
    const bool ok = png_image_finish_read(&png, nullptr, pixels.get(), 0, nullptr) != 0;
    benchmark::DoNotOptimize(pixels.get());
    return ok;
}

void SkinLoadBaseline(benchmark::State &state)
{
    makeSkins();
    const std::wstring path = folder + L"benchskin.sknz";
    for (auto _ : state) {
        archive *a = archive_read_new();
        archive_read_support_format_zip(a);
        archive_read_open_filename_w(a, path.c_str(), 65536);
        archive_entry *entry;
        std::vector<std::vector<char>> images;
        std::vector<char> document;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            std::vector<char> data(size_t(archive_entry_size(entry)));
            archive_read_data(a, data.data(), data.size());
            if (std::strcmp(archive_entry_pathname(entry), "define_skin.xml") == 0)
                document.swap(data);
            else
                images.push_back(std::move(data));
        }
        archive_read_free(a);
        benchmark::DoNotOptimize(parseDocument(document));
        for (const std::vector<char> &image : images)
            if (!decodePng(image)) {
                state.SkipWithError("libpng could not decode an image");
                return;
            }
    }
}

void SkinFolderBaseline(benchmark::State &state)
{
    makeSkins();
    const std::wstring skinDir = folder + L"benchfolder\\";
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseDocument(readFile(skinDir + L"benchfolder.skn")));
        for (int i = 0; i < imageCount; ++i)
            if (!decodePng(readFile(skinDir + imageName(i)))) {
                state.SkipWithError("libpng could not decode an image");
                return;
            }
    }
}

void SkinSaveBaseline(benchmark::State &state)
{
    makeSkins();
    // Each pack goes to a file made new, removed after the timing. Written
    // over one path again and again, every pack truncated a file whose pages
    // the system could still be writing out (a flush to disk of the benchmarks
    // that save durably writes them), and the truncation waited for the disk:
    // two runs of the same code differed by more than ten times.
    std::vector<std::wstring> written;
    for (auto _ : state) {
        const std::wstring path = folder + L"baseline" + std::to_wstring(written.size()) + L".sknz";
        archive *a = archive_write_new();
        archive_write_set_format_zip(a);
        archive_write_zip_set_compression_deflate(a);
        archive_write_set_options(a, "zip:compression-level=6");
        archive_write_open_filename_w(a, path.c_str());
        auto add = [&](const char *name, const void *data, size_t size) {
            archive_entry *entry = archive_entry_new();
            archive_entry_set_pathname(entry, name);
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, la_int64_t(size));
            archive_write_header(a, entry);
            archive_write_data(a, data, size);
            archive_entry_free(entry);
        };
        for (int i = 0; i < imageCount; ++i)
            add(("img" + std::to_string(i) + ".png").c_str(), imageData(i).data, imageData(i).size);
        add("define_skin.xml", packDocument.data(), packDocument.size());
        archive_write_close(a);
        archive_write_free(a);
        written.push_back(path);
    }
    for (const std::wstring &path : written)
        DeleteFileW(path.c_str());
}

// ---- The toolkit ---------------------------------------------------------------------

// The part of LoadSkin that is the runtime's image model: each image decoded
// into a DIB section of its own and freed again. Fresh pixel pages cost a page
// fault each on first touch, which a heap buffer reused by libpng never meets.
void SkinLoadImages(benchmark::State &state)
{
    makeSkins();
    for (auto _ : state)
        for (int i = 0; i < imageCount; ++i) {
            rt::Image *image = rt::decodeImage(imageData(i).data, imageData(i).size);
            if (!image) {
                state.SkipWithError("the runtime could not decode an image");
                return;
            }
            rt::freeImage(image);
        }
}

void loadAndFree(benchmark::State &state, const wchar_t *name)
{
    makeSkins();
    for (auto _ : state) {
        const INT_PTR skin = LoadSkin(name);
        if (skin <= 0) {
            state.SkipWithError("LoadSkin failed");
            break;
        }
        FreeSkin(skin);
    }
}

// LoadSkin alone: the skin is freed outside the timed part. Releasing pixel
// pages that were written costs far more here than making them, and the
// baselines never release anything but heap blocks.
void loadOnly(benchmark::State &state, const wchar_t *name)
{
    makeSkins();
    for (auto _ : state) {
        const INT_PTR skin = LoadSkin(name);
        if (skin <= 0) {
            state.SkipWithError("LoadSkin failed");
            break;
        }
        state.PauseTiming();
        FreeSkin(skin);
        state.ResumeTiming();
    }
}

// FreeSkin alone: the skin is loaded outside the timed part. Read against
// LoadOnly of the same skin: freeing a skin should cost a small part of
// loading it.
void freeOnly(benchmark::State &state, const wchar_t *name)
{
    makeSkins();
    for (auto _ : state) {
        state.PauseTiming();
        const INT_PTR skin = LoadSkin(name);
        state.ResumeTiming();
        if (skin <= 0) {
            state.SkipWithError("LoadSkin failed");
            break;
        }
        FreeSkin(skin);
    }
}

void SkinSaveDurableWrite(benchmark::State &state)
{
    makeSkins();
    const std::vector<char> pack = readFile(folder + L"benchskin.sknz");
    const std::wstring path = folder + L"durable.sknz";
    for (auto _ : state)
        if (!rt::writeWholeFile(path, pack.data(), pack.size())) {
            state.SkipWithError("the write failed");
            break;
        }
}

void SkinSaveSaveSkin(benchmark::State &state)
{
    makeSkins();
    if (!loadedPack)
        loadedPack = LoadSkin(L"benchskin");
    for (auto _ : state)
        if (SaveSkin(loadedPack, L"savedbench", SKINSAVE_PACK) != 1) {
            state.SkipWithError("SaveSkin failed");
            break;
        }
}

// "font: face, 8, bold, bold, ..." or "gradient: vertical, #102030, #405060,
// 0.0001, #708090, 0.0002, ...", `count` parameters in all.
std::wstring longItem(bool font, int count)
{
    std::wstring value = font ? L"font: tahoma, 8" : L"gradient: vertical, #102030, #405060";
    for (int n = font ? 2 : 3; n < count; ++n) {
        if (font)
            value += L", bold";
        else if (n % 2)
            value += L", 0." + std::to_wstring(100000 + n).substr(1);
        else
            value += L", #708090";
    }
    return value + L";";
}

void styleItem(benchmark::State &state, bool font, int count)
{
    makeSkins();
    const INT_PTR skin = CreateSkin(L"styleitems");
    SetSkinAutoUpdate(skin, 0);
    const std::wstring value = longItem(font, count);
    for (auto _ : state)
        if (SetSkinProperty(skin, L"buttonex", L"normal", L"background", value.c_str()) != 1) {
            state.SkipWithError("SetSkinProperty failed");
            break;
        }
    FreeSkin(skin);
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<benchmark::internal::Benchmark *> runs = {
        benchmark::RegisterBenchmark("SkinLoad/Baseline", SkinLoadBaseline),
        benchmark::RegisterBenchmark("SkinLoad/LoadSkin", loadAndFree, L"benchskin"),
        benchmark::RegisterBenchmark("SkinLoad/LoadOnly", loadOnly, L"benchskin"),
        benchmark::RegisterBenchmark("SkinLoad/FreeOnly", freeOnly, L"benchskin"),
        benchmark::RegisterBenchmark("SkinLoad/RuntimeImages", SkinLoadImages),
        benchmark::RegisterBenchmark("SkinFolder/Baseline", SkinFolderBaseline),
        benchmark::RegisterBenchmark("SkinFolder/LoadSkin", loadAndFree, L"benchfolder"),
        benchmark::RegisterBenchmark("SkinFolder/LoadOnly", loadOnly, L"benchfolder"),
        benchmark::RegisterBenchmark("SkinSave/Baseline", SkinSaveBaseline),
        benchmark::RegisterBenchmark("SkinSave/SaveSkin", SkinSaveSaveSkin),
        benchmark::RegisterBenchmark("SkinSave/DurableWrite", SkinSaveDurableWrite),
        benchmark::RegisterBenchmark("SkinScale/Baseline", loadAndFree, L"scale8000"),
        benchmark::RegisterBenchmark("SkinScale/Properties16000", loadAndFree, L"scale16000"),
        benchmark::RegisterBenchmark("StyleFont/Baseline", styleItem, true, 1000),
        benchmark::RegisterBenchmark("StyleFont/Params4000", styleItem, true, 4000),
        benchmark::RegisterBenchmark("StyleFont/Params16000", styleItem, true, 16000),
        benchmark::RegisterBenchmark("StyleGradient/Baseline", styleItem, false, 1000),
        benchmark::RegisterBenchmark("StyleGradient/Params4000", styleItem, false, 4000),
        benchmark::RegisterBenchmark("StyleGradient/Params16000", styleItem, false, 16000),
    };
    // Five repetitions each, reported as median and minimum: other work on the
    // machine only ever adds time, so the minima compare the code itself.
    for (benchmark::internal::Benchmark *b : runs) {
        b->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
        b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
