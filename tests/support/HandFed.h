// Readings set by hand where the audio thread would publish them, for the
// tests that drive a view or the note logic update by update without sound.
#pragma once

#include "analysis/PitchAnalyser.h"

/** Writes an analyser's published reading and history as its audio thread
    would, one call at a time. */
class HandFedAnalyser
{
public:
    explicit HandFedAnalyser (PitchAnalyser& analyserToFeed) : analyser (analyserToFeed) {}

    /** The live reading the views load. */
    void setLive (float frequency, float confidence)
    {
        analyser.reading.frequency.store (frequency);
        analyser.reading.confidence.store (confidence);
    }

    /** count more readings at the newest end of the history. */
    void appendHistory (float frequency, float confidence, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            analyser.history.append (frequency, confidence);
    }

    /** A live reading that the audio thread also appended to the history. */
    void play (float frequency, float confidence)
    {
        appendHistory (frequency, confidence);
        setLive (frequency, confidence);
    }

private:
    PitchAnalyser& analyser;
};
