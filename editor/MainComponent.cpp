#include "MainComponent.h"

#include "PluginProcessor.h"

namespace
{
// The name of the undo step that a gesture on each parameter's control makes, in parameter index
// order: the control's caption, with what it sets where two controls share a caption.
juce::StringArray gestureStepNames()
{
    return {"OSC 1 NOTE",   "OSC 2 NOTE",  "OSC 3 NOTE",     "KEY TRACKING", "SCALE ROOT", "SCALE",
            "OSC 1 LEVEL",  "OSC 2 LEVEL", "OSC 3 LEVEL",    "SUB",          "NOISE",      "FILTER TYPE",
            "CUT",          "RES",         "DRIVE",          "TIME",         "FEED",       "DELAY DAMPING",
            "DELAY MIX",    "SIZE",        "REVERB DAMPING", "REVERB MIX",   "AMP",        "HARMONICS",
            "OSC 2 DETUNE", "OSC 3 DETUNE"};
}
} // namespace

MainComponent::MainComponent(QuorvastineAudioProcessor& processor)
    : notes(processor)
    , mixer(processor)
    , filter(processor)
    , delay(processor)
    , reverb(processor)
    , master(processor)
    , randomizer(processor)
    , visualizer(processor)
    , footer(processor)
{
    for (auto* panel : std::initializer_list<juce::Component*>{&notes, &mixer, &filter, &delay, &reverb,
                                                               &master, &randomizer, &visualizer, &footer})
        addAndMakeVisible(panel);
    showValueBubbles(*this);
    processor.undoHistory.setGestureNames(gestureStepNames());
    startTimer(timerIntervalMs);
}

void MainComponent::showValueBubbles(juce::Component& parent)
{
    // Every control shows its value with its unit in a bubble while it is hovered or dragged. The
    // bubbles are children of this component, so they scale with the window and are drawn by its
    // look-and-feel.
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*>(child))
            slider->setPopupDisplayEnabled(true, true, this, valueBubbleHoverMs);
        showValueBubbles(*child);
    }
}

MainComponent::~MainComponent()
{
    stopTimer();
}

void MainComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
}

void MainComponent::resized()
{
    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    for (int i = 0; i < 6; ++i)
        grid.templateColumns.add(Track(juce::Grid::Fr(1)));
    for (int i = 0; i < 8; ++i)
        grid.templateRows.add(Track(juce::Grid::Fr(1)));
    grid.columnGap = juce::Grid::Px(4);
    grid.rowGap = juce::Grid::Px(4);
    grid.templateAreas = {
        "notes notes notes notes filter filter",   "notes notes notes notes filter filter",
        "mixer mixer visuals visuals delay delay", "mixer mixer visuals visuals delay delay",
        "mixer mixer visuals visuals delay delay", "master master rand rand verb verb",
        "master master rand rand verb verb",       "footer footer footer footer footer footer"};

    const std::pair<juce::Component*, const char*> areas[] = {
        {&notes, "notes"},   {&mixer, "mixer"},     {&filter, "filter"},
        {&delay, "delay"},   {&reverb, "verb"},     {&visualizer, "visuals"},
        {&master, "master"}, {&randomizer, "rand"}, {&footer, "footer"}};
    for (const auto& [panel, area] : areas)
        grid.items.add(juce::GridItem(*panel).withArea(area));

    grid.performLayout(getLocalBounds().reduced(4));
}

void MainComponent::timerCallback()
{
    const bool keyTracking = notes.keyTrackButton.getToggleState();
    notes.osc1NoteSlider.setEnabled(!keyTracking);
    notes.osc1Caption.setAlpha(keyTracking ? 0.2f : 1.0f);

    filter.repaint(filter.filterTypeButton.getBounds().expanded(8, 8));
    visualizer.repaint();
}
