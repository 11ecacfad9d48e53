// The diagnostic text that the window copies to the clipboard on request.
#include "PluginProcessor.h"
#include "FixedText.h"
#include "ServiceTexts.h"
#include "../platform/Platform.h"

namespace
{
// Each float in the diagnostic text (the sample rate and the eight curve values) goes through this
// one juce::String conversion, so they all share one format.
juce::String floatText (float value)
{
    return juce::String (value);
}

// __DATE__ and __TIME__ are fixed when this file is built, so the text names the build that
// produced it rather than the time it is shown.
juce::String buildDateText()
{
    return juce::String (__DATE__);
}

juce::String buildTimeText()
{
    return juce::String (__TIME__);
}
} // namespace

// Any wrapper type that is not listed here is shown as Unknown Format.
juce::String PluginProcessor::getWrapperTypeName() const
{
    switch (wrapperType)
    {
        case wrapperType_VST:        return "VST";
        case wrapperType_VST3:       return "VST3";
        case wrapperType_AudioUnit:  return "AU";
        case wrapperType_AAX:        return "AAX";
        case wrapperType_Standalone: return "Standalone";
        default:                     return "Unknown Format";
    }
}

// Writes one line per fact in a fixed order and ends with the engine manager's own section.
// manager is dereferenced without a check, so this relies on initialiseState having created it in
// the constructor.
juce::String PluginProcessor::buildDebugInfo()
{
    const auto curve = curveMailbox.takeLatest();

    // This text stays when the processor has no input channels or no first input bus.
    juce::String layout ("Unknown Channel Layout");

    if (getTotalNumInputChannels() >= 1)
        if (auto* bus = getBus (true, 0))
            layout = bus->getCurrentLayout().getDescription();

    // Integer division truncates to whole MiB, and the RAM line adds one to the result. For
    // example, 17179869184 bytes gives 16384, which is shown as 16385 MB.
    const auto memoryMiB = platform::totalPhysicalMemoryBytes() / (1024u * 1024u);
    // Falls back to 0 if the parameter does not exist. The Spin Mode line shows 1 as Stallout, 2
    // as Spinup and anything else as an empty value.
    const int mode = modeParameter != nullptr ? modeParameter->get() : 0;

    juce::String text ("Debug Info: \n");
    text << "\n";
    text << "-- Processor --";
    text << "\nApplication: " << productName;
    text << "\nVersion: " << versionText.decode();
    text << "\nFormat: " << getWrapperTypeName();
    text << "\nOS: " << juce::SystemStats::getOperatingSystemName();
    text << "\nDAW: " << juce::PluginHostType().getHostDescription();
    text << "\nChannel Layout: " << layout;
    text << "\nSample Rate: " << floatText (sampleRate.load());
    text << "\nPrepare To Play Samples Per Block: " << preparedBlockSize.load();
    text << "\nCurrent Samples In Block: " << currentBlockSize.load();
    text << "\nMax Samples Per Block: " << maxBlockSize.load();
    text << "\nInput Channels: " << getTotalNumInputChannels();
    text << "\nOutput Channels: " << getTotalNumOutputChannels();
    text << "\nProcessor: " << platform::cpuVendor();
    text << "\nArchitecture: " << "64";
    text << "\nRAM: " << juce::String ((juce::int64) memoryMiB + 1) << " MB";
    text << "\nJUCE: " << juce::SystemStats::getJUCEVersion().replace ("JUCE ", "");
    text << "\nBuild Type: " << "Release";
    text << "\nBuild Date: " << buildDateText();
    text << "\nBuild Time: " << buildTimeText();
    text << "\nInstance: " << settingsManager.getValue (instanceKey.decode());
    text << "\nProduct: " << productText.decode();
    text << "\nStartPoint X: " << floatText (curve.startPointX);
    text << "\nStartPoint Y: " << floatText (curve.startPointY);
    text << "\nControl1 X: " << floatText (curve.control1X);
    text << "\nControl1 Y: " << floatText (curve.control1Y);
    text << "\nControl2 X: " << floatText (curve.control2X);
    text << "\nControl2 Y: " << floatText (curve.control2Y);
    text << "\nEndPoint X: " << floatText (curve.endPointX);
    text << "\nEndPoint Y: " << floatText (curve.endPointY);
    text << "\nPreset Name: " << preset.presetName.get();
    text << "\nShould Fade Out: " << (fadeout.shouldFadeOut.load() ? "Yes" : "No");
    text << "\nSpin Mode: " << (mode == 1 ? "Stallout" : (mode == 2 ? "Spinup" : ""));
    text << "\n";
    text << manager->getDebugInfo();
    return text;
}
