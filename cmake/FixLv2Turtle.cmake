# Rewrites the turtle files the framework writes into the LV2 bundle so that
# they validate and describe the plug-in as hosts should see it.
# Run as a script after the framework's manifest step: cmake -DBUNDLE=dir -P this
#   manifest.ttl  drops the presets: the single program only selects itself,
#                 and holds nothing a host's own preset would not
#   dsp.ttl       an analyser (hosts file it under analysis, not "plugin"), a
#                 doap:Project (the domain of doap:maintainer and doap:release)
#                 under the project's licence, no empty mailbox (<> resolves to
#                 the bundle's own folder), the symbol "a4" by which hosts name
#                 the parameter, A4's range as floats (its range is
#                 atom:Float; the framework prints whole numbers), and
#                 Ardour's inline display: its interface as extension data
#                 and the host's redraw request as an optional feature (the
#                 project's lv2_descriptor offers them, src/plugin/Lv2Entry.cpp)
#   ui.ttl        ui:noUserResize is a feature, not extension data, and
#                 opts:interface is extension data, not a feature
# Each rewrite must apply, so that a change in the framework's output fails
# the build instead of passing unnoticed.
cmake_minimum_required(VERSION 3.22)

if(NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "no LV2 bundle at '${BUNDLE}'")
endif()

# replace_once (text_var from to what): a regex replacement that must change
# the text. The framework writes the files afresh each time it links the
# bundle, right before this step runs.
function(replace_once text_var from to what)
    string(REGEX REPLACE "${from}" "${to}" result "${${text_var}}")
    if(result STREQUAL "${${text_var}}")
        message(FATAL_ERROR "LV2 turtle: could not ${what}")
    endif()
    set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

# manifest.ttl: the framework writes one preset per program: its subject and
# four lines.
file(READ "${BUNDLE}/manifest.ttl" manifest)
replace_once(manifest "\n<[^>\n]*>\n\ta pset:Preset ;\n\t[^\n]*\n\t[^\n]*\n\t[^\n]* \\.\n" ""
             "remove the single program's preset")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")

file(READ "${BUNDLE}/dsp.ttl" dsp)
replace_once(dsp "\n\ta lv2:Plugin ;\n" "\n\ta lv2:Plugin , lv2:AnalyserPlugin , doap:Project ;\n" "type the plug-in as an analyser")
# Only an empty mailbox goes; a maker's address, once there is one, stays.
string(REPLACE "\n\t\tfoaf:mbox <> ;" "" dsp "${dsp}")
replace_once(dsp "\nplug:a4\n\ta lv2:Parameter ;\n" "\nplug:a4\n\ta lv2:Parameter ;\n\tlv2:symbol \"a4\" ;\n"
             "give a4 its symbol")
replace_once(dsp "(\nplug:a4\n[^.]*\tlv2:default )([0-9]+) ;\n\tlv2:minimum ([0-9]+) ;\n\tlv2:maximum ([0-9]+) \\."
             "\\1\\2.0 ;\n\tlv2:minimum \\3.0 ;\n\tlv2:maximum \\4.0 ." "write A4's range as floats")
# The licence of packaging/copyright (GPL-3+), by its SPDX identifier.
replace_once(dsp "(\n\tdoap:description \"[^\"\n]*\" ;\n)"
             "\\1\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n" "state the licence")
set(inline_display "http://harrisonconsoles.com/lv2/inlinedisplay")
replace_once(dsp "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ;\n\tlv2:extensionData\n\t\tstate:interface ;\n"
             "\tlv2:optionalFeature\n\t\tlv2:hardRTCapable ,\n\t\t<${inline_display}#queue_draw> ;\n\tlv2:extensionData\n\t\tstate:interface ,\n\t\t<${inline_display}#interface> ;\n"
             "declare the inline display")
# The extension publishes no schema: its two terms are typed here, as the
# validator needs them.
string(APPEND dsp "\n<${inline_display}#interface>\n\ta lv2:ExtensionData .\n"
                  "\n<${inline_display}#queue_draw>\n\ta lv2:Feature .\n")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/ui.ttl" ui)
replace_once(ui "(lv2:extensionData\n[^;]*)\t\tui:noUserResize ,\n" "\\1"
             "take ui:noUserResize out of the extension data")
replace_once(ui "(lv2:optionalFeature\n\t\t[^\n]*\n)\t\topts:interface ,\n" "\\1"
             "take opts:interface out of the features")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
