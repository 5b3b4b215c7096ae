#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

// The keys of the window's controls, one listener for all of them.
//
// On a bar or knob: the arrows step by the parameter's step (one value for whole-number and choice
// parameters, 1 % of the bar's travel for continuous ones), Page Up and Page Down by 10 %, Home and
// End go to the ends of the range, Delete and Backspace back to the default. Every key press that
// changes the value is one complete host gesture, so a host records it as one edit.
// On a button, Space and Enter click it; on a combo box they open its menu.
// Keys with a modifier held are left to the window (shortcuts).
class ParameterKeys : public juce::KeyListener
{
public:
    ParameterKeys() = default;
    ~ParameterKeys() override;

    void attach(juce::Slider& slider, juce::RangedAudioParameter& parameter);
    void attach(juce::Button& button);
    void attach(juce::ComboBox& box);
    void detachAll();

    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // Told of every key pressed on an attached control, before the key is handled.
    std::function<void()> onKeyPress;

    // The value (0 to 1) a key moves the parameter to; none when the key does nothing to a bar.
    static std::optional<float> targetValue(const juce::RangedAudioParameter& parameter,
                                            const juce::KeyPress& key);

private:
    bool adjust(juce::RangedAudioParameter& parameter, const juce::KeyPress& key);

    struct Binding
    {
        juce::Component* component;
        juce::RangedAudioParameter* parameter; // null for buttons and combo boxes
    };
    std::vector<Binding> bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterKeys)
};
