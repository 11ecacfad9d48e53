/*
 * Builds the licence agreement dialog. The constructor loads the viewer font and the button
 * picture. createComponents then stacks four items into the alert window's custom area: a spacer,
 * the read-only licence viewer, a second spacer and the Ok button. resized pins the viewer and
 * centres the button each time the layout runs, and closing is left to whoever set onClose.
 */
#include "MRCopyrightDialog.h"

#include "BinaryData.h"

namespace
{
constexpr float viewerFontHeight = 14.0f;
constexpr int spacerSize = 5;
constexpr int viewerX = 35;
constexpr int viewerY = 90;
constexpr int viewerSideInset = 20;
constexpr int viewerSideMargins = 70;
constexpr int viewerHeight = 150;
constexpr int viewerScrollbarThickness = 10;
} // namespace

MRCopyrightDialog::MRCopyrightDialog (const juce::String& title, const juce::String& message,
                                      juce::Component* associatedComponent)
    : MRDialogWindow (title, message, associatedComponent)
{
    // The font and the picture are loaded here because createComponents and createButtons read
    // them later.
    loadFonts();
    buttonImage = makeEmbeddedDrawable (BinaryData::long_button_black_svg, BinaryData::long_button_black_svgSize);
}

MRCopyrightDialog::~MRCopyrightDialog()
{
    // Neither component may refer to a look that is destroyed before it.
    setLookAndFeel (nullptr);
    licenceViewer.setLookAndFeel (nullptr);
}

juce::String MRCopyrightDialog::getLicenceText()
{
    return juce::String::fromUTF8 (BinaryData::EULA_txt, BinaryData::EULA_txtSize);
}

void MRCopyrightDialog::loadFonts()
{
    viewerFont = makeEmbeddedFont (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize, viewerFontHeight);
}

void MRCopyrightDialog::createComponents()
{
    // A 5 x 5 spacer above the viewer and another below it keep some space around it in the
    // custom-component layout.
    topSpacer = std::make_unique<JuceDialogCustomLookAndFeelWhiteSpacerComponent>();
    topSpacer->setSize (spacerSize, spacerSize);
    addCustomComponent (topSpacer.get());

    licenceViewer.setReadOnly (true);
    licenceViewer.setFont (viewerFont);
    // The whole embedded text goes in at once; being read-only, it can be scrolled but not edited.
    licenceViewer.loadContent (getLicenceText());
    licenceViewer.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xFFFFFFFF));
    licenceViewer.setLineNumbersShown (false);
    licenceViewer.setScrollbarThickness (viewerScrollbarThickness);
    addCustomComponent (&licenceViewer);

    bottomSpacer = std::make_unique<JuceDialogCustomLookAndFeelWhiteSpacerComponent>();
    bottomSpacer->setSize (spacerSize, spacerSize);
    addCustomComponent (bottomSpacer.get());

    createButtons();
}

void MRCopyrightDialog::createButtons()
{
    okButton = createDialogButton (okText, *buttonImage, juce::Colour (0xFFFFFFFF), [this]
    {
        // The button only reports the click, so the dialog is never deleted while its own click is
        // being handled.
        if (onClose)
            onClose();
    });
    addCustomComponent (okButton.get());
}

void MRCopyrightDialog::resized()
{
    keepDialogWidth();

    // The width follows the dialog: at the fixed width of 500 it is (500 - 20) - 70 = 410 pixels,
    // from x 35 to 445, and the height stays 150.
    licenceViewer.setBounds (viewerX, viewerY,
                             juce::jmax (0, getWidth() - viewerSideInset) - viewerSideMargins, viewerHeight);

    if (okButton != nullptr)
    {
        const auto picture = okButton->getDrawable()->getDrawableBounds();
        // The button keeps its picture's natural size and sits 15 pixels above the bottom edge; a
        // 200-pixel-wide picture in the 500-pixel dialog starts at x 150.
        okButton->setButtonPosition ((float) ((getWidth() - (int) picture.getWidth()) / 2),
                                     (float) (getHeight() - (int) picture.getHeight() - buttonBottomGap));
    }
}
