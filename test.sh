#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest. Before the main
# suite, the concurrency and partial tests are built with ThreadSanitizer in build-tsan and run
# there; any report fails the run (QUORVASTINE_TSAN=0 skips that part).
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh
# ccache may reuse objects from other checkouts of the project.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
quorvastine_install_missing

build=${QUORVASTINE_BUILD_DIR:-build}
quorvastine_configure "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2

if [ "${QUORVASTINE_TSAN:-1}" != 0 ]; then
    tsan=${QUORVASTINE_TSAN_BUILD_DIR:-build-tsan}
    quorvastine_configure "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVASTINE_SANITIZER=thread
    cmake --build "$tsan" -j2 --target processor_concurrency_test engine_partial_test
    # Only those two are built there; the placeholders of the others (and the LV2 check) are left out.
    TSAN_OPTIONS="halt_on_error=1" \
        ctest --test-dir "$tsan" -E "_NOT_BUILT$|^lv2_bundle$" --output-on-failure
fi

# The whole suite last, so its summary closes the run. The tests that open windows (ctest label
# "display") run inside xvfb-run, which ctest starts for them; all others run without a display.
ctest --test-dir "$build" --output-on-failure -j2
