#!/usr/bin/env bash
# Installs the built plug-ins into the per-user folders Linux hosts scan:
# the VST3 bundle into ~/.vst3 and the LV2 bundle into ~/.lv2. Any older copy
# is replaced whole, so running it again is harmless.
# Usage: scripts/install-plugins.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
artefacts=$build_dir/Orvintal_artefacts

# The first configuration that holds both bundles (Release unless the build
# folder was configured otherwise).
source_dir=""
for config in Release RelWithDebInfo MinSizeRel Debug; do
    if [ -d "$artefacts/$config/VST3/ORVINTAL.vst3" ] && [ -d "$artefacts/$config/LV2/ORVINTAL.lv2" ]; then
        source_dir=$artefacts/$config
        break
    fi
done

if [ -z "$source_dir" ]; then
    echo "install-plugins: no built VST3 and LV2 bundles under $artefacts; build first" >&2
    exit 1
fi

# Copies a bundle next to its destination first, then swaps it in, so that a
# host never scans a half-copied bundle and no file of an older copy remains.
install_bundle() # source_bundle, destination_folder
{
    local source=$1 folder=$2
    local name
    name=$(basename "$source")
    local target=$folder/$name
    local staging=$folder/.$name.installing

    mkdir -p "$folder"
    rm -rf "$staging"
    cp -R "$source" "$staging"
    rm -rf "$target"
    mv "$staging" "$target"
    echo "install-plugins: $target"
}

install_bundle "$source_dir/VST3/ORVINTAL.vst3" "$HOME/.vst3"
install_bundle "$source_dir/LV2/ORVINTAL.lv2" "$HOME/.lv2"
