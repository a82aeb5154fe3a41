#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: Pelorin Hub contributors
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder, then runs each for a
# bounded time from its committed corpus, two at a time.
#   fuzz/run.sh [seconds per target] [build folder]     (defaults: 50, build-fuzz)
# New inputs the fuzzer finds stay in <build folder>/corpus/<name>/; a crash,
# a sanitizer report or a failed property leaves its input in
# <build folder>/findings/ and makes the script fail. Reproduce one with
#   <build folder>/fuzz/fuzz_<name> <input file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-50}
build=${2:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DHUB_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$build" -j2 --target fuzz_targets

mkdir -p "$build/findings" "$build/logs" "$build/home"
targets=$(find "$build/fuzz" -maxdepth 1 -type f -executable -name "fuzz_*" -printf "%f\n" | sort)
[ -n "$targets" ] || { echo "no fuzz targets were built" >&2; exit 1; }

# Runs one target; its log keeps libFuzzer's final statistics.
run_one() {
    local target=$1 name=${1#fuzz_}
    local corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    # Texts the readers read are small: longer inputs only slow the search.
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    XDG_CONFIG_HOME="$build/home" \
        "$build/fuzz/$target" "$corpus" "fuzz/corpus/$name" -dict=fuzz/json.dict \
        -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
        >"$build/logs/$name.log" 2>&1
}
export -f run_one
export build seconds

echo "fuzzing $(echo "$targets" | wc -w) targets for $seconds s each, two at a time"
failed=0
passed=0
# xargs runs two at a time; each target's outcome is read from its log.
echo "$targets" | xargs -P 2 -I{} bash -c 'run_one {}' || true
for target in $targets; do
    name=${target#fuzz_}
    log="$build/logs/$name.log"
    runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
    found=$(ls "$build/findings/$name-"* 2>/dev/null || true)
    if [ -n "$runs" ] && [ -z "$found" ]; then
        passed=$((passed + 1))
        echo "$target: $runs executions, $(ls "$build/corpus/$name" | wc -l) inputs in its working corpus, no findings"
    else
        failed=$((failed + 1))
        echo "$target: FINDING ${found:-(no statistics: the run ended early)}"
        grep -E 'ERROR|SUMMARY|property failed|runtime error|#[0-9]+ 0x' "$log" | head -n 30 || true
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
