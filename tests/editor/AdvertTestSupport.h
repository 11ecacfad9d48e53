#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "support/MessageLoop.h"

#include <atomic>
#include <functional>
#include <memory>

namespace advert_test
{
// Generous limit for anything the tests wait on; only a broken build gets near it.
constexpr int patienceMs = 20000;

// Runs the message loop until `done` holds or the time is up; returns `done`.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = patienceMs)
{
    return runMessagesUntil (done, timeoutMs);
}

// Runs every call already posted, and every call those post in turn, `rounds`
// deep: a result that travels by two posted calls has arrived after two.
inline bool drainPostedCalls (int rounds = 2)
{
    for (int i = 0; i < rounds; ++i)
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { *reached = true; });

        if (! pumpUntil ([reached] { return reached->load(); }))
            return false;
    }

    return true;
}

// The six texts of an advert, as the advert service sends them.
struct AdvertFields
{
    juce::String publicId, copy, highlighted, imageUrl, linkUrl, linkButtonText;
};

inline juce::String advertJson (const AdvertFields& advert)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ad_public_id", advert.publicId);
    object->setProperty ("ad_copy", advert.copy);
    object->setProperty ("ad_copy_highlighted", advert.highlighted);
    object->setProperty ("image_url", advert.imageUrl);
    object->setProperty ("link_url", advert.linkUrl);
    object->setProperty ("link_button_text", advert.linkButtonText);
    return juce::JSON::toString (juce::var (object), true);
}

// A juce::Thread that runs one task.
class TaskThread : public juce::Thread
{
public:
    explicit TaskThread (std::function<void()> taskToRun)
        : juce::Thread ("Test Task Thread"), task (std::move (taskToRun)) {}

    ~TaskThread() override { stopThread (patienceMs); }

    void run() override { task(); }

private:
    std::function<void()> task;
};

// The picture encoded in `format`.
inline juce::MemoryBlock encodedPicture (juce::ImageFileFormat&& format, const juce::Image& picture)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out (data, false);
    format.writeImageToStream (picture, out);
    out.flush();
    return data;
}

// A picture of one colour, encoded in `format`.
inline juce::MemoryBlock encodedPicture (juce::ImageFileFormat&& format, int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    picture.clear (picture.getBounds(), colour);
    return encodedPicture (std::move (format), picture);
}

inline juce::MemoryBlock pngBytes (int width = 8, int height = 6, juce::Colour colour = juce::Colours::orange)
{
    return encodedPicture (juce::PNGImageFormat(), width, height, colour);
}

inline juce::MemoryBlock jpegBytes (int width, int height, juce::Colour colour)
{
    return encodedPicture (juce::JPEGImageFormat(), width, height, colour);
}
} // namespace advert_test
