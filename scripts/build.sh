#!/usr/bin/env bash
# Configures and builds one tree: build.sh DIR [cmake options...]
# VISTREL_BUILD_JOBS caps the parallel compiles (default: one per processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "${VISTREL_BUILD_JOBS:-$(nproc)}"
