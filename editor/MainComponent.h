#pragma once

#include "DelayComponent.h"
#include "FilterComponent.h"
#include "FooterComponent.h"
#include "MasterComponent.h"
#include "MixerComponent.h"
#include "NotesComponent.h"
#include "RandomizerComponent.h"
#include "ReverbComponent.h"
#include "VisualizerComponent.h"

class QuorvastineAudioProcessor;

// All visible content of the window, laid out once at 900 × 700 in a grid of six columns and eight
// rows. Its timer keeps the displays that follow parameters behind the controls' backs in step.
class MainComponent : public juce::Component, private juce::Timer
{
public:
    // The size everything is laid out at; the window scales it.
    static constexpr int designWidth = 900, designHeight = 700;
    static constexpr int timerIntervalMs = 60;

    explicit MainComponent(QuorvastineAudioProcessor& processor);
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    NotesComponent notes;
    MixerComponent mixer;
    FilterComponent filter;
    DelayComponent delay;
    ReverbComponent reverb;
    MasterComponent master;
    RandomizerComponent randomizer;
    VisualizerComponent visualizer;
    FooterComponent footer;

    // One tick of the timer; public so that a display can be brought up to date at once.
    void timerCallback() override;

    // How long the value bubble stays after the mouse last moved over a control.
    static constexpr int valueBubbleHoverMs = 2000;

private:
    void showValueBubbles(juce::Component& parent);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
