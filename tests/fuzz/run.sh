#!/usr/bin/env bash
# run.sh [SECONDS]: builds the libFuzzer targets with clang (in build-fuzz, or
# $TALTU_FUZZ_BUILD), makes the seed corpora with mkboard, and runs each target for
# SECONDS (default 60). Fails when any target finds a crash; the input that crashed is
# kept under build-fuzz/fuzz-artifacts/<target>/ (add it to tests/fuzz/regress/<target>/
# with the fix, so that ctest replays it).
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${TALTU_FUZZ_BUILD:-$root/build-fuzz}

if ! command -v clang++ > /dev/null; then
  echo "run.sh: fuzzing needs clang++ (with libFuzzer)" >&2
  exit 1
fi

flags="-include $root/tests/fuzz/clang_compat.h -fsanitize=fuzzer-no-link,address,undefined"
flags+=" -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALTU_WERROR=OFF -DTALTU_SANITIZE=OFF -DTALTU_FUZZ=ON "-DCMAKE_CXX_FLAGS=$flags" > /dev/null
cmake --build "$build" -j "$(nproc 2> /dev/null || echo 2)" \
  --target fuzz_board fuzz_keys fuzz_render mkboard fuzz_pack_board > /dev/null
bash "$root/tests/fuzz/make_seeds.sh" "$build/mkboard" "$build/tests/fuzz/fuzz_pack_board" "$build/fuzz-seeds"

declare -A max_len=([board]=65536 [keys]=4096 [render]=16384)
failed=()
for target in board keys render; do
  corpus=$build/fuzz-corpus/$target
  artifacts=$build/fuzz-artifacts/$target
  log=$build/fuzz-logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  echo "== fuzz_$target for ${seconds}s (log: $log)"
  if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]}" -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$corpus" "$build/fuzz-seeds/$target" "$root/tests/fuzz/regress/$target" > "$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$log" | sed 's/^/   /' || true
    tail -n 3 "$log" | grep -E '^#|Done' | sed 's/^/   /' || true
  else
    echo "   CRASH: see $log and $artifacts/" >&2
    grep -E 'fuzz invariant broken|ERROR:|SUMMARY' "$log" | head -n 5 | sed 's/^/   /' >&2 || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run.sh: crashes found by: ${failed[*]}" >&2
  exit 1
fi
echo "run.sh: no crashes in ${seconds}s per target"
