#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest. Before the main
# suite, the concurrency and partial tests are built with ThreadSanitizer in build-tsan and run
# there; any report fails the run (QUORVASTINE_TSAN=0 skips that part). Then the three fuzzers run
# for a minute each (QUORVASTINE_FUZZ=0 skips that part).
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
# ccache may reuse objects from other checkouts of the project.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=${QUORVASTINE_BUILD_DIR:-build}
quorvastine_build_release "$build"

if [ "${QUORVASTINE_TSAN:-1}" != 0 ]; then
    tsan=${QUORVASTINE_TSAN_BUILD_DIR:-build-tsan}
    quorvastine_configure "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVASTINE_SANITIZER=thread
    cmake --build "$tsan" -j2 --target processor_concurrency_test engine_partial_test
    # Only those two are built there; the placeholders of the others (and the LV2 check) are left out.
    TSAN_OPTIONS="halt_on_error=1" \
        ctest --test-dir "$tsan" -E "_NOT_BUILT$|^lv2_(bundle|validate)$" --output-on-failure
fi

# The state, preset and tuning fuzzers, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, each run for 60 s from the corpus with a fixed seed, so that a run is repeatable; a
# crash, a hang of 5 s, a sanitizer report or a broken invariant fails the run, and leaves the input
# in build-fuzz/artifacts (QUORVASTINE_FUZZ=0 skips this part).
if [ "${QUORVASTINE_FUZZ:-1}" != 0 ]; then
    fuzz=${QUORVASTINE_FUZZ_BUILD_DIR:-build-fuzz}
    CC=clang CXX=clang++ quorvastine_configure "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVASTINE_FUZZ=ON
    cmake --build "$fuzz" -j2 --target state_fuzzer preset_fuzzer tuning_fuzzer
    # New inputs, the fuzzers' HOME and their temporary files all go to a folder removed on exit.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$fuzz/artifacts"
    for kind in state preset tuning; do
        mkdir -p "$scratch/$kind"
        dict=tests/fuzz/xml.dict
        if [ "$kind" = tuning ]; then dict=tests/fuzz/tuning.dict; fi
        log="$fuzz/artifacts/${kind}_fuzzer.log"
        if ! HOME="$scratch" TMPDIR="$scratch" "$fuzz/tests/fuzz/${kind}_fuzzer" -seed=1 -max_total_time=60 \
            -timeout=5 -max_len=16384 -dict="$dict" -print_final_stats=1 \
            -artifact_prefix="$fuzz/artifacts/" "$scratch/$kind" "tests/fuzz/corpus/$kind" >"$log" 2>&1; then
            tail -n 40 "$log"
            echo "error: ${kind}_fuzzer failed; the input is in $fuzz/artifacts" >&2
            exit 1
        fi
        echo "${kind}_fuzzer: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1)"
    done
fi

# The whole suite last, so its summary closes the run. The tests that open windows (ctest label
# "display") run inside xvfb-run, which ctest starts for them; all others run without a display.
ctest --test-dir "$build" --output-on-failure -j2
