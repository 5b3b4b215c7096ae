#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace quorvastine
{

// Where the editor's preferences file lives. On Linux it sits beside the presets, in
// $XDG_CONFIG_HOME/Polvane_Works (~/.config/Polvane_Works when XDG_CONFIG_HOME is unset or not an
// absolute path); other platforms keep the framework's place for the file.
juce::File getPreferencesFile();

// Where earlier versions kept the file on Linux (~/Polvane_Works/Quorvastine.prefs); none elsewhere.
juce::File getFormerPreferencesFile();

// Opens the preferences file at its place. On Linux a file left at the former place is moved to the
// new one the first time, unless a file is already there; the emptied former folder goes too.
std::unique_ptr<juce::PropertiesFile> openPreferencesFile();

} // namespace quorvastine
