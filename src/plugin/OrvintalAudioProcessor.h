// The plug-in's audio processor: passes audio through untouched, feeds the
// pitch analyser and owns the A4 parameter.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/TunerState.h"
#include "plugin/ProcessorWithExtensions.h"

#include <memory>
#include <mutex>

class ReaperEmbed;

class OrvintalAudioProcessor : public ProcessorWithExtensions
{
public:
    OrvintalAudioProcessor();
    ~OrvintalAudioProcessor() override;

    const juce::String getName() const override { return "ORVINTAL"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock; // single precision only
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** Hosts list the single program as a preset: it is named, not blank. */
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    /** The REAPER embedding, created on the first call; later calls return
        the same object. Only the VST3 wrapper asks. */
    juce::VST3ClientExtensions* getVST3ClientExtensions() override;

    /** What the tuner knows, for every view: fed by processBlock, its A4
        kept equal to the parameter's. */
    TunerState tuner;
    PitchAnalyser& analyser = tuner.analyser;

    /** The host's A4: the one way A4 changes. */
    juce::AudioParameterInt* a4 = nullptr;

    /** Blobs larger than this are ignored unread: a valid one is 80 bytes, and
        the XML parser recurses once per nesting level, so a large hostile blob
        could exhaust the stack. */
    static constexpr int maxStateBytes = 4096;

private:
    std::unique_ptr<ReaperEmbed> reaperEmbed; // destroyed first
    std::once_flag reaperEmbedCreated;

    void announceParameterValuesToLv2Host();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvintalAudioProcessor)
};
