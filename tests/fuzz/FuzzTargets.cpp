#include "FuzzTargets.h"

#include "DroneSynthEngine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quorvastine::fuzz
{

namespace
{
struct FuzzContext
{
    FuzzContext()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("quorvastine-fuzz", "", false))
    {
        folder.createDirectory();
#if JUCE_LINUX || JUCE_BSD
        ::setenv("XDG_CONFIG_HOME", folder.getChildFile("config").getFullPathName().toRawUTF8(), 1);
#endif
        processor = std::make_unique<QuorvastineAudioProcessor>();
        presetFile = folder.getChildFile("fuzz").withFileExtension(processor->presetExtension);
    }

    ~FuzzContext()
    {
        processor.reset();
        folder.deleteRecursively();
    }

    juce::File folder;
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<QuorvastineAudioProcessor> processor;
    juce::File presetFile;
};

FuzzContext& context()
{
    static FuzzContext instance;
    return instance;
}

bool within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}
} // namespace

QuorvastineAudioProcessor& fuzzProcessor()
{
    return *context().processor;
}

void feedState(const std::uint8_t* data, std::size_t size)
{
    const auto length = (int)juce::jmin(size, (std::size_t)std::numeric_limits<int>::max());
    fuzzProcessor().setStateInformation(data, length);
}

void feedPreset(const std::uint8_t* data, std::size_t size)
{
    auto& c = context();
    if (!c.presetFile.replaceWithData(data, size))
    {
        std::fprintf(stderr, "could not write %s\n", c.presetFile.getFullPathName().toRawUTF8());
        std::abort();
    }
    c.processor->loadPreset(c.presetFile);
}

juce::String findBrokenInvariant(QuorvastineAudioProcessor& processor)
{
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        const auto& info = parameterTable[(size_t)i];
        const auto value = processor.rawParameterValues[(size_t)i]->load();
        if (!within(value, info.start, info.end))
            return juce::String(info.id) + " is " + juce::String(value);
    }

    for (size_t v = 0; v < processor.engines.size(); ++v)
        for (int k = 0; k < DroneSynthEngine::maxPartials; ++k)
        {
            const auto& partial = processor.engines[v]->getPartial(k);
            const auto where = "voice " + juce::String((int)v) + " partial " + juce::String(k);
            if (!within(partial.getAmplitude(), 0.0f, 1.0f))
                return where + " amplitude is " + juce::String(partial.getAmplitude());
            if (!within(partial.getModulationRate(), 0.0001f, 0.2f))
                return where + " modulation rate is " + juce::String(partial.getModulationRate());
        }
    return {};
}

void abortOnBrokenInvariant()
{
    const auto broken = findBrokenInvariant(fuzzProcessor());
    if (broken.isNotEmpty())
    {
        std::fprintf(stderr, "broken invariant: %s\n", broken.toRawUTF8());
        std::abort();
    }
}

} // namespace quorvastine::fuzz
