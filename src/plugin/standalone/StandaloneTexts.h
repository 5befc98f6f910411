// The standalone app's own texts, in the interface language of the plug-in.
#pragma once

#include <juce_core/juce_core.h>

namespace standalone::texts
{
juce::String windowTitle(); // the same in both languages, as the window draws it
juce::String settingsButton (bool english);
juce::String noInputButton (bool english); // in place of the settings button's text while no input is open
juce::String settingsTooltip (bool english);
juce::String monitorButton (bool english);
juce::String monitorTooltip (bool english);
juce::String settingsTitle (bool english);
juce::String audioSystem (bool english);
juce::String input (bool english);
juce::String output (bool english);
juce::String sampleRate (bool english);
juce::String bufferSize (bool english);
juce::String noDevice (bool english);
juce::String noInput (bool english);

/** "48000 Hz": a rate in whole hertz. */
juce::String rateItem (double hz);

/** "256 samples (5,3 ms)" / "256 muestras (5,3 ms)". */
juce::String bufferItem (int samples, double sampleRate, bool english);
} // namespace standalone::texts
