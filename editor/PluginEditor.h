#pragma once

#include "ColourPalette.h"
#include "KeyboardAccess.h"
#include "MainComponent.h"
#include "PolvaneWorksLook.h"
#include "WindowConstrainer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class QuorvastineAudioProcessor;

// The plug-in's window: one MainComponent designed at 900 × 700 and scaled to the window's width.
// The window size is kept in the preferences file from one opening to the next.
class QuorvastineAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::ChangeListener
{
public:
    explicit QuorvastineAudioProcessorEditor(QuorvastineAudioProcessor& owner);
    ~QuorvastineAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // Ctrl+Z (Cmd+Z on macOS) undoes, Ctrl+Shift+Z and Ctrl+Y redo.
    bool keyPressed(const juce::KeyPress& key) override;

    // Tab and Shift+Tab follow the window's control table; focus starts on the notes panel's first
    // control when the window comes on screen.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    // Sizes outside these limits are never applied from the preferences file.
    static constexpr int maximumScale = 8;

    // The corner resizer's side at a window scale of 1; it grows and shrinks with the window.
    static constexpr int resizerSide = 20;

    MainComponent& getMainComponent() { return mainComponent; }
    juce::ResizableCornerComponent& getResizer() { return resizer; }
    juce::PropertiesFile* getPreferences() const { return preferences.get(); }
    pvwk::gui::PolvaneWorksLook& getLook() { return look; }
    KeyboardAccess& getKeyboardAccess() { return keyboardAccess; }

private:
    void restoreStoredSize();
    void focusFirstControlOnce();

    QuorvastineAudioProcessor& audioProcessor;
    pvwk::gui::PolvaneWorksLook look;
    juce::SharedResourcePointer<ColourPalette> palette;
    MainComponent mainComponent;
    KeyboardAccess keyboardAccess;
    bool initialFocusGiven = false;
    int initialFocusAttempts = 0;
    bool closing = false;
    static constexpr int baseWidth = MainComponent::designWidth;
    static constexpr int baseHeight = MainComponent::designHeight;
    std::unique_ptr<juce::PropertiesFile> preferences;
    juce::String widthKey{"width"};
    juce::String heightKey{"height"};
    WindowConstrainer constrainer{baseWidth, baseHeight, baseWidth / 8};
    // The editor's own corner resizer rather than the framework's fixed-size one, so that it can be
    // scaled with the window.
    juce::ResizableCornerComponent resizer{this, &constrainer};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvastineAudioProcessorEditor)
};
