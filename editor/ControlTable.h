#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MainComponent;

// What the window tells keyboard and screen-reader users about itself: every panel and every
// control in reading order (the order Tab follows), each with its accessible name and a sentence
// of help, and for the bars and knobs the parameter they adjust.
namespace controltable
{
struct Panel
{
    juce::Component* component;
    const char* title;       // the panel's caption, as a screen reader reads it
    const char* description; // only for panels without controls (the visualiser)
};

struct Control
{
    juce::Component* component;
    const char* panel;  // the panel's name at the start of the title
    const char* role;   // what the control does within the panel
    const char* help;   // one sentence
    int parameterIndex; // the parameter a bar or knob adjusts; -1 for buttons and menus
    // Framework controls that always name themselves by their text (the preset button shows the
    // preset's name, the scale box its scale) carry the title as their description instead.
    bool namedByOwnText = false;

    juce::String title() const { return juce::String(panel) + ", " + role; }
};

// The panels in reading order: notes, filter, mixer, visualiser, delay, master, randomiser,
// reverb, footer.
std::vector<Panel> panels(MainComponent& main);

// Every control in focus order: the panels in reading order, within a panel top to bottom (and
// left to right within a row).
std::vector<Control> controls(MainComponent& main);
} // namespace controltable
