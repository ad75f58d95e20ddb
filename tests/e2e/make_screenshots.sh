#!/usr/bin/env bash
# Remakes the README's pictures, docs/viewer-100.png and docs/viewer-35.png:
# the viewer on samples/page.bmp at "100%" and at "35%", in a 1024 x 768 window
# on a private Xvfb, taken by the end-to-end test machinery.
#   bash tests/e2e/make_screenshots.sh [BUILD_DIR]     (default: build/debug)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build/debug}
convert=$(command -v convert-im6.q16 || command -v convert)

cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target e2e_tests
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
VISTREL_SCREENSHOT_DIR=$shots "$build/tests/e2e/e2e_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='*ReadmeScreenshots'
for name in viewer-100 viewer-35; do
  "$convert" "$shots/$name.ppm" -strip -define png:compression-level=9 "$top/docs/$name.png"
done
ls -l "$top/docs/viewer-100.png" "$top/docs/viewer-35.png"
