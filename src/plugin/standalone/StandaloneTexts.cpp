#include "plugin/standalone/StandaloneTexts.h"

#include "model/Utf8.h"
#include "paint/Palette.h"

namespace standalone::texts
{
namespace
{
juce::String pick (bool english, const char* englishText, const char* spanishText)
{
    return utf8 (english ? englishText : spanishText);
}
} // namespace

juce::String windowTitle()
{
    return utf8 ("ORVINTÁL");
}

juce::String settingsButton (bool english)
{
    return pick (english, "Settings…", "Ajustes…");
}

juce::String noInputButton (bool english)
{
    return pick (english, "No input…", "Sin entrada…");
}

juce::String settingsTooltip (bool english)
{
    return pick (english, "Audio system, input and output devices, sample rate and buffer size.",
                 "Sistema de audio, dispositivos de entrada y salida, frecuencia de muestreo y búfer.");
}

juce::String monitorButton (bool english)
{
    return pick (english, "Monitor", "Monitor");
}

juce::String monitorTooltip (bool english)
{
    return pick (english, "Monitor: play the input through the output. Off, the output stays silent.",
                 "Monitor: envía la entrada a la salida. Apagado, la salida queda en silencio.");
}

juce::String settingsTitle (bool english)
{
    return pick (english, "Audio settings", "Ajustes de audio");
}

juce::String audioSystem (bool english)
{
    return pick (english, "Audio system", "Sistema de audio");
}

juce::String input (bool english)
{
    return pick (english, "Input", "Entrada");
}

juce::String output (bool english)
{
    return pick (english, "Output", "Salida");
}

juce::String sampleRate (bool english)
{
    return pick (english, "Sample rate", "Frecuencia de muestreo");
}

juce::String bufferSize (bool english)
{
    return pick (english, "Buffer size", "Tamaño del búfer");
}

juce::String noDevice (bool english)
{
    return pick (english, "(none)", "(ninguno)");
}

juce::String noInput (bool english)
{
    return pick (english, "No input is open: the tuner hears nothing.",
                 "No hay ninguna entrada abierta: el afinador no oye nada.");
}

juce::String rateItem (double hz)
{
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String bufferItem (int samples, double sampleRate, bool english)
{
    const auto count = juce::String (samples) + (english ? " samples" : " muestras");

    if (sampleRate <= 0.0)
        return count;

    return count + " (" + formatDecimal (1000.0 * samples / sampleRate, 1) + " ms)";
}
} // namespace standalone::texts
