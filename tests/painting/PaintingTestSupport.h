// What the painting tests share: the window sizes with the areas the editor
// lays out, histories filled by hand, painting into software images, and
// reading colours back from them.
#pragma once

#include "support/Cents.h"
#include "paint/WindowPainting.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

/** One window size with the areas that the editor's layout gives it. */
struct WindowSize
{
    const char* name;
    int width, height;
    juce::Rectangle<int> displayArea, historyArea;
    int firstButtonX;
};

extern const WindowSize defaultWindow;  // 640 x 400
extern const WindowSize smallestWindow; // 520 x 340
extern const WindowSize largestWindow;  // 1400 x 900

/** A transparent ARGB image drawn by the software renderer. */
juce::Image blankImage (int width, int height);

/** The emblem as the editor parses it. */
std::unique_ptr<juce::Drawable> loadEmblem();

/** An analyser prepared for 48 kHz (a reading every 512/48000 s) with an
    empty history. */
std::unique_ptr<PitchAnalyser> analyserAt48k();

/** Appends count readings of one frequency and confidence, oldest first. */
void appendReadings (PitchAnalyser& analyser, float frequencyHz, float confidence, int count);

/** The whole window, painted as the editor paints it. */
juce::Image paintWindow (const WindowSize& window, const ViewState& shown, const PitchAnalyser& analyser, int a4,
                         bool english, const juce::Drawable* emblem);

/** How the pixels of a rectangle deviate from a background colour, seen as
    blends from the background towards one ink colour. */
struct Ink
{
    int pixels = 0;              // pixels that differ from the background
    float strongest = 0.0f;      // largest blend amount (1 = pure ink)
    float worstOffLine = 0.0f;   // largest channel distance from the blend line
    juce::Rectangle<int> extent; // smallest rectangle holding those pixels
};

Ink inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, juce::Colour ink);

/** Everything drawn in the area is the ink colour over the background,
    antialiased, and some pixel is mostly covered. A glyph's edge pixels mix
    the two colours in any proportion, so the check is that each pixel lies on
    the line between them (within 2.5 of 255 per channel: the renderer blends
    each channel with 8-bit arithmetic) and never beyond the ink. */
void expectOnlyInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, juce::Colour ink,
                    const std::string& where);

/** Two images of one size and format hold the same bytes; else where the
    first difference lies. */
::testing::AssertionResult samePixels (const juce::Image& expected, const juce::Image& actual);

/** Exact colour, alpha included. */
void expectPixel (const juce::Image& image, int x, int y, juce::Colour expected, const std::string& where);

/** The trace in one column of the plot, measured as the difference between a
    picture with the trace and the same picture without it. */
struct ColumnTrace
{
    float weight = 0.0f;  // sum of the blend amounts towards the ink colour
    float centreY = 0.0f; // their weighted centre, in pixel coordinates
    float worstOffLine = 0.0f;
};

ColumnTrace traceInColumn (const juce::Image& withTrace, const juce::Image& withoutTrace, int x, int fromY, int toY,
                           juce::Colour ink);
