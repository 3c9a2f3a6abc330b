// Decoding a 1024 x 1024 PNG file with alpha: libpng's simplified read API on
// its own (the baseline) against the runtime layer's loader, which reads the
// same file into a 32-bit DIB section. Each decode yields a new picture, so
// the baseline, too, decodes into freshly allocated memory every time: first
// writes to new pages are a large part of the cost under Wine, and a reused
// buffer would leave them out of one side only.
#include "runtime/files.h"
#include "runtime/image.h"
#include <benchmark/benchmark.h>
#include <png.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A picture with gradients and some noise, so the file compresses like a
// real image rather than like a flat fill.
const std::wstring &pngFile()
{
    static const std::wstring path = [] {
        const int size = 1024;
        std::vector<unsigned char> rgba(std::size_t(size) * size * 4);
        std::uint32_t noise = 12345;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                noise = noise * 1103515245u + 12345u;
                unsigned char *p = &rgba[(std::size_t(y) * size + x) * 4];
                p[0] = static_cast<unsigned char>(x / 4);
                p[1] = static_cast<unsigned char>(y / 4);
                p[2] = static_cast<unsigned char>((x + y) / 8 + ((noise >> 16) & 15));
                p[3] = static_cast<unsigned char>(255 - (x ^ y) / 8);
            }
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png.width = size;
        png.height = size;
        png.format = PNG_FORMAT_RGBA;
        png_alloc_size_t bytes = 0;
        png_image_write_to_memory(&png, nullptr, &bytes, 0, rgba.data(), 0, nullptr);
        std::vector<unsigned char> out(bytes);
        png_image_write_to_memory(&png, out.data(), &bytes, 0, rgba.data(), 0, nullptr);
        std::wstring file = rt::createTempFile();
        rt::writeWholeFile(file, out.data(), bytes);
        return file;
    }();
    return path;
}

std::string narrowPath(const std::wstring &path)
{
    char buffer[MAX_PATH * 3];
    int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return n > 0 ? std::string(buffer) : std::string();
}

void pngDecodeBaseline(benchmark::State &state)
{
    const std::string path = narrowPath(pngFile());
    for (auto _ : state) {
        std::vector<unsigned char> pixels(std::size_t(1024) * 1024 * 4);
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, path.c_str())) {
            state.SkipWithError("libpng could not open the file");
            break;
        }
        png.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
            state.SkipWithError("libpng could not decode the file");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

void pngDecodeRuntime(benchmark::State &state)
{
    const std::wstring &path = pngFile();
    for (auto _ : state) {
        rt::Image *image = rt::loadImage(path.c_str());
        if (!image) {
            state.SkipWithError("the runtime could not decode the file");
            break;
        }
        benchmark::DoNotOptimize(image->bits);
        rt::freeImage(image);
    }
}

} // namespace

BENCHMARK(pngDecodeBaseline)->Name("PngDecode/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(pngDecodeRuntime)->Name("PngDecode/Runtime")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rt::deleteFile(pngFile());
    return 0;
}
