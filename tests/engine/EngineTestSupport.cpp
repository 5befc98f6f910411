/*
 * Feeds samples to the analyser one at a time, publishing after each analysed frame and collecting
 * the published frequency and confidence in order.
 */
#include "engine/EngineTestSupport.h"

namespace test_signals
{
std::vector<Reading> run (PitchAnalyser& analyser, const std::vector<float>& samples)
{
    std::vector<Reading> readings;
    for (float x : samples)
    {
        if (analyser.pushSample (x))
        {
            analyser.publish();
            // One reading per analysed frame; samples that complete no frame add nothing.
            readings.push_back ({ analyser.reading.frequency.load(), analyser.reading.confidence.load() });
        }
    }
    return readings;
}
} // namespace test_signals
