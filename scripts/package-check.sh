#!/usr/bin/env bash
# Builds the Debian package the way the README's Installing section does and
# checks it: lintian (any error or warning fails), the desktop entry with
# desktop-file-validate, the AppStream metadata with appstreamcli, and the
# files a user is told about. Needs what scripts/setup.sh installs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build/package}

echo "== Debian package"
bash "$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DVISTREL_WITH_TESTS=OFF -DVISTREL_WITH_BENCH=OFF
rm -f "$dir"/vistrel_*.deb
if ! out=$(cd "$dir" && cpack -G DEB 2>&1); then
  printf '%s\n' "$out" >&2
  exit 1
fi
debs=("$dir"/vistrel_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package-check: expected one vistrel_*.deb in $dir, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $deb"

# Info and pedantic tags are shown; errors and warnings fail.
status=0
tags=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
printf '%s\n' "$tags" | grep -v -e '^running with root privileges is not recommended!$' -e '^$' || true
if [ "$status" -ne 0 ]; then
  echo "package-check: lintian reports errors or warnings (status $status)" >&2
  exit 1
fi
echo "lintian: no errors, no warnings"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

for f in usr/bin/vistrel usr/share/applications/vistrel.desktop usr/share/man/man1/vistrel.1.gz \
         usr/share/metainfo/io.github.vistrel.vistrel.metainfo.xml usr/share/vistrel/page.bmp \
         usr/share/doc/vistrel/copyright usr/share/doc/vistrel/changelog.gz; do
  if [ ! -f "$root/$f" ]; then
    echo "package-check: /$f is missing from the package" >&2
    exit 1
  fi
done

desktop-file-validate "$root/usr/share/applications/vistrel.desktop"
echo "desktop-file-validate: vistrel.desktop is valid"
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml
# The tree check also ties the metadata to the desktop entry it launches.
appstreamcli validate-tree --no-net --pedantic "$root"
