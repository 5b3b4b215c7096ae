#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvastine
{

// The presets folder: the user's application data folder, then Polvane_Works, Presets and
// Quorvastine. Created, with any missing parents, if it does not exist.
juce::File getPresetsFolder();

// The preset names in a folder: the files (not folders, not in sub-folders) with the given
// extension, without it, in natural order ignoring case ("Pad 2" before "Pad 10").
juce::StringArray listPresetNames(const juce::File& folder, const juce::String& extension);

// Where and how the editor keeps its preferences (Quorvastine.prefs in Polvane_Works).
juce::PropertiesFile::Options getPreferencesFileOptions();

} // namespace quorvastine
