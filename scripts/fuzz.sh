#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each of them, all at the same time, over a copy of its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      SECONDS per target, default 60;
#                                              targets: open open_request rotate zoom_text
#                                              (default: all)
#
# Environment:
#   VISTREL_FUZZ_BUILD    build folder (default build/fuzz)
#   VISTREL_FUZZ_WORKERS  processes per target (libFuzzer -fork), default 1
#
# The committed corpus (tests/fuzz/corpus/<target>) and the recorded findings
# (tests/fuzz/regressions/<target>) are copied into <build>/fuzz-work/<target>/corpus,
# which the run grows; the committed files are never changed. Crashes, leaks,
# timeouts and out-of-memory inputs land in <build>/fuzz-work/<target>/findings.
# Exits non-zero when any target reports a finding.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(open open_request rotate zoom_text)
build="${VISTREL_FUZZ_BUILD:-$root/build/fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
workers="${VISTREL_FUZZ_WORKERS:-1}"

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
# Debug keeps the assertions (a failed one aborts: a finding); -O1 keeps the
# search fast.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_COMPILER=clang++ -DVISTREL_WITH_GUI=OFF -DVISTREL_WITH_BENCH=OFF -DVISTREL_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzzer"); done
cmake --build "$build" --target "${build_targets[@]}"

# Largest input per target: the open path's allocations grow with the file
# (the reduction at "100%" is at most 8 bytes per byte of 1-bit rows), so 64 KiB
# inputs stay far below the memory limits; the others need little.
max_len() {
  case "$1" in
    open) echo 65536 ;;
    # A cut byte and the longest request, with room to spare past it.
    open_request) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
pids=()
started=$(date +%s)
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings" "$work/tmp"
  cp -r "$root/tests/fuzz/corpus/$t/." "$work/corpus/"
  # Recorded findings seed the search too, except those still open
  # (tests/fuzz/regressions/OPEN_FINDINGS), which would end it at once.
  if [ -d "$root/tests/fuzz/regressions/$t" ]; then
    for f in "$root/tests/fuzz/regressions/$t"/*; do
      [ -f "$f" ] || continue
      if ! grep -q "^$t/$(basename "$f")[[:space:]]" "$root/tests/fuzz/regressions/OPEN_FINDINGS" 2>/dev/null; then
        cp "$f" "$work/corpus/"
      fi
    done
  fi
  seeds=$(find "$work/corpus" -type f | wc -l)
  echo "== $t: $seconds s over $seeds seed(s), $workers process(es)"
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers" -ignore_crashes=0)
  # -rss_limit_mb: the whole process; -malloc_limit_mb: one malloc. A huge
  # header is handled by failing its allocation (large blocks are mapped, not
  # malloc'ed), so only a real runaway reaches either limit.
  VISTREL_FUZZ_TMPDIR="$work/tmp" "$build/tests/fuzz/${t}_fuzzer" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=4096 \
    -max_len="$(max_len "$t")" -print_final_stats=1 "${fork[@]}" \
    -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log.txt" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
  t="${targets[$i]}"
  work="$build/fuzz-work/$t"
  rc=0
  wait "${pids[$i]}" || rc=$?
  findings=$(find "$work/findings" -type f | wc -l)
  files=$(find "$work/corpus" -type f | wc -l)
  bytes=$(du -sb "$work/corpus" | cut -f1)
  elapsed=$(( $(date +%s) - started ))
  [ "$elapsed" -gt 0 ] || elapsed=1
  # The last progress line counts every run (of all processes in fork mode).
  runs=$(grep -oE '^#[0-9]+' "$work/log.txt" | tail -n 1 | tr -d '#')
  runs=${runs:-0}
  echo "== $t: exit $rc, $runs runs in ${elapsed} s ($((runs / elapsed)) exec/s), corpus $files files ($bytes bytes), $findings finding(s)"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    status=1
    echo "   log: $work/log.txt"
    find "$work/findings" -type f | sed 's/^/   finding: /'
  fi
done
exit $status
