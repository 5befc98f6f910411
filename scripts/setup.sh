#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent and
# non-interactive: packages already present are left alone.
#   scripts/setup.sh product   what building the product needs: the plug-ins,
#                              the standalone app, orvintal-analyse, the demo
#                              and the Debian package (scripts/main.sh)
#   scripts/setup.sh [full]    the product set and everything the tests,
#                              benchmarks and checks need (scripts/test.sh)
set -euo pipefail

set_name=${1:-full}

product=(
    # toolchain
    build-essential cmake ninja-build pkg-config
    # JUCE 7 modules with the bundled VST3 and LV2 SDKs
    juce-modules-source
    # what JUCE's modules link on Linux
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
    # system codecs in place of the ones Debian strips from JUCE
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev
    # audio file decoding for orvintal-analyse
    libsndfile1-dev
    # orvintal-analyse: FFmpeg's decoders for M4A/AAC, MP4/MOV/MKV/WebM audio,
    # WMA and damaged MP3s
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
    # the standalone app's JACK support: the framework includes JACK's headers
    # and loads the library at run time
    libjack-jackd2-dev
    # the Debian package: dependencies from the binaries (dpkg-shlibdeps) and
    # the tool's manual page written from its --help
    dpkg-dev help2man
)

development=(
    # the shared compiler cache, the second compiler of the engine tests, and
    # the formatter
    ccache git clang clang-format
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # GUI tests under a virtual display, with a font that has U+266F and U+2212
    xvfb xauth fonts-dejavu-core
    # the standalone app driven in a real window and read back from screenshots
    xdotool imagemagick
    # a JACK server on its dummy driver for the standalone app's tests, and
    # the ffmpeg tool that makes the tool tests' M4A, MP4 and other files
    jackd2 ffmpeg
    # the standalone app's desktop entry checked by desktop-file-validate
    desktop-file-utils
    # LV2 inspection and validation of the built bundle
    lilv-utils lv2-dev sordi
    # the inline display's test loads the bundle through lilv, as hosts do
    liblilv-dev
    # a real DAW for the tests, driven headless through its Lua session tool,
    # and a small LV2 host for scripts/jalv-sizes.sh
    ardour jalv
    # fuzzing: clang with libFuzzer and its sanitizer run-times
    clang-14 libclang-rt-14-dev
    # the Debian package's own checks
    lintian
    # the formats' conformance suites built from the vendored sources
    # (scripts/lib/conformance.sh): lv2lint's build and its checks of the
    # binary, and a window manager with xprop for its UI tests
    meson libelf-dev openbox x11-utils
)

case "$set_name" in
    product) packages=("${product[@]}") ;;
    full) packages=("${product[@]}" "${development[@]}") ;;
    *)
        echo "usage: scripts/setup.sh [product|full]" >&2
        exit 2
        ;;
esac

echo "setup: the $set_name set (${#packages[@]} packages)"

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages of the $set_name set present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
