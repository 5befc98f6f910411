#!/usr/bin/env bash
# The Debian package of the default tree (build/): built, unpacked into a
# scratch root, its contents and lintian checked; the unpacked bundles loaded
# in the test host and in the formats' own conformance suites; the unpacked
# orvintal-analyse run on the demo recording; lv2ls and Ardour find the
# plug-ins in the system folders with no user folder (the scratch root laid
# over /usr in a mount namespace of this stage's own, so the machine's /usr
# never changes); installing into and removing from a scratch root leaves
# nothing behind.
set -euo pipefail
cd "$(dirname "$0")/../.."

start=$SECONDS
build=build
work=$PWD/$build/package-test
# The plug-in's URI, from the one place that sets it.
source scripts/lib/virtual-session.sh
uri=$(lv2Uri CMakeLists.txt) || { echo "no ORVINTAL_LV2_URI in CMakeLists.txt"; exit 1; }

failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

cmake --build "$build" --target deb orvintal_host_tests orvintal-make-demo
mapfile -t debs < <(ls "$build"/orvintal_*_amd64.deb 2> /dev/null || true)
[ ${#debs[@]} -eq 1 ] || { echo "FAILED: expected one build/orvintal_*_amd64.deb, found ${#debs[@]}"; exit 1; }
deb=${debs[0]}
echo "package: $deb"

rm -rf "$work"
root=$work/root
mkdir -p "$root" "$work/home"
dpkg-deb -x "$deb" "$root"

# Contents: everything under /usr, and each piece where the hosts, the shell
# and man look for it.
outside=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -Ev '^\./(usr(/.*)?)?$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
for path in \
    usr/lib/vst3/ORVINTAL.vst3/Contents/x86_64-linux/ORVINTAL.so \
    usr/lib/lv2/ORVINTAL.lv2/manifest.ttl usr/lib/lv2/ORVINTAL.lv2/dsp.ttl \
    usr/lib/lv2/ORVINTAL.lv2/ui.ttl usr/lib/lv2/ORVINTAL.lv2/libORVINTAL.so \
    usr/bin/orvintal usr/bin/orvintal-analyse \
    usr/share/man/man1/orvintal.1.gz usr/share/man/man1/orvintal-analyse.1.gz \
    usr/share/applications/orvintal.desktop usr/share/icons/hicolor/scalable/apps/orvintal.svg \
    usr/share/doc/orvintal/copyright usr/share/doc/orvintal/changelog.gz; do
    [ -e "$root/$path" ] || fail "no /$path"
done
[ -x "$root/usr/bin/orvintal" ] && [ -x "$root/usr/bin/orvintal-analyse" ] || fail "the programs are not executable"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies computed"
# The manual page lists every option the tool's --help lists.
man_text=$(zcat "$root/usr/share/man/man1/orvintal-analyse.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g; s/\\,//g; s/\\\///g')
while read -r option; do
    grep -q -- "$option" <<< "$man_text" || fail "the manual page lacks $option"
done < <(HOME=$work/home "$root/usr/bin/orvintal-analyse" --help | grep -oE '^ +--[a-z-]+' | tr -d ' ')
echo "package: contents checked"

# lintian: no error and no warning (its informational tags are explained in
# docs/packaging.md).
if lintian --fail-on error,warning --info "$deb" > "$work/lintian.txt" 2>&1; then
    echo "package: lintian reports no error and no warning"
else
    fail "lintian reports errors or warnings"
fi
grep -v 'running with root privileges' "$work/lintian.txt" || true

# The unpacked bundles in the test host, the unpacked tool on the demo.
run_display() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    else
        "$@"
    fi
}
HOME=$work/home ORVINTAL_HOST_TEST_VST3_BUNDLE=$root/usr/lib/vst3/ORVINTAL.vst3 \
    ORVINTAL_HOST_TEST_LV2_BUNDLE=$root/usr/lib/lv2/ORVINTAL.lv2 \
    run_display "$build/tests/plugin/orvintal_host_tests" --gtest_brief=1 || fail "the unpacked bundles in the test host"
"$build/tools/orvintal-make-demo" "$work/orvintal-demo.wav" > /dev/null
HOME=$work/home "$root/usr/bin/orvintal-analyse" --lang en "$work/orvintal-demo.wav" | tee "$work/demo.txt"
grep -Eq " A2 .* D3 .* G3 .* B3 .* E4 .*5 notes, 3 within ±3 ct" <(tr '\n' ' ' < "$work/demo.txt") \
    || fail "the unpacked orvintal-analyse's demo report"

# The formats' own conformance suites on the unpacked bundles: Steinberg's
# VST3 validator and lv2lint, built once from the tarballs beside the
# repository (scripts/lib/conformance.sh). Under CI they must be there.
source scripts/lib/conformance.sh
if conformanceTarballsPresent; then
    if buildConformanceTools; then
        HOME=$work/home bash tests/plugin/run-conformance.sh "$root/usr/lib/vst3/ORVINTAL.vst3" \
            "$root/usr/lib/lv2/ORVINTAL.lv2" "$uri" || fail "the formats' conformance suites"
    else
        fail "building the conformance suites"
    fi
elif [ "${CI:-}" = "true" ]; then
    fail "no conformance suites at $vst3sdkTarball and $lv2lintTarball (CI needs them)"
else
    echo "package: conformance suites skipped: no tarballs at $vst3sdkTarball, $lv2lintTarball (outside CI)"
fi

# Installed as the package installs it: the root laid over /usr, read only,
# HOME empty and no LV2_PATH.
if unshare --mount --propagation private true 2> /dev/null; then
    rm -rf "$work/ardour-home"
    mkdir -p "$work/ardour-home"
    unshare --mount --propagation private env -u LV2_PATH HOME="$work/ardour-home" bash -c '
        set -e
        mount -t overlay overlay -o "lowerdir=$1/usr:/usr" /usr
        lv2ls | grep -qx "$2" && echo "package: lv2ls lists $2"
    ' _ "$root" "$uri" || fail "lv2ls does not find the installed LV2 plug-in"
    for format in VST3 LV2; do
        unshare --mount --propagation private env -u LV2_PATH bash -c '
            mount -t overlay overlay -o "lowerdir=$1/usr:/usr" /usr &&
            ORVINTAL_ARDOUR_INSTALLED=1 tests/ardour/run-ardour-test.sh "$2" /usr/lib/vst3/ORVINTAL.vst3 /usr/lib/lv2/ORVINTAL.lv2 "$3" "$4"
        ' _ "$root" "$format" "$work/ardour-$format" "$uri" || fail "Ardour with the installed $format"
    done
else
    fail "no mount namespace (unshare): cannot lay the package over /usr"
fi

# Installed into and removed from a scratch root by dpkg itself: nothing of
# the package stays.
admin=$work/dpkg-root/var/lib/dpkg
mkdir -p "$admin/updates" "$admin/info"
touch "$admin/status"
dpkg_scratch=(dpkg --force-not-root --force-depends --force-script-chrootless --log=/dev/null
              --instdir="$work/dpkg-root" --admindir="$admin")
"${dpkg_scratch[@]}" -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i into the scratch root"; }
[ -f "$work/dpkg-root/usr/bin/orvintal-analyse" ] || fail "dpkg did not install into the scratch root"
"${dpkg_scratch[@]}" -P orvintal >> "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P in the scratch root"; }
left=$(cd "$work/dpkg-root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path './var/lib/dpkg*' -print)
[ -z "$left" ] || fail "removal leaves $left"

[ "$failures" -eq 0 ] || { echo "package: $failures failure(s)"; exit 1; }
echo "package: all checks passed after $((SECONDS - start)) s"
