# Sourced by the stages that run the plug-in formats' own conformance suites
# on built bundles (tests/plugin/run-conformance.sh): Steinberg's VST3
# validator and lv2lint, built from the tarballs beside the repository
# (ORVINTAL_VST3SDK_TARBALL and ORVINTAL_LV2LINT_TARBALL override their
# places) once, in build/conformance/, with the compiler cache; the trees
# of every stage share them. See docs/ci.md.

conformanceDir=$PWD/build/conformance
vst3sdkTarball=${ORVINTAL_VST3SDK_TARBALL:-../shared/vendor/vst3sdk-3.7.14.tar.xz}
lv2lintTarball=${ORVINTAL_LV2LINT_TARBALL:-../shared/vendor/lv2lint-5f72b03.tar.xz}

# conformanceTarballsPresent: whether both tarballs are there.
conformanceTarballsPresent()
{
    [ -f "$vst3sdkTarball" ] && [ -f "$lv2lintTarball" ]
}

# unpackOnce TARBALL DEST: DEST holds the tarball's contents, unpacked once
# per tarball (a stamp names the one unpacked).
unpackOnce()
{
    local tarball=$1 dest=$2
    if [ "$(cat "$dest/.unpacked-from" 2> /dev/null)" != "$(basename "$tarball")" ]; then
        rm -rf "$dest"
        mkdir -p "$dest"
        tar -xf "$tarball" -C "$dest"
        basename "$tarball" > "$dest/.unpacked-from"
    fi
}

# buildConformanceTools: builds what is not built yet and exports VST3_VALIDATOR,
# LV2LINT and LV2LINT_PRELOAD (the library lv2lint runs under, which
# reports what a plug-in's run calls).
buildConformanceTools()
{
    mkdir -p "$conformanceDir"
    local launcher=()
    if command -v ccache > /dev/null; then
        export CCACHE_BASEDIR=$PWD
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi

    # Only the validator, without the SDK's GUI library and examples.
    unpackOnce "$vst3sdkTarball" "$conformanceDir/vst3sdk-src"
    cmake -S "$conformanceDir/vst3sdk-src/vst3sdk" -B "$conformanceDir/vst3sdk-build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF \
        -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
        -DSMTG_RUN_VST_VALIDATOR=OFF "${launcher[@]}" > "$conformanceDir/vst3sdk-configure.log" 2>&1 \
        || { cat "$conformanceDir/vst3sdk-configure.log"; return 1; }
    cmake --build "$conformanceDir/vst3sdk-build" --target validator -j2 > "$conformanceDir/vst3sdk-build.log" 2>&1 \
        || { tail -n 40 "$conformanceDir/vst3sdk-build.log"; return 1; }
    export VST3_VALIDATOR=$conformanceDir/vst3sdk-build/bin/Release/validator

    # lv2lint, patched in its unpacked copy: PATH_MAX needs <limits.h> on
    # Debian 12; and without its process-wrapping tests, which run each call
    # into the plug-in in a cloned child and wait for the child to exit,
    # which a plug-in whose framework starts a message thread at
    # instantiation never does (docs/ci.md). Its X11 UI tests and its
    # checks of the binary's symbols and libraries are on.
    local lv2lintSource=$conformanceDir/lv2lint-src/lv2lint
    unpackOnce "$lv2lintTarball" "$conformanceDir/lv2lint-src"
    if ! grep -q '^#include <limits.h>' "$lv2lintSource/src/lv2lint_x11.c"; then
        sed -i 's/^#include <assert.h>$/#include <assert.h>\n#include <limits.h>/' "$lv2lintSource/src/lv2lint_x11.c"
    fi
    if ! grep -q '^if false # process-wrapping tests off$' "$lv2lintSource/meson.build"; then
        sed -i "s/^if cc.has_function('clone', .*)$/if false # process-wrapping tests off/" "$lv2lintSource/meson.build"
    fi
    grep -q '^#include <limits.h>' "$lv2lintSource/src/lv2lint_x11.c" \
        && grep -q '^if false # process-wrapping tests off$' "$lv2lintSource/meson.build" \
        || { echo "lv2lint: its sources changed; update scripts/lib/conformance.sh"; return 1; }
    if [ ! -f "$conformanceDir/lv2lint-build/build.ninja" ]; then
        meson setup "$conformanceDir/lv2lint-build" "$lv2lintSource" -Dx11-tests=enabled -Delf-tests=enabled \
            -Dbuild-tests=false > "$conformanceDir/lv2lint-configure.log" 2>&1 \
            || { cat "$conformanceDir/lv2lint-configure.log"; return 1; }
    fi
    ninja -C "$conformanceDir/lv2lint-build" > "$conformanceDir/lv2lint-build.log" 2>&1 \
        || { tail -n 40 "$conformanceDir/lv2lint-build.log"; return 1; }
    export LV2LINT=$conformanceDir/lv2lint-build/lv2lint.bin
    export LV2LINT_PRELOAD=$conformanceDir/lv2lint-build/lv2lint.so
}
