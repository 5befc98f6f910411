/*
 * Paints the compact view after moving the origin to the area, and restores the graphics state on
 * every return. From the shown state and the area's size it chooses a dash when there is no note,
 * the note alone in a small area, or a wide or tall layout with cents and a bar. A held note dims
 * everything; otherwise the accent is turquoise when in tune and sand when not. drawBar lays the
 * track, the in-tune band and the needle.
 */
#include "paint/CompactView.h"

#include "paint/Palette.h"

namespace
{
// Applied on both sides, which is why six is taken from the width and height below.
constexpr float margin = 3.0f; // logical units around the content

const juce::String& emDash()
{
    // Built on first use and returned by reference to every later paint.
    static const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
    return dash;
}

juce::Rectangle<int> roundedArea (float x, float y, float width, float height)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (width), juce::roundToInt (height) };
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                 juce::Justification justification)
{
    // One line, squeezed horizontally to no less than 0.6 of its width before it is cut short.
    g.drawFittedText (text, area, justification, 1, 0.6f);
}

/** The bar track, the in-tune band over its middle (inTuneLimitCents either
    side, of the meter's span) and the needle. */
void drawBar (juce::Graphics& g, juce::Rectangle<float> bar, float needle, juce::Colour accent)
{
    g.setColour (ui::palette::control);
    g.fillRoundedRectangle (bar, 2.0f);

    const float cx = bar.getX() + bar.getWidth() * 0.5f;
    // Half the band's width: the limit's share of the meter's span, applied to half the bar. A
    // limit a tenth of the span gives a band a tenth of the bar wide.
    const float half = (float) (inTuneLimitCents / meterSpanCents) * bar.getWidth() * 0.5f;
    g.setColour (ui::palette::turquoise.withAlpha ((juce::uint8) 0x40));
    g.fillRect (juce::Rectangle<float> (cx - half, bar.getY(), 2.0f * half, bar.getHeight()));

    g.setColour (accent);
    // Two units wide, centred at the bar's middle plus needle × half its width, so −1 sits on the
    // left end; it overhangs the track by one unit above and below.
    g.fillRect (juce::Rectangle<float> (cx + needle * bar.getWidth() * 0.5f - 1.0f, bar.getY() - 1.0f, 2.0f,
                                        bar.getHeight() + 2.0f));
}
} // namespace

void paintCompactView (const ui::LockedGraphics& locked, juce::Rectangle<int> area, const ViewState& shown)
{
    auto& g = locked.graphics();
    // Restores the origin, colour and font set below, including on the early returns.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (area.getPosition());
    const int width = area.getWidth();
    const int height = area.getHeight();

    g.setColour (ui::palette::background);
    g.fillRect (juce::Rectangle<int> (0, 0, width, height));

    // jmax keeps the content size at zero rather than negative for areas under six units.
    const float aw = (float) juce::jmax (0, width - 6);
    const float ah = (float) juce::jmax (0, height - 6);

    if (! shown.hasNote())
    {
        g.setColour (ui::palette::textDim);
        g.setFont (boldFont (juce::jlimit (10.0f, 28.0f, 0.5f * ah)));
        g.drawText (emDash(), juce::Rectangle<float> (margin, margin, aw, ah), juce::Justification::centred, true);
        return;
    }

    const auto noteText = shown.noteText();
    const auto centsText = shown.centsNumber();

    const bool held = shown.isHeld();
    const auto accent = held ? ui::palette::textDim : (shown.isInTune() ? ui::palette::turquoise : ui::palette::sand);
    const auto noteColour = held ? ui::palette::textDim : ui::palette::text;
    const auto needle = (float) shown.meter();

    // A 100 × 30 area leaves 94 × 24 of content, under 30 tall, so only the note is drawn, and in
    // the accent colour.
    if (width - 6 < 60 || height - 6 < 30)
    {
        g.setColour (accent);
        g.setFont (boldFont (juce::jlimit (9.0f, 20.0f, 0.6f * ah)));
        drawFitted (g, noteText, roundedArea (margin, margin, aw, ah), juce::Justification::centred);
        return;
    }

    // A 200 × 50 area gives 194 × 44; since 194 ≥ 70.4, the layout is wide.
    if (aw >= 1.6f * ah)
    {
        // Wide: the note on the left; the cents over the bar on the right.
        g.setColour (noteColour);
        g.setFont (boldFont (juce::jmin (48.0f, 0.85f * ah)));
        // For 194 × 44: min(194, min(105.6, 81.48)) = 81.48 units for the note.
        const float noteW = juce::jmin (aw, juce::jmin (2.4f * ah, 0.42f * aw));
        drawFitted (g, noteText, roundedArea (margin, margin, noteW, ah), juce::Justification::centredLeft);

        // At most four units, and never more than the room left beside the note.
        const float gap = juce::jmin (aw - noteW, 4.0f);
        const float barH = juce::jmin (ah, juce::jlimit (4.0f, 10.0f, 0.22f * ah));
        const float textW = aw - noteW - gap;
        const float textH = ah - barH;
        const float textX = noteW + margin + gap;

        g.setColour (accent);
        g.setFont (monoFont (juce::jmin (22.0f, 0.6f * textH)));
        g.drawText (centsText + " ct", juce::Rectangle<float> (textX, margin, textW, textH),
                    juce::Justification::centred, true);

        // The bar lies along the bottom of the right column, inset two units at each end.
        drawBar (g, { textX + 2.0f, ah + margin - barH, juce::jmax (0.0f, textW - 4.0f), juce::jmax (0.0f, barH) },
                 needle, accent);
        return;
    }

    // Tall: the note above, the cents below it, the bar at the bottom.
    const float noteH = juce::jmin (ah, 0.5f * ah);
    g.setColour (noteColour);
    g.setFont (boldFont (juce::jmin (0.36f * aw, 0.8f * noteH)));
    drawFitted (g, noteText, roundedArea (margin, margin, aw, noteH), juce::Justification::centredBottom);

    const float rest = ah - noteH;
    // 18% of what lies below the note, kept between 4 and 10 units but never taller than that
    // space.
    const float barH = juce::jmin (rest, juce::jlimit (4.0f, 10.0f, 0.18f * rest));
    const float textH = rest - barH;

    g.setColour (accent);
    g.setFont (monoFont (juce::jmin (0.22f * aw, 0.55f * textH)));
    // Unlike the wide layout, the tall layout shows the cents number without " ct".
    g.drawText (centsText, juce::Rectangle<float> (margin, noteH + margin, aw, textH), juce::Justification::centred,
                true);

    drawBar (g, { margin, ah + margin - barH, aw, barH }, needle, accent);
}
