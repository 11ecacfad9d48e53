#pragma once

// What must hold for any input from outside the program: the host's state
// blob, a preset file's bytes, the advert service's answer and a downloaded
// picture. The fuzz targets run every generated input through these checks,
// and the unit tests replay the committed corpus and regression inputs
// through the same ones.
//
// Each check returns an empty text when the input passes, otherwise what went
// wrong. Message thread only.

#include "editor/advert/AdManager.h"
#include "editor/advert/ImageDecoder.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetManager.h"
#include "tests/support/ProcessorHarness.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace fuzzchecks
{
using Failure = juce::String;

inline juce::MemoryBlock saveState (PluginProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

inline void restoreState (PluginProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

inline juce::String describe (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= 8)
        return "(" + juce::String ((int) blob.getSize()) + " bytes)";

    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 8);
}

// A tree in one line, with every character outside printable ASCII spelled
// out as its code point.
inline juce::String describe (const juce::ValueTree& tree)
{
    const auto printable = [] (const juce::String& text)
    {
        juce::String out;

        for (auto c : text)
            out << ((c >= 32 && c < 127) ? juce::String::charToString (c) : "\\u{" + juce::String::toHexString ((int) c) + "}");

        return out;
    };

    if (! tree.isValid())
        return "(invalid)";

    auto out = printable (tree.getType().toString()) + " {";

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        out << " " << printable (name.toString()) << "=\"" << printable (tree[name].toString()) << "\"";
    }

    for (const auto& child : tree)
        out << " " << describe (child);

    return out + " }";
}

// A processor that state is restored into, compared before and after, saved
// and restored again elsewhere, and then played.
class ProcessorCheck
{
public:
    // Low enough that a few blocks run through a whole ten-second ramp, so
    // every part of a restored curve is played.
    static constexpr double sampleRate = 250.0;
    static constexpr int blockSize = 512;
    static constexpr int rampBlocks = 6;

    ProcessorCheck()
    {
        input.setSize (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, (float) (0.5 * std::sin (i * (ch == 0 ? 0.31 : 0.47)) + 0.2 * std::sin (i * 0.053)));

        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        // The state every input is restored over: nothing in it is a
        // default, so a restore that changes any part of it shows.
        processor.curveMailbox.push ({ 5.0f, 10.0f, 20.0f, 30.0f, 70.0f, 60.0f, 95.0f, 90.0f });
        processor.fadeout.shouldFadeOut = false;
        processor.preset.isPresetDirty = true;
        processor.preset.presetName = "Baseline & <Co>";
        processor.modeParameter->setValueNotifyingHost (1.0f);
        baseline = saveState (processor);

        // The mirror starts out from a different state again.
        mirrorStart = saveState (mirror);
    }

    ~ProcessorCheck() { processor.setPlayHead (nullptr); }

    PluginProcessor& getProcessor() noexcept { return processor; }

    // Brings the processor back to the baseline state.
    Failure reset()
    {
        restoreState (processor, baseline);

        if (saveState (processor) != baseline)
            return "the baseline state does not restore to itself";

        return {};
    }

    // Call before a restore; then checkRestore() after it.
    void noteStateBefore()
    {
        before = saveState (processor);
        counterBefore = processor.stateCounter.load();
    }

    // A restore either changed nothing, or left a state that saves, restores
    // to itself (here and in another instance) and counted once; the
    // processor then still plays a ramp with finite output.
    Failure checkRestore()
    {
        const auto after = saveState (processor);
        const int counted = processor.stateCounter.load() - counterBefore;

        const auto xml = juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize());

        if (xml == nullptr || ! xml->hasTagName ("PLUGINSTATE") || xml->getChildByName ("ParameterState") == nullptr
            || xml->getChildByName ("InternalState") == nullptr)
            return "the saved state is not a whole state tree: " + describe (after);

        if (static_cast<juce::AudioProcessorParameter*> (processor.triggerParameter)->getValue() != 0.0f)
            return "a restore switched the effect on";

        if (const int mode = processor.modeParameter->get(); mode < 1 || mode > 2)
            return "the mode is out of range: " + juce::String (mode);

        if (counted == 0 && after != before)
            return "a restore that was not counted changed the state:\n" + describe (before) + "\n" + describe (after);

        if (counted != 0 && counted != 1)
            return "a restore was counted " + juce::String (counted) + " times";

        if (counted == 1)
        {
            restoreState (processor, after);

            if (const auto again = saveState (processor); again != after)
                return "the restored state does not restore to itself:\n" + describe (after) + "\n" + describe (again);

            restoreState (mirror, mirrorStart);
            restoreState (mirror, after);

            if (const auto elsewhere = saveState (mirror); elsewhere != after)
                return "the restored state differs in another instance:\n" + describe (after) + "\n" + describe (elsewhere);
        }

        return checkPlays();
    }

private:
    // Runs one whole ramp and its switch-off; every output sample must be a
    // number of sane size (the input stays within +-0.7).
    Failure checkPlays()
    {
        auto* trigger = processor.triggerParameter;

        trigger->setValueNotifyingHost (1.0f);
        auto failure = playBlocks (rampBlocks);
        trigger->setValueNotifyingHost (0.0f);

        if (failure.isEmpty())
            failure = playBlocks (2);

        return failure;
    }

    Failure playBlocks (int count)
    {
        juce::MidiBuffer midi;

        for (int b = 0; b < count; ++b)
        {
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* out = buffer.getReadPointer (ch);

                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (out[i]) || std::abs (out[i]) > 4.0f)
                        return "output sample " + juce::String (out[i]) + " at block " + juce::String (b)
                             + ", channel " + juce::String (ch) + ", index " + juce::String (i);
            }
        }

        return {};
    }

    TestPlayHead head; // playing, so that a ramp runs
    PluginProcessor processor;
    PluginProcessor mirror;
    juce::MemoryBlock baseline, mirrorStart, before;
    int counterBefore = 0;
    juce::AudioBuffer<float> input, buffer;
};

// Host state: the bytes handed to setStateInformation.
class HostStateCheck
{
public:
    Failure operator() (const std::uint8_t* data, std::size_t size)
    {
        if (auto failure = check.reset(); failure.isNotEmpty())
            return failure;

        check.noteStateBefore();
        check.getProcessor().setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
        return check.checkRestore();
    }

private:
    ProcessorCheck check;
};

// Preset files: the bytes are the content of a user preset file, loaded by
// name through the PresetManager and applied the way the editor applies it.
class PresetFileCheck
{
public:
    explicit PresetFileCheck (const juce::File& root) : manager (root, presetFileExtension()) {}

    Failure operator() (const std::uint8_t* data, std::size_t size)
    {
        const auto file = manager.getPresetFile (presetName, PresetFolder::User);

        // Written in place, so that an empty input leaves an empty file.
        {
            juce::FileOutputStream out (file);

            if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed() || ! out.write (data, size))
                return "cannot write " + file.getFullPathName();
        }

        juce::ValueTree loaded ("Untouched");
        loaded.setProperty ("marker", 1, nullptr);
        const auto untouched = loaded;

        const auto result = manager.loadPreset (presetName, loaded);

        if (result.failed())
        {
            const auto message = result.getErrorMessage();

            if (message != "XML parse error in: " + file.getFullPathName()
                && message != "File does not contain a valid ValueTree: " + file.getFullPathName())
                return "unexpected failure: " + message;

            if (loaded != untouched || ! loaded.hasType ("Untouched") || loaded.getNumProperties() != 1
                || loaded.getNumChildren() != 0)
                return "a failed load changed the caller's tree";

            return {};
        }

        if (! loaded.isValid())
            return "a load succeeded with an invalid tree";

        // What was loaded is saved and loaded again as the same tree.
        if (const auto saved = manager.savePreset (copyName, loaded, PresetFolder::User); saved.failed())
            return "cannot save a loaded preset: " + saved.getErrorMessage();

        juce::ValueTree reloaded;

        if (const auto again = manager.loadPreset (copyName, reloaded); again.failed())
            return "a saved preset does not load: " + again.getErrorMessage();

        if (! reloaded.isEquivalentTo (loaded))
            return "a loaded preset changes when saved and loaded again:\n" + describe (loaded) + "\n"
                 + describe (reloaded);

        if (auto failure = check.reset(); failure.isNotEmpty())
            return failure;

        check.noteStateBefore();
        check.getProcessor().applyPluginState (loaded);
        return check.checkRestore();
    }

private:
    static constexpr const char* presetName = "Fuzz";
    static constexpr const char* copyName = "Fuzz copy";

    PresetManager manager;
    ProcessorCheck check;
};

// The advert service's answer, as the web request hands it over.
class AdvertJsonCheck
{
    static juce::juce_wchar firstSurrogate (const juce::String& text)
    {
        for (auto c : text)
            if (c >= 0xd800 && c <= 0xdfff)
                return c;

        return 0;
    }

public:
    Failure operator() (const std::uint8_t* data, std::size_t size)
    {
        juce::MemoryOutputStream body;
        body.write (data, size);
        const auto advert = AdManager::parseAdvertisement (body.toString());

        if (! advert.has_value())
            return {};

        using Field = juce::String AdManager::Advert::*;
        static const std::pair<const char*, Field> fields[] {
            { "ad_public_id", &AdManager::Advert::adPublicId }, { "ad_copy", &AdManager::Advert::adCopy },
            { "ad_copy_highlighted", &AdManager::Advert::adCopyHighlighted }, { "image_url", &AdManager::Advert::imageUrl },
            { "link_url", &AdManager::Advert::linkUrl }, { "link_button_text", &AdManager::Advert::linkButtonText },
        };

        // Each accepted text is the answer's string of that name (empty when
        // absent, the decimal text of a number), and it survives being
        // written out and read again.
        const auto parsed = juce::JSON::parse (body.toString());
        auto rewritten = std::make_unique<juce::DynamicObject>();

        for (const auto& [name, field] : fields)
        {
            const auto& text = (*advert).*field;
            const auto& value = parsed[name];

            if (value.isVoid() && text.isNotEmpty())
                return juce::String ("absent field ") + name + " reads as \"" + text + "\"";

            // Text is whole characters: no UTF-16 surrogate halves.
            if (const auto surrogate = firstSurrogate (text); surrogate != 0)
                return juce::String ("field ") + name + " holds the surrogate " + juce::String::toHexString ((int) surrogate);

            // A string without surrogates is taken over as it is.
            if (value.isString() && text != value.toString() && firstSurrogate (value.toString()) == 0)
                return juce::String ("field ") + name + " is \"" + text + "\", not the answer's \"" + value.toString() + "\"";

            // An object or an array is no text: nothing of it (such as the
            // address it lives at) may be shown or sent back to the service.
            if ((value.isObject() || value.isArray()) && text.isNotEmpty())
                return juce::String ("field ") + name + " holding a JSON object or array reads as \"" + text + "\"";

            rewritten->setProperty (name, text);
        }

        const auto again = AdManager::parseAdvertisement (juce::JSON::toString (juce::var (rewritten.release())));

        if (! again.has_value())
            return "the advert's texts written as JSON are refused";

        for (const auto& [name, field] : fields)
            if ((*again).*field != (*advert).*field)
                return juce::String ("field ") + name + " changes when written as JSON and read again: \""
                     + (*advert).*field + "\" became \"" + (*again).*field + "\"";

        // A link the overlay would open holds nothing that a shell reads
        // inside double quotes, and nothing that ends the address.
        if (AdManager::isOpenableLink (advert->linkUrl))
        {
            const auto& link = advert->linkUrl;

            if (! link.startsWithIgnoreCase ("http://") && ! link.startsWithIgnoreCase ("https://"))
                return "openable link without http(s): " + link;

            for (auto c : link)
                if (c <= ' ' || c >= 127 || c == '"' || c == '$' || c == '`' || c == '\\')
                    return "openable link holds character " + juce::String ((int) c) + ": " + link;
        }

        return {};
    }
};

// A downloaded advert picture.
class AdvertImageCheck
{
public:
    Failure operator() (const std::uint8_t* data, std::size_t size)
    {
        const auto image = ImageDecoder::decode (data, size);

        if (! image.isValid())
            return {};

        const int w = image.getWidth(), h = image.getHeight();

        if (w < 1 || h < 1 || w > ImageDecoder::maxSide || h > ImageDecoder::maxSide)
            return "picture of " + juce::String (w) + " x " + juce::String (h);

        if (image.getFormat() != juce::Image::ARGB)
            return "picture not in ARGB";

        // A PNG comes out at the size its header gives.
        if (size >= 24 && std::memcmp (data, "\x89PNG\r\n\x1a\n", 8) == 0
            && ((int) juce::ByteOrder::bigEndianInt (data + 16) != w || (int) juce::ByteOrder::bigEndianInt (data + 20) != h))
            return "PNG header size differs from " + juce::String (w) + " x " + juce::String (h);

        // Decoding is repeatable (nothing uninitialised reaches the pixels),
        // and every pixel is premultiplied: no colour exceeds its alpha.
        const auto again = ImageDecoder::decode (data, size);

        if (! again.isValid() || again.getBounds() != image.getBounds())
            return "a second decode gives another picture";

        const juce::Image::BitmapData first (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData second (again, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
        {
            if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), (size_t) w * 4) != 0)
                return "a second decode gives other pixels in row " + juce::String (y);

            for (int x = 0; x < w; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (first.getPixelPointer (x, y));

                if (p->getRed() > p->getAlpha() || p->getGreen() > p->getAlpha() || p->getBlue() > p->getAlpha())
                    return "pixel " + juce::String (x) + ", " + juce::String (y) + " is not premultiplied";
            }
        }

        return {};
    }
};
} // namespace fuzzchecks
