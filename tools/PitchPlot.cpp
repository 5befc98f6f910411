#include "PitchPlot.h"

#include "model/NoteLogic.h"
#include "paint/Palette.h"

#include <cmath>

namespace
{
constexpr float marginLeft = 64.0f, marginRight = 24.0f, marginTop = 48.0f, marginBottom = 40.0f;

/** A round step for time ticks that gives about `wanted` ticks over `span` seconds. */
double tickStep (double span, int wanted)
{
    const double raw = span / juce::jmax (1, wanted);
    const double steps[] = { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0 };

    for (const auto step : steps)
        if (step >= raw)
            return step;

    return 3600.0;
}
} // namespace

juce::Image drawPitchPlot (const AudioFileDescription& file, const std::vector<AnalysedReading>& readings,
                           const std::vector<HeldNote>& notes, const ReportStyle& style, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (ui::palette::background);

    const juce::Rectangle<float> area (marginLeft, marginTop, (float) width - marginLeft - marginRight,
                                       (float) height - marginTop - marginBottom);
    g.setColour (ui::palette::panel);
    g.fillRect (area);

    // Pitch range: the usable readings, a note of room on each side, at least
    // an octave so that a single note is not blown up.
    double low = 1.0e9, high = -1.0e9;

    for (const auto& r : readings)
    {
        if (stabilityOf (r.frequency, r.confidence) == StabilityState::NoPitch)
            continue;

        const auto [note, cents] = noteFromFrequency (r.frequency, r.a4);
        low = std::min (low, note + cents / 100.0);
        high = std::max (high, note + cents / 100.0);
    }

    if (low > high)
        low = high = 69.0;

    const double middle = 0.5 * (low + high);
    low = std::floor (std::min (low - 1.0, middle - 6.0));
    high = std::ceil (std::max (high + 1.0, middle + 6.0));

    const double t0 = file.startSeconds, t1 = juce::jmax (file.endSeconds, t0 + 0.1);
    auto xOf = [&] (double t) { return area.getX() + (float) ((t - t0) / (t1 - t0)) * area.getWidth(); };
    auto yOf = [&] (double pitch)
    { return area.getBottom() - (float) ((pitch - low) / (high - low)) * area.getHeight(); };

    // Note grid: a line per semitone, brighter on the C's; names on the left
    // when they fit.
    const float semitone = area.getHeight() / (float) (high - low);
    const int labelEvery = semitone >= 14.0f ? 1 : semitone >= 7.0f ? 2 : 12;
    g.setFont (monoFont (12.0f));

    for (int n = (int) low; n <= (int) high; ++n)
    {
        const float y = yOf (n);
        g.setColour (n % 12 == 0 ? ui::palette::gridCentreLine : ui::palette::control);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());

        if (n % labelEvery == 0 || n % 12 == 0)
        {
            g.setColour (ui::palette::textDim);
            g.drawText (noteName (n, style.english), juce::Rectangle<float> (4.0f, y - 8.0f, marginLeft - 10.0f, 16.0f),
                        juce::Justification::centredRight);
        }
    }

    // Time ticks.
    const double step = tickStep (t1 - t0, 10);

    for (double t = std::ceil (t0 / step) * step; t <= t1 + 1.0e-9; t += step)
    {
        const float x = xOf (t);
        g.setColour (ui::palette::control);
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        g.setColour (ui::palette::textDim);
        g.drawText (report::formatTime (t, style.english) + (t < 60.0 ? " s" : ""),
                    juce::Rectangle<float> (x - 40.0f, area.getBottom() + 6.0f, 80.0f, 16.0f),
                    juce::Justification::centred);
    }

    // Held notes: a band of the in-tune tolerance around each note's own
    // pitch, then a bar at the centre the report gives.
    for (const auto& n : notes)
    {
        const bool inTune = report::isInTune (n.centreCents, style.toleranceCents);
        const auto colour = inTune ? ui::palette::turquoise : ui::palette::sand;
        const float x0 = xOf (n.startSeconds), x1 = xOf (n.endSeconds);

        g.setColour (ui::palette::turquoise.withAlpha (0.10f));
        const float bandTop = yOf (n.note + style.toleranceCents / 100.0),
                    bandBottom = yOf (n.note - style.toleranceCents / 100.0);
        g.fillRect (juce::Rectangle<float> (x0, bandTop, x1 - x0, juce::jmax (1.0f, bandBottom - bandTop)));

        g.setColour (ui::palette::textDim.withAlpha (0.6f));
        g.drawHorizontalLine (juce::roundToInt (yOf (n.note)), x0, x1);

        const float yc = yOf (n.note + n.centreCents / 100.0);
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (x0, yc - 2.0f, x1 - x0, 4.0f), 2.0f);

        g.setFont (boldFont (13.0f));
        g.drawText (noteName (n.note, style.english) + " " + report::formatCents (n.centreCents, style.english),
                    juce::Rectangle<float> (x0, yc - 22.0f, juce::jmax (120.0f, x1 - x0), 16.0f),
                    juce::Justification::centredLeft);
    }

    // The readings: segments between neighbours, stable ones in turquoise and
    // unstable ones in sand, more opaque the more confident.
    const AnalysedReading* previous = nullptr;

    for (const auto& r : readings)
    {
        const auto state = stabilityOf (r.frequency, r.confidence);

        if (state == StabilityState::NoPitch)
        {
            previous = nullptr;
            continue;
        }

        const auto [note, cents] = noteFromFrequency (r.frequency, r.a4);
        const float x = xOf (r.timeSeconds), y = yOf (note + cents / 100.0);
        const auto colour = (state == StabilityState::Stable ? ui::palette::turquoise : ui::palette::sand)
                                .withAlpha (juce::jlimit (0.25f, 1.0f, r.confidence));
        g.setColour (colour);

        if (previous != nullptr)
        {
            const auto [pn, pc] = noteFromFrequency (previous->frequency, previous->a4);
            g.drawLine (xOf (previous->timeSeconds), yOf (pn + pc / 100.0), x, y, 2.0f);
        }
        else
        {
            g.fillEllipse (x - 1.5f, y - 1.5f, 3.0f, 3.0f);
        }

        previous = &r;
    }

    // Title and legend.
    g.setColour (ui::palette::text);
    g.setFont (boldFont (16.0f));
    g.drawText (report::heading (file, style), juce::Rectangle<float> (marginLeft, 8.0f, area.getWidth(), 20.0f),
                juce::Justification::centredLeft);

    g.setFont (boldFont (12.0f));
    const auto legendY = 30.0f;
    float x = marginLeft;

    auto legend = [&] (juce::Colour colour, const juce::String& text)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (x, legendY + 4.0f, 18.0f, 4.0f), 2.0f);
        g.setColour (ui::palette::textDim);
        const auto w = textWidth (g.getCurrentFont(), text) + 8.0f;
        g.drawText (text, juce::Rectangle<float> (x + 24.0f, legendY - 2.0f, w, 16.0f),
                    juce::Justification::centredLeft);
        x += 24.0f + w + 18.0f;
    };

    const bool english = style.english;
    legend (ui::palette::turquoise, english ? "stable reading / note in tune" : "lectura estable / nota afinada");
    legend (ui::palette::sand, english ? "unstable reading / note off pitch"
                                       : juce::String (juce::CharPointer_UTF8 ("lectura inestable / nota desafinada")));
    legend (ui::palette::turquoise.withAlpha (0.25f),
            english ? "in-tune band" : juce::String (juce::CharPointer_UTF8 ("margen de afinaci\xc3\xb3n")));

    return image;
}

juce::String writePitchPlot (const juce::File& png, const AudioFileDescription& file,
                             const std::vector<AnalysedReading>& readings, const std::vector<HeldNote>& notes,
                             const ReportStyle& style)
{
    const auto image = drawPitchPlot (file, readings, notes, style);

    png.deleteFile();
    juce::FileOutputStream stream (png);

    if (! stream.openedOk())
        return (style.english ? "cannot be written: " : "no se puede escribir: ")
             + stream.getStatus().getErrorMessage();

    juce::PNGImageFormat format;

    if (! format.writeImageToStream (image, stream))
        return style.english ? "the picture could not be written" : juce::String ("no se pudo escribir la imagen");

    stream.flush();
    return {};
}
