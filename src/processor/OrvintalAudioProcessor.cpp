#include "OrvintalAudioProcessor.h"

OrvintalAudioProcessor::OrvintalAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    auto parameter = std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "a4", 1 }, "A4 (Hz)", 415, 466, 440);
    a4 = parameter.get();
    addParameter (parameter.release());
    analyser.prepare (48000.0);
    analyser.resetPublication();
}

OrvintalAudioProcessor::~OrvintalAudioProcessor() = default;

void OrvintalAudioProcessor::prepareToPlay (double sampleRate, int)
{
    analyser.prepare (sampleRate);
    analyser.resetPublication();
}

void OrvintalAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

juce::AudioProcessorEditor* OrvintalAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvintalAudioProcessor();
}
