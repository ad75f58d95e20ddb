#!/usr/bin/env bash
# Sets up, builds and runs every test: unit, GUI (offscreen) and end-to-end (Xvfb)
# in a debug build; then the unit and GUI tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the unit and GUI tests in a clang debug
# build; then release builds of everything with both compilers (built only);
# then a short run of each fuzz target.
# Every build treats a warning in the project's own files as an error, so one
# warning under either compiler fails the command.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

# Tests must not see a scaled screen or the user's own settings.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
export XDG_CONFIG_HOME=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
summary=$(mktemp)
trap 'rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$summary"' EXIT

werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

echo "== debug build"
bash "$top/scripts/build.sh" "$top/build/debug" -DCMAKE_BUILD_TYPE=Debug "$werror"
(cd "$top/build/debug" && ctest --output-on-failure --parallel "$(nproc)") | tee -a "$summary"

echo "== sanitizer build (unit and GUI tests)"
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
bash "$top/scripts/build.sh" "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug "$werror" \
  -DVISTREL_WITH_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san"
(cd "$top/build/asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "$(nproc)" -L 'unit|gui') | tee -a "$summary"

# clang warns where g++ does not, and the other way round.
echo "== clang debug build (unit and GUI tests)"
bash "$top/scripts/build.sh" "$top/build/clang-debug" -DCMAKE_BUILD_TYPE=Debug "$werror" \
  -DCMAKE_CXX_COMPILER=clang++
(cd "$top/build/clang-debug" && ctest --output-on-failure --parallel "$(nproc)" -L 'unit|gui') | tee -a "$summary"

# Release builds compile the other side of every debug-only macro, and g++
# warns of some faults only when it optimises.
echo "== release builds, g++ and clang (built only)"
bash "$top/scripts/build.sh" "$top/build/gcc-release" -DCMAKE_BUILD_TYPE=Release "$werror"
bash "$top/scripts/build.sh" "$top/build/clang-release" -DCMAKE_BUILD_TYPE=Release "$werror" \
  -DCMAKE_CXX_COMPILER=clang++

echo "== fuzz targets, a short run each"
bash "$top/scripts/fuzz.sh" "${VISTREL_FUZZ_SECONDS:-60}"

bash "$top/scripts/package-check.sh"

# Every ctest run above passed (set -e and pipefail end the script otherwise).
runs=$(grep -Eo 'tests passed, 0 tests failed out of [0-9]+' "$summary" | awk '{n += $NF} END {print n + 0}')
echo "tests: ${runs:-0} passed, 0 failed"
