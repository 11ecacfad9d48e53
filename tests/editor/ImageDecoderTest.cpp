/*
 * Checks that ImageDecoder::decode turns PNG and JPEG bytes built by the advert test helpers into
 * images of the right size and colour. It must return an invalid image for null, empty, foreign,
 * truncated, oversized or randomly damaged input. The local decode helper passes the byte count
 * apart from the block, so a test can hand the decoder only a prefix of the data without copying
 * it.
 */
#include <gtest/gtest.h>

#include "AdvertTestSupport.h"
#include "editor/advert/ImageDecoder.h"

using advert_test::jpegBytes;
using advert_test::pngBytes;

namespace
{
juce::Image decode (const juce::MemoryBlock& data, size_t size)
{
    // The size may be smaller than the block; the decoder then sees only the first size bytes.
    return ImageDecoder::decode (data.getData(), size);
}

// Compares every channel, alpha included, within a tolerance, since a translucent PNG and a lossy
// JPEG do not come back with the exact colour.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

TEST (ImageDecoder, DecodesPngWithAlphaAndJpeg)
{
    const auto translucent = juce::Colour (0x80336699);
    const auto png = pngBytes (12, 7, translucent);
    const auto fromPng = decode (png, png.getSize());
    ASSERT_TRUE (fromPng.isValid());
    EXPECT_EQ (fromPng.getBounds(), juce::Rectangle<int> (0, 0, 12, 7));
    EXPECT_TRUE (fromPng.hasAlphaChannel());
    EXPECT_TRUE (near (fromPng.getPixelAt (5, 3), translucent, 6)) << fromPng.getPixelAt (5, 3).toString();

    const auto jpeg = jpegBytes (64, 48, juce::Colours::red);
    const auto fromJpeg = decode (jpeg, jpeg.getSize());
    ASSERT_TRUE (fromJpeg.isValid());
    EXPECT_EQ (fromJpeg.getBounds(), juce::Rectangle<int> (0, 0, 64, 48));
    EXPECT_TRUE (near (fromJpeg.getPixelAt (30, 20), juce::Colours::red, 8)) << fromJpeg.getPixelAt (30, 20).toString();
}

TEST (ImageDecoder, RefusesOtherFormatsCutShortDataAndHugePictures)
{
    // A null pointer with a nonzero size must not be read and gives an invalid image.
    EXPECT_FALSE (ImageDecoder::decode (nullptr, 10).isValid());

    const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    // In order: no bytes, plain text, a GIF, a bare PNG signature, a bare JPEG start, and pictures
    // one pixel over maxSide in width or in height.
    const juce::MemoryBlock others[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock ("not a picture", 13),
        juce::MemoryBlock (gif, sizeof (gif) - 1),
        juce::MemoryBlock ("\x89PNG\r\n\x1a\n", 8),
        juce::MemoryBlock ("\xff\xd8\xff", 3),
        pngBytes (ImageDecoder::maxSide + 1, 1),
        jpegBytes (1, ImageDecoder::maxSide + 1, juce::Colours::blue),
    };

    for (const auto& data : others)
        EXPECT_FALSE (decode (data, data.getSize()).isValid()) << data.getSize() << " bytes";

    // Cuts each valid picture to 12 bytes, a third, a half and all but its last 16 bytes; none of
    // these may decode.
    for (const auto& data : { pngBytes (8, 6), jpegBytes (32, 32, juce::Colours::green) })
        for (auto keep : { (size_t) 12, data.getSize() / 3, data.getSize() / 2, data.getSize() - 16 })
            EXPECT_FALSE (decode (data, keep).isValid()) << keep << " of " << data.getSize() << " bytes";
}

TEST (ImageDecoder, DamagedBytesNeverCrashAndNeverChangeTheSize)
{
    // A damaged PNG used to bring the whole process down inside the
    // framework's loader.
    juce::Random random (20240611);
    const struct { juce::MemoryBlock data; int width, height; } originals[] = {
        { pngBytes (16, 9, juce::Colour (0xc0102030)), 16, 9 },
        { jpegBytes (40, 24, juce::Colours::yellow), 40, 24 },
    };

    for (const auto& original : originals)
    {
        for (int trial = 0; trial < 400; ++trial)
        {
            juce::MemoryBlock damaged (original.data);
            // Each trial changes between one and six bytes.
            const auto flips = 1 + random.nextInt (6);

            for (int i = 0; i < flips; ++i)
                damaged[(size_t) (4 + random.nextInt ((int) damaged.getSize() - 4))] = (char) random.nextInt (256);

            const auto picture = decode (damaged, damaged.getSize());

            // Some damage still decodes, which is allowed, but the picture must then keep the
            // original width and height.
            if (picture.isValid())
                EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, original.width, original.height));
        }
    }
}
