/*
 * Adds a filter-type toggle to the bar-stack panel and binds it to the filter-type parameter.
 * resized lets the base panel lay out the bars, then places the button beside the CUT bar. paint
 * draws over the base panel: it blanks the feed line under the button and draws a rail below it,
 * with the accent half showing the toggle state.
 */
#include "FilterComponent.h"

#include "BinaryData.h"
#include "PanelParts.h"
#include "PluginProcessor.h"

using namespace quorvastine;

FilterComponent::FilterComponent(QuorvastineAudioProcessor& processor)
    : BarStackPanel(
          processor, "FILTER", &ColourPalette::effectsAccent,
          {{"CUT", ParamIndex::filterCut}, {"RES", ParamIndex::filterRes}, {"DRIVE", ParamIndex::drive}})
    , filterTypeButton("filter_type", juce::DrawableButton::ImageFitted)
    , cutSlider(getBar(0))
    , resSlider(getBar(1))
    , driveSlider(getBar(2))
{
    const auto lowPass = panelparts::createIcon(BinaryData::filter_lpf_svg, BinaryData::filter_lpf_svgSize,
                                                palette->effectsAccent);
    const auto highPass = panelparts::createIcon(BinaryData::filter_hpf_svg, BinaryData::filter_hpf_svgSize,
                                                 palette->effectsAccent);
    // The low-pass curve is the normal image and the high-pass curve the toggled-on one. The
    // button keeps its own copies, so the local drawables can go when the constructor ends.
    filterTypeButton.setImages(lowPass.get(), nullptr, nullptr, nullptr, highPass.get());
    filterTypeButton.setClickingTogglesState(true);
    addAndMakeVisible(filterTypeButton);

    filterTypeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        audioProcessor.parameters, audioProcessor.parameterIds[ParamIndex::filterType], filterTypeButton);
}

FilterComponent::~FilterComponent() = default;

void FilterComponent::resized()
{
    BarStackPanel::resized();
    // This must follow the base layout, because the button's place is derived from where that
    // layout put the CUT bar.
    filterTypeButton.setBounds(panelparts::buttonLeftOf(cutSlider.getBounds()));
}

void FilterComponent::paint(juce::Graphics& g)
{
    BarStackPanel::paint(g);

    // The button hides the feed into the CUT bar; the rail below it shows the filter type.
    const auto b = filterTypeButton.getBounds();
    CrispLines lines(g, *this);
    g.setColour(palette->panelBackground);
    lines.fill(b.toFloat());

    // Example: a 40-pixel button gives a 28-pixel rail starting 6 pixels in and 2 below it, with
    // half 14. Off lights pixels 6 to 19 of the button's width and on lights 20 to 33. With an odd
    // length the lit part gets the extra pixel, so the right half reaches the end.
    const int x0 = b.getX() + 6;
    const int y0 = b.getBottom() + 2;
    const int w0 = juce::jmax(0, b.getWidth() - 12);
    const int half = w0 / 2;
    // The whole rail is drawn in black first, then the lit half over it in the accent colour.
    g.setColour(palette->black);
    lines.fill(juce::Rectangle<int>(x0, y0, w0, 1).toFloat());
    g.setColour(palette->effectsAccent);
    lines.fill(
        juce::Rectangle<int>(filterTypeButton.getToggleState() ? x0 + half : x0, y0, w0 - half, 1).toFloat());
}
