// quorvastine-factory-bank: writes the factory bank's preset files with the plug-in's own save path.
//
//   quorvastine-factory-bank <resources folder> [--only NAME]... [--target-rms DBFS]
//
// --target-rms is the bank's loudness, -60 to 0 dBFS (default -20). A bad option or value, a name that
// is no design's, or a design that fails its checks exits with code 2 and writes nothing.
//
// For each design (Designs.cpp) it builds a processor, sets the parameters by ID in their own units,
// loads the design's tuning, draws the partials' character from a generator seeded by the preset's
// name, and matches the loudness: it renders 20 s at 48 kHz in-process, skips the first 2 s, and
// moves "output_level" until the RMS of both channels together is the bank's target. Then it saves
// the preset (into a scratch folder) and checks that loading and saving it again gives the same bytes.
// Only when every selected design has passed are the files written, into
// <resources>/factory/<Category>/<Name>.qpst, and, after a full run, the presets of designs that are
// gone removed. resources/factory/categories.txt lists the categories in order.
#include "Designs.h"

#include "FactoryBank.h"
#include "PluginProcessor.h"

#include "DroneSynthEngine.h"
#include "NumberText.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <set>
#include <stdexcept>
#include <vector>

using namespace quorvastine::factory;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double renderSeconds = 20.0, skipSeconds = 2.0;

struct Figures
{
    double rmsDb = -200.0, peakDb = -200.0, balanceDb = 0.0;
};

// A reason the run stops: printed by main, which exits with code 2. Thrown rather than exiting on the
// spot, so that the scratch folder goes too.
struct Failure : std::runtime_error
{
    explicit Failure(const juce::String& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

[[noreturn]] void fail(const juce::String& message)
{
    throw Failure(message);
}

void setParameter(QuorvastineAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.parameters.getParameter(id));
    if (parameter == nullptr)
        fail("no parameter " + id);
    const auto range = parameter->getNormalisableRange();
    if (value < range.start || value > range.end)
        fail(id + " = " + juce::String(value) + " is outside its range");
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// The partials' character: every voice draws from a generator seeded by the preset's name (and the
// voice), so a design gives the same preset on every run and every machine.
void seedCharacter(QuorvastineAudioProcessor& processor, const Design& design)
{
    for (size_t voice = 0; voice < processor.engines.size(); ++voice)
    {
        juce::Random random(juce::String(design.name).hashCode64() + (juce::int64)voice * 7919);
        auto* engine = processor.engines[voice];
        for (int k = 0; k < DroneSynthEngine::maxPartials; ++k)
        {
            auto& partial = engine->getPartial(k);
            const auto& c = design.character;
            const auto rate = partial.modulationRange.convertFrom0to1(random.nextFloat()) * c.rateScale;
            auto amplitude = c.floor + (1.0f - c.floor) * random.nextFloat();
            amplitude *= std::pow((float)(k + 1), -c.tilt);
            if ((k + 1) % 2 == 0)
                amplitude *= c.evenScale;
            partial.setModulationRate(partial.modulationRange.snapToLegalValue(
                juce::jlimit(partial.modulationRange.start, partial.modulationRange.end, rate)));
            partial.setAmplitude(amplitude);
        }
    }
}

// The gain staging the loudness match settles on: the output level first; a sound still too quiet at
// the output's top raises its mixer levels together (keeping their balance, none above 0 dB), and
// then its drive.
struct Staging
{
    float output = 0.0f, mixTrim = 0.0f, driveBoost = 0.0f;
};

const juce::StringArray mixLevels{"level_0", "level_1", "level_2", "sub_level", "noise_level"};

float designValue(const Design& design, const juce::String& id, float fallback)
{
    for (const auto& [settingId, value] : design.settings)
        if (id == settingId)
            return value;
    return fallback;
}

float loudestMixLevel(const Design& design)
{
    float loudest = -70.0f;
    for (const auto& id : mixLevels)
        loudest = std::max(loudest, designValue(design, id, id == "noise_level" ? -70.0f : -6.0f));
    return loudest;
}

std::unique_ptr<QuorvastineAudioProcessor> build(const Design& design, const juce::File& tunings,
                                                 const Staging& staging)
{
    auto processor = std::make_unique<QuorvastineAudioProcessor>();
    for (const auto& [id, value] : design.settings)
        setParameter(*processor, id, value);
    for (const auto& id : mixLevels)
    {
        // Channels at the bottom of their range stay off.
        const auto level = processor->parameters.getRawParameterValue(id)->load();
        if (level > -70.0f)
            setParameter(*processor, id,
                         std::round(juce::jlimit(-70.0f, 0.0f, level + staging.mixTrim) * 10.0f) / 10.0f);
    }
    setParameter(*processor, "drive",
                 juce::jlimit(0.0f, 24.0f, designValue(design, "drive", 0.0f) + staging.driveBoost));
    setParameter(*processor, "output_level", staging.output);
    if (design.scale != nullptr)
    {
        const auto result = processor->loadTuning(
            tunings.getChildFile(design.scale),
            design.mapping != nullptr ? tunings.getChildFile(design.mapping) : juce::File());
        if (result.failed())
            fail(juce::String(design.name) + ": " + result.getErrorMessage());
    }
    seedCharacter(*processor, design);
    return processor;
}

Figures measure(QuorvastineAudioProcessor& processor)
{
    processor.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto total = (juce::int64)(renderSeconds * sampleRate),
               skip = (juce::int64)(skipSeconds * sampleRate);
    double sums[2] = {0.0, 0.0};
    float peak = 0.0f;
    juce::int64 counted = 0;
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        if (done < skip)
            continue;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* samples = buffer.getReadPointer(ch);
            for (int i = 0; i < blockSize; ++i)
            {
                sums[ch] += (double)samples[i] * samples[i];
                peak = std::max(peak, std::abs(samples[i]));
            }
        }
        counted += blockSize;
    }
    processor.releaseResources();
    Figures figures;
    figures.rmsDb = 10.0 * std::log10((sums[0] + sums[1]) / (2.0 * (double)counted) + 1.0e-30);
    figures.peakDb = 20.0 * std::log10(peak + 1.0e-30);
    figures.balanceDb = 10.0 * std::log10((sums[0] + 1.0e-30) / (sums[1] + 1.0e-30));
    return figures;
}

// The preset's bytes as the plug-in writes them.
juce::MemoryBlock save(QuorvastineAudioProcessor& processor, const juce::File& file)
{
    if (!processor.savePreset(file))
        fail("cannot write " + file.getFullPathName());
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        fail("cannot read back " + file.getFullPathName());
    return bytes;
}

// Writes the bytes beside the target first and moves them into place, so that a file is never left
// half-written.
void writeFile(const juce::File& target, const juce::MemoryBlock& bytes)
{
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk() || !stream.write(bytes.getData(), bytes.getSize()))
            fail("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
        stream.flush();
        if (stream.getStatus().failed())
            fail("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        fail("cannot move " + target.getFullPathName() + " into place");
}

// A folder of the system's temporary folder for the run's own saves, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("quorvastine-factory-bank", ""))
    {
        if (!folder.createDirectory())
            fail("cannot make the scratch folder " + folder.getFullPathName());
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File folder;
};

// The preset's bytes loaded into a fresh processor as the plug-in loads a factory preset (the reader
// and restore path of a preset file), and saved again. Fails when they do not load.
juce::MemoryBlock reloadAndSave(const Design& design, const juce::MemoryBlock& bytes, const juce::File& file)
{
    QuorvastineAudioProcessor reloaded;
    const quorvastine::FactoryPreset preset{design.category, design.name,
                                            static_cast<const char*>(bytes.getData()), (int)bytes.getSize()};
    if (!reloaded.loadFactoryPreset(preset))
        fail(juce::String(design.name) + ": the saved preset does not load back");
    return save(reloaded, file);
}

// --target-rms: the whole text a finite number (read the same in every locale), from -60 to 0 dBFS.
double parseTargetRms(const juce::String& text)
{
    double value = 0.0;
    if (!parseNumberText(text, value) || !std::isfinite(value))
        fail("--target-rms expects a number of dBFS, not \"" + text + "\"");
    if (value < -60.0 || value > 0.0)
        fail("--target-rms must be from -60 to 0 dBFS, not " + text);
    return value;
}

// A design that has passed: its preset's bytes, as the plug-in saved them.
struct Checked
{
    const Design* design;
    juce::MemoryBlock bytes;
};

// Matches the design's loudness, saves it into the scratch folder and checks that it loads back to
// the same bytes. Prints the figures of the preset it returns.
Checked check(const Design& design, const juce::File& tunings, const juce::File& scratch, double targetRms)
{
    // Loudness: output_level moves by the distance to the target; the soft clipper makes it slightly
    // non-linear, so a few rounds. When they run out, the staging they end on is measured too, so that
    // the figures printed are those of the preset saved.
    constexpr int matchRounds = 8;
    Staging staging;
    Figures figures;
    for (int round = 0;; ++round)
    {
        auto processor = build(design, tunings, staging);
        figures = measure(*processor);
        const auto error = (float)(targetRms - figures.rmsDb);
        if (std::abs(error) < 0.1f || round == matchRounds)
            break;
        auto output = staging.output + error;
        if (output > 6.0f)
        {
            auto excess = output - 6.0f;
            output = 6.0f;
            const auto headroom = -loudestMixLevel(design) - staging.mixTrim;
            const auto trim = std::min(excess, std::max(0.0f, headroom));
            staging.mixTrim += trim;
            staging.driveBoost += excess - trim;
        }
        staging.output = std::round(juce::jlimit(-70.0f, 6.0f, output) * 1000.0f) / 1000.0f;
    }

    const auto file = scratch.getChildFile(juce::String(design.name) + ".qpst");
    auto processor = build(design, tunings, staging);
    auto written = save(*processor, file);

    // What a user gets back: loaded and saved again, the same bytes. If the first save is not yet
    // that fixed point (a value that settles on reading), the second one is kept; a preset that
    // does not load, or has not settled after two rounds, fails the run.
    bool settled = false;
    for (int round = 0; round < 2 && !settled; ++round)
    {
        const auto again = reloadAndSave(design, written, file);
        settled = again == written;
        written = again;
    }
    if (!settled)
        fail(juce::String(design.name) + ": loading and saving the preset again still changes its bytes");

    std::cout << juce::String(design.category).paddedRight(' ', 11)
              << juce::String(design.name).paddedRight(' ', 20) << " output "
              << juce::String(staging.output, 2).paddedLeft(' ', 7) << " dB   RMS "
              << juce::String(figures.rmsDb, 2) << "   peak " << juce::String(figures.peakDb, 2) << "   L/R "
              << juce::String(figures.balanceDb, 2) << "   mix +" << juce::String(staging.mixTrim, 1)
              << " dB, drive +" << juce::String(staging.driveBoost, 1) << " dB"
              << (std::abs(figures.rmsDb - targetRms) > 0.5 ? "   (not matched)" : "") << std::endl;
    return {&design, std::move(written)};
}

int run(int argc, char* argv[])
{
    juce::File resources;
    std::set<juce::String> only;
    double targetRms = -20.0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if ((arg == "--only" || arg == "--target-rms") && i + 1 == argc)
            fail(arg + " is missing its value");
        if (arg == "--only")
            only.insert(argv[++i]);
        else if (arg == "--target-rms")
            targetRms = parseTargetRms(argv[++i]);
        else if (resources == juce::File() && !arg.startsWith("-"))
            resources = juce::File::getCurrentWorkingDirectory().getChildFile(arg);
        else
            fail("usage: quorvastine-factory-bank <resources folder> [--only NAME]... [--target-rms DBFS]");
    }
    if (!resources.getChildFile("tunings").isDirectory())
        fail("no tunings folder in " + resources.getFullPathName());
    const auto tunings = resources.getChildFile("tunings");
    const auto factory = resources.getChildFile("factory");

    const auto bank = designs();
    std::set<juce::String> names;
    for (const auto& design : bank)
    {
        if (!names.insert(juce::String(design.name).toLowerCase()).second)
            fail(juce::String("the name ") + design.name + " is used twice; names are unique in the bank");
        if (std::find_if(categories.begin(), categories.end(),
                         [&design](const char* c)
                         { return juce::String(c) == design.category; }) == categories.end())
            fail(juce::String(design.name) + " is in an unknown category " + design.category);
    }
    for (const auto& name : only)
        if (std::none_of(bank.begin(), bank.end(), [&name](const Design& d) { return name == d.name; }))
            fail("--only \"" + name + "\": no design of that name in tools/factory-bank/Designs.cpp");

    // Every selected design is checked before anything is written: a design that fails leaves the
    // bank as it was.
    std::vector<Checked> checked;
    {
        const ScratchFolder scratch;
        for (const auto& design : bank)
            if (only.empty() || only.count(design.name) > 0)
                checked.push_back(check(design, tunings, scratch.folder, targetRms));
    }

    if (!factory.createDirectory())
        fail("cannot make the folder " + factory.getFullPathName());
    juce::StringArray categoryLines;
    for (const auto* category : categories)
        categoryLines.add(category);
    const auto categoryText = categoryLines.joinIntoString("\r\n") + "\r\n";
    writeFile(factory.getChildFile("categories.txt"),
              juce::MemoryBlock(categoryText.toRawUTF8(), categoryText.getNumBytesAsUTF8()));

    int unchanged = 0;
    juce::Array<juce::File> presetFiles;
    for (const auto& [design, bytes] : checked)
    {
        const auto folder = factory.getChildFile(design->category);
        if (!folder.createDirectory())
            fail("cannot make the folder " + folder.getFullPathName());
        const auto file = folder.getChildFile(juce::String(design->name) + ".qpst");
        presetFiles.add(file);
        juce::MemoryBlock existing;
        if (file.existsAsFile() && file.loadFileAsData(existing) && existing == bytes)
            ++unchanged;
        else
            writeFile(file, bytes);
    }

    // A full run replaces the bank: presets of designs that are gone go too.
    int removed = 0;
    if (only.empty())
        for (const auto& stale : factory.findChildFiles(juce::File::findFiles, true, "*.qpst"))
            if (!presetFiles.contains(stale))
            {
                if (!stale.deleteFile())
                    fail("cannot remove the stale preset " + stale.getFullPathName());
                std::cout << "Removed " << stale.getFullPathName() << "\n";
                ++removed;
            }

    std::cout << checked.size() << " presets checked: " << (presetFiles.size() - unchanged) << " written, "
              << unchanged << " unchanged, " << removed << " stale removed, in " << factory.getFullPathName()
              << "\n";
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        return run(argc, argv);
    }
    catch (const Failure& e)
    {
        std::cerr << "quorvastine-factory-bank: " << e.what() << "\n";
        return 2;
    }
}
