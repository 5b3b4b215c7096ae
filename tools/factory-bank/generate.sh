#!/usr/bin/env bash
# Writes the factory bank, resources/factory/<Category>/<Name>.qpst, from tools/factory-bank/Designs.cpp
# with the plug-in's own save path, each preset's loudness matched to the bank's.
#   tools/factory-bank/generate.sh [--only NAME]...
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/install-deps.sh

build=${QUORVASTINE_BUILD_DIR:-build}
quorvastine_build_release "$build" quorvastine-factory-bank
"$build/tools/quorvastine-factory-bank" resources "$@"
