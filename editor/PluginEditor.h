#pragma once

#include "ColourPalette.h"
#include "MainComponent.h"
#include "PolvaneWorksLook.h"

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

    // Sizes outside these limits are never applied from the preferences file.
    static constexpr int maximumScale = 8;

    MainComponent& getMainComponent() { return mainComponent; }
    juce::PropertiesFile* getPreferences() const { return preferences.get(); }
    pvwk::gui::PolvaneWorksLook& getLook() { return look; }

private:
    void restoreStoredSize();

    QuorvastineAudioProcessor& audioProcessor;
    pvwk::gui::PolvaneWorksLook look;
    juce::SharedResourcePointer<ColourPalette> palette;
    MainComponent mainComponent;
    int baseWidth = 900;
    int baseHeight = 700;
    std::unique_ptr<juce::PropertiesFile> preferences;
    juce::String widthKey{"width"};
    juce::String heightKey{"height"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvastineAudioProcessorEditor)
};
