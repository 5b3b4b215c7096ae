#pragma once

#include "ControlTable.h"
#include "ParameterKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainComponent;
class QuorvastineAudioProcessor;

// Makes the window usable from the keyboard and readable by a screen reader, from the control
// table: every control takes the focus, shows the focus ring, carries its name and help, and
// answers the keys of ParameterKeys; the panels are named groups; Tab follows the table.
class KeyboardAccess
{
public:
    KeyboardAccess(MainComponent& main, QuorvastineAudioProcessor& processor);
    ~KeyboardAccess();

    // The focus order of the window, for the editor's createKeyboardFocusTraverser.
    std::unique_ptr<juce::ComponentTraverser> createTraverser() const;

    // Gives the focus to the first control (the notes panel's) once the window is on screen;
    // returns whether it did.
    bool focusFirstControl();

    const std::vector<controltable::Control>& getControls() const { return controls; }
    ParameterKeys& getKeys() { return keys; }

private:
    std::vector<controltable::Panel> panels;
    std::vector<controltable::Control> controls;
    ParameterKeys keys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardAccess)
};
