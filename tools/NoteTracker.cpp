#include "NoteTracker.h"

#include "model/NoteLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
double medianOf (std::vector<double> values)
{
    const auto middle = values.size() / 2;
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) middle, values.end());
    const double upper = values[middle];

    if (values.size() % 2 != 0)
        return upper;

    const double lower = *std::max_element (values.begin(), values.begin() + (std::ptrdiff_t) middle);
    return 0.5 * (lower + upper);
}

/** The value below which `share` (0..1) of the values lie, interpolated. */
double percentileOf (std::vector<double> values, double share)
{
    std::sort (values.begin(), values.end());
    const double position = share * (double) (values.size() - 1);
    const auto below = (size_t) std::floor (position);
    const auto above = std::min (below + 1, values.size() - 1);
    return values[below] + (position - (double) below) * (values[above] - values[below]);
}

/** Slope of values against times, per second, robust against strays: the
    median of the slopes between each reading and the one half the readings
    later, so that one stray reading moves only one of them. 0 when the
    times do not spread. */
double robustSlopeOf (const std::vector<double>& times, const std::vector<double>& values)
{
    const size_t half = (times.size() + 1) / 2;
    std::vector<double> slopes;

    for (size_t i = 0; i + half < times.size(); ++i)
        if (times[i + half] > times[i])
            slopes.push_back ((values[i + half] - values[i]) / (times[i + half] - times[i]));

    return slopes.empty() ? 0.0 : medianOf (slopes);
}

/** value kept within [low, high]; the middle of the two when the range is
    empty (a phrase shorter than the centre's window). */
double keepWithin (double low, double high, double value)
{
    if (low > high)
        return 0.5 * (low + high);

    return std::min (high, std::max (low, value));
}

/** Mean of values over time, joining neighbouring readings with straight
    lines, so that stretches without readings (a vibrato's dropouts) count
    for their length and not for their number of readings. */
double timeWeightedMeanOf (const std::vector<double>& times, const std::vector<double>& values)
{
    double area = 0.0;

    for (size_t i = 1; i < times.size(); ++i)
        area += 0.5 * (values[i] + values[i - 1]) * (times[i] - times[i - 1]);

    const double span = times.empty() ? 0.0 : times.back() - times.front();

    if (span <= 0.0)
    {
        double sum = 0.0;

        for (auto v : values)
            sum += v;

        return values.empty() ? 0.0 : sum / (double) values.size();
    }

    return area / span;
}

int nearestNote (double pitch)
{
    return (int) std::round (pitch); // halves away from zero, as noteFromFrequency
}

/** Area under the pitch over time, readings `from` to `to` joined with
    straight lines. */
double areaUnder (const std::vector<double>& pitches, const std::vector<double>& times, size_t from, size_t to)
{
    double area = 0.0;

    for (auto k = from + 1; k <= to; ++k)
        area += 0.5 * (pitches[k] + pitches[k - 1]) * (times[k] - times[k - 1]);

    return area;
}

/** The centre of a note's pitch and, with vibrato, its cycles.

    With vibrato the median of an unfinished cycle leans to one side, and
    the analyser drops more readings in some parts of a cycle than in
    others, so the centre is the mean over time of whole cycles: from the
    first to the last time the pitch rises through its median. Stretches
    before and after the cycles count too (a vibrato that sets in late
    leaves the start of the note out of them), less the cycle next to the
    cycles, which may be an unfinished one. A steady note has no cycles and
    keeps its plain median, which ignores short excursions. */
class VibratoCycles
{
public:
    VibratoCycles (const std::vector<double>& notePitches, const std::vector<double>& noteTimes)
        : pitches (notePitches), times (noteTimes), median (medianOf (notePitches))
    {
        bool below = false;

        for (size_t k = 0; k < pitches.size(); ++k)
        {
            const double d = pitches[k] - median;

            if (d < -crossingHysteresis)
                below = true;
            else if (below && d >= 0.0)
            {
                rises.push_back (k);
                below = false;
            }
        }

        vibrato = rises.size() >= 2 && 2 * (rises.back() - rises.front()) >= pitches.size();
        centre = vibrato ? centreOfCycles() : median;
    }

    /** The change of the centre per second, from the first whole cycle to
        the last; 0 with fewer than two whole cycles. */
    double driftPerSecond() const
    {
        if (rises.size() < 3)
            return 0.0;

        const auto first = cycleCentre (rises[0], rises[1]);
        const auto last = cycleCentre (rises[rises.size() - 2], rises.back());
        return last.first > first.first ? (last.second - first.second) / (last.first - first.first) : 0.0;
    }

private:
    static constexpr double crossingHysteresis = 0.02; // semitones, above the readings' own jitter

    double centreOfCycles() const
    {
        const double cycle = (times[rises.back()] - times[rises.front()]) / (double) (rises.size() - 1);

        // The swing of the whole cycles, to tell a steady stretch from a
        // vibrato whose rises were hidden by dropouts.
        const std::vector<double> cyclePitches (pitches.begin() + (std::ptrdiff_t) rises.front(),
                                                pitches.begin() + (std::ptrdiff_t) rises.back());
        const double swing = percentileOf (cyclePitches, 0.95) - percentileOf (cyclePitches, 0.05);

        double area = 0.0, span = 0.0;

        for (auto k = rises.front() + 1; k < rises.back(); ++k)
        {
            area += 0.5 * (pitches[k] + pitches[k - 1]) * (times[k] - times[k - 1]);
            span += times[k] - times[k - 1];
        }

        size_t before = 0;

        while (before + 1 < rises.front() && times[before + 1] <= times[rises.front()] - cycle)
            ++before;

        if (times[before] <= times[rises.front()] - cycle)
        {
            const auto [a, t] = stretchIntegral (0, before, cycle, swing);
            area += a;
            span += t;
        }

        size_t after = pitches.size() - 1;

        while (after > rises.back() + 1 && times[after - 1] >= times[rises.back()] + cycle)
            --after;

        if (times[after] >= times[rises.back()] + cycle)
        {
            const auto [a, t] = stretchIntegral (after, pitches.size() - 1, cycle, swing);
            area += a;
            span += t;
        }

        return span > 0.0 ? area / span : median;
    }

    /** Area under the pitch over time and the time it spans, readings
        `from` to `to`; nothing for a stretch that crosses the median, swings
        half as much as the cycles or lasts less than a cycle: a vibrato
        whose rises dropouts hid. */
    std::pair<double, double> stretchIntegral (size_t from, size_t to, double cycle, double swing) const
    {
        bool above = false, under = false;
        double lowest = pitches[from], highest = pitches[from];

        for (auto k = from; k <= to; ++k)
        {
            above = above || pitches[k] - median > crossingHysteresis;
            under = under || pitches[k] - median < -crossingHysteresis;
            lowest = std::min (lowest, pitches[k]);
            highest = std::max (highest, pitches[k]);
        }

        if ((above && under) || highest - lowest > 0.5 * swing || times[to] - times[from] < cycle)
            return std::make_pair (0.0, 0.0);

        return std::make_pair (areaUnder (pitches, times, from, to), to > from ? times[to] - times[from] : 0.0);
    }

    /** The middle time of the readings `from` to `to` and their mean pitch
        over time. */
    std::pair<double, double> cycleCentre (size_t from, size_t to) const
    {
        const std::vector<double> t (times.begin() + (std::ptrdiff_t) from, times.begin() + (std::ptrdiff_t) to + 1);
        const std::vector<double> p (pitches.begin() + (std::ptrdiff_t) from,
                                     pitches.begin() + (std::ptrdiff_t) to + 1);
        return std::make_pair (0.5 * (t.front() + t.back()), timeWeightedMeanOf (t, p));
    }

    const std::vector<double>& pitches;
    const std::vector<double>& times;
    std::vector<size_t> rises;

public:
    const double median;
    bool vibrato = false;
    double centre = 0.0;
};
} // namespace

NoteTracker::NoteTracker (double secondsBetweenReadings) : secondsPerReading (secondsBetweenReadings) {}

bool NoteTracker::lasts (size_t readings, double seconds) const
{
    // A small tolerance so that a whole number of readings that lands exactly
    // on a limit counts as reaching it.
    return (double) readings * secondsPerReading >= seconds - 1.0e-9;
}

void NoteTracker::add (const AnalysedReading& reading)
{
    Point point;
    point.time = reading.timeSeconds;
    point.levelDb = std::isfinite (reading.levelDb) ? reading.levelDb : -200.0f;
    point.a4 = reading.a4;

    const auto state = stabilityOf (reading.frequency, reading.confidence);
    point.stable = state == StabilityState::Stable;
    point.pitch = std::numeric_limits<double>::quiet_NaN();

    if (state != StabilityState::NoPitch)
    {
        const auto [note, cents] = noteFromFrequency ((double) reading.frequency, reading.a4);
        point.pitch = note + cents / 100.0;
    }

    const auto windowReadings = levelWindowReadings();
    point.windowLevelDb = windowLevelDb (point.levelDb, windowReadings);
    markAttack (point, windowReadings);
    points.push_back (point);
}

size_t NoteTracker::levelWindowReadings() const
{
    // The level over at least levelWindowSeconds and at least one period of
    // the latest pitch: a single block of a low note (10.7 ms at 48 kHz, less
    // than half a period of a bass's B0) swings by more than the attack's
    // rise within every cycle.
    double windowSeconds = noterule::levelWindowSeconds;

    for (auto back = points.size(); back-- > 0 && points.size() - back < 64;)
        if (! std::isnan (points[back].pitch))
        {
            windowSeconds = std::max (windowSeconds, 1.0 / frequencyOfNote (points[back].pitch, points[back].a4));
            break;
        }

    return (size_t) std::max (1.0, std::ceil (windowSeconds / secondsPerReading - 1.0e-9));
}

float NoteTracker::windowLevelDb (float levelDb, size_t windowReadings) const
{
    double power = std::pow (10.0, levelDb / 10.0);
    size_t counted = 1;

    for (; counted < windowReadings && counted <= points.size(); ++counted)
        power += std::pow (10.0, points[points.size() - counted].levelDb / 10.0);

    return (float) (10.0 * std::log10 (std::max (power / (double) counted, 1.0e-20)));
}

void NoteTracker::markAttack (Point& point, size_t windowReadings)
{
    using namespace noterule;

    // An attack: the level over the window jumps well above the quietest of
    // the last few windows before it, as a pluck, a bow change or a tongued
    // note does even when the old note is still sounding. A rise that
    // follows a fall of half as much or more just before it is the swing of
    // a tremolo, not an attack.
    point.attack = false;
    point.attackAt = points.size();

    if (points.size() < windowReadings || point.levelDb < attackFloorDb
        || point.time - lastAttackTime < attackSpacingSeconds - 1.0e-9)
        return;

    const size_t lastBefore = points.size() - windowReadings; // the window that ends before this one
    size_t quietest = lastBefore;

    for (int back = 1; back < attackLookBackReadings && (size_t) back <= lastBefore; ++back)
        if (points[lastBefore - (size_t) back].windowLevelDb < points[quietest].windowLevelDb)
            quietest = lastBefore - (size_t) back;

    const float rise = point.windowLevelDb - points[quietest].windowLevelDb;
    float loudestBefore = points[quietest].windowLevelDb;

    for (auto j = quietest; j-- > 0 && points[quietest].time - points[j].time <= tremoloLookBackSeconds + 1.0e-9;)
        loudestBefore = std::max (loudestBefore, points[j].windowLevelDb);

    const float fall = loudestBefore - points[quietest].windowLevelDb;

    if (! (rise >= attackRiseDb && fall <= 0.5f * rise))
        return;

    point.attack = true;
    lastAttackTime = point.time;

    // The block where the level jumped: the first of the window that is that
    // much above the quiet level.
    for (auto j = lastBefore + 1; j < points.size(); ++j)
        if (points[j].levelDb - points[quietest].windowLevelDb >= attackRiseDb)
        {
            point.attackAt = j;
            break;
        }
}

std::vector<HeldNote> NoteTracker::finish()
{
    notes.clear();

    // Phrases: stretches of readings between pauses and attacks.
    size_t phraseStart = 0, unusableRun = 0;
    bool phraseOpen = false;

    auto closePhrase = [&] (size_t end)
    {
        if (phraseOpen)
            analysePhrase (phraseStart, end);

        phraseOpen = false;
    };

    // A reading describes the frame that ends at it, so the pitch of a new
    // note takes over the readings about half a frame after its attack.
    size_t cutAt = points.size();

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = points[i];

        // An attack out of silence starts a phrase anyway; one over a
        // sounding note ends that note, unless the note began so recently
        // that the attack is still its own (a flute's or a bow's onset rises
        // for a while after the first pitch is read).
        if (point.attack && phraseOpen
            && points[point.attackAt].time - points[phraseStart].time >= noterule::attackJoinSeconds - 1.0e-9)
            cutAt = std::max (i, point.attackAt + (size_t) noterule::attackDelayReadings);

        if (i == cutAt)
            closePhrase (i);

        if (std::isnan (point.pitch))
        {
            if (lasts (++unusableRun, noterule::pauseSeconds))
                closePhrase (i);

            continue;
        }

        unusableRun = 0;

        if (! phraseOpen)
        {
            phraseOpen = true;
            phraseStart = i;
        }
    }

    closePhrase (points.size());
    return std::exchange (notes, {});
}

void NoteTracker::analysePhrase (size_t first, size_t end)
{
    std::vector<size_t> usable;

    for (auto i = first; i < end; ++i)
        if (! std::isnan (points[i].pitch))
            usable.push_back (i);

    if (! lasts (usable.size(), noterule::minimumNoteSeconds))
        return;

    std::vector<double> centres, medians;
    findCentres (usable, centres, medians);
    auto runs = runsOf (usable, nameNotes (usable, centres, medians));
    mergeShortRuns (runs);

    for (const auto& run : runs)
        emitNote (run.indices);
}

void NoteTracker::findCentres (const std::vector<size_t>& usable, std::vector<double>& centres,
                               std::vector<double>& medians)
{
    using noterule::centreWindowSeconds;

    // The centre: a running mean over about a vibrato period each side,
    // so that a vibrato of up to a semitone each way stays near its middle
    // while a new note moves it within a fraction of a second. Near the ends
    // of the phrase the window keeps its width and lies inside the phrase,
    // so it still spans a whole cycle of a slow vibrato.
    const double phraseStart = points[usable.front()].time, phraseEnd = points[usable.back()].time;
    centres.assign (usable.size(), 0.0);
    medians.assign (usable.size(), 0.0);
    size_t low = 0, high = 0;
    std::vector<double> window, windowTimes;
    constexpr double outlierSemitones = 1.5;

    for (size_t k = 0; k < usable.size(); ++k)
    {
        const double t = keepWithin (phraseStart + centreWindowSeconds, phraseEnd - centreWindowSeconds,
                                     points[usable[k]].time);

        while (low < usable.size() && points[usable[low]].time < t - centreWindowSeconds - 1.0e-9)
            ++low;

        while (high < usable.size() && points[usable[high]].time <= t + centreWindowSeconds + 1.0e-9)
            ++high;

        window.clear();
        windowTimes.clear();

        for (auto j = low; j < high; ++j)
        {
            window.push_back (points[usable[j]].pitch);
            windowTimes.push_back (points[usable[j]].time);
        }

        if (window.empty())
        {
            centres[k] = medians[k] = points[usable[k]].pitch;
            continue;
        }

        // Mean over time, so that dropouts in one part of a vibrato cycle do
        // not pull the centre to the other part; readings further than
        // outlierSemitones from the median (octave errors) count as if at
        // that distance.
        const double median = medianOf (window);
        medians[k] = median;
        points[usable[k]].stray = std::abs (points[usable[k]].pitch - median) > outlierSemitones;

        for (auto& pitch : window)
            pitch = keepWithin (median - outlierSemitones, median + outlierSemitones, pitch);

        centres[k] = timeWeightedMeanOf (windowTimes, window);
    }
}

std::vector<int> NoteTracker::nameNotes (const std::vector<size_t>& usable, const std::vector<double>& centres,
                                         const std::vector<double>& medians) const
{
    // The first note named is the one nearest the mean pitch over the
    // phrase's first seedSeconds (a few vibrato cycles), so that a vibrato that starts
    // at one extreme is not named after it; a different first note takes
    // over at once because its centre lies far from that seed.
    constexpr double seedSeconds = 0.5;
    const double phraseStart = points[usable.front()].time;
    std::vector<double> seedTimes, seedPitches;

    for (size_t k = 0; k < usable.size() && points[usable[k]].time <= phraseStart + seedSeconds; ++k)
    {
        seedTimes.push_back (points[usable[k]].time);
        seedPitches.push_back (points[usable[k]].pitch);
    }

    std::vector<int> labels (usable.size());
    int label = nearestNote (timeWeightedMeanOf (seedTimes, seedPitches));

    for (size_t k = 0; k < usable.size(); ++k)
    {
        // The new note is named by the window's median: the pitch most of
        // the window holds, where the mean may still lie between two notes.
        if (std::abs (centres[k] - label) > noterule::switchSemitones)
            label = nearestNote (medians[k]);

        labels[k] = label;
    }

    return labels;
}

std::vector<NoteTracker::Run> NoteTracker::runsOf (const std::vector<size_t>& usable, const std::vector<int>& labels)
{
    std::vector<Run> runs;

    for (size_t k = 0; k < usable.size(); ++k)
    {
        if (runs.empty() || runs.back().label != labels[k])
            runs.push_back ({ labels[k], {} });

        runs.back().indices.push_back (usable[k]);
    }

    return runs;
}

void NoteTracker::mergeShortRuns (std::vector<Run>& runs) const
{
    // A run too short to be a note joins the neighbour nearest to it in
    // pitch, the shortest first.
    for (;;)
    {
        size_t shortest = runs.size();

        for (size_t r = 0; r < runs.size(); ++r)
            if (runs.size() > 1 && ! lasts (runs[r].indices.size(), noterule::minimumNoteSeconds)
                && (shortest == runs.size() || runs[r].indices.size() < runs[shortest].indices.size()))
                shortest = r;

        if (shortest == runs.size())
            return;

        size_t into = shortest == 0 ? 1 : shortest - 1;

        if (shortest > 0 && shortest + 1 < runs.size()
            && std::abs (runs[shortest + 1].label - runs[shortest].label)
                   < std::abs (runs[shortest - 1].label - runs[shortest].label))
            into = shortest + 1;

        auto& target = runs[into].indices;
        auto& source = runs[shortest].indices;
        target.insert (into < shortest ? target.end() : target.begin(), source.begin(), source.end());
        runs.erase (runs.begin() + (std::ptrdiff_t) shortest);

        // Neighbours that now name the same note are one note.
        for (size_t r = 1; r < runs.size();)
        {
            if (runs[r].label == runs[r - 1].label)
            {
                runs[r - 1].indices.insert (runs[r - 1].indices.end(), runs[r].indices.begin(), runs[r].indices.end());
                runs.erase (runs.begin() + (std::ptrdiff_t) r);
            }
            else
            {
                ++r;
            }
        }
    }
}

NoteTracker::NotePitches NoteTracker::pitchesOf (const std::vector<size_t>& indices) const
{
    // Stray readings (an octave error among the note's readings) count for
    // its length and stability but not for its pitch.
    NotePitches note;

    for (auto i : indices)
    {
        note.stableCount += points[i].stable ? 1 : 0;

        if (! points[i].stray)
        {
            note.pitches.push_back (points[i].pitch);
            note.times.push_back (points[i].time);
        }
    }

    if (note.pitches.empty())
        for (auto i : indices)
        {
            note.pitches.push_back (points[i].pitch);
            note.times.push_back (points[i].time);
        }

    return note;
}

void NoteTracker::emitNote (const std::vector<size_t>& indices)
{
    const auto [pitches, times, stableCount] = pitchesOf (indices);
    const VibratoCycles cycles (pitches, times);

    HeldNote held;
    held.note = nearestNote (cycles.centre);
    held.a4 = points[indices.front()].a4;
    held.startSeconds = points[indices.front()].time;
    held.endSeconds = points[indices.back()].time;
    held.centreCents = (cycles.centre - held.note) * 100.0;
    held.frequency = frequencyOfNote (cycles.centre, held.a4);
    held.lowestCents = (percentileOf (pitches, 0.05) - held.note) * 100.0;
    held.highestCents = (percentileOf (pitches, 0.95) - held.note) * 100.0;

    // A straight line fitted to a vibrato leans with the phase of its cycles,
    // so with vibrato the drift comes from the centres of the first and the
    // last whole cycle instead.
    const double slope = cycles.vibrato ? cycles.driftPerSecond() : robustSlopeOf (times, pitches);
    held.driftCents = slope * 100.0 * (held.endSeconds - held.startSeconds);

    held.readingCount = (int) indices.size();
    held.stableShare = (double) stableCount / (double) indices.size();
    notes.push_back (held);
}
