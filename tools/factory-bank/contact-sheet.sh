#!/usr/bin/env bash
# Renders every factory preset through the built VST3 and draws the bank's contact sheet,
# docs/factory-bank.png (a small spectrogram per preset with its name and category). Prints each
# preset's level, peak and channel balance on the way.
#   tools/factory-bank/contact-sheet.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/install-deps.sh

build=${1:-${QUORVASTINE_BUILD_DIR:-build}}
quorvastine_build_release "$build" Quorvastine_VST3 quorvastine-bank-sheet
mkdir -p docs
"$build/tools/quorvastine-bank-sheet" docs/factory-bank.png
