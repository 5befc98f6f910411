#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and benchmark.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config ccache git
    # the second compiler of the engine tests, and the formatter
    clang clang-format
    # JUCE 7 modules with the bundled VST3 and LV2 SDKs
    juce-modules-source
    # what JUCE's modules link on Linux
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
    # system codecs in place of the ones Debian strips from JUCE
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev
    # audio file decoding for orvintal-analyse
    libsndfile1-dev
    # orvintal-analyse: FFmpeg's decoders for M4A/AAC, MP4/MOV/MKV/WebM audio, WMA and damaged MP3s; the ffmpeg tool makes the tests' files
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # GUI tests under a virtual display, with a font that has U+266F and U+2212
    xvfb xauth fonts-dejavu-core
    # the standalone app driven in a real window and read back from screenshots
    xdotool imagemagick
    # the standalone app's JACK support (headers; the library is loaded at run
    # time) and a JACK server on its dummy driver for its tests
    libjack-jackd2-dev jackd2
    # the standalone app's desktop entry checked by desktop-file-validate
    desktop-file-utils
    # LV2 inspection and validation of the built bundle
    lilv-utils lv2-dev sordi
    # a real DAW for the tests, driven headless through its Lua session tool
    ardour
    # fuzzing: clang with libFuzzer and its sanitizer run-times
    clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
