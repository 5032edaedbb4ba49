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
echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' >"$work/probe.cpp"
clang++ -fsanitize=fuzzer "$work/probe.cpp" -o "$work/probe" 2>/dev/null \
    || { echo "SKIP: clang++ has no libFuzzer here"; exit 77; }

fuzz="$source_dir/tests/fuzz"
failed=0
for target in "${targets[@]}"; do
    clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I"$source_dir" \
        "$fuzz/fuzz_$target.cpp" "$source_dir/platform/textmode.cpp" "$source_dir/platform/sim/regularfile.cpp" \
        "$source_dir/platform/sim/regedit4.cpp" "$source_dir/platform/sim/hivedocument.cpp" \
        -o "$work/fuzz_$target" || { echo "FAIL: fuzz_$target does not build"; failed=1; continue; }
    mkdir -p "$work/corpus_$target"
    if (cd "$work" && "./fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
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
