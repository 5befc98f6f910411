#!/usr/bin/env bash
# Builds the Debian package from what the project's install rules place:
# installs the built tree into a staging root under /usr, strips the
# binaries, compresses the manual pages and the changelog, computes the
# dependencies from the binaries (dpkg-shlibdeps) and packs
# BUILD_DIR/orvintal_VERSION_ARCH.deb. Run by `cmake --build BUILD_DIR --target deb`.
# Usage: scripts/build-deb.sh BUILD_DIR     (ORVINTAL_VERSION: the version)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:?usage: scripts/build-deb.sh BUILD_DIR}" && pwd)
version=${ORVINTAL_VERSION:?ORVINTAL_VERSION not set}
arch=$(dpkg --print-architecture)
package=orvintal
work=$build_dir/deb
staging=$work/root
output=$build_dir/${package}_${version}_${arch}.deb

rm -rf "$work"
mkdir -p "$staging"
DESTDIR=$staging cmake --install "$build_dir" --prefix /usr > "$work/install.log"

doc=$staging/usr/share/doc/$package
[ -f "$doc/copyright" ] || { echo "build-deb: the install rules placed no copyright file" >&2; exit 1; }
gzip -9n -c "$root/packaging/changelog" > "$doc/changelog.gz"

# Manual pages compressed, as Debian wants them.
find "$staging/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9nf {} +

# Binaries stripped of symbols and notes the way Debian's tools strip them;
# plug-ins are shared objects, which are not executable.
is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
elf_files=()
while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    elf_files+=("$file")
    if [[ "$file" == "$staging/usr/bin/"* ]]; then
        strip --remove-section=.comment --remove-section=.note "$file"
    else
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
        chmod 0644 "$file"
    fi
done < <(find "$staging" -type f -print0)

# Owned by root with the usual permissions, whatever the build's umask was.
find "$staging" -type d -exec chmod 0755 {} +
find "$staging" -type f ! -perm -u+x -exec chmod 0644 {} +
find "$staging" -type f -perm -u+x -exec chmod 0755 {} +

# Dependencies from the ELF files' needs. dpkg-shlibdeps reads a source
# package's control file from the folder it runs in.
mkdir -p "$work/shlibdeps/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" > "$work/shlibdeps/debian/control"
depends=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "${elf_files[@]}" 2> "$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$staging/DEBIAN"
installed_size=$(du -sk --exclude=DEBIAN "$staging" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@INSTALLED_SIZE@|$installed_size|" \
    -e "s|@DEPENDS@|$depends|" "$root/packaging/control.in" > "$staging/DEBIAN/control"
(cd "$staging" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$staging/DEBIAN/md5sums"
chmod 0644 "$staging/DEBIAN/control" "$staging/DEBIAN/md5sums"

rm -f "$build_dir"/${package}_*.deb
dpkg-deb --root-owner-group -Zxz --build "$staging" "$output" > /dev/null
echo "build-deb: $output"
