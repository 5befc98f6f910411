#!/usr/bin/env bash
# Fails on any include that runs upward through the code's layers, lowest
# first: src/analysis, src/model, src/paint, src/plugin. A layer's files may
# include headers of their own layer and of the layers below it, and only the
# parts of the framework their layer may use. The tools and benchmarks sit
# beside the plug-in, above paint: they never include plug-in code.
# Prints each offending line as file:line: text, and exits 1 if there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(analysis model paint plugin)

rank_of() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

# The framework's modules a layer may include (an extended regular
# expression on the module's name); empty: none at all.
allowed_modules() {
    case "$1" in
        analysis) echo '' ;;
        model) echo '^juce_(core|data_structures)$' ;;
        paint) echo '^juce_(core|data_structures|events|graphics|gui_basics|gui_extra)$' ;;
        plugin) echo '.' ;;
        tools) echo '^juce_(core|data_structures|events|graphics|gui_basics|audio_basics|audio_formats)$' ;;
    esac
}

failures=0

fail() {
    echo "$1: $2" >&2
    failures=$((failures + 1))
}

check_file() {
    local file=$1 own_rank=$2 modules=$3
    local number text target layer

    while IFS=: read -r number text; do
        target=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/p' <<< "$text")
        [ -n "$target" ] || continue

        case "$target" in
            ../* | */../*)
                fail "$file:$number" "$text (a path out of the folder: include a layer's header by its layer's name)"
                continue ;;
        esac

        layer=${target%%/*}
        if [ "$layer" != "$target" ] && [ "$(rank_of "$layer")" -ge 0 ]; then
            if [ "$(rank_of "$layer")" -gt "$own_rank" ]; then
                fail "$file:$number" "$text (src/$layer lies above this file's layer)"
            fi
            continue
        fi

        if [[ "$layer" =~ ^juce_ ]]; then
            if [ -z "$modules" ] || ! [[ "$layer" =~ $modules ]]; then
                fail "$file:$number" "$text (the framework's $layer is not for this layer)"
            fi
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
}

for layer in "${layers[@]}"; do
    [ -d "src/$layer" ] || { fail "src/$layer" "the layer's folder is missing"; continue; }
    while IFS= read -r file; do
        check_file "$file" "$(rank_of "$layer")" "$(allowed_modules "$layer")"
    done < <(find "src/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

# No folder of src/ outside the layers.
for folder in src/*/; do
    folder=${folder%/}
    [ "$(rank_of "${folder#src/}")" -ge 0 ] || fail "$folder" "a folder of src/ that is not a layer"
done

# Tools and benchmarks: below the plug-in.
for folder in tools bench; do
    [ -d "$folder" ] || continue
    while IFS= read -r file; do
        modules=$(allowed_modules tools)
        [ "$folder" = bench ] && modules='.'
        check_file "$file" "$(rank_of paint)" "$modules"
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) against the layers" >&2
    exit 1
fi

echo "check-layers: every include keeps to the layers"
