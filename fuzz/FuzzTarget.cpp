// One libFuzzer target: STALLOUT_FUZZ_CHECK names the check of FuzzChecks.h
// that every input goes through. An input that breaks a property aborts with
// a description, so libFuzzer keeps it as a crash.
//
// Each run gets a scratch HOME (settings file, preset folders), removed when
// the run ends normally.
#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#ifndef STALLOUT_FUZZ_CHECK
 #error "STALLOUT_FUZZ_CHECK must name a check"
#endif

namespace
{
std::string scratchHome;
std::unique_ptr<STALLOUT_FUZZ_CHECK> check;

void removeScratchHome()
{
    if (! scratchHome.empty())
        juce::File (juce::String (scratchHome)).deleteRecursively();
}

template <typename Check>
std::unique_ptr<Check> makeCheck()
{
    if constexpr (std::is_constructible_v<Check, const juce::File&>)
        return std::make_unique<Check> (juce::File (juce::String (scratchHome)).getChildFile ("presets"));
    else
        return std::make_unique<Check>();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::string pattern = (std::getenv ("TMPDIR") != nullptr ? std::string (std::getenv ("TMPDIR")) : std::string ("/tmp"))
                        + "/stallout-fuzz-XXXXXX";

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::abort();
    }

    scratchHome = pattern;
    ::setenv ("HOME", scratchHome.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    std::atexit (removeScratchHome);

    // The calling thread becomes the message thread; JUCE stays up until the
    // process ends (libFuzzer leaves by exit()).
    juce::initialiseJuce_GUI();
    check = makeCheck<STALLOUT_FUZZ_CHECK>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto failure = (*check) (data, size); failure.isNotEmpty())
    {
        std::fprintf (stderr, "\n==== property broken: %s\n", failure.toRawUTF8());
        std::abort();
    }

    return 0;
}
