/*
 * Holds every text the tool prints or draws in one constexpr table, with English and Spanish side
 * by side in each row and rows indexed directly by the value of their ToolText id. A compile-time
 * check makes the table's order and length match the enum, so a lookup is a plain array index.
 * toolText picks a language and decodes the UTF-8 bytes into a juce::String, and fillIn replaces
 * %1 to %9 with given values in one left-to-right pass. The three-argument toolText chains the
 * two, and secondsText formats a time with the language's decimal separator.
 */
#include "ToolTexts.h"

#include <iterator>

namespace
{
// One row of the table. The id is stored only so that listedInOrder can check each row's position
// at compile time; toolText never reads it and finds a row by its index alone.
struct ToolTextPair
{
    // Must equal the row's index in texts, or the static_assert below fails the build.
    ToolText id;
    const char* english; // UTF-8
    // Same rules as english. Plain literals appear only where the Spanish is pure ASCII, since
    // that is where the bytes are UTF-8 without the u8 prefix.
    const char* spanish; // UTF-8
};

// Rows must follow the order of ToolText exactly, one per id. Markers such as <L>, <H>, <D>, PAUSE
// or TOLERANCE in the help are not %n placeholders: fillIn leaves them untouched and toolText
// returns them as written. Some English entries are just "%1", so the caller's value becomes the
// whole text. The Spanish of sndfileNoData and sndfileBadEncoding has no %1, so a value filled
// into those is dropped. The Spanish of sndfileOther keeps the value inside its own sentence.
constexpr ToolTextPair texts[] = {
    { ToolText::help,
      "Usage: orvintal-analyse [options] FILE...\n"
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
      "{\"interrupted\":true}; CSV ends with the line '# interrupted').\n",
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
      u8"elemento {\"interrupted\":true}; el CSV acaba con la l\u00ednea '# interrumpido').\n" },

    { ToolText::needsValue, "%1 needs a value: %2", "%1 necesita un valor: %2" },
    { ToolText::valueA4, "a whole number of Hz from <L> to <H>", u8"un n\u00famero entero de Hz de <L> a <H>" },
    { ToolText::valueTolerance, "cents from 0 to 50", "cents de 0 a 50" },
    { ToolText::valueTime, "a time in seconds or m:ss", "un tiempo en segundos o m:ss" },
    { ToolText::valueChannel, "a channel number from 1", u8"un n\u00famero de canal desde 1" },
    { ToolText::valueJobs, "a number of files from 1", u8"un n\u00famero de archivos desde 1" },
    { ToolText::valuePlot, "the name of a PNG file", "el nombre de un archivo PNG" },
    { ToolText::valueLang, "es or en", "es o en" },
    { ToolText::csvAndJson, "--csv and --json cannot be used together", "--csv y --json no pueden usarse juntos" },
    { ToolText::badA4, "--a4 must be a whole number of Hz from <L> to <H>, not '%1'",
      u8"--a4 debe ser un n\u00famero entero de Hz de <L> a <H>, no '%1'" },
    { ToolText::badTolerance, "--tolerance must be a number of cents from 0 to 50, not '%1'",
      u8"--tolerance debe ser un n\u00famero de cents de 0 a 50, no '%1'" },
    { ToolText::badTime, "%1 must be a time in seconds (75.5) or m:ss (1:15.5), not '%2'",
      "%1 debe ser un tiempo en segundos (75.5) o m:ss (1:15.5), no '%2'" },
    { ToolText::badChannel, "--channel must be a channel number from 1, not '%1'",
      u8"--channel debe ser un n\u00famero de canal desde 1, no '%1'" },
    { ToolText::badJobs, "--jobs must be a number of files from 1, not '%1'",
      u8"--jobs debe ser un n\u00famero de archivos desde 1, no '%1'" },
    { ToolText::badPlotName, "--plot writes a PNG image: give a name ending in .png, not '%1'",
      "--plot escribe una imagen PNG: indique un nombre acabado en .png, no '%1'" },
    { ToolText::badLang, "--lang must be es or en, not '%1'", "--lang debe ser es o en, no '%1'" },
    { ToolText::unknownOption, "unknown option '%1'", u8"opci\u00f3n desconocida '%1'" },
    { ToolText::endBeforeStart, "--end must come after --start", u8"--end debe ir despu\u00e9s de --start" },
    { ToolText::noFile, "no audio file given", u8"no se ha indicado ning\u00fan archivo de audio" },
    { ToolText::standardInputTwice, "standard input ('-') can be given only once",
      u8"la entrada est\u00e1ndar ('-') solo puede indicarse una vez" },
    { ToolText::plotOneFile, "--plot draws one file; give only one",
      "--plot dibuja un solo archivo; indique solo uno" },
    { ToolText::seeHelp, "%1 (see --help)", "%1 (vea --help)" },
    { ToolText::noPlotFolder, "--plot: there is no folder '%1' to write %2 into",
      "--plot: no existe la carpeta '%1' donde escribir %2" },

    { ToolText::warningLine, "%1: warning: %2", "%1: aviso: %2" },
    { ToolText::interruptedComment, "# interrupted", "# interrumpido" },
    { ToolText::interrupted, "interrupted", "interrumpido" },

    { ToolText::noAudioStream, "holds no audio stream", "no contiene ninguna pista de audio" },
    { ToolText::unknownCodec, "its audio is in a codec the tool cannot decode (%1)",
      u8"su audio est\u00e1 en un c\u00f3dec que la herramienta no puede decodificar (%1)" },
    { ToolText::damaged, "is damaged: its audio cannot be decoded",
      u8"est\u00e1 da\u00f1ado: no se puede decodificar su audio" },
    { ToolText::audioStreamOneOf, ", audio stream 1 of %1", ", pista de audio 1 de %1" },

    { ToolText::standardInputUnreadable, "standard input cannot be read",
      u8"no se puede leer la entrada est\u00e1ndar" },
    { ToolText::isFolder, "is a folder, not an audio file", "es una carpeta, no un archivo de audio" },
    { ToolText::noSuchFile, "no such file", "no existe" },
    { ToolText::cannotOpen, "cannot be opened (permission denied?)", u8"no se puede abrir (\u00bfpermiso denegado?)" },
    { ToolText::emptyFile, "empty (0 bytes)", u8"vac\u00edo (0 bytes)" },
    { ToolText::rateRefused, "%1 file at %2 Hz: the tool reads sample rates from %3 to %4 Hz",
      "archivo %1 a %2 Hz: la herramienta lee frecuencias de muestreo de %3 a %4 Hz" },
    { ToolText::notAudio,
      "not an audio file in a format the tool reads (WAV, RF64, W64, AIFF, CAF, FLAC, Ogg "
      "Vorbis, Opus, MP3, M4A/AAC, WMA, or the audio of MP4, MOV, MKV and WebM files)",
      "no es un archivo de audio en un formato que la herramienta lea (WAV, RF64, W64, "
      "AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3, M4A/AAC, WMA, o el audio de archivos MP4, "
      "MOV, MKV y WebM)" },
    { ToolText::cannotDecode, "cannot be decoded: %1", "no se puede decodificar: %1" },
    { ToolText::sndfileNoData, "%1", "no tiene el bloque 'data' que lleva el audio" },
    { ToolText::sndfileBadEncoding, "%1",
      u8"su cabecera indica una codificaci\u00f3n que no se puede leer (bloque 'fmt ')" },
    { ToolText::sndfileOther, "%1",
      u8"cabecera da\u00f1ada o codificaci\u00f3n no admitida (libsndfile: \u00ab%1\u00bb)" },
    { ToolText::notNumbers,
      "holds samples that are not numbers (NaN or infinity), the first at %1; they are analysed as silence",
      u8"contiene muestras que no son n\u00fameros (NaN o infinito), la primera a los %1; se analizan como "
      u8"silencio" },
    { ToolText::noChannels, "has no audio channels", "no tiene canales de audio" },
    { ToolText::noSamples, "%1 file that holds no audio samples", "archivo %1 sin muestras de audio" },
    { ToolText::noSuchChannelOfOne, "has %1 channel, so there is no channel %2",
      u8"tiene %1 canal, as\u00ed que no hay canal %2" },
    { ToolText::noSuchChannel, "has %1 channels, so there is no channel %2",
      u8"tiene %1 canales, as\u00ed que no hay canal %2" },
    { ToolText::headerUnfinished,
      "its header was never finished (sizes of 0, as a recorder that was stopped or a program "
      "writing to a pipe leaves them); analysing the %1 it holds",
      u8"su cabecera nunca se termin\u00f3 (tama\u00f1os a 0, como los deja una grabadora detenida o un "
      u8"programa que escribe en una tuber\u00eda); se analizan los %1 que contiene" },
    { ToolText::headerPromisesMore,
      "its header promises more audio than the file holds (cut short, or never finalised); analysing the %1 it "
      "holds",
      u8"su cabecera promete m\u00e1s audio del que contiene (cortado, o sin cerrar); se analizan los %1 que "
      u8"contiene" },
    { ToolText::moreTimes, "%1 more", u8"%1 m\u00e1s" },
    { ToolText::damagedAt,
      "damaged at %1; the decoder skipped the damaged stretches and resynchronised, and the rest is analysed",
      u8"da\u00f1ado a los %1; el decodificador salt\u00f3 los tramos da\u00f1ados y se resincroniz\u00f3, y se "
      u8"analiza el resto" },
    { ToolText::extraChannels,
      "has %1 channels; as in the plug-in only the first two are mixed (choose one with --channel)",
      "tiene %1 canales; como en el plug-in solo se mezclan los dos primeros (elija uno con --channel)" },
    { ToolText::startAfterEnd, "--start lies at or after the end of its %1",
      u8"--start cae al final o despu\u00e9s del final de sus %1" },
    { ToolText::cannotReachStart, "cannot reach --start in this file", "no se puede llegar a --start en este archivo" },
    { ToolText::endsEarly,
      "the audio ends early, after %1 of the %2 its header gives (cut short or damaged); analysed as far as it "
      "goes",
      u8"el audio termina antes, tras %1 de los %2 que indica su cabecera (cortado o da\u00f1ado); analizado "
      u8"hasta donde llega" },
    { ToolText::channelsCancel,
      "its two channels cancel each other in the mix the plug-in analyses (one is the other upside "
      "down); try --channel 1 or --channel 2",
      "sus dos canales se anulan en la mezcla que analiza el plug-in (uno es el otro invertido); "
      "pruebe --channel 1 o --channel 2" },

    { ToolText::channelOf, "channel %1 of %2", "canal %1 de %2" },
    { ToolText::stereo, "stereo", u8"est\u00e9reo" },
    { ToolText::channelCount, "%1 channels", "%1 canales" },
    { ToolText::analysedPart, u8"analysed %1\u2013%2%3, ", u8"analizado %1\u2013%2%3, " },
    { ToolText::coarsePeriod,
      "  warning: above about 461 kHz the tuner keeps its coarse period; readings may be several cents sharp",
      "  aviso: por encima de unos 461 kHz el afinador usa su periodo aproximado; las lecturas pueden salir "
      "varios cents altas" },
    { ToolText::lowRate, "  warning: at %1 Hz %2", "  aviso: a %1 Hz %2" },
    { ToolText::lowRateBelow10k,
      "cents are less exact: within 1 ct up to 500 Hz, 5 ct up to 1 kHz, off by up to 23 ct above, and the "
      "highest notes may read an octave low",
      u8"los cents son menos exactos: 1 ct de error como mucho hasta 500 Hz, 5 ct hasta 1 kHz, hasta 23 ct "
      u8"por encima, y las notas m\u00e1s agudas pueden leerse una octava abajo" },
    { ToolText::lowRateBelow14k,
      "cents are less exact: within 1 ct up to 500 Hz, 5 ct up to 1 kHz, off by up to 12 ct above",
      "los cents son menos exactos: 1 ct de error como mucho hasta 500 Hz, 5 ct hasta 1 kHz, hasta 12 ct "
      "por encima" },
    { ToolText::lowRateBelow20k, "cents are less exact: within 1 ct up to 1 kHz, off by up to 4 ct above",
      "los cents son menos exactos: 1 ct de error como mucho hasta 1 kHz, hasta 4 ct por encima" },
    { ToolText::lowRateBelow32k, "cents are less exact: within 0.5 ct up to 1 kHz, off by up to 2 ct above",
      "los cents son menos exactos: 0,5 ct de error como mucho hasta 1 kHz, hasta 2 ct por encima" },
    { ToolText::drift, "drift %1", "deriva %1" },
    { ToolText::stableShare, "stable %1 %", "estable %1 %" },
    { ToolText::noHeldNotes, "no held notes found", "no se ha encontrado ninguna nota sostenida" },
    { ToolText::summaryOneNote, u8"%1 note, %2 within \u00b1%3 ct, mean absolute deviation %4 ct",
      u8"%1 nota, %2 dentro de \u00b1%3 ct, desviaci\u00f3n absoluta media %4 ct" },
    { ToolText::summaryNotes, u8"%1 notes, %2 within \u00b1%3 ct, mean absolute deviation %4 ct",
      u8"%1 notas, %2 dentro de \u00b1%3 ct, desviaci\u00f3n absoluta media %4 ct" },

    { ToolText::legendStable, "stable reading", "lectura estable" },
    { ToolText::legendUnstable, "unstable reading", "lectura inestable" },
    { ToolText::legendInTune, "note in tune", "nota afinada" },
    { ToolText::legendOffPitch, "note off pitch", "nota desafinada" },
    { ToolText::legendBand, u8"in-tune band, \u00b1%1 ct", u8"margen de afinaci\u00f3n, \u00b1%1 ct" },
    { ToolText::plotNotWritable, "cannot be written: %1", "no se puede escribir: %1" },
    { ToolText::plotNotWritten, "the picture could not be written", "no se pudo escribir la imagen" },
};

// Compares each row's id with its index cast to ToolText and stops at the first mismatch. Example:
// if a new id were inserted into the enum after needsValue without a matching row, row 2 would
// still hold valueA4, whose value is now 3, so the check returns false.
constexpr bool listedInOrder()
{
    // std::size gives the row count of the array at compile time, so this loop runs entirely
    // inside constant evaluation.
    for (size_t i = 0; i < std::size (texts); ++i)
        if (texts[i].id != (ToolText) i)
            return false;

    // The loop alone would accept a table that stops short, because every row present could still
    // sit in its place. Comparing the row count with ToolText::count catches ids with no row at
    // the end of the enum.
    return std::size (texts) == (size_t) ToolText::count;
}

// Turns any missing, extra or misplaced row into a compile error. This is what lets toolText treat
// an id's value as an array index without searching at run time.
static_assert (listedInOrder(), "each id once, in the order of ToolText");
} // namespace

// Converts the id to an index and reads the chosen language's pointer from that row. The lookup
// takes constant time and reads only the constexpr table.
juce::String toolText (ToolText id, bool english)
{
    // Ids are numbered from 0 in declaration order, so help maps to row 0, needsValue to row 1,
    // and so on.
    const auto index = (size_t) id;

    // Given the static_assert, only ToolText::count or a value cast from outside the enum can get
    // here. It yields an empty string rather than reading past the table.
    if (index >= std::size (texts))
        return {};

    // Returns the raw text with its placeholders still in it. For example, the English of
    // sndfileNoData comes back as the literal two characters "%1" until fillIn replaces them.
    return juce::String::fromUTF8 (english ? texts[index].english : texts[index].spanish);
}

// Scans text once from the start, copying each character to a new string. Where '%' is followed by
// a digit that has a value, it appends that value instead of the pair. Substituted values are
// never scanned again.
juce::String fillIn (const juce::String& text, std::initializer_list<juce::String> values)
{
    // Built up separately from text, so values appended here are never read back by the scan.
    juce::String result;
    // A pointer into text's own characters, advanced one character per pass of the loop.
    auto p = text.getCharPointer();

    // Runs until the pointer reaches the string's terminating zero.
    while (! p.isEmpty())
    {
        // Reads one character and moves the pointer past it, so *p below is the character right
        // after c.
        const auto c = p.getAndAdvance();
        // At the end of the string this is the terminating zero, so a trailing '%' fails the digit
        // test and is copied as is.
        const auto digit = *p;

        // Only one digit is read, so %1 to %9 are the only placeholders. "%10" becomes the first
        // value followed by a literal '0'. A placeholder with no value stays literal: "%3" with
        // two values is copied as "%3". The same goes for '%' before anything other than a digit.
        if (c == '%' && digit >= '1' && digit <= '9' && (size_t) (digit - '1') < values.size())
        {
            // digit - '1' turns '1' into index 0. Example: fillIn ("%1 and %2", { "%2", "x" })
            // gives "%2 and x", because the first value is appended to result and never rescanned.
            result << *(values.begin() + (digit - '1'));
            // Steps past the digit so that it is not copied as an ordinary character on the next
            // pass.
            ++p;
        }
        else
        {
            // Characters are copied one at a time. Any '%' that did not start a valid placeholder
            // reaches this branch and is kept.
            result << juce::String::charToString (c);
        }
    }

    // When values is empty, the result is text unchanged, since no digit passes the index check.
    return result;
}

// Looks up the text first and fills it in afterwards. An out-of-range id therefore gives an empty
// string, and a text with fewer placeholders than values simply ignores the extra ones.
juce::String toolText (ToolText id, bool english, std::initializer_list<juce::String> values)
{
    // The language is chosen before any values are substituted. So, for example, the Spanish
    // sndfileNoData drops the value that the English passes through whole.
    return fillIn (toolText (id, english), values);
}

// Always shows two decimals, for use in warnings and errors. The decimal separator is the only
// difference between the two languages.
juce::String secondsText (double seconds, bool english)
{
    // juce::String (double, 2) formats with two decimal places, so 75.5 becomes "75.50 s".
    const auto text = juce::String (seconds, 2) + " s";
    // Spanish turns "75.50 s" into "75,50 s". Every '.' is replaced, but the number holds at most
    // one and " s" holds none.
    return english ? text : text.replaceCharacter ('.', ',');
}
