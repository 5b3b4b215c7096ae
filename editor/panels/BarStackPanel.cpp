/*
 * Builds a panel of bar sliders from a list of captions and parameter indexes, binds each slider
 * to its parameter, and lays the rows out under the header. Each row is its own heap object, so
 * its slider keeps its address while the vector grows. That matters because the raw slider
 * pointers kept in bars are handed to the painter that draws the bus and its feeds.
 */
#include "BarStackPanel.h"

#include "PanelParts.h"
#include "PluginProcessor.h"

BarStackPanel::BarStackPanel(QuorvastineAudioProcessor& processor, const juce::String& title,
                             juce::Colour ColourPalette::*colour, std::initializer_list<Bar> barList)
    : audioProcessor(processor)
    , header(title)
{
    for (const auto& bar : barList)
    {
        auto row = std::make_unique<Row>();
        // The tint comes through the member pointer the subclass passes, for example
        // &ColourPalette::effectsAccent, read from the shared palette.
        setupBarSlider(row->slider, *this, (*palette).*colour, row->caption, bar.caption);
        bars.push_back(&row->slider);
        rows.push_back(std::move(row));
    }

    // The attachments are made in a second pass, with the iterator walking the bar list in step
    // with rows, so row i is bound to the parameter of bar i.
    auto it = barList.begin();
    for (auto& row : rows)
        row->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
            audioProcessor.parameters, audioProcessor.parameterIds[(it++)->parameterIndex], row->slider);

    addAndMakeVisible(header);
    // This runs after the attachments have given each slider its parameter's value, so the shown
    // text matches it.
    for (auto& row : rows)
        row->slider.updateText();
}

BarStackPanel::~BarStackPanel()
{
    // Attachments go before the sliders they listen to, the last one first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        (*row)->attachment.reset();
}

void BarStackPanel::paint(juce::Graphics& g)
{
    g.fillAll(palette->panelBackground);
    g.setColour(palette->white);
    panelparts::drawBusAndFeeds(g, *this, bars.data(), (int)bars.size());
}

void BarStackPanel::resized()
{
    header.setBounds(0, 0, getWidth(), panelparts::headerHeight);

    // The grid has one column and one equal row per bar, filling the control area below the
    // header.
    auto grid = panelparts::centredGrid(1, (int)rows.size());
    for (auto& row : rows)
        grid.items.add(panelparts::barItem(row->slider));
    grid.performLayout(panelparts::controlArea(*this));
}
