// The emblem compiled into BinaryData, and its lookups by name.
#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Only the counted bytes are taken, so the terminator checked below never becomes part of the
// text.
juce::String emblemText()
{
    return juce::String::fromUTF8 (BinaryData::emblema_pequeno_svg, BinaryData::emblema_pequeno_svgSize);
}

// The size excludes a terminating zero, and the generated resource list holds this one entry under
// both its resource name and its file name.
TEST (Emblem, BytesEndWithAnUncountedZero)
{
    ASSERT_NE (BinaryData::emblema_pequeno_svg, nullptr);
    EXPECT_GT (BinaryData::emblema_pequeno_svgSize, 0);
    // This reads one byte past the counted size, which must be a zero terminator.
    EXPECT_EQ (BinaryData::emblema_pequeno_svg[BinaryData::emblema_pequeno_svgSize], 0);
    // strlen stops at the first zero. Equal lengths therefore prove that no zero byte occurs
    // inside the data.
    EXPECT_EQ ((int) std::strlen (BinaryData::emblema_pequeno_svg), BinaryData::emblema_pequeno_svgSize);
    EXPECT_EQ (BinaryData::namedResourceListSize, 1);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "emblema_pequeno_svg");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "emblema_pequeno.svg");
}

TEST (Emblem, ParsesIntoABrassDrawingWithinItsViewBox)
{
    auto xml = juce::parseXML (emblemText());
    ASSERT_TRUE (xml != nullptr);
    EXPECT_EQ (xml->getTagName(), "svg");
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 128 128");
    EXPECT_EQ (xml->getStringAttribute ("fill"), "none");
    EXPECT_EQ (xml->getStringAttribute ("color"), "#d7b579");

    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_TRUE (drawable != nullptr);

    const auto bounds = drawable->getDrawableBounds();
    EXPECT_FALSE (bounds.isEmpty());
    // The drawing's bounds must lie within the 128 × 128 viewBox; they are printed when they do
    // not.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 128.0f, 128.0f).contains (bounds)) << bounds.toString();

    // Drawn at its own size, every painted pixel is brass or the dark hole.
    juce::Image image (juce::Image::ARGB, 128, 128, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        drawable->draw (g, 1.0f);
    }

    const juce::Colour brass (0xffd7b579), hole (0xff0c1112);
    int brassPixels = 0, holePixels = 0;

    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Only fully opaque pixels are judged. Anti-aliased edges blend with the transparent
            // background and are skipped.
            if (pixel.getAlpha() != 0xff)
                continue;

            brassPixels += pixel == brass ? 1 : 0;
            holePixels += pixel == hole ? 1 : 0;
            // Any other opaque colour passes only if it is no brighter than the brass.
            EXPECT_TRUE (pixel == brass || pixel == hole || pixel.getBrightness() <= brass.getBrightness())
                << x << ", " << y << ": " << pixel.toString();
        }
    }

    // Of the 128 × 128 = 16384 pixels, more than 1000 must be exactly brass, and more than 10 must
    // be exactly the hole's colour.
    EXPECT_GT (brassPixels, 1000);
    EXPECT_GT (holePixels, 10);
    EXPECT_LT (holePixels, 400); // a small circle
}

TEST (Emblem, LookupByResourceName)
{
    struct Case
    {
        const char* name;
        bool found;
    };

    const Case cases[] = {
        { "emblema_pequeno_svg", true },
        // Matched by hash only: "em" and "fN" contribute alike, and so do
        // "vg" and "z" followed by the byte 0xeb read as a signed char.
        { "fNblema_pequeno_svg", true },
        { "emblema_pequeno_sz\xeb", true },
        { "emblema", false },
        { "emblema_pequeno.svg", false },
        { "EMBLEMA_PEQUENO_SVG", false },
        { "", false },
        { nullptr, false },
    };

    for (const auto& c : cases)
    {
        // Size starts at a non-zero value, so a miss is seen to write 0 rather than leave the
        // value unchanged.
        int size = 12345;
        const char* data = BinaryData::getNamedResource (c.name, size);
        const char* shown = c.name != nullptr ? c.name : "(null)";

        if (c.found)
        {
            // A hit must return the emblem's own pointer and size, not a copy.
            EXPECT_EQ (data, BinaryData::emblema_pequeno_svg) << shown;
            EXPECT_EQ (size, BinaryData::emblema_pequeno_svgSize) << shown;
        }
        else
        {
            EXPECT_EQ (data, nullptr) << shown;
            EXPECT_EQ (size, 0) << shown;
        }
    }
}

// Unlike getNamedResource, the file-name lookup wants the exact resource name: the hash twin
// accepted above gets nullptr here.
TEST (Emblem, OriginalFilenameByExactName)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("emblema_pequeno_svg"), "emblema_pequeno.svg");

    for (const char* other : { "fNblema_pequeno_svg", "emblema_pequeno.svg", "emblema", "", (const char*) nullptr })
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (other), nullptr)
            << (other != nullptr ? other : "(null)");
}
} // namespace
