#!/usr/bin/env bash
# Sets up, builds and opens the viewer on the shipped sample page (or on the
# files named as arguments).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build/release" -DCMAKE_BUILD_TYPE=Release \
  -DVISTREL_WITH_TESTS=OFF -DVISTREL_WITH_BENCH=OFF
if [ $# -eq 0 ]; then set -- "$top/samples/page.bmp"; fi
exec "$top/build/release/vistrel" "$@"
