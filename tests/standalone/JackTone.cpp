// A JACK client of the tests' own: plays a sine into every input port of a
// client named on the command line for a given time, listens to every output
// port of that client meanwhile, prints the peak it heard there, and ends
// (its ports, and so the tone, go with it). It also prints how many XRuns
// the server reported meanwhile, for the logs of a failed test: with the
// dummy driver a late cycle delays the graph but drops no samples, so what a
// listening client hears stays whole.
//
// Usage: jack-tone CLIENT FREQUENCY_HZ SECONDS [LONGEST]
// Waits up to 60 s for CLIENT's ports to appear, then prints "playing" and
// plays for SECONDS; with LONGEST, plays on after that until it gets SIGINT
// or SIGTERM, LONGEST seconds at most, so that a test can stop it once it
// has seen what it waits for, however long a busy machine takes. Then
// prints "peak VALUE" and "xruns COUNT" and exits with 0, or exits with 1
// on a usage or JACK error.
#include "support/Signals.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
constexpr float amplitude = 0.25f; // -12 dBFS: well above the analyser's silence gate

jack_port_t* outputPort = nullptr;
jack_port_t* inputPort = nullptr;
double frequency = 0.0;                    // [Hz], set before activation
test_signals::Oscillator tone { 48000.0 }; // made at JACK's rate before activation; then the process callback's own
std::atomic<bool> listening { false };
std::atomic<float> peakHeard { 0.0f };
std::atomic<int> xruns { 0 };
volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int)
{
    stopRequested = 1;
}

int countXrun (void*)
{
    if (listening.load())
        ++xruns;

    return 0;
}

int process (jack_nframes_t frames, void*)
{
    auto* out = static_cast<float*> (jack_port_get_buffer (outputPort, frames));

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        out[i] = amplitude * (float) tone.next (frequency);
    }

    if (listening.load())
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (inputPort, frames));
        float peak = peakHeard.load();

        for (jack_nframes_t i = 0; i < frames; ++i)
            peak = std::max (peak, std::abs (in[i]));

        peakHeard.store (peak);
    }

    return 0;
}

/** Connects the tone to every input port of the client, and every output
    port of the client to the listening port; false while it has no ports. */
bool connectTo (jack_client_t* client, const std::string& target)
{
    const std::string pattern = "^" + target + ":";
    const char** inputs = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    const char** outputs = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    const bool found = inputs != nullptr && outputs != nullptr;

    if (found)
    {
        for (const char** port = inputs; *port != nullptr; ++port)
            jack_connect (client, jack_port_name (outputPort), *port);

        for (const char** port = outputs; *port != nullptr; ++port)
            jack_connect (client, *port, jack_port_name (inputPort));
    }

    jack_free (inputs);
    jack_free (outputs);
    return found;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf (stderr, "usage: %s CLIENT FREQUENCY_HZ SECONDS [LONGEST]\n", argv[0]);
        return 1;
    }

    const std::string target = argv[1];
    frequency = std::atof (argv[2]);
    const double seconds = std::atof (argv[3]);
    const double longest = argc == 5 ? std::atof (argv[4]) : seconds;
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("orvintal-tone", JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "jack-tone: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    tone = test_signals::Oscillator ((double) jack_get_sample_rate (client), test_signals::Oscillator::Wrap::modulo);
    outputPort = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    inputPort = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, nullptr);
    jack_set_xrun_callback (client, countXrun, nullptr);

    if (outputPort == nullptr || inputPort == nullptr || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "jack-tone: cannot activate\n");
        jack_client_close (client);
        return 1;
    }

    bool connected = false;

    for (int attempt = 0; attempt < 600 && ! connected; ++attempt)
    {
        connected = connectTo (client, target);

        if (! connected)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (! connected)
    {
        std::fprintf (stderr, "jack-tone: %s has no input ports\n", target.c_str());
        jack_client_close (client);
        return 1;
    }

    std::printf ("playing\n");
    std::fflush (stdout);

    // The server reports an XRun for the new connections themselves, a
    // moment later: only those after that moment count.
    listening = true;
    const auto start = std::chrono::steady_clock::now();
    const auto played = [start]
    { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
    std::this_thread::sleep_for (std::chrono::duration<double> (std::min (seconds, 0.25)));
    xruns = 0;

    while (played() < seconds || (stopRequested == 0 && played() < longest))
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    jack_client_close (client);
    std::printf ("peak %.9g\nxruns %d\n", (double) peakHeard.load(), xruns.load());
    return 0;
}
