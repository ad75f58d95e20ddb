#!/usr/bin/env bash
# Builds the Debian packages the way the README's Installing section does and
# checks them: lintian on the program's package and its debug-symbols package
# (any tag fails, information and pedantic ones included), the same packages
# byte for byte from a second run with every file's time changed, every time
# stamp in them that of the source, the debug symbols matching the program,
# the desktop entry with desktop-file-validate, the AppStream metadata with
# appstreamcli, and the files a user is told about. Needs what
# scripts/setup.sh installs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build/package}

echo "== Debian package"
bash "$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DVISTREL_WITH_TESTS=OFF -DVISTREL_WITH_BENCH=OFF
make_packages() {
  rm -f "$dir"/vistrel_*.deb "$dir"/vistrel-dbgsym_*.ddeb
  if ! out=$(cd "$dir" && cpack -G DEB 2>&1); then
    printf '%s\n' "$out" >&2
    exit 1
  fi
}
make_packages
debs=("$dir"/vistrel_*.deb)
ddebs=("$dir"/vistrel-dbgsym_*.ddeb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ] || [ ${#ddebs[@]} -ne 1 ] || [ ! -f "${ddebs[0]}" ]; then
  echo "package-check: expected one vistrel_*.deb and one vistrel-dbgsym_*.ddeb in $dir, found: ${debs[*]} ${ddebs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
ddeb=${ddebs[0]}
echo "packages: $deb $ddeb"

# Together, so that lintian sees that both come from one source.
status=0
tags=$(lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental \
  "$deb" "$ddeb" 2>&1) || status=$?
tags=$(printf '%s\n' "$tags" | grep -v -e '^running with root privileges is not recommended!$' -e '^$' || true)
if [ "$status" -ne 0 ] || [ -n "$tags" ]; then
  printf '%s\n' "$tags"
  echo "package-check: lintian reports tags (status $status)" >&2
  exit 1
fi
echo "lintian: no tags, also information, pedantic and experimental ones"

# Reproducible: every time stamp is the last commit's, and a second run, with
# the time of every file it packs changed, gives the same bytes.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null ||
                             dpkg-parsechangelog -l "$top/packaging/changelog" -STimestamp)}
# Every time stamp of a package, in seconds: its ar members' (read from their
# headers: ar itself shows minutes), then its control and data files'.
stamps() {
  local f=$1 offset=8 size header
  size=$(stat -c %s "$f")
  while [ "$offset" -lt "$size" ]; do
    header=$(dd if="$f" bs=1 skip="$offset" count=60 2>/dev/null)
    echo $((10#$(printf '%s' "${header:16:12}" | tr -d ' ')))
    local length=$((10#$(printf '%s' "${header:48:10}" | tr -d ' ')))
    offset=$((offset + 60 + length + length % 2))
  done
  { dpkg-deb --ctrl-tarfile "$f" | tar tv --full-time; dpkg-deb --fsys-tarfile "$f" | tar tv --full-time; } |
    awk '{print $4 " " $5}' | while read -r when; do date -u -d "$when" +%s; done
}
for f in "$deb" "$ddeb"; do
  all=$(stamps "$f")
  count=$(printf '%s\n' "$all" | grep -c '^[0-9][0-9]*$' || true)
  other=$(printf '%s\n' "$all" | grep -vx "$epoch" | sort -u | head -3 || true)
  if [ "$count" -lt 5 ] || [ -n "$other" ]; then
    echo "package-check: $(basename "$f") has time stamps other than the source's ($epoch): $other ($count read)" >&2
    exit 1
  fi
done
first=$(mktemp -d)
trap 'rm -rf "$first"' EXIT
cp "$deb" "$ddeb" "$first/"
find "$dir/packaging" "$dir/vistrel" -exec touch -h -d '@1000000000' {} +
make_packages
for f in "$deb" "$ddeb"; do
  if ! cmp -s "$f" "$first/$(basename "$f")"; then
    echo "package-check: a second run made a different $(basename "$f")" >&2
    exit 1
  fi
done
echo "reproducible: the same packages from a second run, every time stamp $(date -u -d "@$epoch" +%FT%TZ)"

root=$(mktemp -d)
trap 'rm -rf "$root" "$first"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$ddeb" "$root"

# The debug symbols are found by the program's build id, and hold its lines.
build_id=$(readelf -n "$root/usr/bin/vistrel" 2>/dev/null | sed -n 's/.*Build ID: \([0-9a-f]*\)$/\1/p')
debug_file=$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
if [ -z "$build_id" ] || [ ! -f "$debug_file" ] || ! readelf -S "$debug_file" 2>/dev/null | grep -q '\.debug_line'; then
  echo "package-check: no debug symbols for build id '$build_id' in $(basename "$ddeb")" >&2
  exit 1
fi
if readelf -S "$root/usr/bin/vistrel" 2>/dev/null | grep -q -e '\.debug_' -e '\.symtab'; then
  echo "package-check: /usr/bin/vistrel is not stripped" >&2
  exit 1
fi
echo "debug symbols: $(basename "$ddeb") matches the program's build id $build_id"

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
