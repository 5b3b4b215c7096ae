/*
 * Keeps one process-wide context, built on first use, that owns a temporary folder, the processor
 * under test, a second "mirror" processor and the files inputs are written to. The feed functions
 * turn fuzzer bytes into a host chunk, a preset file or tuning files and hand them to that
 * processor. The find functions then inspect it: parameter ranges, partial amplitudes and rates,
 * the tuning after a load, and whether the state it writes comes back unchanged through the
 * mirror. Round-trip checking remembers the last state that passed, so an unchanged state is not
 * checked twice. Any finding goes to abortIfBroken, which prints it and aborts.
 */
#include "FuzzTargets.h"

#include "DroneSynthEngine.h"
#include "StateFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // The path is converted before fork, so the child reaches it through c_str without allocating.
    const std::string path = folder.getFullPathName().toStdString();
    int fds[2];
    // Without a pipe no cleanup process is started; the folder is then removed only by
    // FuzzContext's destructor on a normal exit.
    if (::pipe(fds) != 0)
        return;
    const auto child = ::fork();
    if (child == 0)
    {
        // Only async-signal-safe calls until exec.
        ::close(fds[1]);
        // rm's output is sent to /dev/null so it cannot mix with the fuzzer's; if /dev/null cannot
        // be opened the inherited descriptors stay.
        const auto devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0)
            for (int fd : {0, 1, 2})
                ::dup2(devNull, fd);
        char byte;
        ssize_t got;
        // read blocks until every write end is closed and then returns 0; it is retried only when
        // a signal interrupts it, and any other outcome also goes on to rm.
        do
            got = ::read(fds[0], &byte, 1);
        while (got < 0 && errno == EINTR);
        ::execlp("rm", "rm", "-rf", "--", path.c_str(), (char*)nullptr);
        ::_exit(127);
    }
    ::close(fds[0]);
    // A failed fork leaves no reader, so the write end is closed too; otherwise it is marked
    // close-on-exec so programs this process runs later do not hold it open and keep the child
    // waiting.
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
    // A relative TMPDIR is ignored and the framework's temporary folder is used instead.
    const auto* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && juce::File::isAbsolutePath(tmpdir))
        return juce::File(tmpdir);
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
}

// Built once per process; the constructor sets HOME before the processors exist, so whatever they
// look up under the user's folders lands in the temporary folder.
struct FuzzContext
{
    // getNonexistentChildFile adds a number to the name when the folder already exists, so
    // concurrent runs under one TMPDIR get separate folders.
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
        mirror = std::make_unique<QuorvastineAudioProcessor>();
        // The preset paths take the processor's own extension, so they are made only after the
        // processor is built.
        presetFile = folder.getChildFile("fuzz").withFileExtension(processor->presetExtension);
        roundTripFile = folder.getChildFile("round-trip").withFileExtension(processor->presetExtension);
        scaleFile = folder.getChildFile("fuzz.scl");
        mappingFile = folder.getChildFile("fuzz.kbm");
        fixedScaleFile = folder.getChildFile("fixed.scl");
        // A plain 12-tone equal scale, paired with fuzzed .kbm input in the 'k' mode of
        // feedTuning.
        fixedScaleFile.replaceWithText("12 equal\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n"
                                       "800.0\n900.0\n1000.0\n1100.0\n2/1\n");
    }

    // The processors are released before the folder is deleted, so nothing still refers to its
    // files.
    ~FuzzContext()
    {
        mirror.reset();
        processor.reset();
        folder.deleteRecursively();
    }

    juce::File folder;
    // Declared before the processors, so the framework is up when the constructor body builds them
    // and still up when the destructor resets them.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<QuorvastineAudioProcessor> processor;
    // Where the round trips load what the processor wrote.
    std::unique_ptr<QuorvastineAudioProcessor> mirror;
    juce::File presetFile, roundTripFile, scaleFile, mappingFile, fixedScaleFile;
    // The last state that went round and came back.
    juce::MemoryBlock lastRoundTrip;
};

// A function-local static: built on the first call and destroyed at normal process exit.
FuzzContext& context()
{
    static FuzzContext instance;
    return instance;
}

bool within(float value, float low, float high)
{
    // isfinite rejects NaN and infinity explicitly, so neither can pass even at an infinite bound.
    return std::isfinite(value) && value >= low && value <= high;
}

void writeOrAbort(const juce::File& file, const void* data, std::size_t size)
{
    // A failed write aborts rather than letting the processor load a stale file from an earlier
    // input.
    if (!file.replaceWithData(data, size))
    {
        std::fprintf(stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        std::abort();
    }
}

juce::MemoryBlock stateOf(QuorvastineAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

// Tunings match only when names, source texts and the computed frequencies all match.
bool sameTuning(const Tuning& a, const Tuning& b)
{
    return a.getScaleName() == b.getScaleName() && a.getScaleText() == b.getScaleText() &&
           a.getMappingName() == b.getMappingName() && a.getMappingText() == b.getMappingText() &&
           a.getFrequencies() == b.getFrequencies();
}
} // namespace

QuorvastineAudioProcessor& fuzzProcessor()
{
    return *context().processor;
}

void feedState(const std::uint8_t* data, std::size_t size)
{
    // setStateInformation takes an int size, so inputs longer than INT_MAX are cut short.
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

juce::Result feedTuning(const std::uint8_t* data, std::size_t size)
{
    auto& c = context();
    // Empty input counts as mode 's' with no bytes, giving an empty .scl. The mode byte is dropped
    // only for 's', 'k' and 'b'; for "x..." the whole input, 'x' included, becomes the .scl.
    const auto mode = size > 0 ? (char)data[0] : 's';
    const auto* rest = size > 0 && (mode == 's' || mode == 'k' || mode == 'b') ? data + 1 : data;
    const auto restSize = (std::size_t)(data + size - rest);

    juce::Array<juce::File> files;
    if (mode == 'k')
    {
        writeOrAbort(c.mappingFile, rest, restSize);
        files = {c.fixedScaleFile, c.mappingFile};
    }
    else if (mode == 'b')
    {
        // Example: rest "A\0B" (restSize 3) gives split at 1, scale "A" and mapping "B" of 3 - 2 =
        // 1 byte. Without a zero byte the whole rest is the scale and the mapping is empty.
        const auto* split = static_cast<const std::uint8_t*>(std::memchr(rest, 0, restSize));
        const auto scaleSize = split != nullptr ? (std::size_t)(split - rest) : restSize;
        writeOrAbort(c.scaleFile, rest, scaleSize);
        const auto* mapping = split != nullptr ? split + 1 : rest + restSize;
        writeOrAbort(c.mappingFile, mapping, (std::size_t)(rest + restSize - mapping));
        files = {c.scaleFile, c.mappingFile};
    }
    else
    {
        writeOrAbort(c.scaleFile, rest, restSize);
        files = {c.scaleFile};
    }
    return c.processor->loadTuningFiles(files);
}

juce::String findBrokenInvariant(QuorvastineAudioProcessor& processor)
{
    // Each parameter is checked against the start and end of its row in parameterTable, and the
    // first violation is returned.
    for (int i = 0; i < ParamIndex::count; ++i)
    {
        const auto& info = parameterTable[(size_t)i];
        const auto value = processor.rawParameterValues[(size_t)i]->load();
        if (!within(value, info.start, info.end))
            return juce::String(info.id) + " is " + juce::String(value);
    }

    // Every partial slot up to maxPartials is checked in each engine, not only the partials in
    // use.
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

namespace
{
// The XML text of the tuning element, as written.
juce::String tuningElementText(const juce::String& stateText)
{
    const auto start = stateText.indexOf("<TUNING ");
    // A ">" inside an attribute is always written as "&gt;", so the first "/>" closes the element.
    return start < 0 ? juce::String() : stateText.substring(start, stateText.indexOf(start, "/>") + 2);
}

// Why a state that was written and loaded again differs from the one written, or empty. Parameter
// values may move by a float step on the way (the framework takes a parameter's value through its
// 0..1 range when it changes); everything else must be the same, and the tuning element the same
// to the byte.
juce::String compareStates(const juce::MemoryBlock& written, const juce::MemoryBlock& reloaded,
                           const char* how)
{
    // Identical bytes need no parsing; only differing states are taken apart to judge the
    // difference.
    if (written == reloaded)
        return {};
    const auto writtenText = unwrapStateChunk(written.getData(), (int)written.getSize());
    const auto reloadedText = unwrapStateChunk(reloaded.getData(), (int)reloaded.getSize());
    const auto differs = [&](const juce::String& what)
    {
        return juce::String("after a ") + how + " round trip, " + what + ":\n" +
               writtenText.substring(0, 20000) + "\n---\n" + reloadedText.substring(0, 20000);
    };
    // The tuning element is compared as text first, since it must survive byte for byte.
    if (tuningElementText(writtenText) != tuningElementText(reloadedText))
        return differs("the tuning element differs");

    const auto a = parseStateXml(writtenText), b = parseStateXml(reloadedText);
    if (!a.isValid() || !b.isValid() || a.getNumChildren() != b.getNumChildren() ||
        a.getNumProperties() != b.getNumProperties())
        return differs("the elements differ");
    for (int i = 0; i < a.getNumChildren(); ++i)
    {
        const auto x = a.getChild(i), y = b.getChild(i);
        // Children are paired by position. A child with children of its own must be equivalent as
        // a whole; flat children are compared property by property below.
        if (x.getType() != y.getType() || x.getNumProperties() != y.getNumProperties() ||
            ((x.getNumChildren() != 0 || y.getNumChildren() != 0) && !x.isEquivalentTo(y)))
            return differs("element " + juce::String(i) + " differs");
        // Only a PARAM whose id the processor knows gets the numeric tolerance; every other
        // property is compared as text.
        const auto index = x.hasType("PARAM") ? fuzzProcessor().parameterIds.indexOf(x["id"].toString()) : -1;
        for (int k = 0; k < x.getNumProperties(); ++k)
        {
            const auto name = x.getPropertyName(k);
            if (!y.hasProperty(name))
                return differs(x.getType() + " lost " + name);
            double u = 0.0, v = 0.0;
            if (index >= 0 && name == juce::Identifier("value") && parseStateNumber(x[name], u) &&
                parseStateNumber(y[name], v))
            {
                const auto& info = parameterTable[(size_t)index];
                // The tolerance scales with the parameter's range: for a range of 0 to 1000,
                // values may differ by up to 0.001.
                if (std::abs(u - v) > (info.end - info.start) * 1.0e-6)
                    return differs(x["id"].toString() + " moved from " + x[name].toString() + " to " +
                                   y[name].toString());
            }
            else if (x[name].toString() != y[name].toString())
                return differs(x.getType() + " " + name + " differs");
        }
    }
    return {};
}
} // namespace

juce::String findBrokenRoundTrip(QuorvastineAudioProcessor& processor)
{
    auto& c = context();
    auto& mirror = *c.mirror;
    const auto chunk = stateOf(processor);
    // Most inputs are refused and leave the state as it was: the same state need not go round again.
    if (chunk == c.lastRoundTrip)
        return {};
    const auto text = unwrapStateChunk(chunk.getData(), (int)chunk.getSize());
    // A state that does not even parse is reported before the mirror tries to load it.
    if (!parseStateXml(text).isValid())
        return "the state the processor wrote does not load again";
    mirror.setStateInformation(chunk.getData(), (int)chunk.getSize());
    if (const auto broken = compareStates(chunk, stateOf(mirror), "host state"); broken.isNotEmpty())
        return broken;
    if (!sameTuning(mirror.getTuning(), processor.getTuning()))
        return "the tuning differs after a host state round trip";

    // The preset file, loaded into a processor that has another tuning and other partials.
    mirror.resetTuning();
    mirror.randomizeHarmonics();
    // savePreset can change currentPresetName, so it is restored straight away, also when saving
    // fails.
    const auto presetName = processor.currentPresetName;
    const auto saved = processor.savePreset(c.roundTripFile);
    processor.currentPresetName = presetName;
    if (!saved)
        return "the preset could not be written";
    juce::MemoryBlock file;
    c.roundTripFile.loadFileAsData(file);
    if (!parseStateXml(juce::String::createStringFromData(file.getData(), (int)file.getSize()), false)
             .isValid())
        return "the preset file the processor wrote does not load again";
    mirror.loadPreset(c.roundTripFile);
    // The reloaded state is compared with the host chunk, so the preset file must carry the same
    // state as the host chunk.
    if (const auto broken = compareStates(chunk, stateOf(mirror), "preset file"); broken.isNotEmpty())
        return broken;
    if (!sameTuning(mirror.getTuning(), processor.getTuning()))
        return "the tuning differs after a preset round trip";
    // Recorded only after both round trips pass, so a failing state is checked again next time.
    c.lastRoundTrip = chunk;
    return {};
}

juce::String findBrokenTuningInvariant(QuorvastineAudioProcessor& processor, const juce::Result& loaded,
                                       const Tuning& before)
{
    const auto tuning = processor.getTuning();
    if (loaded.failed())
    {
        const auto message = loaded.getErrorMessage();
        if (message.isEmpty())
            return "a refused tuning gives no reason";
        // A message longer than 300 characters counts as a violation, and only its first 300
        // characters are shown.
        if (message.length() > 300)
            return "a message of " + juce::String(message.length()) +
                   " characters: " + message.substring(0, 300);
        if (!sameTuning(tuning, before))
            return "a refused tuning changed the tuning: " + message;
        return {};
    }
    // Every one of Tuning::numNotes notes must be finite and between minFrequency and
    // maxFrequency.
    for (int note = 0; note < Tuning::numNotes; ++note)
    {
        const auto hz = tuning.getFrequency(note);
        if (!(std::isfinite(hz) && hz >= Tuning::minFrequency && hz <= Tuning::maxFrequency))
            return "note " + juce::String(note) + " sounds at " + juce::String(hz) + " Hz";
    }
    return {};
}

void abortIfBroken(const juce::String& broken)
{
    // std::abort ends the process with SIGABRT, which a fuzzer reports as a crash together with
    // the input that caused it.
    if (broken.isNotEmpty())
    {
        std::fprintf(stderr, "broken invariant: %s\n", broken.toRawUTF8());
        std::abort();
    }
}

void abortOnBrokenInvariant()
{
    abortIfBroken(findBrokenInvariant(fuzzProcessor()));
    // The round trip runs only when the simpler invariants hold, since a failing one has already
    // aborted.
    abortIfBroken(findBrokenRoundTrip(fuzzProcessor()));
}

} // namespace quorvastine::fuzz
