#!/usr/bin/env bash
# The LV2 bundle as LV2 hosts discover it, read with lilv's lv2info.
# Usage: lv2_bundle_test.sh LV2_FOLDER URI
set -euo pipefail
folder=$1
uri=$2

fail() { echo "FAIL: $*"; exit 1; }

command -v lv2info >/dev/null || fail "lv2info not found (Debian package lilv-utils)"
export LV2_PATH=$folder

lv2ls | grep -qx "$uri" || fail "the plug-in $uri is not listed"
info=$(lv2info "$uri")

grep -q "Name: *Quorvastine$" <<<"$info" || fail "name is not Quorvastine"
outputs=$(awk '/Port [0-9]+:/{p=""} /AudioPort/{p="audio"} /OutputPort/{if(p=="audio") n++} END{print n+0}' <<<"$info")
[ "$outputs" -eq 2 ] || fail "expected 2 audio outputs, found $outputs"
grep -q "atom#AtomPort" <<<"$info" || fail "no atom (MIDI) input port"
grep -q "MidiEvent" "$folder/Quorvastine.lv2/dsp.ttl" || fail "the event input does not take MIDI"

echo "LV2 bundle OK: $uri, $outputs audio outputs, MIDI input"
