/*
 * Paints a component off-screen into an image at a chosen scale and can write that image as a PNG
 * file. Note that render resizes the component it is handed.
 */
#include "ComponentSnapshot.h"

namespace snapshot
{
juce::Image render(juce::Component& component, int width, int height, float scale)
{
    component.setSize(width, height);
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

bool savePng(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid() || !file.getParentDirectory().createDirectory())
        return false;

    // FileOutputStream appends to an existing file, so the old file is deleted first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

juce::Image renderToPng(juce::Component& component, int width, int height, const juce::File& file,
                        float scale)
{
    auto image = render(component, width, height, scale);
    return savePng(image, file) ? image : juce::Image();
}
} // namespace snapshot
