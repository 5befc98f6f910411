#include "plugin/OrvintalAudioProcessor.h"

#include "analysis/InputConditioning.h"

#include "plugin/OrvintalEditor.h"
#include "model/DisplayRules.h"
#include "model/XmlTextSafety.h"
#include "plugin/Lv2InlineDisplay.h"
#include "plugin/ReaperEmbed.h"

namespace
{
/** A4 in whole hertz, also to VST3 hosts: marked discrete, the VST3 wrapper
    reports its 52 values as steps instead of a continuous range. Elsewhere
    it stays continuous: the LV2 wrapper would describe a discrete parameter
    as a list of normalised values outside the parameter's own range. Each
    change, from the host (possibly on the audio thread) or from the window,
    is stored in the tuner's state: one atomic store. */
class WholeHertzParameter final : public juce::AudioParameterInt
{
public:
    template <typename... Args>
    WholeHertzParameter (std::atomic<int>& valueToMirror, bool discreteToHost, Args&&... args)
        : juce::AudioParameterInt (std::forward<Args> (args)...), mirror (valueToMirror), discrete (discreteToHost)
    {
        mirror.store (get());
    }

    bool isDiscrete() const override { return discrete; }

private:
    void valueChanged (int newValue) override { mirror.store (newValue); }

    std::atomic<int>& mirror;
    const bool discrete;
};
} // namespace

OrvintalAudioProcessor::OrvintalAudioProcessor()
    : ProcessorWithExtensions (BusesProperties()
                                   .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    auto parameter = std::make_unique<WholeHertzParameter> (tuner.a4, wrapperType == wrapperType_VST3,
                                                            juce::ParameterID { "a4", 1 }, "A4 (Hz)", lowestA4,
                                                            highestA4, defaultA4);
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
    announceParameterValuesToLv2Host();
}

void OrvintalAudioProcessor::announceParameterValuesToLv2Host()
{
    // The LV2 wrapper writes a parameter's value to its host (a patch:Set on
    // the next run) only after the parameter has notified a change, so a host
    // that has seen no change would have no value to show. It prepares the
    // processor once, right after instantiation, and restores state through
    // setStateInformation; both call this, never the audio thread.
    if (wrapperType == wrapperType_LV2)
        a4->sendValueChangedMessageToListeners (a4->convertTo0to1 ((float) a4->get()));
}

void OrvintalAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int inputs = getTotalNumInputChannels();
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (inputs == 0 || channels == 0 || numSamples <= 0)
        return;

    // The mix is decided by the layout alone, never by the samples.
    const float* left = buffer.getReadPointer (0);
    const float* right = inputs >= 2 && channels >= 2 ? buffer.getReadPointer (1) : nullptr;

    feedAnalyser (analyser, left, right, numSamples);
}

juce::VST3ClientExtensions* OrvintalAudioProcessor::getVST3ClientExtensions()
{
    // The wrapper may ask from the host's UI thread as well as the message thread.
    std::call_once (reaperEmbedCreated, [this] { reaperEmbed = std::make_unique<ReaperEmbed> (tuner); });
    return reaperEmbed.get();
}

bool OrvintalAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    // No mono answer as a VST3: the framework's VST3 wrapper silences the
    // output whenever the host's buffers differ from the negotiated layout,
    // and Ardour hands a VST3 the stereo buffers it declared at instantiation
    // whatever it proposes. Refused mono there, the wrapper keeps stereo;
    // accepted (also as its next best answer to stereo in, mono out), it
    // silences the track.
    if (out == juce::AudioChannelSet::mono())
        return wrapperType != wrapperType_VST3;

    return out == juce::AudioChannelSet::stereo();
}

namespace
{
const juce::Identifier stateType { "ORVINTAL" };
const juce::Identifier versionProperty { "version" };
const juce::Identifier a4Property { "a4" };
constexpr int stateVersion = 1;

/** Unwraps the framework's binary XML wrapper ("VC2!", a little-endian text
    length, the UTF-8 text, a zero byte) and parses the text. Returns null for
    anything that is not a complete document: the XML parser quietly accepts
    text cut off in the middle of an element, so the text must end with '>'. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356; // "VC2!"
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes || sizeInBytes > OrvintalAudioProcessor::maxStateBytes)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return {};

    // A length field larger than the data present is read up to the end of
    // the data. The text is copied as it is and ends at its first zero byte.
    const auto textBytes = juce::jmin (sizeInBytes - headerBytes, declaredLength);
    const auto* text = static_cast<const char*> (data) + headerBytes;

    if (! xmltext::isSafeToParse (text, textBytes))
        return {};

    const auto document = juce::String::fromUTF8 (text, textBytes).trimEnd();

    if (! document.endsWithChar ('>'))
        return {};

    return juce::parseXML (document);
}
} // namespace

void OrvintalAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state (stateType);
    state.setProperty (versionProperty, stateVersion, nullptr);
    state.setProperty (a4Property, a4->get(), nullptr);

    destData.reset();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvintalAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);

    if (! state.hasType (stateType))
        return;

    // Read as the framework reads a string as an integer: leading digits only,
    // so "441.7" is 441 and text without digits is 0 (then clamped to lowestA4).
    const int stored = state.getProperty (a4Property, defaultA4);
    const auto range = a4->getRange();
    const auto value = juce::jlimit (range.getStart(), range.getEnd(), stored);

    // An equal value is not a change: the host must not mark its project dirty.
    if (value != a4->get())
        a4->setValueNotifyingHost (a4->convertTo0to1 ((float) value));

    announceParameterValuesToLv2Host();
}

juce::AudioProcessorEditor* OrvintalAudioProcessor::createEditor()
{
    return new OrvintalEditor (*this, tuner, *a4);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new OrvintalAudioProcessor();
    // The LV2 entry point finds each instance's processor this way.
    lv2inline::noteConstructedProcessor (*processor);
    return processor;
}
