/*
 * Maps a note through the selected pitch-class table, rotated by a root; setSelectedScale only
 * accepts indices that exist, so the lookup stays inside the tables.
 */
#include "ScaleQuantizer.h"

#include <algorithm>

ScaleQuantizer::ScaleQuantizer()
    : tables{{
          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // CHROMATIC
          {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11},  // MAJOR
          {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10}, // MINOR
          {0, 0, 2, 2, 4, 5, 5, 7, 8, 8, 8, 11},  // HARMONIC MAJOR
          {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 8, 11},  // HARMONIC MINOR
          {0, 1, 1, 3, 3, 5, 6, 6, 8, 8, 10, 10}, // LOCRIAN
          {0, 0, 2, 3, 3, 5, 6, 6, 6, 9, 9, 9},   // PYRAMID HEXATONIC
          {0, 0, 2, 2, 4, 4, 6, 6, 6, 9, 9, 9},   // KUNG
          {0, 0, 2, 3, 3, 3, 3, 7, 8, 8, 8, 8},   // HIRA_JOSHI
          {0, 1, 1, 3, 3, 5, 5, 5, 8, 8, 10, 10}, // RITSU
          {0, 0, 2, 2, 4, 4, 6, 7, 7, 7, 10, 11}, // MELA CITRAMBARI
          {0, 0, 0, 0, 4, 4, 4, 4, 4, 9, 9, 9},   // RAGA BILWADALA
          {0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 10, 11}, // MAQAM HIJAZ
          {0, 0, 2, 3, 3, 3, 6, 7, 7, 9, 10, 10}, // GNOSSIENNES
      }}
{
}

int ScaleQuantizer::quantize(int note, int root) const
{
    const auto c = std::clamp(note, 0, 127);
    const auto r = std::clamp(root, 0, 11);
    const auto pitchClass = c % 12;
    const auto octave = c / 12;
    // Note 61 with root 2: class 1, octave 5, m = 3; MAJOR maps 3 to 2, so e = 2 + 60 - 2 = 60. m
    // reaches 22 at most, so m / 12 carries one octave.
    const auto m = pitchClass + r;
    const auto e = tables[(size_t)selectedScale][(size_t)(m % 12)] + 12 * (octave + m / 12) - r;
    // Low notes can go negative: note 0, root 1, MAJOR gives 0 - 1 = -1, clamped to 0.
    return std::clamp(e, 0, 127);
}

void ScaleQuantizer::setSelectedScale(int index)
{
    if (index >= 0 && index < numScales)
        selectedScale = index;
}
