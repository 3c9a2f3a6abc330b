// Decoding PNG and JPEG images of 1024 x 1024 and 4096 x 4096: the library's
// own decode of the file's bytes into a plain buffer (the baseline: libpng's
// simplified read into BGRA, libjpeg-turbo into BGRX) against the runtime
// layer's decodeImage of the same bytes into a 32-bit DIB section, straight
// and premultiplied. Each decode yields a new picture, so both sides write
// into freshly allocated memory every time (first writes to new pages are a
// large part of the cost), and neither clears it first.
#include "runtime/image.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A picture with gradients, noise and varying alpha, so that the files
// compress like real images rather than like flat fills.
std::vector<unsigned char> picture(int size, bool withAlpha)
{
    const int channels = withAlpha ? 4 : 3;
    std::vector<unsigned char> pixels(std::size_t(size) * size * channels);
    std::uint32_t noise = 12345;
    // Maps the size onto 256 steps, so a gradient spans one byte: at 1024 the scale is 4 and x
    // 1023 gives 255. A size below 256 would make the scale 0 and the divisions below would fail.
    const int scale = size / 256;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Unsigned arithmetic wraps by definition, and the fixed seed makes every run encode
            // the same picture.
            noise = noise * 1103515245u + 12345u;
            unsigned char *p = &pixels[(std::size_t(y) * size + x) * channels];
            p[0] = static_cast<unsigned char>(x / scale);
            p[1] = static_cast<unsigned char>(y / scale);
            // Takes bits 16 to 19 of the generator, since its low bits repeat after short cycles.
            // The sum can reach 255 + 15 = 270, which the cast wraps to 14.
            p[2] = static_cast<unsigned char>((x + y) / (2 * scale) + ((noise >> 16) & 15));
            // x ^ y stays below the size, so the halved term is at most 127 and alpha runs from
            // 128 to 255: no pixel is fully transparent.
            if (withAlpha)
                p[3] = static_cast<unsigned char>(255 - ((x ^ y) / scale) / 2);
        }
    return pixels;
}

// Encodes the picture on the first call for a size and returns the kept copy afterwards. The
// reference stays valid because the files are static.
const Bytes &pngFile(int size)
{
    static Bytes files[2];
    // Slot 1 is for 4096 and slot 0 for any other size, so a third size would get the file of
    // whichever one filled slot 0 first.
    Bytes &file = files[size == 4096];
    if (file.empty()) {
        std::vector<unsigned char> rgba = picture(size, true);
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png.width = png_uint_32(size);
        png.height = png_uint_32(size);
        png.format = PNG_FORMAT_RGBA;
        png_alloc_size_t bytes = 0;
        // With a null buffer libpng only reports the size needed; the second call writes the file
        // and sets bytes to the length used. The row stride of 0 means tightly packed rows.
        png_image_write_to_memory(&png, nullptr, &bytes, 0, rgba.data(), 0, nullptr);
        file.resize(bytes);
        png_image_write_to_memory(&png, file.data(), &bytes, 0, rgba.data(), 0, nullptr);
        file.resize(bytes);
    }
    return file;
}

const Bytes &jpegFile(int size)
{
    static Bytes files[2];
    Bytes &file = files[size == 4096];
    if (file.empty()) {
        std::vector<unsigned char> rgb = picture(size, false);
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        // Starting from null and 0 makes libjpeg allocate the output itself and grow it as needed.
        unsigned char *out = nullptr;
        unsigned long outSize = 0;
        jpeg_mem_dest(&info, &out, &outSize);
        info.image_width = JDIMENSION(size);
        info.image_height = JDIMENSION(size);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that is set first; the quality comes after, as
        // this call would overwrite it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = &rgb[std::size_t(info.next_scanline) * size * 3];
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // out and outSize are final only after jpeg_finish_compress. Destroying the compressor
        // does not release this buffer, hence the separate free.
        file.assign(out, out + outSize);
        jpeg_destroy_compress(&info);
        std::free(out);
    }
    return file;
}

// Fetching the file before the loop keeps the encoding out of the measured time.
void pngBaseline(benchmark::State &state, int size)
{
    const Bytes &file = pngFile(size);
    for (auto _ : state) {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
            state.SkipWithError("libpng could not read the file");
            break;
        }
        // Set after the header is read, because that step fills in the file's own format, and
        // before PNG_IMAGE_SIZE, which depends on it.
        png.format = PNG_FORMAT_BGRA;
        // A plain new[] leaves the bytes unset; std::make_unique would zero them and add that cost
        // to the baseline.
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[PNG_IMAGE_SIZE(png)]);
        if (!png_image_finish_read(&png, nullptr, pixels.get(), 0, nullptr)) {
            state.SkipWithError("libpng could not decode the file");
            break;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
}

void jpegBaseline(benchmark::State &state, int size)
{
    const Bytes &file = jpegFile(size);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The standard handler ends the process on a fatal error, so this loop has no skip branch
        // like the PNG one.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header chooses a default output colour space, so the override belongs between
        // it and jpeg_start_decompress.
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        const std::size_t stride = std::size_t(info.output_width) * 4;
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * info.output_height]);
        JSAMPROW rows[16];
        while (info.output_scanline < info.output_height) {
            // Caps the last batch at the rows left. The library may deliver fewer rows than asked,
            // so the pointers are rebuilt each time from output_scanline, which it advances.
            JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels.get() + (info.output_scanline + i) * stride;
            jpeg_read_scanlines(&info, rows, count);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// The caller's file argument is evaluated before the loop, so a first-time encoding is not timed.
// Freeing the image inside the loop matches the baselines, whose buffers are also released in each
// iteration.
void runtimeDecode(benchmark::State &state, const Bytes &file, unsigned flags)
{
    for (auto _ : state) {
        rt::Image *image = rt::decodeImage(file.data(), file.size(), flags);
        if (!image) {
            state.SkipWithError("the runtime could not decode the file");
            break;
        }
        benchmark::DoNotOptimize(image->bits);
        rt::freeImage(image);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Seven repetitions each, reported as median and minimum: other work on
    // the machine only ever adds time, so the minima compare the code itself.
    for (int size : {1024, 4096}) {
        const std::string png = "PngDecode" + std::to_string(size) + "/";
        const std::string jpeg = "JpegDecode" + std::to_string(size) + "/";
        // The lambdas capture size by value because they run only after this loop has ended.
        std::vector<benchmark::internal::Benchmark *> runs = {
            benchmark::RegisterBenchmark((png + "Baseline").c_str(), pngBaseline, size),
            benchmark::RegisterBenchmark(
                (png + "Straight").c_str(),
                [size](benchmark::State &s) { runtimeDecode(s, pngFile(size), rt::ImageStraightAlpha); }),
            benchmark::RegisterBenchmark(
                (png + "Premultiplied").c_str(),
                [size](benchmark::State &s) { runtimeDecode(s, pngFile(size), rt::ImagePremultiplied); }),
            benchmark::RegisterBenchmark((jpeg + "Baseline").c_str(), jpegBaseline, size),
            benchmark::RegisterBenchmark(
                (jpeg + "Straight").c_str(),
                [size](benchmark::State &s) { runtimeDecode(s, jpegFile(size), rt::ImageStraightAlpha); }),
            benchmark::RegisterBenchmark(
                (jpeg + "Premultiplied").c_str(),
                [size](benchmark::State &s) { runtimeDecode(s, jpegFile(size), rt::ImagePremultiplied); }),
        };
        for (benchmark::internal::Benchmark *b : runs) {
            b->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
            // The function receives one value per repetition, so this is the smallest of seven.
            b->ComputeStatistics("min",
                                 [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
            // Fixes the large pictures, with sixteen times the pixels, at two decodes per
            // repetition instead of letting the library choose a count.
            if (size == 4096)
                b->Iterations(2);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
