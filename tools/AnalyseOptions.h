// Command-line options of orvintal-analyse: what to print, the reference
// pitch, the language and the files, parsed from the argument list.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

struct AnalyseOptions
{
    bool csv = false;
    bool help = false;
    bool version = false;
    int a4 = 440;                       // Hz, the plug-in's parameter range 415..466
    std::optional<bool> english;        // unset: the plug-in's own language setting
    juce::StringArray files;
};

struct ParsedArguments
{
    AnalyseOptions options;
    juce::String error;                 // empty when the arguments are usable

    bool ok() const { return error.isEmpty(); }
};

/** Parses the arguments after the program name. A usage error leaves a one-line
    reason in `error`; --help and --version need no files. */
ParsedArguments parseAnalyseArguments (const juce::StringArray& arguments);

/** The text printed by --help, including the rule that turns readings into
    held notes. */
juce::String analyseHelpText();
