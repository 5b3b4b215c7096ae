/*
 * Uses one KeyListener for many controls. Each binding ties a control to a parameter, or to none
 * for buttons and combo boxes. keyPressed looks up the originating control's binding. For a
 * slider, targetValue turns the key into a normalised target, and adjust writes that target as a
 * single begin, set, end gesture. For a button or combo box, only Space and Enter do anything.
 * targetValue is static and reads only the parameter. The destructor runs detachAll, and the owner
 * may call it earlier.
 */
#include "ParameterKeys.h"

#include <algorithm>

namespace
{
// Moves a real value by a share of the bar's travel, snapped to the parameter's interval; a move
// too small to reach the next legal value takes one interval, so every press goes somewhere.
float moveByTravel(const juce::NormalisableRange<float>& range, float value, float share)
{
    // The share is added in normalised space and clamped to 0…1, so on a skewed range 1 % of
    // travel is not 1 % of the value. For example, on 0…100 with interval 1, value 50 plus 0.01
    // gives 51.
    const auto proportion = juce::jlimit(0.0f, 1.0f, range.convertTo0to1(value) + share);
    auto target = range.snapToLegalValue(range.convertFrom0to1(proportion));
    if (target == value && range.interval > 0.0f)
        target = range.snapToLegalValue(value + (share > 0.0f ? range.interval : -range.interval));
    return target;
}

bool isContinuous(const juce::RangedAudioParameter& parameter)
{
    // Only float parameters count as continuous; integer, boolean and choice parameters step one
    // interval per arrow.
    return dynamic_cast<const juce::AudioParameterFloat*>(&parameter) != nullptr;
}
} // namespace

ParameterKeys::~ParameterKeys()
{
    detachAll();
}

void ParameterKeys::attach(juce::Slider& slider, juce::RangedAudioParameter& parameter)
{
    slider.addKeyListener(this);
    bindings.push_back({&slider, &parameter});
}

void ParameterKeys::attach(juce::Button& button)
{
    button.addKeyListener(this);
    bindings.push_back({&button, nullptr});
}

void ParameterKeys::attach(juce::ComboBox& box)
{
    box.addKeyListener(this);
    bindings.push_back({&box, nullptr});
}

void ParameterKeys::detachAll()
{
    for (const auto& binding : bindings)
        binding.component->removeKeyListener(this);
    bindings.clear();
}

std::optional<float> ParameterKeys::targetValue(const juce::RangedAudioParameter& parameter,
                                                const juce::KeyPress& key)
{
    const auto& range = parameter.getNormalisableRange();
    // Real units, so the steps below can add intervals directly.
    const auto value = parameter.convertFrom0to1(parameter.getValue());
    const auto code = key.getKeyCode();

    const auto step = [&](float direction)
    {
        if (isContinuous(parameter))
            return moveByTravel(range, value, 0.01f * direction);
        // With no interval a step is 1; for example, a choice at index 1 moves up to 2.
        const auto interval = range.interval > 0.0f ? range.interval : 1.0f;
        return range.snapToLegalValue(value + direction * interval);
    };

    std::optional<float> target;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = step(1.0f);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = step(-1.0f);
    else if (code == juce::KeyPress::pageUpKey)
        target = moveByTravel(range, value, 0.1f);
    else if (code == juce::KeyPress::pageDownKey)
        target = moveByTravel(range, value, -0.1f);
    else if (code == juce::KeyPress::homeKey)
        target = range.start;
    else if (code == juce::KeyPress::endKey)
        target = range.end;
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return parameter.getDefaultValue();
    else
        return std::nullopt;

    // Clamps in real units, then normalises.
    return parameter.convertTo0to1(juce::jlimit(range.start, range.end, *target));
}

bool ParameterKeys::adjust(juce::RangedAudioParameter& parameter, const juce::KeyPress& key)
{
    const auto target = targetValue(parameter, key);
    if (!target.has_value())
        return false;

    // A press that cannot move the value (at an end already) records nothing.
    const auto from = parameter.convertFrom0to1(parameter.getValue());
    // Compares in real units. For example, End pressed at the end of the range leaves the value
    // unchanged, so no gesture reaches the host.
    if (parameter.convertFrom0to1(*target) != from)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost(*target);
        parameter.endChangeGesture();
    }
    return true;
}

bool ParameterKeys::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Runs before the checks below, so a key held with a modifier still reports a key press.
    if (onKeyPress != nullptr)
        onKeyPress();
    // Returning false leaves the key unhandled, so the control and the components above it, such
    // as the editor's undo and redo keys, can still take it.
    if (key.getModifiers().isAnyModifierKeyDown() || originatingComponent == nullptr ||
        !originatingComponent->isEnabled())
        return false;

    const auto binding =
        std::find_if(bindings.begin(), bindings.end(),
                     [originatingComponent](const auto& b) { return b.component == originatingComponent; });
    if (binding == bindings.end())
        return false;

    // A slider claims every key that targetValue maps, even a press that changes nothing.
    if (binding->parameter != nullptr)
        return adjust(*binding->parameter, key);

    const bool activates =
        key.isKeyCode(juce::KeyPress::spaceKey) || key.isKeyCode(juce::KeyPress::returnKey);
    if (!activates)
        return false;
    // Space or Enter clicks a button through the same path as the mouse, and on a combo box it
    // opens the menu.
    if (auto* button = dynamic_cast<juce::Button*>(originatingComponent))
        button->triggerClick();
    else if (auto* box = dynamic_cast<juce::ComboBox*>(originatingComponent))
        box->showPopup();
    return true;
}
