/*
 * Picks a decoder by the leading signature bytes, decodes PNG with libpng and JPEG with libjpeg
 * into a malloc'd straight-alpha RGBA buffer, and copies that into a premultiplied ARGB image.
 * Each decoder checks the size from the header before allocating pixels and returns an empty
 * buffer on failure, which toImage turns into a null image.
 */
#include "ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace
{
// Decoded pixels as 8-bit R, G, B, A rows, straight (not premultiplied) alpha.
struct RgbaPixels
{
    unsigned char* bytes = nullptr; // malloc'd; freed by the caller
    int width = 0;
    int height = 0;
};

bool startsWith (const unsigned char* data, size_t size, const char* magic, size_t magicSize)
{
    return size >= magicSize && std::memcmp (data, magic, magicSize) == 0;
}

// Both sides must lie in 1 to maxSide, so the largest buffer is 4096 × 4096 × 4 = 64 MiB and the
// byte counts below stay well inside their types.
bool acceptableSize (unsigned long width, unsigned long height)
{
    return width > 0 && height > 0 && width <= (unsigned long) ImageDecoder::maxSide
        && height <= (unsigned long) ImageDecoder::maxSide;
}

RgbaPixels decodePng (const unsigned char* data, size_t size)
{
    // libpng's simplified reader catches its own errors and reports them as 0.
    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    // The size comes from the header, so an oversized picture is refused before any pixel memory
    // is allocated.
    if (! acceptableSize (png.width, png.height))
    {
        png_image_free (&png);
        return {};
    }

    png.format = PNG_FORMAT_RGBA;
    auto* bytes = static_cast<unsigned char*> (std::malloc (PNG_IMAGE_SIZE (png)));

    // A row stride of 0 asks libpng for tightly packed rows; on failure both the buffer and the
    // reader state are released.
    if (bytes == nullptr || png_image_finish_read (&png, nullptr, bytes, 0, nullptr) == 0)
    {
        std::free (bytes);
        png_image_free (&png);
        return {};
    }

    return { bytes, (int) png.width, (int) png.height };
}

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to decodeJpeg, which has no C++ objects to skip over.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFail (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

void jpegQuiet (j_common_ptr) {}

RgbaPixels decodeJpeg (const unsigned char* data, size_t size)
{
    jpeg_decompress_struct jpeg;
    JpegErrors errors;
    // volatile keeps these pointers' latest values valid after longjmp lands in the setjmp branch,
    // so that branch frees whatever had been allocated.
    unsigned char* volatile bytes = nullptr;
    unsigned char* volatile row = nullptr;

    jpeg.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.output_message = jpegQuiet;

    // setjmp returns nonzero when jpegFail jumps back, from inside libjpeg or from the checks
    // below.
    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&jpeg);
        std::free (bytes);
        std::free (row);
        return {};
    }

    jpeg_create_decompress (&jpeg);
    jpeg_mem_src (&jpeg, data, (unsigned long) size);
    jpeg_read_header (&jpeg, TRUE);

    if (! acceptableSize (jpeg.image_width, jpeg.image_height))
    {
        jpeg_destroy_decompress (&jpeg);
        return {};
    }

    // RGB output makes libjpeg convert greyscale or YCbCr to three bytes per pixel; any other
    // component count is refused just below.
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress (&jpeg);

    const auto width = (size_t) jpeg.output_width;
    const auto height = (size_t) jpeg.output_height;
    bytes = static_cast<unsigned char*> (std::malloc (width * height * 4));
    row = static_cast<unsigned char*> (std::malloc (width * 3));

    // A failed allocation takes the same jump as a library error, so all cleanup happens in the
    // setjmp branch.
    if (bytes == nullptr || row == nullptr || jpeg.output_components != 3)
        jpegFail (reinterpret_cast<j_common_ptr> (&jpeg));

    while (jpeg.output_scanline < jpeg.output_height)
    {
        const auto y = (size_t) jpeg.output_scanline;
        JSAMPROW rows[] = { row };

        if (jpeg_read_scanlines (&jpeg, rows, 1) != 1)
            jpegFail (reinterpret_cast<j_common_ptr> (&jpeg));

        // Each RGB triple becomes RGBA with alpha 255; pixel x = 2 of row y = 1 in a 10-wide
        // picture lands at byte (1 × 10 + 2) × 4 = 48.
        for (size_t x = 0; x < width; ++x)
        {
            auto* out = bytes + (y * width + x) * 4;
            std::memcpy (out, row + x * 3, 3);
            out[3] = 255;
        }
    }

    jpeg_finish_decompress (&jpeg);

    // Damaged or cut-short data is only warned about (the missing part comes
    // out grey); such a picture is not shown.
    const bool damaged = errors.manager.num_warnings > 0;
    jpeg_destroy_decompress (&jpeg);
    std::free (row);

    if (damaged)
    {
        std::free (bytes);
        return {};
    }

    return { bytes, (int) width, (int) height };
}

juce::Image toImage (RgbaPixels pixels)
{
    if (pixels.bytes == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
    {
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* in = pixels.bytes + (size_t) y * (size_t) pixels.width * 4;

            for (int x = 0; x < pixels.width; ++x, in += 4)
            {
                auto* out = reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y));
                // The straight alpha is premultiplied, so RGBA (200, 100, 0, 128) is stored as
                // about (100, 50, 0) with alpha 128.
                out->setARGB (in[3], in[0], in[1], in[2]);
                out->premultiply();
            }
        }
    }

    std::free (pixels.bytes);
    return image;
}
} // namespace

juce::Image ImageDecoder::decode (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (bytes == nullptr || size == 0)
        return {};

    if (startsWith (bytes, size, "\x89PNG\r\n\x1a\n", 8))
        return toImage (decodePng (bytes, size));

    if (startsWith (bytes, size, "\xff\xd8\xff", 3))
        return toImage (decodeJpeg (bytes, size));

    return {};
}
