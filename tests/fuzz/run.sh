#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer, each for FUZZ_SECONDS (default 30).
# The corpus folders hold the seeds and every input that once crashed a reader.
# Usage: run.sh SOURCE_DIR [TARGET...]
set -uo pipefail
# Absolute, because each fuzzer runs inside its work folder.
source_dir=$(cd "$1" && pwd) || exit 1
shift
seconds=${FUZZ_SECONDS:-30}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(batchfile oemfile optionsmaster regedit4)
command -v clang++ >/dev/null || { echo "SKIP: clang++ is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Runs a build step, its output shown only when it fails.
quietly() {
    "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log"; return 1; }
}
echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' >"$work/probe.cpp"
clang++ -fsanitize=fuzzer "$work/probe.cpp" -o "$work/probe" 2>/dev/null \
    || { echo "SKIP: clang++ has no libFuzzer here"; exit 77; }

fuzz="$source_dir/tests/fuzz"
# The readers' sources as the programs' build lists them (tests/fuzz/CMakeLists.txt).
build="$work/build"
quietly cmake -S "$fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    || { echo "FAIL: the fuzzers' build cannot be configured"; exit 1; }
failed=0
for target in "${targets[@]}"; do
    quietly cmake --build "$build" --target "fuzz_$target" || { echo "FAIL: fuzz_$target does not build"; failed=1; continue; }
    mkdir -p "$work/corpus_$target"
    if (cd "$work" && "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 "corpus_$target" "$fuzz/corpus/$target" >"$work/$target.log" 2>&1); then
        echo "PASS: $target $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$') runs"
    else
        echo "FAIL: $target"
        tail -30 "$work/$target.log"
        for crash in "$work"/crash-* "$work"/timeout-* "$work"/oom-*; do
            [ -e "$crash" ] || continue
            cp "$crash" "$fuzz/corpus/$target/regression-$(basename "$crash")"
            echo "The input is kept as tests/fuzz/corpus/$target/regression-$(basename "$crash")"
        done
        rm -f "$work"/crash-* "$work"/timeout-* "$work"/oom-*
        failed=1
    fi
done
exit $failed
