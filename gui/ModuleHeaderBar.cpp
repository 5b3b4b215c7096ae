/*
 * Builds a panel's title strip and holds two helpers that give sliders the panel's standard style.
 * The constructor configures the title label. paint() fills a darkened background and draws the
 * square mark by filling a white square and then a background-coloured hole inside it, both
 * snapped through CrispLines. resized() places the label to the right of the mark. The helpers
 * only configure a slider and its caption and add them to a parent; they keep no state.
 */
#include "ModuleHeaderBar.h"

#include "CrispLines.h"

ModuleHeaderBar::ModuleHeaderBar(const juce::String& title)
    : titleLabel({}, {})
    , markSize(14)
{
    titleLabel.setText(title, juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::left);
    titleLabel.setFont(juce::Font(14.0f));
    titleLabel.setColour(juce::Label::textColourId, palette->white);
    addAndMakeVisible(titleLabel);
}

ModuleHeaderBar::~ModuleHeaderBar() = default;

void ModuleHeaderBar::paint(juce::Graphics& g)
{
    const auto background = palette->panelBackground.withMultipliedBrightness(0.8f);
    g.fillAll(background);

    // A hollow square mark, 2 pixels thick, centred vertically in the strip kept free at the left.
    const int side = markSize - 6;
    const int top = (getHeight() - side) / 2;
    CrispLines pixels(g, *this);
    g.setColour(palette->white);
    pixels.fill(juce::Rectangle<int>(6, top, side, side).toFloat());

    // With markSize 14 the hole is 4, at x 8 to 12, which leaves a 2-pixel ring. It is painted in
    // the background colour after the white square, so the two fills must stay in this order.
    // Below markSize 11 there is no hole and the mark is solid.
    const int hole = juce::jmax(0, markSize - 10);
    g.setColour(background);
    if (hole > 0)
        pixels.fill(juce::Rectangle<int>(8, top + 2, hole, hole).toFloat());
}

void ModuleHeaderBar::resized()
{
    // The label starts 2 pixels after the mark and ends 2 pixels before the right edge. At width
    // 200 it is 182 wide, from 16 to 198. Each size is clamped so that a tiny strip gives an empty
    // label instead of a negative size.
    titleLabel.setBounds(markSize + 2, 2, juce::jmax(0, juce::jmax(0, getWidth() - 4) - markSize),
                         juce::jmax(0, getHeight() - 4));
}

void setupBarSlider(juce::Slider& slider, juce::Component& parent, const juce::Colour& colour,
                    juce::Label& caption, const juce::String& text)
{
    slider.setSliderStyle(juce::Slider::LinearBar);
    // A read-only text box 60 by 14 on the left. drawLabel in the look paints it with a halo over
    // the bar.
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, true, 60, 14);
    slider.setColour(juce::Slider::trackColourId, colour);
    slider.setColour(juce::Slider::backgroundColourId, juce::Colour(0xff000000));
    parent.addAndMakeVisible(slider);

    caption.setText(text, juce::dontSendNotification);
    caption.setJustificationType(juce::Justification::centredLeft);
    caption.setFont(juce::Font(12.0f));
    // Passing false attaches the caption above the slider, and it then follows the slider when the
    // slider moves. The caption still has to be added to the parent, as on the next line.
    caption.attachToComponent(&slider, false);
    parent.addAndMakeVisible(caption);
}

void setupRotaryKnob(juce::Slider& slider, juce::Component& parent, const juce::Colour& colour)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // No text box at all, so the knob shows only its drawing. The fill colour set next is the one
    // drawRotarySlider uses for the arc and the pointer.
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour(juce::Slider::rotarySliderFillColourId, colour);
    parent.addAndMakeVisible(slider);
}
