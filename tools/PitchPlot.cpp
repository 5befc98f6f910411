#include "PitchPlot.h"

#include "ToolTexts.h"
#include "model/NoteLogic.h"
#include "paint/Palette.h"

#include <cmath>

namespace
{
constexpr float marginLeft = 64.0f, marginRight = 24.0f, marginTop = 48.0f;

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

/** Where things lie in the picture: the two lanes, the time and pitch they
    span, and the mapping of times, pitches and cents to pixels. */
struct PlotFrame
{
    static constexpr double laneCents = 50.0; // the cents lane spans +-laneCents

    juce::Rectangle<float> area, lane; // the pitch lane and the cents lane
    double t0 = 0.0, t1 = 0.0;         // seconds at the left and the right
    double low = 0.0, high = 0.0;      // note numbers at the bottom and the top of the pitch lane

    float xOf (double t) const { return area.getX() + (float) ((t - t0) / (t1 - t0)) * area.getWidth(); }
    float yOf (double pitch) const
    {
        return area.getBottom() - (float) ((pitch - low) / (high - low)) * area.getHeight();
    }

    float yOfCents (double cents) const
    {
        return lane.getCentreY()
             - (float) (juce::jlimit (-laneCents, laneCents, cents) / laneCents) * (lane.getHeight() * 0.5f);
    }
};

/** The frame for a file: its part in time, and a pitch range over the
    usable readings with a note of room on each side, at least an octave so
    that a single note is not blown up. */
PlotFrame frameFor (const AudioFileDescription& file, const std::vector<AnalysedReading>& readings)
{
    using namespace plotlayout;
    PlotFrame frame;
    frame.area = { marginLeft, marginTop, (float) width - marginLeft - marginRight, pitchBottom - marginTop };
    frame.lane = { marginLeft, centsTop, frame.area.getWidth(), centsBottom - centsTop };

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
    frame.low = std::floor (std::min (low - 1.0, middle - 6.0));
    frame.high = std::ceil (std::max (high + 1.0, middle + 6.0));
    frame.t0 = file.startSeconds;
    frame.t1 = juce::jmax (file.endSeconds, frame.t0 + 0.1);
    return frame;
}

/** A line per semitone, brighter on the C's; names on the left when they fit. */
void drawNoteGrid (juce::Graphics& g, const PlotFrame& frame, const ReportStyle& style)
{
    const float semitone = frame.area.getHeight() / (float) (frame.high - frame.low);
    const int labelEvery = semitone >= 14.0f ? 1 : semitone >= 7.0f ? 2 : 12;
    g.setFont (monoFont (12.0f));

    for (int n = (int) frame.low; n <= (int) frame.high; ++n)
    {
        const float y = frame.yOf (n);
        g.setColour (n % 12 == 0 ? ui::palette::gridCentreLine : ui::palette::control);
        g.drawHorizontalLine (juce::roundToInt (y), frame.area.getX(), frame.area.getRight());

        if (n % labelEvery == 0 || n % 12 == 0)
        {
            g.setColour (ui::palette::textDim);
            g.drawText (noteName (n, style.english), juce::Rectangle<float> (4.0f, y - 8.0f, marginLeft - 10.0f, 16.0f),
                        juce::Justification::centredRight);
        }
    }
}

/** The cents lane's grid: the in-tune band around 0 and a line every 10
    cents, with their figures. */
void drawCentsGrid (juce::Graphics& g, const PlotFrame& frame, const ReportStyle& style)
{
    const auto& lane = frame.lane;
    g.setColour (ui::palette::turquoise.withAlpha (0.16f));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (lane.getX(), frame.yOfCents (style.toleranceCents),
                                                            lane.getRight(), frame.yOfCents (-style.toleranceCents)));
    g.setFont (monoFont (12.0f));

    for (int cents = -40; cents <= 40; cents += 10)
    {
        const float y = frame.yOfCents (cents);
        g.setColour (cents == 0 ? ui::palette::gridCentreLine.brighter (0.3f) : ui::palette::control);
        g.drawHorizontalLine (juce::roundToInt (y), lane.getX(), lane.getRight());
        g.setColour (ui::palette::textDim);
        g.drawText ((cents > 0 ? "+" : "") + report::formatNumber (cents, 0, style.english),
                    juce::Rectangle<float> (4.0f, y - 8.0f, marginLeft - 10.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (ui::palette::textDim);
    g.drawText ("ct", juce::Rectangle<float> (4.0f, lane.getY() - 2.0f, marginLeft - 10.0f, 14.0f),
                juce::Justification::centredRight);
}

/** A line down both lanes at every round time, its label below. */
void drawTimeTicks (juce::Graphics& g, const PlotFrame& frame, const ReportStyle& style)
{
    const double step = tickStep (frame.t1 - frame.t0, 10);

    for (double t = std::ceil (frame.t0 / step) * step; t <= frame.t1 + 1.0e-9; t += step)
    {
        const float x = frame.xOf (t);
        g.setColour (ui::palette::control);
        g.drawVerticalLine (juce::roundToInt (x), frame.area.getY(), frame.area.getBottom());
        g.drawVerticalLine (juce::roundToInt (x), frame.lane.getY(), frame.lane.getBottom());
        g.setColour (ui::palette::textDim);
        g.drawText (report::formatTime (t, style.english) + report::timeUnit (t),
                    juce::Rectangle<float> (x - 40.0f, frame.lane.getBottom() + 6.0f, 80.0f, 16.0f),
                    juce::Justification::centred);
    }
}

/** The readings: segments between neighbours in the text's colour, stable
    ones bright and unstable ones dim, more opaque the more confident
    (turquoise and sand are kept for the notes: in tune or not). In the
    cents lane, each reading of a held note against that note. */
void drawReadings (juce::Graphics& g, const PlotFrame& frame, const std::vector<AnalysedReading>& readings,
                   const std::vector<HeldNote>& notes)
{
    const AnalysedReading* previous = nullptr;
    size_t noteIndex = 0;

    for (const auto& r : readings)
    {
        const auto state = stabilityOf (r.frequency, r.confidence);

        if (state == StabilityState::NoPitch)
        {
            previous = nullptr;
            continue;
        }

        const auto [note, cents] = noteFromFrequency (r.frequency, r.a4);
        const float x = frame.xOf (r.timeSeconds), y = frame.yOf (note + cents / 100.0);
        const auto colour = state == StabilityState::Stable
                              ? ui::palette::text.withAlpha (juce::jlimit (0.3f, 0.9f, r.confidence))
                              : ui::palette::textDim.withAlpha (0.5f);
        g.setColour (colour);

        while (noteIndex < notes.size() && notes[noteIndex].endSeconds < r.timeSeconds - 1.0e-9)
            ++noteIndex;

        if (noteIndex < notes.size() && notes[noteIndex].startSeconds <= r.timeSeconds + 1.0e-9)
        {
            const double centsFromNote = (note - notes[noteIndex].note) * 100.0 + cents;

            if (std::abs (centsFromNote) <= PlotFrame::laneCents)
                g.fillEllipse (x - 1.5f, frame.yOfCents (centsFromNote) - 1.5f, 3.0f, 3.0f);
        }

        if (previous != nullptr)
        {
            const auto [pn, pc] = noteFromFrequency (previous->frequency, previous->a4);
            g.drawLine (frame.xOf (previous->timeSeconds), frame.yOf (pn + pc / 100.0), x, y, 2.0f);
        }
        else
        {
            g.fillEllipse (x - 1.5f, y - 1.5f, 3.0f, 3.0f);
        }

        previous = &r;
    }
}

/** A text on a shaded box at (x, y), 16 pixels high; returns where it ends. */
float drawLabel (juce::Graphics& g, const ui::PaintLock& lock, const juce::String& text, float x, float y,
                 juce::Colour colour)
{
    const float labelWidth = textWidth (lock, g.getCurrentFont(), text) + 6.0f;
    g.setColour (ui::palette::panel.withAlpha (0.85f));
    g.fillRect (juce::Rectangle<float> (x, y, labelWidth, 16.0f));
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (x, y, labelWidth, 16.0f), juce::Justification::centredLeft);
    return x + labelWidth;
}

/** Held notes: a band of the in-tune tolerance around each note's own
    pitch, then a bar at the centre the report gives, in both lanes. Labels
    that would overlap the one before are left out, so a long file stays
    readable. */
void drawHeldNotes (juce::Graphics& g, const ui::PaintLock& lock, const PlotFrame& frame,
                    const std::vector<HeldNote>& notes, const ReportStyle& style)
{
    float pitchLabelsEnd = -1.0e9f, centsLabelsEnd = -1.0e9f;

    for (const auto& n : notes)
    {
        const bool inTune = report::isInTune (n.centreCents, style.toleranceCents);
        const auto colour = inTune ? ui::palette::turquoise : ui::palette::sand;
        const float x0 = frame.xOf (n.startSeconds), x1 = frame.xOf (n.endSeconds);

        g.setColour (ui::palette::turquoise.withAlpha (0.10f));
        const float bandTop = frame.yOf (n.note + style.toleranceCents / 100.0),
                    bandBottom = frame.yOf (n.note - style.toleranceCents / 100.0);
        g.fillRect (juce::Rectangle<float> (x0, bandTop, x1 - x0, juce::jmax (1.0f, bandBottom - bandTop)));

        g.setColour (ui::palette::textDim.withAlpha (0.6f));
        g.drawHorizontalLine (juce::roundToInt (frame.yOf (n.note)), x0, x1);

        const float yc = frame.yOf (n.note + n.centreCents / 100.0);
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (x0, yc - 2.0f, x1 - x0, 4.0f), 2.0f);
        g.setFont (boldFont (13.0f));

        if (x0 >= pitchLabelsEnd)
            pitchLabelsEnd = drawLabel (
                g, lock, noteName (n.note, style.english) + " " + report::formatCents (n.centreCents, style.english),
                x0, yc - 22.0f, colour);

        // In the cents lane: the centre as a bar, and its figure.
        const float yl = frame.yOfCents (n.centreCents);
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (x0, yl - 2.0f, juce::jmax (2.0f, x1 - x0), 4.0f), 2.0f);

        if (x0 >= centsLabelsEnd)
        {
            const float above = n.centreCents > PlotFrame::laneCents - 12.0 ? 6.0f : -22.0f; // inside the lane
            centsLabelsEnd = drawLabel (
                g, lock, report::formatCents (n.centreCents, style.english).upToLastOccurrenceOf (" ct", false, false),
                x0, yl + above, colour);
        }
    }
}

/** The report's heading as the title, and a legend of the colours. */
void drawTitleAndLegend (juce::Graphics& g, const ui::PaintLock& lock, const PlotFrame& frame,
                         const AudioFileDescription& file, const ReportStyle& style)
{
    g.setColour (ui::palette::text);
    g.setFont (boldFont (16.0f));
    g.drawText (report::heading (file, style), juce::Rectangle<float> (marginLeft, 8.0f, frame.area.getWidth(), 20.0f),
                juce::Justification::centredLeft);

    g.setFont (boldFont (12.0f));
    const auto legendY = 30.0f;
    float x = marginLeft;

    auto legend = [&] (juce::Colour colour, const juce::String& text)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (x, legendY + 4.0f, 18.0f, 4.0f), 2.0f);
        g.setColour (ui::palette::textDim);
        const auto w = textWidth (lock, g.getCurrentFont(), text) + 8.0f;
        g.drawText (text, juce::Rectangle<float> (x + 24.0f, legendY - 2.0f, w, 16.0f),
                    juce::Justification::centredLeft);
        x += 24.0f + w + 18.0f;
    };

    const bool english = style.english;
    legend (ui::palette::text.withAlpha (0.9f), toolText (ToolText::legendStable, english));
    legend (ui::palette::textDim.withAlpha (0.5f), toolText (ToolText::legendUnstable, english));
    legend (ui::palette::turquoise, toolText (ToolText::legendInTune, english));
    legend (ui::palette::sand, toolText (ToolText::legendOffPitch, english));
    legend (ui::palette::turquoise.withAlpha (0.25f),
            toolText (ToolText::legendBand, english, { report::formatNumber (style.toleranceCents, 1, english) }));
}
} // namespace

juce::Image drawPitchPlot (const AudioFileDescription& file, const std::vector<AnalysedReading>& readings,
                           const std::vector<HeldNote>& notes, const ReportStyle& style)
{
    juce::Image image (juce::Image::RGB, plotlayout::width, plotlayout::height, true);
    juce::Graphics g (image);
    const ui::PaintLock lock; // text is laid out below
    g.fillAll (ui::palette::background);

    const auto frame = frameFor (file, readings);
    g.setColour (ui::palette::panel);
    g.fillRect (frame.area);
    g.fillRect (frame.lane);

    drawNoteGrid (g, frame, style);
    drawCentsGrid (g, frame, style);
    drawTimeTicks (g, frame, style);
    drawReadings (g, frame, readings, notes);
    drawHeldNotes (g, lock, frame, notes, style);
    drawTitleAndLegend (g, lock, frame, file, style);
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
        return toolText (ToolText::plotNotWritable, style.english, { stream.getStatus().getErrorMessage() });

    juce::PNGImageFormat format;

    if (! format.writeImageToStream (image, stream))
        return toolText (ToolText::plotNotWritten, style.english);

    stream.flush();
    return {};
}
