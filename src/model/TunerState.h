// What one tuner knows: the reading the audio thread publishes and its
// history, the A4 calibration and the interface language. The processor owns
// it and writes to it; every view only reads it.
#pragma once

#include "analysis/PitchAnalyser.h"
#include "model/DisplayRules.h"
#include "model/Texts.h"

#include <atomic>

class TunerState
{
public:
    /** Written by the audio thread only; the published reading and the
        history are read from any other thread through their atomics. */
    PitchAnalyser analyser;

    /** A4 in whole hertz, lowestA4 to highestA4: the value of the processor's
        parameter, stored whenever the parameter changes, from whichever thread
        changes it. */
    std::atomic<int> a4 { defaultA4 };

    /** [any thread but the audio thread] The interface language: the user's
        choice, shared by every tuner in the process. */
    Language language() const { return Language::current(); }
};
