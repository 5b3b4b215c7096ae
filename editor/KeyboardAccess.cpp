/*
 * Applies the control table to the window. The constructor names each panel and numbers it as a
 * focus group. It makes each control focusable with an outline, gives it its name, help and
 * tooltip, and registers it with the shared ParameterKeys listener; a slider is registered
 * together with its parameter. A mouse listener and the keys' onKeyPress callback set a property
 * on the main component, which the look reads to hide or show the focus ring. createTraverser
 * turns the table's order into a FocusOrder, and focusFirstControl uses that order.
 */
#include "KeyboardAccess.h"

#include "FocusOrder.h"
#include "MainComponent.h"
#include "PanelParts.h"
#include "PluginProcessor.h"
#include "PolvaneWorksLook.h"

#include <algorithm>

KeyboardAccess::KeyboardAccess(MainComponent& mainToUse, QuorvastineAudioProcessor& processor)
    : main(mainToUse)
    , panels(controltable::panels(main))
    , controls(controltable::controls(main))
{
    int panelOrder = 0;
    for (const auto& panel : panels)
    {
        auto& c = *panel.component;
        c.setTitle(panel.title);
        if (panel.description != nullptr)
            c.setDescription(panel.description);
        c.setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
        // Panels are numbered 1, 2, 3… in table order.
        c.setExplicitFocusOrder(++panelOrder);
    }

    int controlOrder = 0;
    juce::Component* panelOfPrevious = nullptr;
    for (const auto& control : controls)
    {
        auto& c = *control.component;
        // Explicit focus order counts again from 1 whenever the parent changes. For example, three
        // notes controls followed by two filter controls are numbered 1, 2, 3 and then 1, 2.
        if (c.getParentComponent() != panelOfPrevious)
            controlOrder = 0;
        panelOfPrevious = c.getParentComponent();
        c.setExplicitFocusOrder(++controlOrder);

        c.setWantsKeyboardFocus(true);
        c.setHasFocusOutline(true);
        // These controls keep their own text as their title, so the table's name goes into the
        // description.
        if (control.namedByOwnText)
            c.setDescription(control.title());
        else
            c.setTitle(control.title());
        c.setHelpText(control.help);

        if (auto* slider = dynamic_cast<juce::Slider*>(&c))
        {
            // The framework's controls take their help for a screen reader from their tooltip.
            slider->setTooltip(control.help);
            // The slider's parameterIndex selects its ID from parameterIds, so every slider in the
            // table needs a valid index.
            auto& parameter =
                *processor.parameters.getParameter(processor.parameterIds[control.parameterIndex]);
            // Screen readers read the same text with its unit and sign ("+15 cents").
            panelparts::showValueWithUnit(*slider, parameter);
            keys.attach(*slider, parameter);
        }
        else if (auto* button = dynamic_cast<juce::Button*>(&c))
        {
            button->setTooltip(control.help);
            keys.attach(*button);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*>(&c))
        {
            box->setTooltip(control.help);
            keys.attach(*box);
        }
    }

    // Any key on an attached control shows the ring again, including keys with a modifier that are
    // then left to the window.
    keys.onKeyPress = [this] { hideFocusRing(false); };
    // Listening with true also catches clicks on every child, so a click on any control hides the
    // ring.
    main.addMouseListener(this, true);

    // Titles, captions and other words painted beside the controls would only repeat their names.
    for (const auto& panel : panels)
        for (auto* child : panel.component->getChildren())
            if (std::none_of(controls.begin(), controls.end(),
                             [child](const auto& control) { return control.component == child; }))
                child->setAccessible(false);
}

KeyboardAccess::~KeyboardAccess()
{
    main.removeMouseListener(this);
    keys.detachAll();
}

void KeyboardAccess::mouseDown(const juce::MouseEvent&)
{
    hideFocusRing(true);
}

bool KeyboardAccess::isFocusRingHidden() const
{
    return static_cast<bool>(main.getProperties()[pvwk::gui::PolvaneWorksLook::focusRingHiddenProperty]);
}

void KeyboardAccess::hideFocusRing(bool hidden)
{
    // A mouse down arrives with every click, so an unchanged state returns early and does not
    // repaint.
    if (hidden == isFocusRingHidden())
        return;
    main.getProperties().set(pvwk::gui::PolvaneWorksLook::focusRingHiddenProperty, hidden);
    // The ring lies just outside the focused control, over its panel.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* panel = focused->getParentComponent(); panel != nullptr && main.isParentOf(focused))
            panel->repaint(focused->getBounds().expanded(pvwk::gui::PolvaneWorksLook::focusRingGap + 1));
}

std::unique_ptr<juce::ComponentTraverser> KeyboardAccess::createTraverser() const
{
    std::vector<juce::Component*> order;
    for (const auto& control : controls)
        order.push_back(control.component);
    return std::make_unique<FocusOrder>(std::move(order));
}

bool KeyboardAccess::focusFirstControl()
{
    auto traverser = createTraverser();
    auto* first = traverser->getDefaultComponent(nullptr);
    // The first control is not showing before the window is on screen. Returning false then lets
    // the editor try again later.
    if (first == nullptr || !first->isShowing())
        return false;
    first->grabKeyboardFocus();
    return true;
}
