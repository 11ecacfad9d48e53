#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>

// A text that the program keeps encoded in its binary and decodes when it is
// used: folder and file names, settings keys, the version text and the web
// addresses. Declare one as
//     static constexpr FixedText someName { "plain text" };
// and the plain text never reaches the binary.
template <std::size_t N>
class FixedText
{
public:
    constexpr FixedText (const char (&text)[N]) noexcept
    {
        for (std::size_t i = 0; i + 1 < N; ++i)
            encoded[i] = (char) (text[i] ^ maskAt (i));
    }

    juce::String decode() const
    {
        char plain[N] {};

        for (std::size_t i = 0; i + 1 < N; ++i)
            plain[i] = (char) (encoded[i] ^ maskAt (i));

        return juce::String::fromUTF8 (plain, (int) (N - 1));
    }

    operator juce::String() const { return decode(); }

private:
    static constexpr char maskAt (std::size_t i) noexcept
    {
        return (char) (0x5a ^ (int) ((i * 37u + 11u) & 0x3fu));
    }

    std::array<char, N> encoded {};
};
