#include "SizeMenu.h"

#include "MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <iterator>

namespace sizemenu
{
namespace
{
template <typename ComponentType> auto* windowOf(ComponentType& component)
{
    return component.template findParentComponentOfClass<juce::AudioProcessorEditor>();
}

juce::Point<int> sizeAt(int percentage)
{
    return {MainComponent::designWidth * percentage / 100, MainComponent::designHeight * percentage / 100};
}

// A size larger than the screen the window is on would put the corner resizer and this menu out of
// reach, and would be remembered; it is offered disabled. Without a known screen every size fits.
bool fitsOnScreen(const juce::Component& window, juce::Point<int> size)
{
    if (!window.isOnDesktop() && window.getPeer() == nullptr)
        return true;
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(window.getScreenBounds());
    if (display == nullptr || display->userArea.isEmpty())
        return true;
    return size.x <= display->userArea.getWidth() && size.y <= display->userArea.getHeight();
}
} // namespace

void appendTo(juce::PopupMenu& menu, const juce::Component& insideWindow)
{
    const auto* window = windowOf(insideWindow);
    if (window == nullptr)
        return;

    juce::PopupMenu sizes;
    for (const int percentage : percentages)
    {
        const auto size = sizeAt(percentage);
        sizes.addItem(itemIdBase + percentage, juce::String(percentage) + " %", fitsOnScreen(*window, size),
                      size == juce::Point<int>(window->getWidth(), window->getHeight()));
    }
    menu.addSeparator();
    menu.addSubMenu("SIZE", sizes);
}

bool choose(int itemId, juce::Component& insideWindow)
{
    const int percentage = itemId - itemIdBase;
    if (std::find(std::begin(percentages), std::end(percentages), percentage) == std::end(percentages))
        return false;
    auto* window = windowOf(insideWindow);
    if (window == nullptr)
        return false;
    const auto size = sizeAt(percentage);
    window->setSize(size.x, size.y);
    return true;
}
} // namespace sizemenu
