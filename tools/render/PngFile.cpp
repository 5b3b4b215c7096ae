/*
 * Encodes the image as PNG into a hidden temporary file beside the target and only then swaps it
 * over the target, so a failure leaves the target as it was.
 */
#include "PngFile.h"

#include "RenderOptions.h"

#include <stdexcept>

namespace quorvastine::render
{

void writePng(const juce::Image& image, const juce::File& target, const juce::String& what)
{
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk())
            throw UsageError("cannot write " + what + " " + target.getFullPathName() + ": " +
                             stream.getStatus().getErrorMessage());
        juce::PNGImageFormat png;
        if (!png.writeImageToStream(image, stream))
            throw std::runtime_error("the PNG encoder failed");
        stream.flush();
        if (stream.getStatus().failed())
            throw UsageError("cannot write " + what + " " + target.getFullPathName() + ": " +
                             stream.getStatus().getErrorMessage());
    }
    // The inner scope has already destroyed the stream here, so the temporary file is closed and
    // complete when it replaces the target.
    if (!temporary.overwriteTargetFileWithTemporary())
        throw UsageError("cannot move the " + what + " into place at " + target.getFullPathName());
}

} // namespace quorvastine::render
