#!/usr/bin/env bash
# check-no-plugin-code.sh NM PROGRAM: fails when PROGRAM defines any symbol of
# the plug-in's own layer (processor, editor, REAPER view and extensions) or
# of the framework's plug-in client and processor classes, or loads a shared
# library of the plug-in.
set -euo pipefail
nm_program=$1
program=$2

[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

plugin_symbols='OrvintalAudioProcessor|OrvintalEditor|ReaperEmbed|ProcessorWithExtensions|createPluginFilter'
client_symbols='GetPluginFactory|lv2_descriptor|lv2ui_descriptor|JuceVST3|JuceLV2|juce::lv2_client|StandalonePluginHolder|PluginUtilities|juce::AudioProcessor::|juce::AudioProcessorEditor::|juce::VST3ClientExtensions'

defined=$("$nm_program" -C --defined-only "$program")
count=$(wc -l <<< "$defined")

# A program with no symbol table cannot be checked: that is a failure too.
if [ "$count" -lt 100 ]; then
    echo "$program has only $count symbols: built stripped?" >&2
    exit 1
fi

found=$(grep -E "$plugin_symbols|$client_symbols" <<< "$defined" || true)
if [ -n "$found" ]; then
    echo "$program holds plug-in code:" >&2
    head -20 <<< "$found" >&2
    exit 1
fi

if ldd "$program" | grep -iE 'orvintal|vst3|lv2'; then
    echo "$program loads a library of the plug-in" >&2
    exit 1
fi

echo "$program: $count symbols, none of the plug-in or its client"
