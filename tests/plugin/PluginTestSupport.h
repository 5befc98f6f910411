// Shared helpers of the plug-in tests: audio fixtures, state blobs built by
// hand, and a listener that counts what the host would be told.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plugintest
{
/** Fills every channel with uniform noise in -1..1, different per channel. */
inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

/** Sample-by-sample identity, so that -0.0 against +0.0 or one NaN payload
    against another counts as a difference. */
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (a.getNumSamples() > 0
            && std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples())
                   != 0)
            return false;

    return true;
}

/** Wraps XML text as the framework's state blob: "VC2!", the text length
    (little-endian, or the given override), the text and a zero byte. */
inline std::vector<uint8_t> makeBlob (const std::string& text, int64_t lengthField = -1)
{
    const auto length = (uint32_t) (lengthField < 0 ? (int64_t) text.size() : lengthField);
    std::vector<uint8_t> blob { 0x56, 0x43, 0x32, 0x21 };

    for (int shift = 0; shift < 32; shift += 8)
        blob.push_back ((uint8_t) (length >> shift));

    blob.insert (blob.end(), text.begin(), text.end());
    blob.push_back (0);
    return blob;
}

inline std::string stateText (const std::string& attributes, const std::string& tag = "ORVINTAL")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + attributes + "/>";
}

inline std::string stateTextWithA4 (const std::string& a4Text)
{
    return stateText (" version=\"1\" a4=\"" + a4Text + "\"");
}

inline std::vector<uint8_t> toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** Counts parameter changes reported to the host. */
struct HostNotificationCounter : juce::AudioProcessorListener
{
    explicit HostNotificationCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotificationCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int parameterChanges = 0;
};
} // namespace plugintest
