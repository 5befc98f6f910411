// orvintal-make-demo: writes the demo recording that README's first command
// analyses: five plucked-string notes, some in tune and some not; with
// --playing, the example of docs/how-it-works.md instead: a sung A3 with vibrato,
// then a D3 plucked three times without a gap while it is being tuned.
#include <juce_audio_formats/juce_audio_formats.h>

#include "model/NoteLogic.h"

#include <cmath>
#include <cstdio>

namespace
{
struct DemoNote
{
    int note;     // MIDI note number
    double cents; // deviation from equal temperament at A4 = 440 Hz
};

// A2 in tune, D3 nearly so, G3 and B3 audibly off, E4 in tune.
constexpr DemoNote demoNotes[] = { { 45, 0.0 }, { 50, -2.0 }, { 55, 9.0 }, { 59, -17.0 }, { 64, 1.0 } };

constexpr double sampleRate = 48000.0; // Hz
constexpr double noteSeconds = 1.2;
constexpr double gapSeconds = 0.3;
constexpr int harmonics = 8;
constexpr double decaySeconds = 0.9; // amplitude time constant of the pluck
constexpr double attackSeconds = 0.005;

double frequencyOf (const DemoNote& n)
{
    return frequencyOfNote (n.note + n.cents / 100.0, 440.0);
}

/** The demo: the five notes plucked one after the other, with a gap
    before each and after the last. */
juce::AudioBuffer<float> pluckedNotes()
{
    const int noteSamples = (int) (noteSeconds * sampleRate);
    const int gapSamples = (int) (gapSeconds * sampleRate);
    juce::AudioBuffer<float> audio (1, gapSamples + (int) std::size (demoNotes) * (noteSamples + gapSamples));
    audio.clear();
    int start = gapSamples;

    for (const auto& n : demoNotes)
    {
        const double f0 = frequencyOf (n);

        for (int i = 0; i < noteSamples; ++i)
        {
            const double t = i / sampleRate;
            const double envelope = std::min (1.0, t / attackSeconds) * std::exp (-t / decaySeconds);
            double x = 0.0;

            // Upper harmonics die away faster, as on a real string.
            for (int k = 1; k <= harmonics; ++k)
                x += std::sin (juce::MathConstants<double>::twoPi * k * f0 * t) / k * std::exp (-t * (k - 1) * 0.8);

            audio.setSample (0, start + i, (float) (0.3 * envelope * x));
        }

        start += noteSamples + gapSamples;
    }

    return audio;
}

/** The example of how-it-works: 0.2..1.9 s, A3 5 cents sharp with a
    vibrato of 60 cents each way at 5.5 Hz; 2.0..4.1 s, D3 plucked at -20,
    -10 and 0 cents, every 0.7 s. */
juce::AudioBuffer<float> playing()
{
    juce::AudioBuffer<float> audio (1, (int) (4.2 * sampleRate));
    audio.clear();
    double phase = 0.0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        double f0 = 0.0, level = 0.0;

        if (t >= 0.2 && t < 1.9)
        {
            const double local = t - 0.2;
            f0 = frequencyOf ({ 57, 5.0 + 60.0 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * local) });
            level = 0.25 * std::min ({ 1.0, local / 0.05, (1.9 - t) / 0.02 });
        }
        else if (t >= 2.0 && t < 4.1)
        {
            const int pluck = std::min (2, (int) ((t - 2.0) / 0.7));
            const double local = t - 2.0 - 0.7 * pluck;
            f0 = frequencyOf ({ 50, -20.0 + 10.0 * pluck });
            level = 0.4 * std::min (1.0, local / attackSeconds) * std::exp (-local / 0.35)
                  * std::min (1.0, (4.1 - t) / 0.01);
        }

        phase += juce::MathConstants<double>::twoPi * f0 / sampleRate;
        audio.setSample (
            0, i, (float) (level * (std::sin (phase) + 0.4 * std::sin (2.0 * phase) + 0.2 * std::sin (3.0 * phase))));
    }

    return audio;
}

/** Writes the audio as a 24-bit WAV file; returns the exit status. */
int writeWav (const juce::File& output, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (output.createOutputStream().release());

    if (stream == nullptr)
    {
        std::fprintf (stderr, "orvintal-make-demo: cannot write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 24, {}, 0));

    if (writer == nullptr)
        return 1;

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const bool playingExample = argc == 3 && juce::String (argv[1]) == "--playing";

    if (argc != 2 && ! playingExample)
    {
        std::fputs ("usage: orvintal-make-demo [--playing] OUTPUT.wav\n", stderr);
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[argc - 1]));
    output.getParentDirectory().createDirectory();
    output.deleteFile();

    auto audio = playingExample ? playing() : pluckedNotes();
    juce::Random noise (20240613); // fixed seed: the same file on every build

    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.addSample (0, i, 0.002f * (noise.nextFloat() * 2.0f - 1.0f));

    return writeWav (output, audio);
}
