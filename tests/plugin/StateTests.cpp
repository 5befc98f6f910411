// In-process tests of the saved state: the blob byte for byte, the values
// read back from it, the blobs that must change nothing, and what the host is
// told.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "plugin/OrvintalAudioProcessor.h"

using namespace plugintest;

namespace
{
// Sets A4 through the host-notifying path and asserts it landed exactly, so each case starts from
// a known value. A failed ASSERT here leaves only this helper, not the calling test.
void setA4 (OrvintalAudioProcessor& processor, int hz)
{
    processor.a4->setValueNotifyingHost (processor.a4->convertTo0to1 ((float) hz));
    ASSERT_EQ (processor.a4->get(), hz);
}

// Feeds a blob to the processor as a host restoring state would; the size is narrowed to int
// because that is what the call takes.
void applyBlob (OrvintalAudioProcessor& processor, const std::vector<uint8_t>& blob)
{
    processor.setStateInformation (blob.data(), (int) blob.size());
}

// Returns the bytes getStateInformation writes, so blobs compare as plain vectors.
std::vector<uint8_t> savedState (OrvintalAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return toBytes (block);
}
} // namespace

TEST (State, BlobIsExactlyTheWrappedElement)
{
    OrvintalAudioProcessor processor;
    const auto blob = savedState (processor);

    // The state text a new processor saves, with A4 at its default of 440. Its 71 characters are
    // also the length the header below must carry.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVINTAL version=\"1\" a4=\"440\"/>";
    ASSERT_EQ (text.size(), 71u);
    // Four fixed leading bytes come first, then the text length 71 as four little-endian bytes.
    // The text follows, and one zero byte ends the blob: 4 + 4 + 71 + 1 = 80 bytes in all.
    std::vector<uint8_t> expected { 0x56, 0x43, 0x32, 0x21, 71, 0, 0, 0 };
    expected.insert (expected.end(), text.begin(), text.end());
    expected.push_back (0);

    EXPECT_EQ (blob, expected);
}

TEST (State, BlobHasTheSameLayoutAtEveryA4)
{
    // 415 and 466 are the ends of the range A4 is clamped to (see the cases below), so the layout
    // is pinned at both limits and between them.
    for (const int hz : { 415, 432, 441, 466 })
    {
        OrvintalAudioProcessor processor;
        setA4 (processor, hz);
        const auto blob = savedState (processor);
        // Every three-digit value keeps the text at 71 characters, so the blob stays at 80 bytes,
        // as in the default case.
        ASSERT_EQ (blob.size(), 80u);
        EXPECT_EQ (blob, makeBlob (stateTextWithA4 (std::to_string (hz))));

        // A second processor reads the blob back, so the round trip is checked and not only the
        // bytes.
        OrvintalAudioProcessor restored;
        applyBlob (restored, blob);
        EXPECT_EQ (restored.a4->get(), hz);
    }
}

TEST (State, A4IsReadAsAnIntegerAndClamped)
{
    struct Case
    {
        const char* name;
        std::string text;
        int before;
        int after;
        int notifications;
    };
    // Values are read as integers from their leading digits and clamped to 415..466: 500 gives
    // 466, and -3 or unparsable text give 415. A missing a4 gives 440. A value equal to the
    // current one, before or after clamping, sends no notification.
    const Case cases[] = {
        { "432", stateTextWithA4 ("432"), 440, 432, 1 },
        { "500 is clamped", stateTextWithA4 ("500"), 440, 466, 1 },
        { "400 is clamped", stateTextWithA4 ("400"), 440, 415, 1 },
        { "-3 is clamped", stateTextWithA4 ("-3"), 440, 415, 1 },
        { "441.7 keeps its leading digits", stateTextWithA4 ("441.7"), 440, 441, 1 },
        { "letters read as 0", stateTextWithA4 ("abc"), 440, 415, 1 },
        { "empty text reads as 0", stateTextWithA4 (""), 440, 415, 1 },
        { "leading space and sign", stateTextWithA4 (" +450"), 440, 450, 1 },
        { "absent a4 means 440", stateText (" version=\"1\""), 452, 440, 1 },
        { "version is not consulted", stateText (" version=\"7\" a4=\"450\""), 440, 450, 1 },
        { "equal value", stateTextWithA4 ("440"), 440, 440, 0 },
        { "equal after clamping", stateTextWithA4 ("900"), 466, 466, 0 },
        { "absent a4 at 440", stateText (""), 440, 440, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvintalAudioProcessor processor;
        // Set before the counter exists, so the setup's own notification is not counted.
        setA4 (processor, c.before);

        HostNotificationCounter host (processor);
        applyBlob (processor, makeBlob (c.text));
        EXPECT_EQ (processor.a4->get(), c.after);
        EXPECT_EQ (host.parameterChanges, c.notifications);

        // The same blob again is not a change.
        applyBlob (processor, makeBlob (c.text));
        // The counter still holds the first pass's count: a value already in place sends no
        // notification.
        EXPECT_EQ (processor.a4->get(), c.after);
        EXPECT_EQ (host.parameterChanges, c.notifications);
    }
}

TEST (State, MalformedBlobsChangeNothing)
{
    const auto valid = makeBlob (stateTextWithA4 ("432"));
    const auto text = stateTextWithA4 ("432");

    // Only the first of the fixed leading bytes changes; the rest stays a valid blob.
    auto withMagic = valid;
    withMagic[0] = 'X';

    // 40000 opening tags, 120000 bytes, never closed.
    std::string deep;
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";

    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
    };
    // Each blob must be rejected whole. In these cases the length field ends the text before the
    // element closes, the header or tag is wrong, the text is not complete XML, or the blob is
    // past 4096 bytes. 0x80000000 in the length field reads as a negative signed 32-bit int.
    const Case cases[] = {
        { "empty", {} },
        { "8 bytes of header", { valid.begin(), valid.begin() + 8 } },
        { "wrong magic", withMagic },
        { "length field 0", makeBlob (text, 0) },
        { "length field negative as a signed int", makeBlob (text, 0x80000000LL) },
        { "length one short of the text", makeBlob (text, (int64_t) text.size() - 1) },
        { "length cut inside the a4 value", makeBlob (text, 64) },
        { "length cut after the a4 value", makeBlob (text, 65) },
        { "length cut to the attribute name", makeBlob (text, 48) },
        { "length cut to the declaration", makeBlob (text, 38) },
        { "unterminated element", makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVINTAL a4=\"448\"") },
        { "unterminated without declaration", makeBlob ("<ORVINTAL a4=\"448\"") },
        { "other tag", makeBlob (stateText (" version=\"1\" a4=\"432\"", "OTHER")) },
        { "tag in other case", makeBlob (stateText (" version=\"1\" a4=\"432\"", "orvintal")) },
        { "not XML", makeBlob ("a4=432 >") },
        { "deeply nested", makeBlob ("<ORVINTAL a4=\"432\">" + deep + ">") },
        { "over 4096 bytes", makeBlob (text + std::string (4096, ' ')) },
        // The framework's XML parser reads past the end of bytes that are not
        // UTF-8 and loops for ever on a second processing instruction.
        { "bytes that are not UTF-8",
          makeBlob ("<?xml versi.\"1n=o0(" + std::string (31, '\xff') + "?><ORVINTAL a4=\"432\"/>") },
        { "processing instruction after the declaration",
          makeBlob ("<?xml version=\"1.0\"?><?x?><ORVINTAL a4=\"432\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvintalAudioProcessor processor;
        // 450 is neither the default nor a value any case holds, so a reset or a partial apply
        // would show.
        setA4 (processor, 450);
        HostNotificationCounter host (processor);

        // An empty blob is passed as a null pointer with size 0.
        processor.setStateInformation (c.blob.empty() ? nullptr : c.blob.data(), (int) c.blob.size());
        EXPECT_EQ (processor.a4->get(), 450);
        EXPECT_EQ (host.parameterChanges, 0);
    }
}

TEST (State, BlobsThatStillHoldACompleteDocumentAreApplied)
{
    const auto text = stateTextWithA4 ("432");

    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
    };
    // Each blob still holds the whole element, so A4 goes from 440 to 432 with one notification. A
    // length field past the data, or one that takes in the trailing zero, still reads the complete
    // text. In the 4096-byte case, the 8-byte header and the zero byte count: 9 + 71 + 4016 spaces
    // = 4096.
    const Case cases[] = {
        { "length field larger than the data", makeBlob (text, 100000) },
        { "length field covering the zero byte", makeBlob (text, (int64_t) text.size() + 1) },
        { "trailing white space", makeBlob (text + " \n\t ") },
        { "no declaration", makeBlob ("<ORVINTAL version=\"1\" a4=\"432\"/>") },
        { "open and close tags", makeBlob ("<ORVINTAL a4=\"432\"></ORVINTAL>") },
        { "exactly 4096 bytes", makeBlob (text + std::string (4096 - 9 - text.size(), ' ')) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvintalAudioProcessor processor;
        HostNotificationCounter host (processor);
        applyBlob (processor, c.blob);
        EXPECT_EQ (processor.a4->get(), 432);
        EXPECT_EQ (host.parameterChanges, 1);
    }
}

TEST (State, HostIsToldOfTheNewValue)
{
    struct Recorder : juce::AudioProcessorListener
    {
        // Records every parameter change in order, as an index and a normalised value.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            indices.add (index);
            values.add (value);
        }
        // Only parameter changes matter here.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::Array<int> indices;
        juce::Array<float> values;
    } recorder;

    OrvintalAudioProcessor processor;
    processor.addListener (&recorder);
    applyBlob (processor, makeBlob (stateTextWithA4 ("432")));
    processor.removeListener (&recorder);

    ASSERT_EQ (recorder.values.size(), 1);
    EXPECT_EQ (recorder.indices[0], 0);
    // Index 0 is the A4 parameter. 432 normalised over 415..466 is (432 - 415) / (466 - 415) = 17
    // / 51.
    EXPECT_FLOAT_EQ (recorder.values[0], 17.0f / 51.0f);
}
