#include "PanelParts.h"

namespace panelparts
{
juce::Rectangle<int> controlArea(const juce::Component& panel)
{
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
    return (float)(bounds.getY() + bounds.getHeight() / 2);
}

juce::Rectangle<int> buttonLeftOf(const juce::Rectangle<int>& bar)
{
    return {(bar.getX() - 52) / 2, bar.getY() + (bar.getHeight() - 20) / 2, 52, 20};
}

void drawBusAndFeeds(juce::Graphics& g, const juce::Slider* const* bars, int numBars)
{
    if (numBars <= 0)
        return;
    g.drawLine(busX, (float)headerHeight, busX, centreLine(bars[numBars - 1]->getBounds()));
    for (int i = 0; i < numBars; ++i)
    {
        const auto c = centreLine(bars[i]->getBounds());
        g.drawLine(busX, c, feedEndX, c);
    }
}

std::unique_ptr<juce::AccessibilityHandler> createGroupHandler(juce::Component& panel)
{
    return std::make_unique<juce::AccessibilityHandler>(panel, juce::AccessibilityRole::group);
}

std::unique_ptr<juce::Drawable> createIcon(const void* data, size_t size, juce::Colour colour)
{
    auto icon = juce::Drawable::createFromImageData(data, size);
    if (icon != nullptr && colour != juce::Colours::white)
        icon->replaceColour(juce::Colours::white, colour);
    return icon;
}
} // namespace panelparts
