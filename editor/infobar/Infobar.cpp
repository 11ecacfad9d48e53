/*
 * Draws the information bar and drives it from a 16 ms timer. Each tick copies the editor's info
 * text into shownText when it has changed, and paint shows that text, or the default line, centred
 * in the strip. The logo button sends clicks to logoClicked, which opens the settings menu or,
 * with Shift, copies diagnostics. Hovering the version button writes the next joke as the editor's
 * info text, so jokes reach the screen through the same poll.
 */
#include "Infobar.h"

#include "SettingsMenu.h"
#include "editor/PluginProcessorEditor.h"
#include "editor/widgets/SvgButton.h"
#include "processor/ServiceTexts.h"

#include "BinaryData.h"

namespace
{
const juce::String logoHelp ("View plugin settings.");

constexpr int infoBoxWidth = 550;
constexpr int infoBoxHeight = 50;
constexpr float buttonExtraSize = 3.0f;

juce::Font fontFromData (const void* data, int size, float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size)).withHeight (height);
}
} // namespace

Infobar::Infobar (PluginProcessorEditor& e)
    : editor (e),
      jokes { {
          "Why was the audio engineer a good detective? He could always track the signal.",
          "How many singers does it take to change a light bulb? None, we'll fix it in the mix.",
          "Why did the audio engineer join a dating app? To find someone on the same frequency.",
          "Why couldn't the audio engineer laugh? Her humour was limited.",
          "An audio engineer dropped a subwoofer on his foot today. Said it megahertz.",
          "Why did the singer bring a ladder to the studio? To reach the high notes.",
          "What did the audio engineer say to the lazy musician? 'You need to amp up your game.'",
          "Why did the sound tech die at the zoo? He tried to mic the lion for 'better roar fidelity.'",
          "Why was the audio engineer banned from the bakery? He wouldn't stop compressing the dough.",
          "Why did the audio engineer bring a telescope to the studio? She needed more space in the mix.",
          "Why did the audio engineer break up with the microphone? Too much feedback in the relationship.",
          "meow meow meow meow, meow meow meow meow, meow meow meow meow meow meow meow meow",
      } }
{
    settingsMenu = std::make_unique<SettingsMenu> (editor);
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::small_logo_name_svg, BinaryData::small_logo_name_svgSize);

    loadFonts();
    createVersionText();
    // The buttons come last because they are built from the logo drawable, the version text and
    // the info font made just above.
    createButtons();

    setInterceptsMouseClicks (true, true);
    addKeyListener (this);
    // This polls about 60 times a second. The destructor stops the timer first, so no tick reaches
    // a half-destroyed bar.
    startTimer (16);
}

Infobar::~Infobar()
{
    stopTimer();
    removeKeyListener (this);
}

void Infobar::loadFonts()
{
    infoFont = fontFromData (BinaryData::Fredoka_ttf, BinaryData::Fredoka_ttfSize, 14.0f);
    versionFont = fontFromData (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize, 11.0f);
}

void Infobar::createVersionText()
{
    // The member shares its name with the program's version text.
    versionText = std::make_unique<juce::DrawableText>();
    // Prefixes the decoded program version with "v", laid out in a 30 x 20 box.
    versionText->setText ("v" + ::versionText.decode());
    versionText->setFont (versionFont.withHeight (11.0f), true);
    versionText->setColour (juce::Colour::fromString ("FF878787"));
    versionText->setJustification (juce::Justification::left);
    versionText->setBoundingBox (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 20.0f)));
}

void Infobar::createButtons()
{
    const juce::Component::SafePointer<Infobar> safeThis (this);

    // Wraps an action so that it runs only while the SafePointer still finds the bar; a hover or
    // click that arrives after the bar is deleted does nothing.
    const auto whileAlive = [safeThis] (auto action)
    {
        return [safeThis, action]
        {
            if (auto* bar = safeThis.getComponent())
                action (*bar);
        };
    };

    // Leaving either button empties the editor's info text, so the bar returns to the default line
    // at the next tick.
    const auto clearInfo = whileAlive ([] (Infobar& bar) { bar.editor.clearInfoText(); });

    logoButton = std::make_unique<SvgButton> ("MurraText", "", *logoDrawable, infoFont, 14.0f,
                                              juce::Colour (0xFF000000), 0.0f, 0.0f,
                                              whileAlive ([] (Infobar& bar) { bar.logoClicked(); }),
                                              buttonExtraSize);
    logoButton->setOnMouseEnter (whileAlive ([] (Infobar& bar) { bar.editor.setInfoText (logoHelp); }));
    logoButton->setOnMouseExit (clearInfo);

    versionButton = std::make_unique<SvgButton> ("VersionText", "", *versionText, infoFont, 14.0f,
                                                 juce::Colour (0xFF000000), 0.0f, 0.0f,
                                                 [] {}, buttonExtraSize);
    // The version button's click does nothing; only its hover matters.
    versionButton->setOnMouseEnter (whileAlive ([] (Infobar& bar) { bar.showNextJoke(); }));
    versionButton->setOnMouseExit (clearInfo);

    addAndMakeVisible (*logoButton);
    addAndMakeVisible (*versionButton);
}

void Infobar::showNextJoke()
{
    editor.setInfoText (jokes[(size_t) jokeIndex]);
    // The index advances and wraps: after the last joke, index 11, it goes back to 0.
    jokeIndex = (jokeIndex + 1) % numJokes;
}

void Infobar::logoClicked()
{
    // Shift is read from the modifier state at the moment of the click.
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
        juce::SystemClipboard::copyTextToClipboard (editor.processorRef.buildDebugInfo());
    else
        settingsMenu->openPopup (this);
}

juce::String Infobar::getDisplayedLine() const
{
    // An empty polled text falls back to the decoded default line.
    return shownText.isNotEmpty() ? shownText : defaultInfoLine.decode();
}

void Infobar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromString ("FF1F1F1F"));
    drawInfoText (g);
}

void Infobar::drawInfoText (juce::Graphics& g)
{
    g.setColour (juce::Colour::fromString ("FFE6E6E8"));
    g.setFont (infoFont);

    // The 550-pixel text box is centred horizontally: in an 800-pixel bar it starts at x 125. It
    // begins 39 pixels above the bottom and is 50 high, so centred text sits 14 pixels above the
    // bottom edge, the middle of a 28-pixel bar.
    const auto x = (int) ((float) (getWidth() - infoBoxWidth) * 0.5f);
    const auto y = getHeight() - 39;
    g.drawText (getDisplayedLine(), x, y, infoBoxWidth, infoBoxHeight, juce::Justification::centred, true);
}

void Infobar::resized()
{
    if (logoButton != nullptr && logoDrawable != nullptr)
    {
        const auto logo = logoDrawable->getDrawableBounds();
        // The logo's right edge sits 20 pixels in from the right and its bottom 8 pixels up, cut
        // to whole pixels.
        logoButton->setButtonPosition ((float) (int) ((float) getWidth() - logo.getWidth() - 20.0f),
                                       (float) (int) ((float) getHeight() - logo.getHeight() - 8.0f));
    }

    if (versionButton != nullptr)
        versionButton->setButtonPosition (17.0f, 5.0f);
}

bool Infobar::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Returning true consumes the key, so while Shift is held, keys stop at the bar.
    return key.getModifiers().isShiftDown();
}

void Infobar::timerCallback()
{
    // Comparing first keeps the bar from repainting at every tick when the text has not changed.
    if (editor.infoText == shownText)
        return;

    shownText = editor.infoText;
    resized();
    repaint();
}
