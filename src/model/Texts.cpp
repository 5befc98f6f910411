/*
 * Maps each TextId to its English and Spanish strings through one constant table whose row index
 * equals the id's numeric value. A compile-time check proves the table lists every id exactly once
 * and in the enum's order, so Language::text can index it directly by casting the id, with no
 * search. An id with no row yields an empty string. The LOWEST and HIGHEST placeholders in the
 * calibration tooltip are stored as written.
 */
#include "model/Texts.h"

namespace
{
// One row of the table: its position must equal the numeric value of its id, or the static_assert
// below fails.
struct TextPair
{
    TextId id;
    const char* english; // UTF-8
    const char* spanish; // UTF-8
};

// Numbers and their units in the about box are joined by no-break spaces
// (U+00A0), so that the box's line breaking never leaves "2" at the end of
// one line and "kHz" at the start of the next.
constexpr TextPair texts[] = {
    { TextId::productName, "ORVINTÁL", "ORVINTÁL" },

    { TextId::languageButton, "EN", "ES" },
    { TextId::languageTooltip, "Language: English (click for Spanish)", "Idioma: español (pulsa para inglés)" },
    { TextId::calibrationTooltip,
      "Calibration: the A4 frequency (LOWEST–HIGHEST Hz). Wheel or −/+ in 1 Hz steps; click for the list.",
      "Calibración: la frecuencia del La4 (LOWEST–HIGHEST Hz). Rueda o −/+ de 1 en 1; clic para la lista." },
    { TextId::a4Prefix, "A4 ", "LA4 " },
    { TextId::about,
      "Chromatic tuner by Ostrevalo. Free.\n\n"
      "Note, cents deviation and a 10-second history, from 30\u00a0Hz to 2\u00a0kHz: instruments, "
      "voices and the note of kicks and basses. Audio passes through untouched.\n\n"
      "STABLE / UNSTABLE / NO PITCH tells you how much to trust the reading: how periodic the signal "
      "is and how little it jumps around. With no pitch, the last note stays on screen, dimmed.\n\n"
      "A4: wheel or −/+ in 1\u00a0Hz steps; click the value for the list.",
      "Afinador cromático de Ostrevalo. Gratis.\n\n"
      "Nota, desviación en cents e historial de los últimos 10\u00a0s, de 30\u00a0Hz a 2\u00a0kHz: "
      "instrumentos, voces y la nota de bombos y bajos. El audio pasa sin tocarlo.\n\n"
      "ESTABLE / INESTABLE / SIN TONO dice cuánto fiarse de la lectura: lo periódica que es la señal y "
      "lo poco que baila. Sin tono se queda la última nota, apagada.\n\n"
      "La4: rueda o −/+ de 1 en 1\u00a0Hz; clic en el valor para la lista." },
    { TextId::aboutClose, "Close", "Cerrar" },

    { TextId::stable, "STABLE", "ESTABLE" },
    { TextId::unstable, "UNSTABLE", "INESTABLE" },
    { TextId::noPitch, "NO PITCH", "SIN TONO" },
    { TextId::now, "now", "ahora" },
    { TextId::playPrompt, "Play or sing a note", "Toca o canta una nota" },

    { TextId::settingsButton, "Settings…", "Ajustes…" },
    { TextId::noInputButton, "No input…", "Sin entrada…" },
    { TextId::settingsTooltip, "Audio system, input and output devices, sample rate and buffer size.",
      "Sistema de audio, dispositivos de entrada y salida, frecuencia de muestreo y búfer." },
    { TextId::monitorButton, "Monitor", "Monitor" },
    { TextId::monitorTooltip, "Monitor: play the input through the output. Off, the output stays silent.",
      "Monitor: envía la entrada a la salida. Apagado, la salida queda en silencio." },
    { TextId::settingsTitle, "Audio settings", "Ajustes de audio" },
    { TextId::audioSystem, "Audio system", "Sistema de audio" },
    { TextId::input, "Input", "Entrada" },
    { TextId::output, "Output", "Salida" },
    { TextId::sampleRate, "Sample rate", "Frecuencia de muestreo" },
    { TextId::bufferSize, "Buffer size", "Tamaño del búfer" },
    { TextId::noDevice, "(none)", "(ninguno)" },
    { TextId::noInput, "No input is open: the tuner hears nothing.",
      "No hay ninguna entrada abierta: el afinador no oye nada." },
    { TextId::samplesUnit, " samples", " muestras" },
};

// Compares each row's id with its index, then the row count with TextId::count. An id added to the
// enum without a row, or rows out of order, makes this false. For example, with one row missing,
// the size is 25 against a count of 26.
constexpr bool listedInOrder()
{
    for (size_t i = 0; i < std::size (texts); ++i)
        if (texts[i].id != (TextId) i)
            return false;

    return std::size (texts) == (size_t) TextId::count;
}

// Checked at compile time, so any mismatch between the table and TextId stops the build rather
// than showing another text at run time.
static_assert (listedInOrder(), "each id once, in the order of TextId");
} // namespace

juce::String Language::text (TextId id) const
{
    // The enumerator's value is the row index: TextId::stable, value 7, selects the eighth row.
    const auto index = (size_t) id;

    // Catches an id cast from an out-of-range integer, including TextId::count itself, which has
    // no row; such an id gives an empty string.
    if (index >= std::size (texts))
        return {};

    // The rows hold UTF-8 bytes (accents, sharps, the no-break space and the minus sign U+2212),
    // decoded here from the column of the chosen language.
    return juce::String::fromUTF8 (englishChosen ? texts[index].english : texts[index].spanish);
}
