#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, GUI (offscreen) and end-to-end (Xvfb)
# in a debug build, then the non-GUI tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

# Tests must not see a scaled screen or the user's own settings.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
export XDG_CONFIG_HOME=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"' EXIT

echo "== debug build"
bash "$top/scripts/build.sh" "$top/build/debug" -DCMAKE_BUILD_TYPE=Debug
(cd "$top/build/debug" && ctest --output-on-failure --parallel "$(nproc)")

echo "== sanitizer build (non-GUI tests)"
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
bash "$top/scripts/build.sh" "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug \
  -DVISTREL_WITH_GUI=OFF -DVISTREL_WITH_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san"
(cd "$top/build/asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "$(nproc)" -L unit)
