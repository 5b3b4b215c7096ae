/*
 * Builds the pitch panel: four bar sliders, two detune knobs, a scale box and a key-tracking
 * toggle, each bound to a processor parameter by an attachment. The constructor styles the
 * controls before it attaches them and sets their text. resized places the bars on a grid and
 * places the knobs and toggle relative to the bars' laid-out bounds. paint draws the wiring from
 * those same bounds, so it is right only after resized has run.
 */
#include "NotesComponent.h"

#include "BinaryData.h"
#include "PanelParts.h"
#include "Parameters.h"
#include "PluginProcessor.h"

using namespace quorvastine;

namespace
{
// Tags a slider with a "bipolar" entry in its property set; the flag is all that changes.
void markBipolar(juce::Slider& slider)
{
    slider.getProperties().set("bipolar", true);
}
} // namespace

NotesComponent::NotesComponent(QuorvastineAudioProcessor& processor)
    : audioProcessor(processor)
    , header("NOTES")
    , scaleBox(juce::String())
    , keyTrackButton("keytrack", juce::DrawableButton::ImageOnButtonBackground)
{
    const auto accent = palette->accent;

    setupBarSlider(osc1NoteSlider, *this, accent, osc1Caption, "OSC 1");
    setupBarSlider(osc2NoteSlider, *this, accent, osc2Caption, "OSC 2");
    markBipolar(osc2NoteSlider);
    setupRotaryKnob(osc2DetuneKnob, *this, accent);
    markBipolar(osc2DetuneKnob);
    setupBarSlider(osc3NoteSlider, *this, accent, osc3Caption, "OSC 3");
    markBipolar(osc3NoteSlider);
    setupRotaryKnob(osc3DetuneKnob, *this, accent);
    markBipolar(osc3DetuneKnob);
    setupBarSlider(scaleRootSlider, *this, accent, scaleRootCaption, "SCALE ROOT");

    {
        // Two copies of one embedded icon: white when off, accent for the pressed and on states;
        // the button keeps its own copies, so these may die at the block's end.
        const auto plain = panelparts::createIcon(BinaryData::keytrack_svg, BinaryData::keytrack_svgSize,
                                                  juce::Colours::white);
        const auto lit =
            panelparts::createIcon(BinaryData::keytrack_svg, BinaryData::keytrack_svgSize, accent);
        keyTrackButton.setImages(plain.get(), nullptr, lit.get(), nullptr, lit.get());
    }
    keyTrackButton.setClickingTogglesState(true);
    addAndMakeVisible(keyTrackButton);

    // Zero alpha, so no outline is drawn, focused or not.
    scaleBox.setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    scaleBox.setColour(juce::ComboBox::focusedOutlineColourId, juce::Colour(0x00000000));
    // Item IDs start at 1 because a ComboBox reserves 0 for no selection; scale i gets ID i + 1.
    for (int i = 0; i < numScales; ++i)
        scaleBox.addItem(getScaleName(i), i + 1);
    addAndMakeVisible(scaleBox);

    auto& apvts = audioProcessor.parameters;
    const auto id = [this](int index) { return audioProcessor.parameterIds[index]; };
    // Same order as sliderAttachments: attachment i belongs to entry i.
    const std::array<std::pair<int, juce::Slider*>, 6> sliders{{{ParamIndex::note0, &osc1NoteSlider},
                                                                {ParamIndex::note1, &osc2NoteSlider},
                                                                {ParamIndex::detune1, &osc2DetuneKnob},
                                                                {ParamIndex::note2, &osc3NoteSlider},
                                                                {ParamIndex::detune2, &osc3DetuneKnob},
                                                                {ParamIndex::scaleRoot, &scaleRootSlider}}};
    for (size_t i = 0; i < sliders.size(); ++i)
        sliderAttachments[i] =
            std::make_unique<SliderAttachment>(apvts, id(sliders[i].first), *sliders[i].second);
    scaleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        apvts, id(ParamIndex::scale), scaleBox);
    keyTrackAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        apvts, id(ParamIndex::keyTracking), keyTrackButton);

    // Refreshes each bar's text now that its attachment has set its value.
    for (auto* bar : {&osc1NoteSlider, &osc2NoteSlider, &osc3NoteSlider, &scaleRootSlider})
        bar->updateText();
    // The knobs have no text of their own; their value bubble says "+15 cents".
    panelparts::showValueWithUnit(osc2DetuneKnob, *apvts.getParameter(id(ParamIndex::detune1)));
    panelparts::showValueWithUnit(osc3DetuneKnob, *apvts.getParameter(id(ParamIndex::detune2)));

    addAndMakeVisible(header);
}

// Releases the attachments in reverse creation order, all before any control they are bound to is
// destroyed.
NotesComponent::~NotesComponent()
{
    keyTrackAttachment.reset();
    scaleAttachment.reset();
    for (auto it = sliderAttachments.rbegin(); it != sliderAttachments.rend(); ++it)
        it->reset();
}

void NotesComponent::resized()
{
    header.setBounds(0, 0, getWidth(), panelparts::headerHeight);

    // Two columns, three rows: OSC 1 to OSC 3 down the left, the scale root and scale box beside
    // OSC 2 and OSC 3, the top right cell empty.
    auto grid = panelparts::centredGrid(2, 3);
    using Item = juce::GridItem;
    grid.items.add(panelparts::barItem(osc1NoteSlider).withArea(1, 1, 2, 2));
    grid.items.add(panelparts::barItem(osc2NoteSlider).withArea(2, 1, 3, 2));
    grid.items.add(panelparts::barItem(osc3NoteSlider).withArea(3, 1, 4, 2));
    grid.items.add(panelparts::barItem(scaleRootSlider).withArea(2, 2, 3, 3));
    grid.items.add(Item(scaleBox).withSize(136.0f, 20.0f).withArea(3, 2, 4, 3));
    grid.performLayout(panelparts::controlArea(*this));

    const auto o1 = osc1NoteSlider.getBounds();
    keyTrackButton.setBounds(panelparts::buttonLeftOf(o1));
    for (auto [bar, knob] :
         {std::pair{&osc2NoteSlider, &osc2DetuneKnob}, std::pair{&osc3NoteSlider, &osc3DetuneKnob}})
    {
        const auto o = bar->getBounds();
        // A 24-pixel knob 8 pixels past its 120-pixel bar, centred vertically: a bar at y 100, 16
        // high, puts it at y 96.
        knob->setBounds(o.getX() + 128, o.getY() + (o.getHeight() - 24) / 2, 24, 24);
    }
}

void NotesComponent::paint(juce::Graphics& g)
{
    g.fillAll(palette->panelBackground);
    g.setColour(palette->white);

    const juce::Slider* oscillators[] = {&osc1NoteSlider, &osc2NoteSlider, &osc3NoteSlider};
    panelparts::drawBusAndFeeds(g, *this, oscillators, 3);

    // The three oscillator rows gather into the scale root.
    const auto o1 = osc1NoteSlider.getBounds();
    const auto s = scaleRootSlider.getBounds();
    const auto c1 = panelparts::centreLine(o1);
    const auto c2 = panelparts::centreLine(osc2NoteSlider.getBounds());
    const auto c3 = panelparts::centreLine(osc3NoteSlider.getBounds());
    // gap is the space from the feed ends to the bars; r starts the outgoing lines that far right
    // of them. a lies midway to the scale root and b on its centre: bars ending at 220 and a root
    // at 300 give a = 260.
    const int gap = o1.getX() - (int)panelparts::feedEndX;
    const auto r = (float)(o1.getRight() + gap);
    const auto a = (float)((o1.getRight() + s.getX()) / 2);
    const auto b = (float)(s.getX() + s.getWidth() / 2);
    CrispLines lines(g, *this);
    lines.draw(a, c1, a, c3);
    lines.draw(r, c1, b, c1);
    lines.draw(r, c2, a, c2);
    lines.draw(r, c3, a, c3);
    // Drops from the OSC 1 row to three quarters of a gap above the scale root.
    lines.draw(b, c1, b, (float)s.getY() - 0.75f * (float)gap);

    // Paints over any wiring behind the key-tracking toggle.
    g.setColour(palette->panelBackground);
    lines.fill(keyTrackButton.getBounds().toFloat());
}
