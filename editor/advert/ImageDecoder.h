#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Turns downloaded PNG or JPEG bytes into a picture. The bytes come from the
// network, so they are decoded here with the libraries' own error handling:
// the framework's loaders are not safe with this platform's system libraries
// (a damaged PNG crashes them, and so does any JPEG). Other formats, damaged
// data and pictures larger than maxSide in either direction give a null image.
class ImageDecoder
{
public:
    static constexpr int maxSide = 4096;

    static juce::Image decode (const void* data, size_t size);
};
