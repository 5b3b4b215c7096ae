#!/usr/bin/env python3
"""Writes the fuzz corpus: the nasty inputs that processor_fuzz_corpus_test replays in every build.

corpus/state/ holds host chunks, corpus/preset/ preset file contents. A file whose name starts with
"bad-" must leave a state that was set before exactly as it was; one starting with "load-" is a
valid state that changes it. corpus/tuning/ holds tuning files as the tuning fuzzer takes them (a
first byte "s", "k" or "b", see FuzzTargets.h): "bad-" ones are refused, "load-" ones load.
Run from this folder: python3 make_corpus.py
"""
import os
import random
import struct

PARAMS = [("note_0", 60), ("note_1", -5), ("note_2", 12), ("key_tracking", 0), ("scale", 3),
          ("scale_root", 2), ("level_0", -3), ("level_1", -9), ("level_2", -20), ("sub_level", -30),
          ("noise_level", -50), ("filter_type", 1), ("filter_cut", 2500), ("filter_res", 40),
          ("drive", 3), ("delay_time", 400), ("delay_feed", 30), ("delay_damp", 5000),
          ("delay_mix", 20), ("reverb_size", 60), ("reverb_damp", 40), ("reverb_mix", 30),
          ("output_level", -10), ("num_harmonics", 24), ("detune_1", 7), ("detune_2", -7)]


def modulation(voice, amp, rate, name=None):
    attrs = "".join(f' partial_amp_{k}="{amp(k)}" partial_mod_rate_{k}="{rate(k)}"' for k in range(32))
    return f"<{name or f'modulations_{voice}'}{attrs}/>"


def state(root="Quorvastine", params=None, modulations=None, declaration=True):
    params = PARAMS if params is None else params
    body = "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in params)
    if modulations is None:
        modulations = [modulation(v, lambda k: 0.5, lambda k: 0.01) for v in range(3)]
    head = '<?xml version="1.0" encoding="UTF-8"?>\n' if declaration else ""
    return f"{head}<{root}>{body}{''.join(modulations)}</{root}>"


def tuning(scl, kbm=None):
    def escaped(text):
        return text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;").replace("\n", "&#10;")
    mapping = f' kbm_name="a440.kbm" kbm="{escaped(kbm)}"' if kbm is not None else ""
    return f'<TUNING scl_name="just.scl" scl="{escaped(scl)}"{mapping}/>'


JUST = "! just.scl\n5-limit just intonation\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n"
A440 = "0\n0\n127\n60\n69\n440.0\n0\n"
TUNINGS = {
    "tuned": tuning(JUST, A440),
    "broken-tuning-zero-ratio": tuning(JUST.replace("16/15", "0/15")),
    "broken-tuning-count": tuning(JUST.replace("\n12\n", "\n13\n")),
}


def chunk(text, length=None, magic=b"VC2!"):
    data = text.encode("utf-8") if isinstance(text, str) else text
    n = len(data) if length is None else length
    return magic + struct.pack("<I", n & 0xFFFFFFFF) + data + b"\0"


NON_NUMBERS = ["", " ", "abc", "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "0x10", "12abc", "1,5",
               "--1", ".", "+", "-", "e5", "1e", "1 2", "9" * 60]


def non_numeric():
    pick = lambda k: NON_NUMBERS[k % len(NON_NUMBERS)]
    params = [(pid, NON_NUMBERS[i % len(NON_NUMBERS)]) for i, (pid, _) in enumerate(PARAMS)]
    mods = [modulation(v, pick, lambda k: pick(k + 7)) for v in range(3)]
    return state(params=params, modulations=mods)


def odd_suffixes():
    # Names close to the real ones that name no parameter, voice or partial; "modulations_2" is a
    # real voice, but with no property that names a partial.
    attrs = ' partial_amp_032="0.9" partial_amp_-1="0.9" partial_amp_32="0.9" partial_amp_1x="0.9"' \
            ' partial_amp_="0.9" partial_mod_rate_01="0.15" partial_mod_rate_99="0.15"' \
            ' PARTIAL_AMP_1="0.9" partial_amp_0.0="0.9"'
    names = ["modulations_3", "modulations_00", "modulations_-0", "modulations_0x", "modulations_",
             "Modulations_1", "modulations_10", "modulations_2"]
    params = '<PARAM id="NOTE_0" value="30"/><PARAM id="note_0 " value="30"/>' \
             '<PARAM id="note_00" value="30"/><PARAM value="30"/><param id="note_0" value="30"/>'
    mods = "".join(f"<{name}{attrs}/>" for name in names)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<Quorvastine>{params}{mods}</Quorvastine>'


def other_root():
    return state(root="Quorvastin")


def duplicate_modulation():
    first = modulation(0, lambda k: 0.25, lambda k: 0.05)
    second = modulation(0, lambda k: 0.75, lambda k: 0.15)
    return state(modulations=[first, second, second.replace("modulations_0", "modulations_1")])


def out_of_range():
    params = [(pid, ["1e38", "-1e38", "1e39", "-1e39", "3.4028235e38", "1e-45"][i % 6])
              for i, (pid, _) in enumerate(PARAMS)]
    mods = [modulation(v, lambda k: [5, -3, 1e300, -1e-300][k % 4], lambda k: [100, -1, 0, 1e-9][k % 4])
            for v in range(3)]
    return state(params=params, modulations=mods)


# A processing instruction followed by text inside an element: well-formed, so it loads (JUCE's own
# parser looped on it for ever).
INSTRUCTION_IN_ELEMENT = '<?xml version="1.0"?>\n<Quorvastine><PARAM id="note_0" value="30"/><?x?>a</Quorvastine>'

# Inputs that hung or crashed JUCE's parser, or slipped values past the old checks. Each is refused.
REFUSED = {
    # Processing instructions after "/>" inside an element: JUCE's parser looped for ever.
    "hang-instruction": "<a>/><??>o",
    "hang-instruction-in-value": '<Quorvastine><PARAM id="a</b"/><?x?>a</Quorvastine>',
    # Recursion until the stack ran out.
    "deep-self-closing": "<Quorvastine>" + "<a>/>" * 39000,
    # Entities: recursive, exponential, external, or never declared.
    "doctype-recursive-entity": '<!DOCTYPE x [<!ENTITY b "&xb;">]><Quorvastine>&b;</Quorvastine>',
    "doctype-laughs": '<?xml version="1.0"?><!DOCTYPE Quorvastine [<!ENTITY a "aaaaaaaaaa">'
                      + "".join(f'<!ENTITY {chr(98 + i)} "' + f"&{chr(97 + i)};" * 10 + '">' for i in range(8))
                      + ']><Quorvastine><PARAM id="note_0" value="&i;"/></Quorvastine>',
    "doctype-external": '<!DOCTYPE Quorvastine SYSTEM "/etc/passwd"><Quorvastine/>',
    "doctype-plain": '<?xml version="1.0"?><!DOCTYPE Quorvastine><Quorvastine><PARAM id="note_0" value="30"/></Quorvastine>',
    "undefined-entity": '<Quorvastine><PARAM id="note_0" value="&x;"/></Quorvastine>',
    # A value taken from a child of another type; a NaN and an overflowing number, cut short.
    "foreign-child-cut": '<Quorvastine><PARAM id="key_tracking"/><M id="key_tracking" value="nan"></',
    "overflowing-number-cut": '<Quorvastine><modulations_0 partial_amp_0="1e3009999909"></',
    # Not well-formed in ways JUCE's parser let through.
    "duplicate-attribute": '<Quorvastine><PARAM id="note_0" value="30" value="31"/></Quorvastine>',
    "unmatched-close-tag": '<Quorvastine><PARAM id="note_0" value="30"></PARAMS></Quorvastine>',
    "less-than-in-value": '<Quorvastine><PARAM id="note_0" value="3<0"/></Quorvastine>',
    # Beyond the reader's limits.
    "many-elements": "<Quorvastine>" + "<PARAM/>" * 5000 + "</Quorvastine>",
    "many-attributes": "<Quorvastine><modulations_0 " + " ".join(f'a{i}="0.5"' for i in range(300))
                       + "/></Quorvastine>",
    "deep-closed": "<Quorvastine>" + "<a>" * 20 + "</a>" * 20 + "</Quorvastine>",
}

# Well-formed states that must leave every value as it was.
UNCHANGED = {
    # Children of other types with a parameter's ID: the framework would have applied them.
    "foreign-children": '<Quorvastine><M id="output_level" value="nan"/><M id="filter_cut" value="100"/>'
                        '<param id="note_0" value="30"/><modulations_0 id="note_0" value="30"/></Quorvastine>',
    # Numbers that overflow, underflow, run long or are binary.
    "overflowing-numbers": '<Quorvastine><modulations_0 partial_amp_0="1e3009999909" '
                           'partial_mod_rate_0="-1e3009999909" partial_amp_1="1e-999"/>'
                           '<PARAM id="note_0" value="1e3009999909"/><PARAM id="filter_cut" value="-1e400"/>'
                           '<PARAM id="drive" value="' + "1" * 41 + '"/><PARAM id="delay_time" base64:value="AAAA"/>'
                           '<PARAM id="detune_2" value="+-1"/></Quorvastine>',
}


def deep_nesting():
    return '<?xml version="1.0"?><Quorvastine>' + "<a>" * 20000


def junk(seed, size):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(size))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def main():
    full = state()
    cut = full[: len(full) // 2]

    s = "corpus/state"
    write(s, "bad-empty.bin", b"")
    write(s, "bad-header-only.bin", b"VC2!" + struct.pack("<I", 100))
    write(s, "bad-truncated.bin", chunk(full)[: 8 + len(cut)])
    write(s, "bad-wrong-magic.bin", chunk(full, magic=b"VC3!"))
    write(s, "bad-negative-length.bin", chunk(full, length=-16))
    write(s, "bad-zero-length.bin", chunk(full, length=0))
    write(s, "bad-not-xml.bin", chunk("this is not XML { \"Quorvastine\": 1 }"))
    write(s, "bad-other-root.bin", chunk(other_root()))
    write(s, "bad-lower-case-root.bin", chunk(state(root="quorvastine")))
    write(s, "bad-deep-nesting.bin", chunk(deep_nesting()))
    write(s, "same-non-numeric.bin", chunk(non_numeric()))
    write(s, "same-odd-suffixes.bin", chunk(odd_suffixes()))
    write(s, "bad-junk.bin", junk(1, 700))
    write(s, "load-instruction-in-element.bin", chunk(INSTRUCTION_IN_ELEMENT))
    # Text that ends in the middle of a four-byte UTF-8 sequence.
    write(s, "bad-invalid-utf8.bin", chunk(b"<Quorvastine>\xf0\x9f"))
    write(s, "bad-junk-after-header.bin", chunk(junk(2, 700)))
    write(s, "load-full.bin", chunk(full))
    write(s, "load-length-beyond-data.bin", chunk(full, length=len(full) + 5000))
    write(s, "load-duplicate-modulation.bin", chunk(duplicate_modulation()))
    write(s, "load-out-of-range.bin", chunk(out_of_range()))

    p = "corpus/preset"
    write(p, "bad-empty.qpst", b"")
    write(p, "bad-truncated.qpst", cut)
    write(p, "bad-host-chunk.qpst", chunk(full))
    write(p, "bad-not-xml.qpst", "this is not XML { \"Quorvastine\": 1 }")
    write(p, "bad-other-root.qpst", other_root())
    write(p, "bad-deep-nesting.qpst", deep_nesting())
    write(p, "same-non-numeric.qpst", non_numeric())
    write(p, "same-odd-suffixes.qpst", odd_suffixes())
    write(p, "bad-junk.qpst", junk(3, 700))
    write(p, "load-instruction-in-element.qpst", INSTRUCTION_IN_ELEMENT)
    write(p, "load-full.qpst", full)
    write(p, "load-upper-case-root.qpst", state(root="QUORVASTINE"))
    write(p, "load-no-declaration.qpst", state(declaration=False))
    write(p, "load-duplicate-modulation.qpst", duplicate_modulation())
    write(p, "load-out-of-range.qpst", out_of_range())

    for name, text in REFUSED.items():
        write(s, f"bad-{name}.bin", chunk(text))
        write(p, f"bad-{name}.qpst", text)
    for name, text in UNCHANGED.items():
        write(s, f"same-{name}.bin", chunk(text))
        write(p, f"same-{name}.qpst", text)

    # Accepted beyond the strict form, as before: a byte-order mark and whitespace before the
    # declaration, text, comments, CDATA and instructions between the children, junk after the root.
    body = full[full.index("<Quorvastine>"):]
    lenient = ("\ufeff  \n" + full[: full.index("<Quorvastine>")] + "<!-- saved by hand -->\n"
               + body.replace("<PARAM", "\n  <!-- c --> text <![CDATA[ x ]]><?pi y?><PARAM", 3)
               + "\ntrailing junk <")
    write(p, "load-lenient-form.qpst", lenient)

    # A sound with a tuning, and one whose tuning is broken (the parameters still load, the tuning
    # in use stays).
    for name, element in TUNINGS.items():
        text = full.replace("</Quorvastine>", element + "</Quorvastine>")
        write(s, f"load-{name}.bin", chunk(text))
        write(p, f"load-{name}.qpst", text)
    # XML cannot carry a control character, even as a reference: the whole sound is refused.
    text = full.replace("</Quorvastine>", tuning("! \x1b[0m\n" + JUST) + "</Quorvastine>")
    write(s, "bad-tuning-control-character.bin", chunk(text))
    write(p, "bad-tuning-control-character.qpst", text)
    write(s, "load-trailing-junk.bin", chunk(full + "junk <<"))


    # Tuning files whose characters XML cannot carry make a state that cannot load again: refused.
    for name, character in [("noncharacter", "\ufffe"), ("surrogate", b"\xed\xa0\x80")]:
        raw = tuning("! " + ("@" if isinstance(character, bytes) else character) + "\n" + JUST)
        data = full.replace("</Quorvastine>", raw + "</Quorvastine>").encode("utf-8")
        if isinstance(character, bytes):
            data = data.replace(b"@", character, 1)
        write(s, f"bad-tuning-{name}.bin", chunk(data))
        write(p, f"bad-tuning-{name}.qpst", data)

    write_tuning_corpus("corpus/tuning")


def write_tuning_corpus(t):
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "tunings")
    for name in sorted(os.listdir(shipped)):
        with open(os.path.join(shipped, name), "rb") as f:
            text = f.read()
        mode = b"k" if name.endswith(".kbm") else b"s"
        write(t, f"load-shipped-{name}", mode + text)
    with open(os.path.join(shipped, "ji-5-limit.scl"), "rb") as f:
        ji5 = f.read()
    with open(os.path.join(shipped, "a440.kbm"), "rb") as f:
        a440 = f.read()
    write(t, "load-shipped-ji-5-limit-a440", b"b" + ji5 + b"\0" + a440)

    cents = "cents\n12\n" + "".join(f"{100 * k + 0.5}\n" for k in range(1, 12)) + "1200.0\n"
    white = "! white keys\n12\n48\n84\n60\n69\n440.5\n12\n0\nx\n2\nx\n4\n5\nx\n7\nx\n9\nx\n11\n"
    long_token = "1" * 16000
    cases = {
        # Characters XML cannot carry, in a comment, the description or a mapping.
        "bad-noncharacter-fffe-comment": b"s! \xef\xbf\xbe\n" + JUST.encode(),
        "bad-noncharacter-ffff-description": b"sscale \xef\xbf\xbf\n1\n2/1\n",
        "bad-surrogate-comment": b"s! \xed\xa0\x80\n" + JUST.encode(),
        "bad-surrogate-mapping": b"k! \xed\xbf\xbf\n" + A440.encode(),
        "bad-control-character": b"s! \x1b[0m\n" + JUST.encode(),
        "bad-overlong-zero": b"s! \xc0\x80\n" + JUST.encode(),
        "bad-beyond-unicode": b"s! \xf4\x90\x80\x80\n" + JUST.encode(),
        # Decimal numbers, read alike in every locale; a comma is no decimal point.
        "load-cents-and-reference": b"b" + cents.encode() + b"\0" + white.encode(),
        "bad-decimal-comma": b"sd\n1\n700,0\n",
        "bad-decimal-comma-reference": b"k" + A440.replace("440.0", "440,5").encode(),
        # Tokens far too long to quote whole in a message.
        "bad-long-cents": ("sd\n1\n" + long_token + ".0\n").encode(),
        "bad-long-ratio": ("sd\n1\n" + long_token + "/1\n").encode(),
        "bad-long-negative-ratio": ("sd\n1\n-" + long_token + "/1\n").encode(),
        "bad-long-reference": ("k0\n0\n127\n60\n69\n" + long_token + ".5\n0\n").encode(),
        "bad-long-count": ("sd\n" + long_token + "\n").encode(),
        # Every key near 100 kHz: the sub would sound far above half the sample rate.
        "load-every-key-near-100-khz": b"bunison\n1\n1/1\n\0" + b"0\n0\n127\n60\n60\n99000.0\n0\n",
        "bad-mapping-without-scale-end": b"b\0" + A440.encode(),
    }
    for name, data in cases.items():
        write(t, name, data)


if __name__ == "__main__":
    main()
