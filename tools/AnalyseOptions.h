// Command-line options of orvintal-analyse: what to print, the reference
// pitch, the in-tune band, the part and channel of the files, the language
// and the files, parsed from the argument list.
#pragma once

#include "model/DisplayRules.h"

#include <juce_core/juce_core.h>

#include <optional>

enum class OutputKind
{
    report,
    csv,
    json
};

struct AnalyseOptions
{
    OutputKind output = OutputKind::report;
    bool help = false;
    bool version = false;
    int a4 = defaultA4;    // Hz, the plug-in's parameter range lowestA4..highestA4
    double toleranceCents; // in-tune band, cents; inTuneLimitCents unless given
    double startSeconds = 0.0;
    double endSeconds = -1.0;    // -1: to the end of each file
    int channel = -1;            // 0-based; -1: the processor's mix
    juce::String plotFile;       // --plot: PNG of the pitch against time
    int jobs = 0;                // files analysed at once; 0: one per core
    std::optional<bool> english; // unset: the plug-in's own language setting
    juce::StringArray files;

    AnalyseOptions();
};

/** A message in both languages; the language is known only once every
    argument has been read. */
struct Bilingual
{
    juce::String english, spanish;

    bool isEmpty() const { return english.isEmpty(); }
    const juce::String& in (bool inEnglish) const { return inEnglish ? english : spanish; }
};

struct ParsedArguments
{
    AnalyseOptions options;
    Bilingual error; // empty when the arguments are usable

    bool ok() const { return error.isEmpty(); }
};

/** Parses the arguments after the program name. A usage error leaves a one-line
    reason in `error`; --help and --version need no files. */
ParsedArguments parseAnalyseArguments (const juce::StringArray& arguments);

/** Reads a time given as seconds ("75.5") or minutes and seconds ("1:15.5").
    Returns false for anything else or a negative time. */
bool parseTime (const juce::String& text, double& seconds);

/** The text printed by --help, including the rule that turns readings into
    held notes and what the tool cannot do. */
juce::String analyseHelpText (bool english);
