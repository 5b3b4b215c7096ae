// The factory bank's sounds, as designs: each names its category, its parameter values (by ID, in the
// parameters' own units), an optional tuning from resources/tunings and the character of its
// partials. The generator (GenerateBank.cpp) turns them into preset files.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace quorvastine::factory
{

// How the partials' random amplitudes and swells are shaped. Every voice draws its partials from a
// generator seeded by the preset's name, so the bank is the same on every run.
struct Character
{
    float tilt = 0.5f;      // amplitude x harmonic^-tilt: 0 bright, 1 and more dark
    float evenScale = 1.0f; // even harmonics x this: below 1 hollow, reed- or clarinet-like
    float floor = 0.2f;     // the smallest random amplitude, before tilt
    float rateScale = 1.0f; // the swells' rates x this (they stay within 0.0001 .. 0.2 Hz)
};

struct Design
{
    const char* category;
    const char* name;
    std::vector<std::pair<const char*, float>> settings; // parameter ID, value in its own units
    const char* scale = nullptr;                         // a .scl of resources/tunings
    const char* mapping = nullptr;                       // a .kbm of resources/tunings
    Character character;
};

// The categories in menu order.
inline const std::vector<const char*> categories{"Deep",    "Warm", "Bright",    "Airy",
                                                 "Pulsing", "Dark", "Microtonal"};

// Scale choices ("scale_root") by index, and roots ("scale") by pitch class, for readability.
enum Scale
{
    chromatic = 0,
    major,
    minor,
    harmonicMajor,
    harmonicMinor,
    locrian,
    pyramidHexatonic,
    kung,
    hiraJoshi,
    ritsu,
    melaCitrambari,
    ragaBilwadala,
    maqamHijaz,
    gnossiennes
};
enum Pitch
{
    C = 0,
    Cs,
    D,
    Ds,
    E,
    F,
    Fs,
    G,
    Gs,
    A,
    As,
    B
};

std::vector<Design> designs();

} // namespace quorvastine::factory
