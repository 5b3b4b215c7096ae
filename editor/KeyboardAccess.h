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
//
// The focus ring shows while the keyboard is in use: a click hides it (the clicked control still
// takes the focus), the next key on a control brings it back.
class KeyboardAccess : private juce::MouseListener
{
public:
    KeyboardAccess(MainComponent& main, QuorvastineAudioProcessor& processor);
    ~KeyboardAccess() override;

    // The focus order of the window, for the editor's createKeyboardFocusTraverser.
    std::unique_ptr<juce::ComponentTraverser> createTraverser() const;

    // Gives the focus to the first control (the notes panel's) once the window is on screen;
    // returns whether it did.
    bool focusFirstControl();

    const std::vector<controltable::Control>& getControls() const { return controls; }
    ParameterKeys& getKeys() { return keys; }

    // Whether the focus ring is hidden because the mouse is in use.
    bool isFocusRingHidden() const;

private:
    void mouseDown(const juce::MouseEvent&) override;
    void hideFocusRing(bool hidden);

    MainComponent& main;
    std::vector<controltable::Panel> panels;
    std::vector<controltable::Control> controls;
    ParameterKeys keys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardAccess)
};
