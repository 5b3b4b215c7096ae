#include "FuzzTargets.h"

#include "DroneSynthEngine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvastine::fuzz
{

namespace
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
// Removes the folder once this process ends, however it ends: a crash, a sanitizer report or a
// timeout ends a fuzzer without running any destructor. A child process waits on a pipe whose
// writing end only this process holds; when it closes, the child removes the folder.
void removeWhenThisProcessEnds(const juce::File& folder)
{
    const std::string path = folder.getFullPathName().toStdString();
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const auto child = ::fork();
    if (child == 0)
    {
        // Only async-signal-safe calls until exec.
        ::close(fds[1]);
        const auto devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0)
            for (int fd : {0, 1, 2})
                ::dup2(devNull, fd);
        char byte;
        ssize_t got;
        do
            got = ::read(fds[0], &byte, 1);
        while (got < 0 && errno == EINTR);
        ::execlp("rm", "rm", "-rf", "--", path.c_str(), (char*)nullptr);
        ::_exit(127);
    }
    ::close(fds[0]);
    if (child < 0)
        ::close(fds[1]);
    else
        ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}
#endif

// TMPDIR if it is set (the framework's own temporary folder ignores it), so that a run can keep
// everything in a folder of its own.
juce::File temporaryRoot()
{
    const auto* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && juce::File::isAbsolutePath(tmpdir))
        return juce::File(tmpdir);
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
}

struct FuzzContext
{
    FuzzContext()
        : folder(temporaryRoot().getNonexistentChildFile("quorvastine-fuzz", "", false))
    {
        folder.createDirectory();
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        removeWhenThisProcessEnds(folder);
        // The framework finds the user's folders through HOME.
        ::setenv("HOME", folder.getChildFile("home").getFullPathName().toRawUTF8(), 1);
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
