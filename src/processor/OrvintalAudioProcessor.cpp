/*
 * Feeds a stereo or mono input, mixed down to one channel, sample by sample into an analyser, and
 * calls publish whenever pushSample returns true. One integer parameter holds A4 from 415 to 466
 * Hz, 440 by default. The analyser is prepared for 48000 Hz at construction and again for the
 * host's rate in prepareToPlay, and its publication is reset after each prepare. processBlock
 * never writes to the buffer, and the editor is the framework's generic one.
 */
#include "OrvintalAudioProcessor.h"

OrvintalAudioProcessor::OrvintalAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The raw pointer is taken before release, because addParameter takes ownership and the
    // processor keeps only this pointer to read A4.
    auto parameter = std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "a4", 1 }, "A4 (Hz)", 415, 466, 440);
    a4 = parameter.get();
    addParameter (parameter.release());
    // Preparing here means the analyser has a rate before any host calls prepareToPlay.
    analyser.prepare (48000.0);
    analyser.resetPublication();
}

OrvintalAudioProcessor::~OrvintalAudioProcessor() = default;

void OrvintalAudioProcessor::prepareToPlay (double sampleRate, int)
{
    analyser.prepare (sampleRate);
    analyser.resetPublication();
}

void OrvintalAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int inputs = getTotalNumInputChannels();
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (inputs == 0 || channels == 0 || numSamples <= 0)
        return;

    // The mix is decided by the layout alone, never by the samples, so it
    // cannot switch from one block to the next.
    const float* left = buffer.getReadPointer (0);
    // Channels are averaged only when both the layout and the buffer have two. With a mono layout,
    // or a one-channel buffer, the left channel is used alone.
    const float* right = inputs >= 2 && channels >= 2 ? buffer.getReadPointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        float x = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];

        // Conditioning: the engine only ever sees finite samples within +-100.
        x = std::isfinite (x) ? juce::jlimit (-100.0f, 100.0f, x) : 0.0f;

        // publish runs on the audio thread, right after the sample that made pushSample return
        // true.
        if (analyser.pushSample (x))
            analyser.publish();
    }
}

bool OrvintalAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Input and output must be the same set, mono or stereo, so a mono input with a stereo output
    // is refused.
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* OrvintalAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvintalAudioProcessor();
}
