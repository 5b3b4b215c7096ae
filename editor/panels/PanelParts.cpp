/*
 * Stateless helpers the panels share: pixel rectangles and centred grids for layout, bus-and-feed
 * wiring, sign-and-unit value text, a group accessibility handler and recoloured icons. The wiring
 * reads the controls' current bounds, so it is right only after layout.
 */
#include "PanelParts.h"

namespace panelparts
{
juce::Rectangle<int> controlArea(const juce::Component& panel)
{
    // Clamped at zero, so a panel shorter than 48 pixels gets an empty area, not a negative one.
    return {0, controlTop, panel.getWidth(), juce::jmax(0, panel.getHeight() - controlTop)};
}

juce::Grid centredGrid(int columns, int rows)
{
    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    for (int i = 0; i < columns; ++i)
        grid.templateColumns.add(Track(juce::Grid::Fr(1)));
    for (int i = 0; i < rows; ++i)
        grid.templateRows.add(Track(juce::Grid::Fr(1)));
    // Items placed past the given rows get further equal rows.
    grid.autoRows = Track(juce::Grid::Fr(1));
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;
    return grid;
}

juce::GridItem barItem(juce::Component& bar)
{
    return juce::GridItem(bar).withSize(120.0f, 16.0f);
}

float centreLine(const juce::Rectangle<int>& bounds)
{
    // Integer halving: y 100 and height 15 give 107.
    return (float)(bounds.getY() + bounds.getHeight() / 2);
}

juce::Rectangle<int> buttonLeftOf(const juce::Rectangle<int>& bar)
{
    // With a bar at x 100 the button spans 24 to 76, centred on 50.
    return {(bar.getX() - 52) / 2, bar.getY() + (bar.getHeight() - 20) / 2, 52, 20};
}

void drawBusAndFeeds(juce::Graphics& g, const juce::Component& panel, const juce::Slider* const* bars,
                     int numBars)
{
    if (numBars <= 0)
        return;
    CrispLines lines(g, panel);
    // The bus stops at the last bar given, so bars are passed top to bottom.
    lines.draw(busX, (float)headerHeight, busX, centreLine(bars[numBars - 1]->getBounds()));
    for (int i = 0; i < numBars; ++i)
    {
        const auto c = centreLine(bars[i]->getBounds());
        lines.draw(busX, c, feedEndX, c);
    }
}

void showValueWithUnit(juce::Slider& slider, const juce::RangedAudioParameter& parameter)
{
    // The parameter is captured by reference and must outlive the slider.
    slider.textFromValueFunction = [&parameter](double value)
    {
        auto text = parameter.getText(parameter.convertTo0to1((float)value), 0);
        // On a -50 to 50 range, 15 becomes "+15"; 0 and negatives get no sign.
        if (parameter.getNormalisableRange().start < 0.0f && value > 0.0 && !text.startsWithChar('+'))
            text = "+" + text;
        const auto unit = parameter.getLabel();
        if (unit.isNotEmpty() && !text.endsWith(unit))
            text << " " << unit;
        return text;
    };
    slider.updateText();
}

std::unique_ptr<juce::AccessibilityHandler> createGroupHandler(juce::Component& panel)
{
    return std::make_unique<juce::AccessibilityHandler>(panel, juce::AccessibilityRole::group);
}

std::unique_ptr<juce::Drawable> createIcon(const void* data, size_t size, juce::Colour colour)
{
    auto icon = juce::Drawable::createFromImageData(data, size);
    // A null result from unreadable data is returned as is.
    if (icon != nullptr && colour != juce::Colours::white)
        icon->replaceColour(juce::Colours::white, colour);
    return icon;
}
} // namespace panelparts
