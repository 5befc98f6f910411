// TEMPORARY: declarations of the shared display logic until the display
// branch lands; replaced by its headers on merge.
#pragma once

#include <juce_core/juce_core.h>

enum class StabilityState : int { NoPitch = 0, Unstable = 1, Stable = 2 };
struct NoteAndCents { int note; double cents; };
StabilityState stabilityOf (float frequency, float confidence);
NoteAndCents noteFromFrequency (double frequency, int a4);
juce::String pitchClassName (int note, bool english);
int octaveNumber (int note);
juce::String noteName (int note, bool english);
bool isEnglish();
namespace ui { juce::String formatDecimal (double value, int decimals); }
