#!/usr/bin/env bash
# Installs what is missing, builds Quorvastine (Release), installs the plug-in for this user and
# renders a demo drone through the installed VST3, as a DAW would play it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/install-deps.sh

build=${QUORVASTINE_BUILD_DIR:-build}
quorvastine_build_release "$build" Quorvastine_VST3 Quorvastine_LV2 Quorvastine_Standalone quorvastine-render

artefacts="$build/plugin/Quorvastine_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/Quorvastine.vst3" "$lv2_dir/Quorvastine.lv2"
cp -R "$artefacts/VST3/Quorvastine.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Quorvastine.lv2" "$lv2_dir/"

mkdir -p out
render="$build/tools/quorvastine-render"
"$render" --plugin "$vst3_dir/Quorvastine.vst3" --preset resources/factory/Warm/Lantern.qpst --seconds 20 \
    --spectrogram out/quorvastine-demo.png out/quorvastine-demo.wav

cat <<MSG

Quorvastine is installed:
  VST3        $vst3_dir/Quorvastine.vst3
  LV2         $lv2_dir/Quorvastine.lv2
  Standalone  $artefacts/Standalone/Quorvastine
The demo drone:
  audio       $(pwd)/out/quorvastine-demo.wav
  spectrogram $(pwd)/out/quorvastine-demo.png
Render your own: $render --help
MSG
