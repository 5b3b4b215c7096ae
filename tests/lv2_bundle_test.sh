#!/usr/bin/env bash
# The LV2 bundle as LV2 hosts discover it, read with lilv's lv2info, and the parameter descriptions
# in its dsp.ttl. Works with or without the LV2 core data (Debian's lv2-dev) on the machine; with
# it, the plug-in must also be classed as an instrument.
# Usage: lv2_bundle_test.sh LV2_FOLDER URI
set -euo pipefail
folder=$(cd "$1" && pwd)
uri=$2
ttl="$folder/Quorvastine.lv2/dsp.ttl"

fail() { echo "FAIL: $*"; exit 1; }

command -v lv2info >/dev/null || fail "lv2info not found (Debian package lilv-utils)"
core=/usr/lib/lv2
if [ -f "$core/core.lv2/lv2core.ttl" ]; then
    export LV2_PATH="$folder:$core"
else
    core=""
    export LV2_PATH=$folder
fi

lv2ls | grep -qx "$uri" || fail "the plug-in $uri is not listed"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
info=$(lv2info "$uri" 2>"$errors") || fail "lv2info failed: $(cat "$errors")"
if grep -qi "error" "$errors"; then fail "lilv reports: $(cat "$errors")"; fi

grep -q "Name: *Quorvastine$" <<<"$info" || fail "name is not Quorvastine"
count_audio() {
    awk -v dir="$1" '/Port [0-9]+:/{if(a&&d)n++; a=0; d=0} /#AudioPort/{a=1} $0 ~ "#" dir "Port"{d=1}
        END{if(a&&d)n++; print n+0}' <<<"$info"
}
outputs=$(count_audio Output)
inputs=$(count_audio Input)
[ "$outputs" -eq 2 ] || fail "expected 2 audio outputs, found $outputs"
[ "$inputs" -eq 0 ] || fail "an instrument takes no audio input, found $inputs"
grep -q "atom#AtomPort" <<<"$info" || fail "no atom (MIDI) input port"
grep -q "MidiEvent" "$ttl" || fail "the event input does not take MIDI"
if [ -n "$core" ]; then
    grep -q "Class: *Instrument Plugin$" <<<"$info" || fail "not classed as an instrument: $(grep Class: <<<"$info")"
fi

# Parameters are patch properties, not ports: integer-valued ones say so by their value type
# (atom:Int, atom:Bool for a switch), and none carries port properties. Stepped parameters'
# menu values are the real values of their range, one per whole number from the minimum to the
# maximum.
stepped=$(awk '
    function finish() {
        if (name != "") {
            if (portProperty) print "ERR " name " carries lv2:portProperty";
            if (n > 0) {
                if (type != "atom:Int" && type != "atom:Bool") print "ERR " name " has menu values but the type " type;
                else if (n != max - min + 1 || first != min || last != max)
                    print "ERR " name " has " n " menu values from " first " to " last " for the range " min " to " max;
                else print name;
            }
        }
        name = ""; n = 0; type = ""; portProperty = 0;
    }
    /^plug:/ { finish(); name = substr($1, 6) }
    /^[^\t]/ && !/^plug:/ { finish() }
    /lv2:minimum/ { min = $2 + 0 }
    /lv2:maximum/ { max = $2 + 0 }
    /rdfs:range/ { type = $2 }
    /lv2:portProperty/ { portProperty = 1 }
    /rdf:value/ { v = $2 + 0; if (n == 0) first = v; last = v; n++ }
    END { finish() }' "$ttl")
if grep -q "^ERR" <<<"$stepped"; then fail "$(grep "^ERR" <<<"$stepped")"; fi
for id in note_0 note_1 note_2 scale num_harmonics detune_1 detune_2 scale_root filter_type key_tracking; do
    grep -qx "$id" <<<"$stepped" || fail "$id is not published as a stepped, integer parameter"
done
for id in filter_cut drive level_0; do
    if grep -qx "$id" <<<"$stepped"; then fail "$id is continuous but published with steps"; fi
done

# Every parameter's unit; none where no unit fits.
unit_of() {
    awk -v id="plug:$1" '$0 == id {p = 1; next} /^[^\t]/ {p = 0} p && /units:unit/ {print $2}' "$ttl"
}
while read -r unit ids; do
    for id in $ids; do
        found=$(unit_of "$id")
        [ "$found" = "${unit/none/}" ] || fail "$id has the unit '${found:-none}', expected $unit"
    done
done <<'UNITS'
units:db level_0 level_1 level_2 sub_level noise_level drive output_level
units:hz filter_cut delay_damp
units:pc filter_res delay_feed delay_mix reverb_size reverb_damp reverb_mix
units:ms delay_time
units:cent detune_1 detune_2
units:midiNote note_0
none note_1 note_2 key_tracking scale scale_root filter_type num_harmonics
UNITS

# The author has no e-mail address, and none is published (an empty one reads as the file's path).
if grep -q "foaf:mbox" "$ttl"; then fail "an e-mail address is published: $(grep "foaf:mbox" "$ttl")"; fi
if grep -q "Author Email" <<<"$info"; then fail "lilv reads an e-mail address: $(grep "Author Email" <<<"$info")"; fi
# The one preset is the default sound, restored from a processor state (not from a program number,
# which the processor does not switch to).
grep -q "Default" <<<"$info" || fail "the Default preset is not listed"
if grep -q ":Program>" "$folder/Quorvastine.lv2/manifest.ttl"; then fail "a preset refers to a program"; fi

echo "LV2 bundle OK: $uri, $outputs audio outputs, no audio input, MIDI input," \
    "$(wc -l <<<"$stepped") stepped parameters, units, the Default preset${core:+, classed as an instrument}"
