/*
 * Builds the two tables that describe the editor's surface: panels lists each of main's nine
 * sections with a title and, for the visualiser alone, a description, and controls lists each
 * control with its panel's title, a short name, a description and the index of the parameter it
 * drives. Both hold raw pointers into main, so their entries stay valid only while that
 * MainComponent lives. The panel titles used in controls follow the same order as panels, with no
 * controls under the visualiser.
 */
#include "ControlTable.h"

#include "MainComponent.h"
#include "Parameters.h"

namespace controltable
{
// Returns a fresh vector on each call; a null third field means the panel carries no description.
std::vector<Panel> panels(MainComponent& main)
{
    // The order here is the order of the returned entries; the footer appears under the title
    // Presets, the same string its controls below give as their panel.
    return {
        {&main.notes, "Notes", nullptr},
        {&main.filter, "Filter", nullptr},
        {&main.mixer, "Mixer", nullptr},
        {&main.visualizer, "Visualiser",
         "The level of every partial of the three voices, one row of bars per voice, brighter and "
         "taller as the partial is louder."},
        {&main.delay, "Delay", nullptr},
        {&main.master, "Master", nullptr},
        {&main.randomizer, "Randomiser", nullptr},
        {&main.reverb, "Reverb", nullptr},
        {&main.footer, "Presets", nullptr},
    };
}

// Entries name their panel by the title string that panels uses, not by a pointer to the panel.
std::vector<Control> controls(MainComponent& main)
{
    using namespace quorvastine;
    // References, not copies, so each pointer taken below points at the component held inside
    // main.
    auto& n = main.notes;
    auto& f = main.filter;
    auto& m = main.mixer;
    auto& d = main.delay;
    auto& ma = main.master;
    auto& r = main.randomizer;
    auto& v = main.reverb;
    auto& p = main.footer;
    // Marks a control with no ParamIndex behind it: every button here and the scale box.
    constexpr int none = -1;

    // Mixer, delay and reverb controls are bars fetched by position through getBar, so each label
    // describes whatever bar sits at that index of its component; the scale box and the preset
    // menu carry a sixth field, true, which the other entries omit.
    return {
        {&n.keyTrackButton, "Notes", "key tracking",
         "When on, OSC 1 follows the last MIDI note played instead of its own note.", none},
        {&n.osc1NoteSlider, "Notes", "OSC 1 note",
         "The note of the first oscillator, which the other two follow.", ParamIndex::note0},
        {&n.osc2NoteSlider, "Notes", "OSC 2 offset",
         "How many semitones the second oscillator sits from OSC 1.", ParamIndex::note1},
        {&n.osc2DetuneKnob, "Notes", "OSC 2 detune", "Fine tuning of the second oscillator in cents.",
         ParamIndex::detune1},
        {&n.osc3NoteSlider, "Notes", "OSC 3 offset",
         "How many semitones the third oscillator sits from OSC 1.", ParamIndex::note2},
        {&n.osc3DetuneKnob, "Notes", "OSC 3 detune", "Fine tuning of the third oscillator in cents.",
         ParamIndex::detune2},
        {&n.scaleRootSlider, "Notes", "scale root", "The root note of the scale the three notes keep to.",
         ParamIndex::scaleRoot},
        {&n.scaleBox, "Notes", "scale", "The scale the three notes keep to.", none, true},

        {&f.filterTypeButton, "Filter", "high-pass",
         "Switches the filter from low-pass (off) to high-pass (on).", none},
        {&f.cutSlider, "Filter", "cutoff", "The cutoff frequency of the filter.", ParamIndex::filterCut},
        {&f.resSlider, "Filter", "resonance", "How strongly the filter rings at its cutoff.",
         ParamIndex::filterRes},
        {&f.driveSlider, "Filter", "drive", "How hard the filtered sound is driven into saturation.",
         ParamIndex::drive},

        {&m.getBar(0), "Mixer", "OSC 1 level", "The level of the first oscillator.", ParamIndex::level0},
        {&m.getBar(1), "Mixer", "OSC 2 level", "The level of the second oscillator.", ParamIndex::level1},
        {&m.getBar(2), "Mixer", "OSC 3 level", "The level of the third oscillator.", ParamIndex::level2},
        {&m.getBar(3), "Mixer", "sub level", "The level of the sub oscillator an octave below OSC 1.",
         ParamIndex::subLevel},
        {&m.getBar(4), "Mixer", "noise level", "The level of the white noise.", ParamIndex::noiseLevel},

        {&d.getBar(0), "Delay", "time", "The time between the echoes.", ParamIndex::delayTime},
        {&d.getBar(1), "Delay", "feedback", "How much of each echo returns as the next one.",
         ParamIndex::delayFeed},
        {&d.getBar(2), "Delay", "damping", "The frequency above which the echoes are softened.",
         ParamIndex::delayDamp},
        {&d.getBar(3), "Delay", "mix", "How much of the echoes is heard.", ParamIndex::delayMix},

        {&ma.harmonicsSlider, "Master", "harmonics", "The number of partials every voice plays.",
         ParamIndex::numHarmonics},
        {&ma.ampSlider, "Master", "output level", "The level of the whole instrument.",
         ParamIndex::outputLevel},

        {&r.notesButton, "Randomiser", "notes", "Draws new notes and detunes for the three oscillators.",
         none},
        {&r.mixerButton, "Randomiser", "mixer", "Draws a new mix of the oscillators, the sub and the noise.",
         none},
        {&r.filterButton, "Randomiser", "filter", "Draws a new filter type, cutoff and resonance.", none},
        {&r.harmonicsButton, "Randomiser", "harmonics",
         "Draws new levels and movements for the partials of every voice.", none},
        {&r.everythingButton, "Randomiser", "everything",
         "Draws new partials, notes, mix and filter at once.", none},

        {&v.getBar(0), "Reverb", "size", "The size of the room.", ParamIndex::reverbSize},
        {&v.getBar(1), "Reverb", "damping", "How quickly the room softens the highs.",
         ParamIndex::reverbDamp},
        {&v.getBar(2), "Reverb", "mix", "How much of the room is heard.", ParamIndex::reverbMix},

        {&p.configButton, "Presets", "settings menu",
         "Opens the settings menu: reset, the presets folder, the preferences file and the tuning.", none},
        {&p.previousButton, "Presets", "previous preset", "Loads the preset before the current one.", none},
        {&p.presetButton, "Presets", "preset menu",
         "Opens the preset menu to save the sound or to load a preset.", none, true},
        {&p.nextButton, "Presets", "next preset", "Loads the preset after the current one.", none},
    };
}
} // namespace controltable
