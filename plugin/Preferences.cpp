#include "Preferences.h"

#include "Presets.h"

#include <cstdlib>

namespace quorvastine
{

juce::File getPreferencesFile()
{
    const auto options = getPreferencesFileOptions();
#if JUCE_LINUX || JUCE_BSD
    // The framework would put the file in a folder of its own in the home folder.
    juce::File configHome("~/.config");
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && juce::File::isAbsolutePath(xdg))
        configHome = juce::File(xdg);
    return configHome.getChildFile(options.folderName)
        .getChildFile(options.applicationName + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

juce::File getFormerPreferencesFile()
{
#if JUCE_LINUX || JUCE_BSD
    return getPreferencesFileOptions().getDefaultFile();
#else
    return {};
#endif
}

std::unique_ptr<juce::PropertiesFile> openPreferencesFile()
{
    const auto file = getPreferencesFile();
    const auto former = getFormerPreferencesFile();
    if (former != juce::File() && former != file && former.existsAsFile() && !file.exists())
    {
        // Moved once. A file that cannot be moved stays where it was, and the window opens at the
        // design size as it would without one.
        if (file.getParentDirectory().createDirectory().wasOk() && former.moveFileTo(file))
        {
            const auto formerFolder = former.getParentDirectory();
            if (formerFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0)
                formerFolder.deleteFile();
        }
    }
    return std::make_unique<juce::PropertiesFile>(file, getPreferencesFileOptions());
}

} // namespace quorvastine
