#pragma once

#include "CrispLines.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Pieces every panel of the window is built from: the control area under the title bar, the grid
// items of the bars, the wiring lines behind them and the recoloured icons of the toggle buttons.
namespace panelparts
{
// Height of the title bar at the top of every panel.
constexpr int headerHeight = 24;
// The controls start this far down, leaving room for the caption of the top row.
constexpr int controlTop = 48;
// Where the bus runs and where the feeds into the bars end.
constexpr float busX = 9.0f;
constexpr float feedEndX = 59.0f;

// The part of the panel below the title bar in which the controls are laid out.
juce::Rectangle<int> controlArea(const juce::Component& panel);

// A grid of one column of equal rows in which every item is centred in its cell.
juce::Grid centredGrid(int columns, int rows);

// A bar slider's grid item: 120 × 16 pixels.
juce::GridItem barItem(juce::Component& bar);

// The vertical centre line of a control, in whole pixels.
float centreLine(const juce::Rectangle<int>& bounds);

// A 52 × 20 button centred in the strip left of a bar and vertically centred on the bar.
juce::Rectangle<int> buttonLeftOf(const juce::Rectangle<int>& bar);

// The bus from the bottom of the title bar down to the last bar, and one feed into every bar.
void drawBusAndFeeds(juce::Graphics& g, const juce::Component& panel, const juce::Slider* const* bars,
                     int numBars);

// Makes the slider's value text the parameter's text with its unit, and with a sign when positive
// on a range that has negative values too ("+15 cents"). For controls that show their value only
// in the value bubble.
void showValueWithUnit(juce::Slider& slider, const juce::RangedAudioParameter& parameter);

// A panel as a screen reader sees it: a group named by the panel's title.
std::unique_ptr<juce::AccessibilityHandler> createGroupHandler(juce::Component& panel);

// An embedded white line drawing, with white turned into the given colour unless it is white.
std::unique_ptr<juce::Drawable> createIcon(const void* data, size_t size, juce::Colour colour);
} // namespace panelparts
