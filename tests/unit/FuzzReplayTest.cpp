// Replays every committed fuzz input (the seed corpus and the inputs that once
// broke something) through the same checks the fuzz targets apply.
#include <gtest/gtest.h>

#include "fuzz/FuzzChecks.h"
#include "platform/Platform.h"

#include <functional>

namespace
{
using Check = std::function<fuzzchecks::Failure (const std::uint8_t*, std::size_t)>;

// Runs every file of fuzz/corpus/<target> and fuzz/regressions/<target>
// through the check; returns how many corpus files there were.
int replay (const char* target, const Check& check)
{
    const juce::File fuzzFolder (STALLOUT_FUZZ_DIR);
    int corpusFiles = 0;

    for (const auto* kind : { "corpus", "regressions" })
    {
        const auto folder = fuzzFolder.getChildFile (kind).getChildFile (target);

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            if (file.getFileName().startsWithChar ('.'))
                continue;

            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();

            const auto failure = check (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            EXPECT_EQ (failure.toStdString(), "") << file.getFullPathName();

            if (juce::String (kind) == "corpus")
                ++corpusFiles;
        }
    }

    return corpusFiles;
}
} // namespace

TEST (FuzzReplay, HostStateInputs)
{
    fuzzchecks::HostStateCheck check;
    EXPECT_GT (replay ("host_state", std::ref (check)), 0);
}

TEST (FuzzReplay, PresetFileInputs)
{
    const auto root = platform::getCommonDocumentsFolder().getChildFile ("FuzzReplay");
    root.deleteRecursively();

    {
        fuzzchecks::PresetFileCheck check (root);
        EXPECT_GT (replay ("preset", std::ref (check)), 0);
    }

    root.deleteRecursively();
}

TEST (FuzzReplay, AdvertJsonInputs)
{
    EXPECT_GT (replay ("advert_json", fuzzchecks::AdvertJsonCheck()), 0);
}

TEST (FuzzReplay, AdvertImageInputs)
{
    EXPECT_GT (replay ("advert_image", fuzzchecks::AdvertImageCheck()), 0);
}

TEST (AdvertAnswer, NestingLongNumbersAndNonTextFieldsAreHandledSafely)
{
    const auto nested = [] (int depth) { return "{\"ad_copy\": \"x\", \"n\": " + juce::String::repeatedString ("[", depth - 1)
                                                 + juce::String::repeatedString ("]", depth - 1) + "}"; };

    const struct { juce::String body; bool accepted; } cases[] = {
        { nested (64), true },
        { nested (65), false },
        { "{\"ad_copy\": 123456789012345678}", true },
        { "{\"ad_copy\": 1234567890123456789}", false },
        { "{\"ad_copy\": \"1234567890123456789012345\"}", true },  // digits inside a string
        { "{\"ad_copy\": 1.5e123456789}", true },
        { "{\"ad_copy\": 1.5e1234567890}", false },
        { "{\"ad_copy\": -\"99999999999999999999\"}", false },
        { "{\"ad_copy\": - 5}", true },
        { "{\"ad_copy\": \"[[[[{{{{\", \"a\": '\\']]'}", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AdManager::parseAdvertisement (c.body).has_value(), c.accepted) << c.body.substring (0, 80);

    // Fields that hold no text read as empty, never as a description of the
    // value; numbers give their decimal text.
    const auto advert = AdManager::parseAdvertisement (
        "{\"ad_public_id\": {\"id\": 7}, \"ad_copy\": [1, 2], \"image_url\": 5, \"link_url\": \"https://murravine.com/\"}");
    ASSERT_TRUE (advert.has_value());
    EXPECT_EQ (advert->adPublicId, "");
    EXPECT_EQ (advert->adCopy, "");
    EXPECT_EQ (advert->imageUrl, "5");
    EXPECT_EQ (advert->linkUrl, "https://murravine.com/");
}
