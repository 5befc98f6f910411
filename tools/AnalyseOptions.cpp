#include "AnalyseOptions.h"

#include "NoteTracker.h"
#include "model/NoteLogic.h"
#include "model/Utf8.h"

namespace
{
constexpr double maximumToleranceCents = 50.0; // half a semitone: every note would be in tune

/** The text with <L>, <H> and <D> written as the plug-in's lowest, highest
    and default A4. */
juce::String fillA4 (const juce::String& text)
{
    return text.replace ("<L>", juce::String (lowestA4))
        .replace ("<H>", juce::String (highestA4))
        .replace ("<D>", juce::String (defaultA4));
}

bool parseA4 (const juce::String& text, int& a4)
{
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;

    a4 = text.getIntValue();
    return a4 >= lowestA4 && a4 <= highestA4;
}

bool isDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.")
        && text.indexOfChar ('.') == text.lastIndexOfChar ('.') && text != ".";
}

Bilingual say (const juce::String& english, const juce::String& spanish)
{
    return { english, spanish };
}
} // namespace

AnalyseOptions::AnalyseOptions() : toleranceCents (inTuneLimitCents) {}

bool parseTime (const juce::String& text, double& seconds)
{
    const auto colon = text.indexOfChar (':');

    if (colon < 0)
    {
        if (! isDecimal (text))
            return false;

        seconds = text.getDoubleValue();
        return true;
    }

    const auto minutes = text.substring (0, colon), rest = text.substring (colon + 1);

    if (minutes.isEmpty() || ! minutes.containsOnly ("0123456789") || ! isDecimal (rest)
        || rest.getDoubleValue() >= 60.0)
        return false;

    seconds = minutes.getIntValue() * 60.0 + rest.getDoubleValue();
    return true;
}

ParsedArguments parseAnalyseArguments (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    auto& options = parsed.options;
    bool optionsEnded = false;

    // An error is reported in the language asked for anywhere on the line,
    // also after the argument that failed.
    auto fail = [&parsed, &arguments] (Bilingual message)
    {
        for (int j = 0; j < arguments.size(); ++j)
        {
            const auto value = arguments[j] == "--lang" ? arguments[j + 1]
                             : arguments[j].startsWith ("--lang=")
                                 ? arguments[j].fromFirstOccurrenceOf ("=", false, false)
                                 : juce::String();

            if (value == "en" || value == "es")
                parsed.options.english = (value == "en");
        }

        parsed.error = std::move (message);
        return parsed;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            options.files.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // --a4 442 and --a4=442 are both accepted, likewise for every option
        // that takes a value.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        juce::String value;
        const bool inlineValue = argument.containsChar ('=');

        auto takeValue = [&]() -> bool
        {
            if (inlineValue)
            {
                value = argument.fromFirstOccurrenceOf ("=", false, false);
                return true;
            }

            if (i + 1 >= arguments.size())
                return false;

            value = arguments[++i];
            return true;
        };

        auto needsValue = [&] (const char* what, const char* whatSpanish)
        { return say (name + " needs a value: " + what, name + " necesita un valor: " + utf8 (whatSpanish)); };

        if ((name == "--help" || name == "-h") && ! inlineValue)
        {
            options.help = true;
        }
        else if (name == "--version" && ! inlineValue)
        {
            options.version = true;
        }
        else if ((name == "--csv" || name == "--json") && ! inlineValue)
        {
            const auto kind = name == "--csv" ? OutputKind::csv : OutputKind::json;

            if (options.output != OutputKind::report && options.output != kind)
                return fail (say ("--csv and --json cannot be used together",
                                  utf8 (u8"--csv y --json no pueden usarse juntos")));

            options.output = kind;
        }
        else if (name == "--a4")
        {
            if (! takeValue())
                return fail (
                    say (name + fillA4 (" needs a value: a whole number of Hz from <L> to <H>"),
                         name + fillA4 (utf8 (u8" necesita un valor: un n\u00famero entero de Hz de <L> a <H>"))));

            if (! parseA4 (value, options.a4))
                return fail (say (fillA4 ("--a4 must be a whole number of Hz from <L> to <H>, not '") + value + "'",
                                  fillA4 (utf8 (u8"--a4 debe ser un n\u00famero entero de Hz de <L> a <H>, no '"))
                                      + value + "\'"));
        }
        else if (name == "--tolerance")
        {
            if (! takeValue())
                return fail (needsValue ("cents from 0 to 50", u8"cents de 0 a 50"));

            if (! isDecimal (value) || value.getDoubleValue() > maximumToleranceCents)
                return fail (
                    say ("--tolerance must be a number of cents from 0 to 50, not '" + value + "'",
                         utf8 (u8"--tolerance debe ser un n\u00famero de cents de 0 a 50, no '") + value + "\'"));

            options.toleranceCents = value.getDoubleValue();
        }
        else if (name == "--start" || name == "--end")
        {
            double seconds = 0.0;

            if (! takeValue())
                return fail (needsValue ("a time in seconds or m:ss", u8"un tiempo en segundos o m:ss"));

            if (! parseTime (value, seconds))
                return fail (say (name + " must be a time in seconds (75.5) or m:ss (1:15.5), not '" + value + "'",
                                  name + utf8 (u8" debe ser un tiempo en segundos (75.5) o m:ss (1:15.5), no '") + value
                                      + "\'"));

            (name == "--start" ? options.startSeconds : options.endSeconds) = seconds;
        }
        else if (name == "--channel")
        {
            if (! takeValue())
                return fail (needsValue ("a channel number from 1", u8"un n\u00famero de canal desde 1"));

            if (value.isEmpty() || value.length() > 4 || ! value.containsOnly ("0123456789") || value.getIntValue() < 1)
                return fail (say ("--channel must be a channel number from 1, not '" + value + "'",
                                  utf8 (u8"--channel debe ser un n\u00famero de canal desde 1, no '") + value + "\'"));

            options.channel = value.getIntValue() - 1;
        }
        else if (name == "--jobs")
        {
            if (! takeValue())
                return fail (needsValue ("a number of files from 1", u8"un n\u00famero de archivos desde 1"));

            if (value.isEmpty() || value.length() > 4 || ! value.containsOnly ("0123456789") || value.getIntValue() < 1)
                return fail (say ("--jobs must be a number of files from 1, not '" + value + "'",
                                  utf8 (u8"--jobs debe ser un n\u00famero de archivos desde 1, no '") + value + "'"));

            options.jobs = value.getIntValue();
        }
        else if (name == "--plot")
        {
            if (! takeValue() || value.isEmpty())
                return fail (needsValue ("the name of a PNG file", u8"el nombre de un archivo PNG"));

            if (! value.endsWithIgnoreCase (".png"))
                return fail (say ("--plot writes a PNG image: give a name ending in .png, not '" + value + "'",
                                  utf8 (u8"--plot escribe una imagen PNG: indique un nombre acabado en .png, no '")
                                      + value + "'"));

            options.plotFile = value;
        }
        else if (name == "--lang")
        {
            if (! takeValue())
                return fail (needsValue ("es or en", u8"es o en"));

            if (value != "es" && value != "en")
                return fail (say ("--lang must be es or en, not '" + value + "'",
                                  utf8 (u8"--lang debe ser es o en, no '") + value + "\'"));

            options.english = (value == "en");
        }
        else
        {
            return fail (
                say ("unknown option '" + argument + "'", utf8 (u8"opci\u00f3n desconocida '") + argument + "'"));
        }
    }

    if (options.endSeconds >= 0.0 && options.endSeconds <= options.startSeconds)
        return fail (say ("--end must come after --start", utf8 (u8"--end debe ir despu\u00e9s de --start")));

    if (options.files.isEmpty() && ! options.help && ! options.version)
        return fail (say ("no audio file given", utf8 (u8"no se ha indicado ning\u00fan archivo de audio")));

    // Two readers of one standard input would each get part of it.
    const auto firstStandardInput = options.files.indexOf ("-");

    if (firstStandardInput >= 0 && options.files.indexOf ("-", false, firstStandardInput + 1) >= 0)
        return fail (say ("standard input ('-') can be given only once",
                          utf8 (u8"la entrada est\u00e1ndar ('-') solo puede indicarse una vez")));

    if (options.plotFile.isNotEmpty() && options.files.size() > 1)
        return fail (
            say ("--plot draws one file; give only one", utf8 (u8"--plot dibuja un solo archivo; indique solo uno")));

    return parsed;
}

namespace
{
juce::String fillRuleNumbers (const juce::String& text)
{
    using namespace noterule;
    auto ms = [] (double seconds) { return juce::String (juce::roundToInt (seconds * 1000.0)); };

    return text.replace ("PAUSE", ms (pauseSeconds))
        .replace ("RISE", juce::String (attackRiseDb, 0))
        .replace ("LOOKBACK", juce::String (attackLookBackReadings))
        .replace ("WINDOW", ms (centreWindowSeconds))
        .replace ("SWITCH", juce::String (switchSemitones, 1))
        .replace ("MINIMUM", ms (minimumNoteSeconds))
        .replace ("ATTACKDELAY", juce::String (attackDelayReadings))
        .replace ("LEVELSPAN", ms (levelWindowSeconds))
        .replace ("TREMOLO", ms (tremoloLookBackSeconds))
        .replace ("JOIN", ms (attackJoinSeconds))
        .replace ("TOLERANCE", juce::String (inTuneLimitCents, 1));
}

const char* const englishHelp = "Usage: orvintal-analyse [options] FILE...\n"
                                "\n"
                                "Runs audio files through the ORVINTAL tuner's own analysis and prints a\n"
                                "tuning report: one line per held note, then a summary.\n"
                                "\n"
                                "Files: WAV (also RF64, W64 and WAV files whose header a stopped recorder\n"
                                "left unfinished or wrote as a stream), AIFF, CAF, FLAC, Ogg Vorbis, Opus,\n"
                                "MP3 (resynchronised after damage, with a warning saying where), M4A/AAC,\n"
                                "WMA, and the first audio stream of MP4, MOV, MKV and WebM videos; 8 to 64\n"
                                "bits, integer or float, 8000 to 768000 Hz (below 32000 Hz the report says\n"
                                "how much less exact its cents are). A stereo file is analysed as the mean\n"
                                "of its two channels, as in the plug-in; channels after the second are\n"
                                "ignored unless --channel picks one. '-' (once) reads one file from standard\n"
                                "input.\n"
                                "Several files are analysed at once on all processor cores and printed in\n"
                                "the order given.\n"
                                "\n"
                                "Options:\n"
                                "  --csv            one row per reading instead of the report, with the\n"
                                "                   header time_s,frequency_hz,confidence,state,note,cents;\n"
                                "                   time_s: the sample that completed the reading's frame;\n"
                                "                   frequency_hz 0 means no pitch; frequency and confidence\n"
                                "                   carry 9 significant digits (the analyser's value exactly);\n"
                                "                   state is NoPitch, Unstable or Stable; note and cents are\n"
                                "                   empty without pitch. With several files each table\n"
                                "                   follows a line '# FILE'.\n"
                                "  --json           the held notes and the summary as JSON: an array with one\n"
                                "                   object per file (start_s, end_s, note, name, frequency_hz,\n"
                                "                   cents, lowest_cents, highest_cents, drift_cents,\n"
                                "                   stable_share, readings, in_tune for each note)\n"
                                "  --a4 HZ          reference pitch, a whole number from <L> to <H> (default <D>)\n"
                                "  --tolerance CT   in-tune band in cents, 0 to 50 (default TOLERANCE, the\n"
                                "                   plug-in's band)\n"
                                "  --start TIME     analyse from this time on (seconds, or m:ss)\n"
                                "  --end TIME       analyse up to this time\n"
                                "  --channel N      analyse channel N alone (1 is the first)\n"
                                "  --jobs N         analyse at most N files at once (default: one per core)\n"
                                "  --plot FILE.png  also draw the pitch against time, in the plug-in's\n"
                                "                   colours, and below it each note within 50 cents with\n"
                                "                   the in-tune band (one audio file only)\n"
                                "  --lang es|en     language of the report, help and messages (default: the\n"
                                "                   plug-in's setting); English writes a decimal point,\n"
                                "                   Spanish a decimal comma\n"
                                "  --help           this text\n"
                                "  --version        the version number\n"
                                "\n"
                                "The report: each line gives the note's times (seconds, from one minute on\n"
                                "m:ss.s), its name, the centre of its pitch in cents against A4, its\n"
                                "frequency, its lowest and highest cents, its drift and the share of its\n"
                                "readings that were stable; the summary counts the notes within the in-tune\n"
                                "band (judged on the value shown) and gives their mean absolute deviation.\n"
                                "\n"
                                "How readings become held notes:\n"
                                "  1. Phrases. Readings of confidence 0.2 or more carry a pitch. A phrase\n"
                                "     ends where PAUSE ms pass without one, and at every attack: the level\n"
                                "     of the sound (measured by the tool on the analysed mix over LEVELSPAN ms,\n"
                                "     or one period of a lower note) rising RISE dB or more above the quietest\n"
                                "     of the LOOKBACK such windows before, as a pluck, bow change or tongued\n"
                                "     note does even while the old note still sounds. A rise after a fall of\n"
                                "     half as much within TREMOLO ms is a tremolo, not an attack, and an attack\n"
                                "     within JOIN ms of a note's first reading belongs to that note. A\n"
                                "     re-plucked note therefore starts a new line. A reading describes the\n"
                                "     analysis frame that ends at it, so the new phrase begins ATTACKDELAY\n"
                                "     readings after the attack.\n"
                                "  2. Centre. Within a phrase, the centre of the pitch at each reading is its\n"
                                "     mean over time WINDOW ms either side (readings more than 1.5 semitones\n"
                                "     from the median count as at that distance). The note changes when the\n"
                                "     centre moves more than SWITCH semitones from the note it names, so a\n"
                                "     vibrato of up to a semitone each way (4 to 8 Hz) stays one note and a\n"
                                "     steady pitch near the border of two notes stays on one.\n"
                                "  3. Length. A stretch of a note shorter than MINIMUM ms joins the\n"
                                "     neighbouring note closest in pitch; a phrase shorter than that is\n"
                                "     dropped as a blip.\n"
                                "  A note's cents are the centre of its pitch: with vibrato the mean over\n"
                                "  whole cycles (from the first to the last time the pitch rises through its\n"
                                "  median), else the median. Lowest and highest are the 5th and 95th\n"
                                "  percentiles of its readings; the drift is the change over the note of a\n"
                                "  straight line through its pitch, the median of the slopes between each\n"
                                "  reading and the one half the note later (with vibrato: through the\n"
                                "  centres of its first and last cycles). Readings more than 1.5 semitones\n"
                                "  from the median around them (octave errors) count for none of these.\n"
                                "\n"
                                "What the tool cannot do:\n"
                                "  - one note at a time: chords and double stops give a wrong note, which\n"
                                "    may even read as stable;\n"
                                "  - low acoustic-guitar strings whose fundamental is weak may read an\n"
                                "    octave up;\n"
                                "  - pitches from 29 to 2050 Hz only;\n"
                                "  - a legato run of notes shorter than about a quarter of a second each,\n"
                                "    without attacks, may be read as fewer notes.\n"
                                "\n"
                                "Exit status: 0 when every file was analysed, 1 when any file failed (the\n"
                                "others are still analysed), 2 for a usage error, 130 when interrupted\n"
                                "(Ctrl-C: JSON still ends as a valid array, its last element\n"
                                "{\"interrupted\":true}; CSV ends with the line '# interrupted').\n";

const char* const spanishHelp =
    u8"Uso: orvintal-analyse [opciones] ARCHIVO...\n"
    u8"\n"
    u8"Pasa archivos de audio por el mismo an\u00e1lisis del afinador ORVINTAL e\n"
    u8"imprime un informe de afinaci\u00f3n: una l\u00ednea por nota sostenida y un resumen.\n"
    u8"\n"
    u8"Archivos: WAV (tambi\u00e9n RF64, W64 y WAV con la cabecera sin terminar de una\n"
    u8"grabadora detenida o escrita como flujo), AIFF, CAF, FLAC, Ogg Vorbis, Opus,\n"
    u8"MP3 (resincronizado tras un da\u00f1o, con un aviso que dice d\u00f3nde), M4A/AAC,\n"
    u8"WMA y la primera pista de audio de v\u00eddeos MP4, MOV, MKV y WebM; de 8 a 64\n"
    u8"bits, enteros o en coma flotante, de 8000 a 768000 Hz (por debajo de 32000 Hz\n"
    u8"el informe dice cu\u00e1nto menos exactos son sus cents). Un archivo est\u00e9reo se\n"
    u8"analiza como la media de sus dos canales, como en el plug-in; los canales\n"
    u8"a partir del tercero se ignoran salvo que --channel elija uno. '-' (una vez)\n"
    u8"lee un archivo de la entrada est\u00e1ndar. Varios archivos se analizan a la vez en\n"
    u8"todos los n\u00facleos y se imprimen en el orden dado.\n"
    u8"\n"
    u8"Opciones:\n"
    u8"  --csv            una fila por lectura en lugar del informe, con la cabecera\n"
    u8"                   time_s,frequency_hz,confidence,state,note,cents;\n"
    u8"                   frecuencia y confianza con 9 cifras significativas (el\n"
    u8"                   valor exacto del analizador), punto decimal; con varios\n"
    u8"                   archivos cada tabla sigue a una l\u00ednea '# ARCHIVO'.\n"
    u8"  --json           las notas sostenidas y el resumen en JSON: una lista con\n"
    u8"                   un objeto por archivo\n"
    u8"  --a4 HZ          tono de referencia, entero de <L> a <H> (por omisi\u00f3n <D>)\n"
    u8"  --tolerance CT   margen de afinaci\u00f3n en cents, de 0 a 50 (por omisi\u00f3n\n"
    u8"                   TOLERANCE, el del plug-in)\n"
    u8"  --start TIEMPO   analizar desde este tiempo (segundos, o m:ss)\n"
    u8"  --end TIEMPO     analizar hasta este tiempo\n"
    u8"  --channel N      analizar solo el canal N (1 es el primero)\n"
    u8"  --jobs N         analizar como mucho N archivos a la vez (por omisi\u00f3n: uno\n"
    u8"                   por n\u00facleo)\n"
    u8"  --plot ARCHIVO.png  dibujar tambi\u00e9n el tono frente al tiempo, con los\n"
    u8"                   colores del plug-in, y debajo cada nota a 50 cents con el\n"
    u8"                   margen de afinaci\u00f3n (un solo archivo de audio)\n"
    u8"  --lang es|en     idioma del informe, la ayuda y los mensajes (por omisi\u00f3n:\n"
    u8"                   el del plug-in); en espa\u00f1ol con coma decimal\n"
    u8"  --help           este texto\n"
    u8"  --version        el n\u00famero de versi\u00f3n\n"
    u8"\n"
    u8"El informe: cada l\u00ednea da los tiempos de la nota (segundos, desde un minuto\n"
    u8"m:ss,s), su nombre, el centro de su tono en cents respecto a La4, su\n"
    u8"frecuencia, sus cents m\u00e1s bajos y m\u00e1s altos, su deriva y la parte de sus\n"
    u8"lecturas que fueron estables; el resumen cuenta las notas dentro del margen\n"
    u8"de afinaci\u00f3n (seg\u00fan el valor mostrado) y da su desviaci\u00f3n absoluta media.\n"
    u8"\n"
    u8"C\u00f3mo las lecturas se convierten en notas sostenidas:\n"
    u8"  1. Frases. Las lecturas de confianza 0,2 o m\u00e1s tienen tono. Una frase\n"
    u8"     termina cuando pasan PAUSE ms sin tono, y en cada ataque: el nivel del\n"
    u8"     sonido (medido por la herramienta sobre la mezcla analizada en LEVELSPAN\n"
    u8"     ms, o un periodo de una nota m\u00e1s grave) sube RISE dB o m\u00e1s sobre la m\u00e1s\n"
    u8"     baja de las LOOKBACK ventanas anteriores, como al pulsar, cambiar de arco o\n"
    u8"     articular, aunque la nota anterior a\u00fan suene. Una subida tras una bajada\n"
    u8"     de la mitad en TREMOLO ms es un tr\u00e9molo, no un ataque,\n"
    u8"     y un ataque a menos de JOIN ms de la primera lectura de una nota es parte\n"
    u8"     de ella. Una nota pulsada de nuevo empieza as\u00ed otra l\u00ednea. Una lectura\n"
    u8"     describe la ventana de an\u00e1lisis que termina en ella, por eso la frase\n"
    u8"     nueva empieza\n"
    u8"     ATTACKDELAY lecturas despu\u00e9s del ataque.\n"
    u8"  2. Centro. Dentro de una frase, el centro del tono en cada lectura es su\n"
    u8"     media en el tiempo WINDOW ms a cada lado (las lecturas a m\u00e1s de 1,5\n"
    u8"     semitonos de la mediana cuentan como a esa distancia). La nota cambia\n"
    u8"     cuando el centro se aleja m\u00e1s de SWITCH semitonos de la nota que nombra:\n"
    u8"     un vibrato de hasta un semitono a cada lado (4 a 8 Hz) sigue siendo una\n"
    u8"     nota, y un tono fijo cerca del borde entre dos notas se queda en una.\n"
    u8"  3. Duraci\u00f3n. Un tramo de nota de menos de MINIMUM ms se une a la nota vecina\n"
    u8"     m\u00e1s cercana en tono; una frase m\u00e1s corta se descarta.\n"
    u8"  Los cents de una nota son el centro de su tono: con vibrato la media sobre\n"
    u8"  ciclos completos, si no la mediana. M\u00e1s bajo y m\u00e1s alto son los percentiles\n"
    u8"  5 y 95 de sus lecturas; la deriva es el cambio a lo largo de la nota de una\n"
    u8"  recta por su tono, la mediana de las pendientes entre cada lectura y la que\n"
    u8"  llega media nota despu\u00e9s. Las lecturas a m\u00e1s de 1,5 semitonos de la mediana\n"
    u8"  que las rodea (errores de octava) no cuentan para ninguna de estas cifras.\n"
    u8"\n"
    u8"Lo que la herramienta no puede hacer:\n"
    u8"  - una nota cada vez: acordes y dobles cuerdas dan una nota err\u00f3nea, que\n"
    u8"    puede incluso parecer estable;\n"
    u8"  - las cuerdas graves de una guitarra ac\u00fastica, cuya fundamental es d\u00e9bil,\n"
    u8"    pueden leerse una octava arriba;\n"
    u8"  - solo tonos de 29 a 2050 Hz;\n"
    u8"  - una serie ligada de notas de menos de un cuarto de segundo cada una, sin\n"
    u8"    ataques, puede leerse como menos notas.\n"
    u8"\n"
    u8"Estado de salida: 0 si se analizaron todos los archivos, 1 si fall\u00f3 alguno\n"
    u8"(los dem\u00e1s se analizan igualmente), 2 por un error de uso, 130 si se\n"
    u8"interrumpi\u00f3 (Ctrl-C: el JSON sigue siendo una lista v\u00e1lida, su \u00faltimo\n"
    u8"elemento {\"interrupted\":true}; el CSV acaba con la l\u00ednea '# interrumpido').\n";
} // namespace

juce::String analyseHelpText (bool english)
{
    return fillA4 (fillRuleNumbers (utf8 (english ? englishHelp : spanishHelp)));
}
