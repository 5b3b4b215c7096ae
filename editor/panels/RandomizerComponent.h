#pragma once

#include "ColourPalette.h"
#include "ModuleHeaderBar.h"
#include "PanelParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

class QuorvastineAudioProcessor;

// The "RANDOMIZER" panel: new notes, a new mix, a new filter setting, new partials, or all of them
// in one click. Parameters are set through their state values, as if typed into the host; the
// partials are drawn again by the voices themselves.
class RandomizerComponent : public juce::Component
{
public:
    explicit RandomizerComponent(QuorvastineAudioProcessor& processor);
    ~RandomizerComponent() override = default;

    void paint(juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return panelparts::createGroupHandler(*this);
    }

    void randomizeNotes();
    void randomizeMixer();
    void randomizeFilter();
    void randomizeHarmonics();
    // The partials at once, then the notes, mixer and filter buttons are clicked in turn (the
    // clicks are posted, so their changes follow a moment later and each button flashes). All of it
    // is one undo step.
    void randomizeEverything();

    ModuleHeaderBar header{"RANDOMIZER"};
    juce::TextButton notesButton{"NOTES"};
    juce::TextButton mixerButton{"MIXER"};
    juce::TextButton filterButton{"FILTER"};
    juce::TextButton harmonicsButton{"HARMONICS"};
    juce::TextButton everythingButton{"EVERYTHING"};

    // Every draw of the panel comes from here, in the order the buttons' handlers list them.
    juce::Random random;

private:
    // Sets a parameter to the value at proportion p (clamped to 0..1) of its range, skew included.
    void setProportion(const char* parameterId, float proportion);

    QuorvastineAudioProcessor* processor;
    juce::SharedResourcePointer<ColourPalette> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RandomizerComponent)
};
