/*
 * Paints the display panel: a black inset with one row of bars per engine of the processor, one
 * bar per partial up to the Harmonics count, and then a translucent horizontal gradient over the
 * whole inset. Each paint reads the harmonic count and every bar level again from the processor's
 * atomics, so nothing is cached between calls.
 */
#include "VisualizerComponent.h"

#include "DroneSynthEngine.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

VisualizerComponent::VisualizerComponent(QuorvastineAudioProcessor& processorToShow)
    : processor(processorToShow)
{
}

// Reads the levels the audio thread publishes, each as one relaxed atomic load: no lock, no
// allocation, no waiting. Bars of one paint may come from two neighbouring blocks.
void VisualizerComponent::paint(juce::Graphics& g)
{
    g.fillAll(palette->panelBackground);

    // An 8-pixel margin on every side. The size is clamped at zero, so a component 16 pixels or
    // smaller gives an empty rectangle and paint stops after the background.
    const juce::Rectangle<int> display(8, 8, std::max(0, getWidth() - 16), std::max(0, getHeight() - 16));
    if (display.isEmpty())
        return;

    g.setColour(palette->black);
    g.fillRect(display);

    const auto harmonics =
        processor.rawParameterValues[quorvastine::ParamIndex::numHarmonics]->load(std::memory_order_relaxed);
    // Rounded and clamped to the engine's partial bounds, as applyParameters does. The count sets
    // how many bars are drawn and also divides the width into columns.
    const auto count = juce::jlimit(DroneSynthEngine::minPartials, DroneSynthEngine::maxPartials,
                                    juce::roundToInt(harmonics));

    // Three equal rows, using integer division. For example, a 200-pixel-high display gives
    // 66-pixel rows and bars up to 62 pixels tall.
    const auto rowHeight = display.getHeight() / 3;
    const auto barMaxHeight = std::max(0, rowHeight - 4);
    // For example, 400 pixels and 16 partials give 25-pixel columns with 23-pixel bars, which
    // leaves a 2-pixel gap.
    const auto columnWidth = display.getWidth() / count;
    const auto barWidth = std::max(0, columnWidth - 2);

    if (barWidth > 0 && barMaxHeight > 0)
    {
        for (size_t row = 0; row < processor.engines.size(); ++row)
        {
            const auto& levels = processor.engines[row]->getPartialLevels();
            const auto top = 10 + (int)row * rowHeight;
            for (int j = 0; j < count; ++j)
            {
                // Only the magnitude is drawn, capped at 1. Zero and NaN both fail the next test
                // and draw nothing.
                const auto v = std::min(1.0f, std::abs(levels[(size_t)j].load(std::memory_order_relaxed)));
                if (!(v > 0.0f))
                    continue;
                // For example, v = 0.25 with a 62-pixel maximum gives an offset of 46, so a
                // 16-pixel bar rises from the row's baseline.
                const auto offset = (int)((1.0f - v) * (float)barMaxHeight);
                g.setColour(juce::Colours::white.withAlpha(v));
                g.fillRect(9 + j * columnWidth, top + offset, barWidth, std::max(0, barMaxHeight - offset));
            }
        }
    }

    g.setGradientFill(juce::ColourGradient(palette->accent.withAlpha((juce::uint8)0x4c), 8.0f, 8.0f,
                                           palette->effectsAccent.withAlpha((juce::uint8)0x4c),
                                           (float)(display.getWidth() + 8), 8.0f, false));
    g.fillRect(display);
}
