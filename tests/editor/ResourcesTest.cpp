// The embedded pictures, fonts and licence text: each is compiled in under
// the identifier the window's code asks for, decodes with JUCE's own parsers,
// and has the size and colours the window lays itself out around. The last
// test writes a contact sheet of every picture at both window scales.
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{
// Pairs a BinaryData identifier with the name of the file it was compiled from; the first test
// checks each pair against BinaryData's own lookup of the original file name.
struct Resource
{
    const char* identifier;
    const char* fileName;
};

// Every resource the tests expect to find. A listed identifier missing from BinaryData fails the
// first test, but a resource that is compiled in and not listed here is never checked.
const Resource allResources[] = {
    { "SofiaSansBold_ttf", "SofiaSans-Bold.ttf" },
    { "SofiaSansLight_ttf", "SofiaSans-Light.ttf" },
    { "SofiaSansRegular_ttf", "SofiaSans-Regular.ttf" },
    { "Fredoka_ttf", "Fredoka.ttf" },
    { "ad_background_png", "ad_background.png" },
    { "large_logo_icon_svg", "large_logo_icon.svg" },
    { "large_logo_name_svg", "large_logo_name.svg" },
    { "long_button_black_svg", "long_button_black.svg" },
    { "long_button_white_svg", "long_button_white.svg" },
    { "short_button_black_svg", "short_button_black.svg" },
    { "short_button_gold_svg", "short_button_gold.svg" },
    { "small_logo_name_svg", "small_logo_name.svg" },
    { "splash_murra_bg_svg", "splash_murra_bg.svg" },
    { "plugin_logo_svg", "plugin_logo.svg" },
    { "stallout_button_svg", "stallout_button.svg" },
    { "spinup_button_svg", "spinup_button.svg" },
    { "cancel_button_svg", "cancel_button.svg" },
    { "mode_stallout_button_svg", "mode_stallout_button.svg" },
    { "mode_spinup_button_svg", "mode_spinup_button.svg" },
    { "fade_button_svg", "fade_button.svg" },
    { "no_fade_button_svg", "no_fade_button.svg" },
    { "small_white_arrow_left_svg", "small_white_arrow_left.svg" },
    { "small_white_arrow_right_svg", "small_white_arrow_right.svg" },
    { "plugin_background_svg", "plugin_background.svg" },
    { "large_stallout_svg", "large_stallout.svg" },
    { "EULA_txt", "EULA.txt" },
};

// One SVG picture: its size, the colour of the surface it is drawn on in the
// window, one point whose colour (rendered at scale 1 onto that surface)
// shows its fill, and the colour of its lettering or marks. 0 leaves a check
// out.
struct Picture
{
    // The name passed to BinaryData::getNamedResource. Every entry in svgPictures also appears in
    // allResources, so the embedding test covers it too.
    const char* identifier;
    // The expected width attribute of the svg root. Together with height it fixes the expected
    // viewBox "0 0 width height" and the size of the image each picture is rendered into.
    int width;
    int height;
    // Filled before the picture is drawn. Any pixel within 3 per channel of it counts as undrawn
    // when the test measures how much was drawn.
    juce::uint32 surface;
    // Given in unscaled picture coordinates. The default {} (0, 0) is never read, because the
    // probe check runs only when probeColour is nonzero.
    juce::Point<int> probe;
    // Compared with a tolerance of 2 per colour channel and with alpha ignored.
    juce::uint32 probeColour;
    // At least one pixel must match this colour within 1 per channel, so a colour that appears
    // only in blended edges does not pass.
    juce::uint32 ink;
};

// Opaque colours for the window areas the pictures sit on. Only their red, green and blue are ever
// compared, because isClose ignores alpha.
constexpr juce::uint32 topBar = 0xFF000000, infoBar = 0xFF1F1F1F, canvas = 0xFF161C23, paper = 0xFFFFFFFF;
constexpr juce::uint32 navy = 0xFF1A375A, oxblood = 0xFF5A1A1A, lettering = 0xFFF8F8F8;

// The order of this table is also the order of the tiles on the contact sheet.
const Picture svgPictures[] = {
    { "plugin_logo_svg", 105, 10, topBar, {}, 0, 0xFFEDEDED },
    { "stallout_button_svg", 87, 21, topBar, { 2, 2 }, navy, lettering },
    { "spinup_button_svg", 87, 21, topBar, { 2, 2 }, navy, lettering },
    { "cancel_button_svg", 87, 21, topBar, { 2, 2 }, oxblood, lettering },
    { "fade_button_svg", 78, 21, topBar, { 2, 2 }, navy, lettering },
    { "no_fade_button_svg", 78, 21, topBar, { 2, 2 }, oxblood, lettering },
    { "mode_stallout_button_svg", 26, 20, topBar, { 2, 2 }, navy, lettering },
    { "mode_spinup_button_svg", 26, 20, topBar, { 2, 2 }, navy, lettering },
    { "small_white_arrow_left_svg", 7, 12, topBar, { 5, 6 }, 0xFFFFFFFF, 0 },
    { "small_white_arrow_right_svg", 7, 12, topBar, { 1, 6 }, 0xFFFFFFFF, 0 },
    { "plugin_background_svg", 742, 387, canvas, { 30, 30 }, 0xFF161C23, 0 },
    { "large_stallout_svg", 137, 183, canvas, { 68, 40 }, 0xFF141A20, 0 },
    { "small_logo_name_svg", 56, 13, infoBar, {}, 0, 0xFFFFFFFF },
    { "splash_murra_bg_svg", 743, 446, paper, {}, 0, 0xFFF4F4F4 },
    { "large_logo_icon_svg", 71, 71, paper, { 35, 4 }, 0xFFFFC108, 0xFFFFFFFF },
    { "large_logo_name_svg", 135, 30, paper, {}, 0, 0xFF000000 },
    { "long_button_black_svg", 211, 26, paper, { 105, 13 }, 0xFF000000, 0 },
    { "long_button_white_svg", 211, 26, 0xFF808080, { 105, 13 }, 0xFFFFFFFF, 0xFF000000 },
    { "short_button_black_svg", 127, 26, paper, { 63, 13 }, 0xFF000000, 0 },
    { "short_button_gold_svg", 127, 26, paper, { 63, 13 }, 0xFFF2B708, 0 },
};

// Copies the embedded bytes into a block the caller owns. An unknown identifier gives an empty
// block rather than a null pointer, so the parsers that follow get zero bytes.
juce::MemoryBlock resourceData (const char* identifier)
{
    int size = 0;
    // Writes the byte count into size and returns null when no resource has this identifier.
    const auto* data = BinaryData::getNamedResource (identifier, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// createFromImageData picks its parser from the data itself. The parse test then requires the SVG
// result to be a DrawableComposite.
std::unique_ptr<juce::Drawable> parsePicture (const char* identifier)
{
    const auto data = resourceData (identifier);
    return juce::Drawable::createFromImageData (data.getData(), data.getSize());
}

// The image size is the picture size times scale, rounded to whole pixels. For example, a 26x20
// button at scale 1.5 becomes a 39x30 image. The image starts cleared, with true giving
// transparent pixels.
juce::Image render (juce::Drawable& drawable, int width, int height, float scale, juce::Colour surface)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    // The surface is painted first so that semi-transparent edges blend against the colour of the
    // window area, as they do on screen.
    g.fillAll (surface);
    // The scale transform maps picture coordinates onto the larger image, and the opacity of 1
    // leaves the picture's own alpha unchanged.
    drawable.draw (g, 1.0f, juce::AffineTransform::scale (scale));
    return image;
}

// Compares only red, green and blue, each within the tolerance. For example, 0xFF1A375A against
// 0xFF1C375A at tolerance 2 differs by 2 in red and passes.
bool isClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Builds a typeface straight from the embedded font bytes without installing it. The callers check
// the result against null.
juce::Typeface::Ptr embeddedTypeface (const char* identifier)
{
    const auto data = resourceData (identifier);
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

TEST (ResourcesTest, EveryResourceIsEmbeddedUnderItsFileName)
{
    for (const auto& resource : allResources)
    {
        SCOPED_TRACE (resource.identifier);
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (resource.identifier, size), nullptr);
        EXPECT_GT (size, 0);
        // Checks that the identifier maps back to the exact original file name, with a
        // case-sensitive comparison.
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (resource.identifier), resource.fileName);
    }

    // The four fonts load as typefaces.
    for (const auto* font : { "SofiaSansBold_ttf", "SofiaSansLight_ttf", "SofiaSansRegular_ttf", "Fredoka_ttf" })
    {
        SCOPED_TRACE (font);
        const auto typeface = embeddedTypeface (font);
        ASSERT_NE (typeface, nullptr);
        // A positive text width shows that the font's glyphs can be measured, not just that the
        // data was accepted.
        EXPECT_GT (juce::Font (typeface).withHeight (14.0f).getStringWidthFloat ("Murra"), 0.0f);
    }
}

TEST (ResourcesTest, EverySvgParsesAtItsSizeWithPlainFeaturesOnly)
{
    // What JUCE's parser reads faithfully; anything else (filters, masks,
    // style sheets, bitmaps, references) would be dropped or misdrawn.
    const std::set<juce::String> plainElements { "svg", "g", "path", "rect", "circle", "ellipse", "line", "polyline",
                                                 "polygon", "linearGradient", "radialGradient", "stop", "defs", "text",
                                                 "title", "desc" };

    for (const auto& picture : svgPictures)
    {
        SCOPED_TRACE (picture.identifier);
        const auto data = resourceData (picture.identifier);
        // Parses the raw text as XML separately from Drawable, so the tag and attribute checks see
        // the file as written rather than as JUCE interpreted it.
        const auto xml = juce::parseXML (juce::String::createStringFromData (data.getData(), (int) data.getSize()));
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (xml->hasTagName ("svg"));
        EXPECT_EQ (xml->getIntAttribute ("width"), picture.width);
        EXPECT_EQ (xml->getIntAttribute ("height"), picture.height);
        // The viewBox must start at the origin and match the size, so one SVG unit is one window
        // pixel at scale 1.
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), juce::String ("0 0 ") + juce::String (picture.width) + " " + juce::String (picture.height));

        // Declared as a std::function so the lambda can call itself while walking every element
        // below the root.
        std::function<void (const juce::XmlElement&)> checkElements = [&] (const juce::XmlElement& element)
        {
            // count is 1 only when the tag is in plainElements. The streamed tag name shows which
            // element failed.
            EXPECT_EQ (plainElements.count (element.getTagName()), 1u) << element.getTagName();
            EXPECT_FALSE (element.hasAttribute ("xlink:href") || element.hasAttribute ("href")
                          || element.hasAttribute ("style") || element.hasAttribute ("filter")
                          || element.hasAttribute ("mask") || element.hasAttribute ("class"))
                << element.getTagName();
            for (auto* child : element.getChildIterator())
                checkElements (*child);
        };
        checkElements (*xml);

        const auto drawable = parsePicture (picture.identifier);
        ASSERT_NE (drawable, nullptr);
        // For SVG data the parser builds a DrawableComposite, whose content area is expected to
        // equal the viewBox frame.
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        const juce::Rectangle<float> frame (0.0f, 0.0f, (float) picture.width, (float) picture.height);
        EXPECT_EQ (composite->getContentArea(), frame);

        // Buttons size themselves, and the window centres and anchors its
        // pictures, by the drawable bounds; the splash pattern alone runs
        // past its frame on purpose, so that it still fills the splash when
        // drawn 16 left and 5 up.
        const auto bounds = drawable->getDrawableBounds();
        // The splash background's bounds must cover a 742x446 rectangle shifted by (16, 5). Every
        // other picture must match its frame exactly.
        if (juce::String (picture.identifier) == "splash_murra_bg_svg")
            EXPECT_TRUE (bounds.contains (juce::Rectangle<float> (16.0f, 5.0f, 742.0f, 446.0f))) << bounds.toString();
        else
            EXPECT_EQ (bounds, frame) << bounds.toString();
    }
}

TEST (ResourcesTest, PicturesShowTheirColoursOnTheirSurface)
{
    for (const auto& picture : svgPictures)
    {
        SCOPED_TRACE (picture.identifier);
        const auto drawable = parsePicture (picture.identifier);
        ASSERT_NE (drawable, nullptr);
        const auto surface = juce::Colour (picture.surface);
        // Always rendered at scale 1, so the probe coordinates index the image directly.
        const auto image = render (*drawable, picture.width, picture.height, 1.0f, surface);

        if (picture.probeColour != 0)
        {
            const auto seen = image.getPixelAt (picture.probe.x, picture.probe.y);
            EXPECT_TRUE (isClose (seen, juce::Colour (picture.probeColour), 2))
                << "at " << picture.probe.toString() << " saw " << seen.toDisplayString (false);
        }

        // Something is drawn, and lettering and marks show in their own
        // colour at full strength somewhere (not only as blended edges).
        int marked = 0, inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // A pixel counts as drawn when any channel differs from the surface by more than
                // 3.
                marked += isClose (pixel, surface, 3) ? 0 : 1;
                // When ink is 0 this always adds 0, so inked stays 0 and the check on it below is
                // skipped.
                inked += picture.ink != 0 && isClose (pixel, juce::Colour (picture.ink), 1) ? 1 : 0;
            }
        // At least 2% of pixels must be drawn, using integer division. For a 7x12 arrow, 84 / 50 =
        // 1, so 2 or more drawn pixels are needed.
        EXPECT_GT (marked, image.getWidth() * image.getHeight() / 50) << "too little drawn on its surface";
        if (picture.ink != 0)
            EXPECT_GT (inked, 0) << "no pixel in " << juce::Colour (picture.ink).toDisplayString (false);
    }
}

TEST (ResourcesTest, AdvertPanelIsA522x443PngWithAlpha)
{
    const auto data = resourceData ("ad_background_png");
    ASSERT_GT (data.getSize(), 8u);
    // The data must begin with the standard eight-byte PNG file signature before the image is
    // decoded.
    EXPECT_EQ (std::memcmp (data.getData(), "\x89PNG\r\n\x1a\n", 8), 0);

    const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 522);
    EXPECT_EQ (image.getHeight(), 443);
    EXPECT_TRUE (image.hasAlphaChannel());

    // A panel with a soft edge: clear in the corners, opaque where the
    // advert's text and buttons sit.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // The bottom-right pixel, since valid coordinates run from 0 to 521 and from 0 to 442.
    EXPECT_EQ (image.getPixelAt (521, 442).getAlpha(), 0);
    // Three points on the centre column, where x = 261 is half of 522.
    for (const auto point : { juce::Point<int> (261, 140), juce::Point<int> (261, 256), juce::Point<int> (261, 402) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getAlpha(), 255) << point.toString();
}

TEST (ResourcesTest, LicenceTextIsPlainAsciiWithCrlfLineEnds)
{
    const auto data = resourceData ("EULA_txt");
    ASSERT_GT (data.getSize(), 0u);
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const auto size = data.getSize();

    // Allows only printable ASCII from 0x20 to 0x7E plus CR and LF, so tabs and any byte above
    // 0x7E fail. The two pairing checks allow line ends only as CR followed by LF.
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];
        ASSERT_TRUE ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n') << "byte " << (int) c << " at " << i;
        if (c == '\r')
            ASSERT_TRUE (i + 1 < size && bytes[i + 1] == '\n') << "lone CR at " << i;
        if (c == '\n')
            ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "LF without CR at " << i;
    }
    // The earlier size check guarantees a last byte exists. With the pairing rules, ending in LF
    // means the text ends with a complete CRLF.
    EXPECT_EQ (bytes[size - 1], '\n');

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) size);
    // contains is case-sensitive, so each phrase must appear exactly as written.
    for (const auto* phrase : { "Murra Stallout", "Murravine DSP", "GNU General Public License", "version 3",
                                "JUCE", "SIL Open Font License", "Sofia Sans", "Fredoka" })
        EXPECT_TRUE (text.contains (phrase)) << phrase;

    // The viewer (410 wide, 10-pixel scroll bar, no line numbers, Sofia Sans
    // Regular 14 on a fixed character grid) shows every line without
    // sideways scrolling.
    const auto charWidth = juce::Font (embeddedTypeface ("SofiaSansRegular_ttf")).withHeight (14.0f).getStringWidthFloat ("0");
    // Counts how many widths of "0" fit in the space left. For example, if "0" is 8 pixels wide,
    // (410 - 10 - 5) / 8 = 49.375, which truncates to 49 columns.
    const auto columns = (int) ((410.0f - 10.0f - 5.0f) / charWidth);
    juce::StringArray lines;
    // addLines splits at the line breaks, so the lengths measured below exclude CR and LF.
    lines.addLines (text);
    for (const auto& line : lines)
        EXPECT_LE (line.length(), columns) << line;
}

TEST (ResourcesTest, ContactSheetOfEveryPictureAtBothScales)
{
    const auto font = juce::Font (embeddedTypeface ("SofiaSansRegular_ttf")).withHeight (13.0f);
    // The sheet width is fixed, and its height grows with the number of rows.
    const int margin = 16, labelHeight = 18, sheetWidth = 1960;

    struct Tile
    {
        juce::String name;
        juce::Image one, oneAndHalf;
    };
    std::vector<Tile> tiles;
    for (const auto& picture : svgPictures)
    {
        const auto drawable = parsePicture (picture.identifier);
        ASSERT_NE (drawable, nullptr) << picture.identifier;
        const auto surface = juce::Colour (picture.surface);
        tiles.push_back ({ picture.identifier,
                           render (*drawable, picture.width, picture.height, 1.0f, surface),
                           render (*drawable, picture.width, picture.height, 1.5f, surface) });
    }
    {
        const auto data = resourceData ("ad_background_png");
        const auto panel = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (panel.isValid());
        // Renders the PNG panel over white at the given scale, giving it a tile like the SVG
        // pictures.
        auto onSplash = [&panel] (float scale)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (522 * scale), juce::roundToInt (443 * scale), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.drawImageTransformed (panel, juce::AffineTransform::scale (scale));
            return image;
        };
        tiles.push_back ({ "ad_background_png", onSplash (1.0f), onSplash (1.5f) });
    }

    // Lay the tiles out in rows: each tile is its label over the 1x and the
    // 1.5x rendering side by side.
    struct Placed
    {
        const Tile* tile;
        juce::Point<int> at;
    };
    std::vector<Placed> placed;
    int x = margin, y = margin, rowHeight = 0;
    for (const auto& tile : tiles)
    {
        // A tile is as wide as its two renderings side by side plus a margin between them, or as
        // wide as its label rounded up, whichever is larger.
        const int w = std::max (tile.one.getWidth() + margin + tile.oneAndHalf.getWidth(),
                                (int) std::ceil (font.getStringWidthFloat (tile.name)));
        const int h = labelHeight + tile.oneAndHalf.getHeight();
        // Starts a new row when the tile would cross the right margin, but never for the first
        // tile in a row. A tile wider than the sheet therefore gets a row of its own and runs past
        // the edge.
        if (x + w + margin > sheetWidth && x > margin)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        placed.push_back ({ &tile, { x, y } });
        // Leaves a gap of two margins before the next tile.
        x += w + 2 * margin;
        rowHeight = std::max (rowHeight, h);
    }

    // After the loop, y is the top of the last row, so the sheet height is that plus the tallest
    // tile in the row plus a bottom margin.
    juce::Image sheet (juce::Image::ARGB, sheetWidth, y + rowHeight + margin, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF9AA0A6));
        g.setFont (font);
        for (const auto& p : placed)
        {
            g.setColour (juce::Colours::black);
            // The label box extends to the right edge of the sheet, so a long name is not cut off
            // at the tile's width.
            g.drawText (p.tile->name, p.at.x, p.at.y, sheetWidth - p.at.x, labelHeight, juce::Justification::centredLeft);
            g.drawImageAt (p.tile->one, p.at.x, p.at.y + labelHeight);
            g.drawImageAt (p.tile->oneAndHalf, p.at.x + p.tile->one.getWidth() + margin, p.at.y + labelHeight);
        }
    }

    // The folder comes from the STALLOUT_ARTEFACT_DIR macro. createDirectory also succeeds when
    // the folder already exists.
    const juce::File directory (STALLOUT_ARTEFACT_DIR);
    ASSERT_TRUE (directory.createDirectory().wasOk());
    const auto file = directory.getChildFile ("resources_contact_sheet.png");
    // Removes any earlier sheet first, so the re-read below can only find the file written by this
    // run.
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
    }
    // Reading the file back checks that the PNG written to disk decodes at the sheet's size.
    const auto reread = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reread.isValid());
    EXPECT_EQ (reread.getWidth(), sheet.getWidth());
    EXPECT_EQ (reread.getHeight(), sheet.getHeight());
}
