/*
 * Finds the presets folder and lists its presets, supplies the preferences file options, and
 * implements the processor's preset loading, saving and reset. A file or a factory preset's text
 * goes through loadPresetText, which parses it and restores the state with audio processing
 * suspended, then takes the preset's name. Saving takes the parameter state, the voices'
 * modulation and the tuning while processing is suspended, then writes the XML through a temporary
 * file. A file load or a save clears currentFactoryPreset, and a factory load sets it.
 */
#include "Presets.h"

#include "PluginProcessor.h"
#include "StateFormat.h"
#include "XmlReader.h"

#include "BoundedFileReader.h"

namespace quorvastine
{

juce::File getPresetsFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile("Polvane_Works")
                      .getChildFile("Presets")
                      .getChildFile("Quorvastine");
    folder.createDirectory();
    return folder;
}

juce::StringArray listPresetNames(const juce::File& folder, const juce::String& extension)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*." + extension))
        names.add(file.getFileNameWithoutExtension());
    names.sortNatural();
    return names;
}

juce::PropertiesFile::Options getPreferencesFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorvastine";
    options.filenameSuffix = ".prefs";
    options.folderName = "Polvane_Works";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Changes are written to disk three seconds after the last one, not on every change.
    options.millisecondsBeforeSaving = 3000;
    return options;
}

} // namespace quorvastine

using namespace quorvastine;

void QuorvastineAudioProcessor::loadPreset(const juce::File& file)
{
    // Only a regular file, and no more of it than the XML reader would take: a folder, a device or
    // a named pipe in the presets folder must not hang or flood the window.
    juce::MemoryBlock data;
    if (readBoundedFile(file, XmlReadLimits().maxBytes, data).failed())
        return;

    // currentFactoryPreset is cleared only when the text parsed. A rejected file leaves the
    // current name and the factory path unchanged.
    if (loadPresetText(juce::String::createStringFromData(data.getData(), (int)data.getSize()),
                       file.getFileNameWithoutExtension()))
        currentFactoryPreset.clear();
}

bool QuorvastineAudioProcessor::loadFactoryPreset(const FactoryPreset& preset)
{
    if (!loadPresetText(preset.getText(), preset.name))
        return false;
    currentFactoryPreset = preset.getPath();
    return true;
}

bool QuorvastineAudioProcessor::loadPresetText(const juce::String& text, const juce::String& name)
{
    auto tree = parseStateXml(text, false);
    if (!tree.isValid())
        return false;

    // While processing is suspended, no block runs. This keeps the audio thread from rendering
    // between the tuning, modulation and parameter parts of the restore.
    suspendProcessing(true);
    restoreState(tree);
    currentPresetName = name;
    suspendProcessing(false);
    return true;
}

bool QuorvastineAudioProcessor::savePreset(const juce::File& target)
{
    // The three parts are taken in one suspended span, so they describe the same moment.
    suspendProcessing(true);
    auto state = parameters.copyState();
    appendModulationState(state);
    appendTuningState(state);
    suspendProcessing(false);

    const auto xml = state.createXml();
    if (xml == nullptr)
        return false;

    // Written beside the target first and moved into place, so an existing preset is never left
    // half-written.
    const auto file = target.withFileExtension(presetExtension);
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    // The temporary file sits beside the target. If writing or moving fails, it is deleted when
    // this object goes out of scope, and the existing preset remains.
    juce::TemporaryFile temporary(file);
    if (!xml->writeTo(temporary.getFile(), format) || !temporary.overwriteTargetFileWithTemporary())
        return false;

    currentPresetName = target.getFileNameWithoutExtension();
    currentFactoryPreset.clear();
    return true;
}

void QuorvastineAudioProcessor::resetToDefaults()
{
    // Only the parameters go back to their defaults. Partial modulation, tuning and the preset
    // names are left as they are.
    for (auto* parameter : getParameters())
    {
        // Each parameter gets its own gesture, so hosts record the reset as a completed edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
        parameter->endChangeGesture();
    }
}
