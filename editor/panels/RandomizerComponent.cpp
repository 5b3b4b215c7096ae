/*
 * Each button's handler opens an undo transaction and sets parameters to random points of their
 * ranges through setProportion, or has the processor draw new partials. The everything action
 * reuses those handlers by clicking the buttons, with one outer transaction held open until the
 * clicks have run. All draws come from one randomly seeded generator.
 */
#include "RandomizerComponent.h"

#include "PluginProcessor.h"

RandomizerComponent::RandomizerComponent(QuorvastineAudioProcessor& processorToUse)
    : processor(&processorToUse)
{
    // A fresh seed each time the panel is built, so sessions do not repeat draws.
    random.setSeedRandomly();

    for (auto* button : {&notesButton, &mixerButton, &filterButton, &harmonicsButton, &everythingButton})
    {
        button->setColour(juce::TextButton::textColourOnId, palette->accent);
        addAndMakeVisible(*button);
    }
    addAndMakeVisible(header);

    notesButton.onClick = [this] { randomizeNotes(); };
    mixerButton.onClick = [this] { randomizeMixer(); };
    filterButton.onClick = [this] { randomizeFilter(); };
    harmonicsButton.onClick = [this] { randomizeHarmonics(); };
    everythingButton.onClick = [this] { randomizeEverything(); };
}

void RandomizerComponent::paint(juce::Graphics& g)
{
    g.fillAll(palette->panelBackground);
}

void RandomizerComponent::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    header.setBounds(0, 0, getWidth(), 24);

    juce::Grid grid;
    grid.templateRows = {Track(Fr(1)), Track(Fr(1)), Track(Fr(1))};
    grid.templateColumns = {Track(Fr(1)), Track(Fr(1))};
    // The everything button spans both columns of the bottom row.
    grid.templateAreas = {"notes mixer", "filter harms", "all all"};
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;

    const std::pair<juce::TextButton*, const char*> items[] = {{&notesButton, "notes"},
                                                               {&mixerButton, "mixer"},
                                                               {&filterButton, "filter"},
                                                               {&harmonicsButton, "harms"},
                                                               {&everythingButton, "all"}};
    for (const auto& [button, area] : items)
        grid.items.add(juce::GridItem(*button).withSize(120.0f, 20.0f).withArea(area));

    // The same 48-pixel top as panelparts::controlTop, clamped at zero height.
    grid.performLayout({0, 48, getWidth(), std::max(0, getHeight() - 48)});
}

void RandomizerComponent::setProportion(const char* parameterId, float proportion)
{
    const auto range = processor->parameters.getParameterRange(parameterId);
    // Clamped first, then mapped through the range with its skew; 0.5 on a linear 0 to 10 range
    // gives 5.
    const auto value = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, proportion));
    processor->parameters.getParameterAsValue(parameterId).setValue((double)value);
}

void RandomizerComponent::randomizeNotes()
{
    // The transaction lives for the scope, so all five changes undo as one step.
    const UndoHistory::Transaction step(processor->undoHistory, "RANDOMISE NOTES");
    for (const auto* id : {"note_0", "note_1", "note_2", "detune_1", "detune_2"})
        setProportion(id, random.nextFloat());
}

void RandomizerComponent::randomizeMixer()
{
    const UndoHistory::Transaction step(processor->undoHistory, "RANDOMISE MIXER");
    // Voices stay within their loudest half, the sub and the noise below it.
    for (const auto* id : {"level_0", "level_1", "level_2"})
        setProportion(id, 0.5f + 0.5f * random.nextFloat());
    // A draw of 0.4 puts the sub at 0.3 of its range; a voice draw of 0.4 gives 0.7.
    setProportion("sub_level", 0.75f * random.nextFloat());
    setProportion("noise_level", 0.3f * random.nextFloat());
}

void RandomizerComponent::randomizeFilter()
{
    const UndoHistory::Transaction step(processor->undoHistory, "RANDOMISE FILTER");
    // A low-pass filter seven times in ten.
    setProportion("filter_type", random.nextFloat() > 0.7f ? 1.0f : 0.0f);
    setProportion("filter_cut", random.nextFloat());
    setProportion("filter_res", random.nextFloat());
}

void RandomizerComponent::randomizeHarmonics()
{
    const UndoHistory::Transaction step(processor->undoHistory, "RANDOMISE HARMONICS");
    // The processor draws the partials itself; random is not used here.
    processor->randomizeHarmonics();
}

void RandomizerComponent::randomizeEverything()
{
    // One step from here until the posted clicks have run: the step closes when the message posted
    // after them has been delivered, or dropped with the message loop.
    auto step = std::make_shared<UndoHistory::Transaction>(processor->undoHistory, "RANDOMISE EVERYTHING");
    // Runs at once, opening its own transaction inside the outer one.
    randomizeHarmonics();
    // Each click is delivered later from the message loop, in this order.
    notesButton.triggerClick();
    mixerButton.triggerClick();
    filterButton.triggerClick();
    // Holds the last reference to step once this function returns.
    juce::MessageManager::callAsync([step] {});
}
