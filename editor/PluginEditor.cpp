#include "PluginEditor.h"

#include "BinaryData.h"
#include "PluginProcessor.h"
#include "Preferences.h"

#include <algorithm>
#include <vector>

namespace
{
// The looks of the open editors, oldest first. The process-wide default look-and-feel is the look
// of the newest open editor, so that windows and menus without a look of their own keep the
// plug-in's look for as long as any editor is open. Message thread only.
std::vector<juce::LookAndFeel*>& openEditorLooks()
{
    static std::vector<juce::LookAndFeel*> looks;
    return looks;
}

void installDefaultLook(juce::LookAndFeel& look)
{
    openEditorLooks().push_back(&look);
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
}

void removeDefaultLook(juce::LookAndFeel& look)
{
    auto& looks = openEditorLooks();
    looks.erase(std::remove(looks.begin(), looks.end(), &look), looks.end());
    juce::LookAndFeel::setDefaultLookAndFeel(looks.empty() ? nullptr : looks.back());
}
} // namespace

QuorvastineAudioProcessorEditor::QuorvastineAudioProcessorEditor(QuorvastineAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner)
    , audioProcessor(owner)
    , mainComponent(owner)
    , keyboardAccess(mainComponent, owner)
{
    look.setKnobImages(
        juce::Drawable::createFromImageData(BinaryData::knob_back_svg, BinaryData::knob_back_svgSize),
        juce::Drawable::createFromImageData(BinaryData::knob_front_svg, BinaryData::knob_front_svgSize));

    // Every editor draws with its own look whatever the process-wide default is, so closing
    // another editor never leaves this one in the framework's stock look.
    installDefaultLook(look);
    setLookAndFeel(&look);

    const auto controlBackground = palette->panelBackground.withMultipliedBrightness(0.7f);
    for (const int id :
         std::initializer_list<int>{juce::Slider::backgroundColourId, juce::PopupMenu::backgroundColourId,
                                    juce::TextButton::buttonColourId, juce::ComboBox::backgroundColourId})
        look.setColour(id, controlBackground);

    addAndMakeVisible(mainComponent);
    setTitle("Quorvastine");
    // Tab wraps around within the window instead of leaving for the host's controls.
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);

    // Resizable by the host and by the corner resizer, at 900:700 and never below 112 × 87.
    setResizable(true, false);
    setConstrainer(&constrainer);
    resizer.setAlwaysOnTop(true);
    addAndMakeVisible(resizer);

    preferences = quorvastine::openPreferencesFile();
    mainComponent.footer.broadcaster.addChangeListener(this);

    restoreStoredSize();

    // The editor itself never holds the focus: the controls do (the first one from the start, and a
    // clicked one after that), and the undo and redo keys come up to the editor from them. An editor
    // that wanted the focus would take it from the control whenever the window is activated.
}

QuorvastineAudioProcessorEditor::~QuorvastineAudioProcessorEditor()
{
    // The controls go one by one from here on: the focus must not look for a new home among them.
    closing = true;
    if (hasKeyboardFocus(true))
        giveAwayKeyboardFocus();

    preferences->setValue(widthKey, getWidth());
    preferences->setValue(heightKey, getHeight());
    preferences->saveIfNeeded();

    // The window's peer must not keep a constrainer that goes before it.
    setConstrainer(nullptr);
    setLookAndFeel(nullptr);
    removeDefaultLook(look);
}

void QuorvastineAudioProcessorEditor::restoreStoredSize()
{
    // A stored size is used only when both sides are whole numbers within the sizes the window can
    // take; anything else (a damaged file, an absurd value) opens the window at the design size.
    const auto stored = [this](const juce::String& key, int minimum, int maximum)
    {
        const auto text = preferences->getValue(key).trim();
        if (text.isEmpty() || !text.containsOnly("0123456789") || text.length() > 6)
            return 0;
        const int value = text.getIntValue();
        return value >= minimum && value <= maximum ? value : 0;
    };
    const int minimumWidth = constrainer.getMinimumWidth();
    const int minimumHeight = constrainer.getMinimumHeight();
    const int width = stored(widthKey, minimumWidth, baseWidth * maximumScale);
    const int height = stored(heightKey, minimumHeight, baseHeight * maximumScale);
    if (width > 0 && height > 0)
        setSize(width, height);
    else
        setSize(baseWidth, baseHeight);
}

void QuorvastineAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
}

void QuorvastineAudioProcessorEditor::resized()
{
    mainComponent.setBounds(0, 0, baseWidth, baseHeight);
    const float scale = (float)getWidth() / (float)baseWidth;
    mainComponent.setTransform(juce::AffineTransform::scale(scale));

    // The resizer sits in the window's bottom-right corner, over the empty corner of the footer,
    // and scales with the window (never so small that it cannot be caught).
    const int side = juce::jmax(8, juce::roundToInt((float)resizerSide * scale));
    resizer.setBounds(getWidth() - side, getHeight() - side, side, side);
    const auto* peer = getPeer();
    resizer.setVisible(peer == nullptr || !(peer->isFullScreen() || peer->isKioskMode()));
}

bool QuorvastineAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    if (key == juce::KeyPress('z', command, 0))
    {
        audioProcessor.undoHistory.undo();
        return true;
    }
    if (key == juce::KeyPress('z', command | shift, 0) || key == juce::KeyPress('y', command, 0))
    {
        audioProcessor.undoHistory.redo();
        return true;
    }
    return false;
}

void QuorvastineAudioProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The footer asks for the preferences file to be shown.
    if (source == &mainComponent.footer.broadcaster && preferences != nullptr)
        preferences->getFile().revealToUser();
}

std::unique_ptr<juce::ComponentTraverser> QuorvastineAudioProcessorEditor::createKeyboardFocusTraverser()
{
    if (closing)
        return nullptr;
    return keyboardAccess.createTraverser();
}

void QuorvastineAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    focusFirstControlOnce();
}

void QuorvastineAudioProcessorEditor::visibilityChanged()
{
    juce::AudioProcessorEditor::visibilityChanged();
    focusFirstControlOnce();
}

void QuorvastineAudioProcessorEditor::focusFirstControlOnce()
{
    if (closing || initialFocusGiven || !isShowing())
        return;
    const auto controlHasFocus = [this] { return hasKeyboardFocus(true) && !hasKeyboardFocus(false); };
    if (!controlHasFocus())
        keyboardAccess.focusFirstControl();
    // The window system may hand the new window the focus a moment later; until it does, or the
    // user has put the focus somewhere in the window, ask again for a short while.
    initialFocusGiven = controlHasFocus() || ++initialFocusAttempts >= 20;
    if (!initialFocusGiven)
        juce::Timer::callAfterDelay(50,
                                    [safe = SafePointer<QuorvastineAudioProcessorEditor>(this)]
                                    {
                                        if (safe != nullptr)
                                            safe->focusFirstControlOnce();
                                    });
}
