// quorvastine-render: renders the Quorvastine VST3 plug-in to a WAV file, loading it as a host
// does, so that what it writes is what a DAW would play.

#include "Analysis.h"
#include "Parameters.h"
#include "PluginHost.h"
#include "PngFile.h"
#include "RenderOptions.h"
#include "TuningState.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

using namespace quorvastine::render;

namespace
{
volatile std::sig_atomic_t interrupted = 0;

// Only raises the flag. The render loop polls it once per block and returns normally, so the
// hidden temporary file is removed by its destructor rather than left behind.
extern "C" void onInterrupt(int)
{
    interrupted = 1;
}

constexpr int exitUsage = 2;
// Follows the shell convention of 128 plus the signal number; SIGINT is 2.
constexpr int exitInterrupted = 130;

// Prints a linear gain in dB to one decimal, e.g. 0.5 gives "-6.0". The negated test also catches
// NaN, so zero, negative and NaN all print "-inf". The -1000 floor passed to JUCE is never reached
// because only positive, finite gains get this far.
juce::String formatDb(double gain)
{
    if (!(gain > 0.0))
        return "-inf";
    if (!std::isfinite(gain))
        return "+inf";
    return juce::String(juce::Decibels::gainToDecibels(gain, -1000.0), 1);
}

// Stereo is labelled L/R; any other count is numbered from one, e.g. mono gives "ch1" and four
// channels "ch1".."ch4".
juce::String channelName(int channel, int numChannels)
{
    if (numChannels == 2)
        return channel == 0 ? "L" : "R";
    return "ch" + juce::String(channel + 1);
}

// Refuses, before any rendering, an output that could not be written in the end.
void checkWritable(const juce::File& file, const juce::String& what)
{
    const auto path = file.getFullPathName();
    const auto folder = file.getParentDirectory();
    if (file.isDirectory())
        throw UsageError("cannot write " + what + " " + path + ": it is a folder");
    // Checked before permissions, so a missing folder gets its own message instead of "permission
    // denied".
    if (!folder.isDirectory())
        throw UsageError("cannot write " + what + " " + path + ": the folder " + folder.getFullPathName() +
                         " does not exist");
    // A file that does not exist yet only needs a writable folder; an existing one must also be
    // writable itself.
    if (!folder.hasWriteAccess() || (file.exists() && !file.hasWriteAccess()))
        throw UsageError("cannot write " + what + " " + path + ": permission denied");
}

// Draws a one-line bar on stderr that is redrawn in place with a carriage return. It is inert when
// disabled, so callers can call update and clear unconditionally.
class ProgressBar
{
public:
    ProgressBar(double totalSeconds, bool enabled)
        : total(totalSeconds)
        , shown(enabled)
    {
    }

    void update(double doneSeconds)
    {
        if (!shown)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Redraws at most every 100 ms, but always draws once the end is reached so the bar
        // finishes at 100%. lastDraw starts at -1000 so the first call always draws.
        if (now - lastDraw < 100.0 && doneSeconds < total)
            return;
        lastDraw = now;

        constexpr int width = 30;
        // E.g. 2.5 of 10 s gives fraction 0.25, 7 of 30 cells filled (7.5 truncated) and "25%".
        // The clamp keeps overshoot from drawing past the bar.
        const double fraction = juce::jlimit(0.0, 1.0, doneSeconds / total);
        const int filled = (int)(fraction * width);
        juce::String bar = "\rRendering [" + juce::String::repeatedString("#", filled) +
                           juce::String::repeatedString("-", width - filled) + "] " +
                           juce::String((int)(fraction * 100.0)).paddedLeft(' ', 3) + "%  " +
                           juce::String(doneSeconds, 1) + " / " + juce::String(total, 1) + " s";
        std::fputs(bar.toRawUTF8(), stderr);
        std::fflush(stderr);
    }

    void clear()
    {
        if (!shown)
            return;
        // Returns to the line start and erases to its end, so the summary that follows is not
        // printed over the remains of the bar.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    double total;
    bool shown;
    double lastDraw = -1000.0;
};

// The name of the tuning a preset carries, or empty when it carries none. The plug-in ignores a
// tuning element that does not form a valid tuning and plays in 12-TET; the user hears of it here.
juce::String presetTuningName(const juce::XmlElement& preset, const juce::File& file)
{
    const auto* element = preset.getChildByName(quorvastine::tuningStateType.toString());
    if (element == nullptr)
        return {};
    Tuning tuning;
    // Reads into a scratch Tuning only to validate it and get its name. A failure is a warning,
    // not an error, matching the plug-in falling back to 12-TET.
    const auto read = quorvastine::readTuningState(juce::ValueTree::fromXml(*element), tuning);
    if (read.failed())
    {
        std::cerr << "warning: the tuning of the preset " << file.getFullPathName()
                  << " is not valid and is ignored; rendering in 12-TET: " << read.getErrorMessage() << "\n";
        return {};
    }
    return tuning.getName();
}

int run(const juce::StringArray& args)
{
    // Order matters: cheap checks (preset, tuning, output paths) run before the plug-in is loaded,
    // then state is applied before prepareToPlay, then the render loop runs, and the summary is
    // printed last.
    const auto options = parseCommandLine(args);
    if (options.help)
    {
        std::cout << usageText();
        return 0;
    }

    if (options.listPresets)
    {
        std::cout << describeFactoryPresets();
        // --list-presets on its own exits here; combined with an output or --list-params it
        // continues after a blank separator line.
        if (options.output == juce::File() && !options.listParams)
            return 0;
        std::cout << "\n";
    }

    // Everything that can be checked without the plug-in, first.
    std::unique_ptr<juce::XmlElement> preset;
    if (options.preset != juce::File())
        preset = readPresetOrFactory(options.presetName, options.preset);

    // A tuning replaces the preset's. It reaches the plug-in as a host restores it: as part of the
    // state chunk, alone when there is no preset (a state that names no parameter changes none).
    juce::String tuningName;
    if (options.scale != juce::File())
    {
        Tuning tuning;
        const auto loaded = Tuning::fromFiles(options.scale, options.mapping, tuning);
        if (loaded.failed())
            throw UsageError("bad tuning: " + loaded.getErrorMessage());
        tuningName = tuning.getName();
        // With no preset, a bare root element carries just the tuning. Since it names no
        // parameters, applying it leaves the parameters at their defaults.
        if (preset == nullptr)
            preset = std::make_unique<juce::XmlElement>("Quorvastine");
        // Any tuning the preset already had is removed first, so the element sent holds at most
        // the one from --scl/--kbm.
        preset->deleteAllChildElementsWithTagName(quorvastine::tuningStateType.toString());
        if (auto element = quorvastine::createTuningState(tuning).createXml())
            preset->addChildElement(element.release());
    }
    else if (preset != nullptr)
        tuningName = presetTuningName(*preset, options.preset);

    // Without an output file the run can only be a listing, so no writability check or rendering
    // happens.
    const bool rendering = options.output != juce::File();
    if (rendering)
        checkWritable(options.output, "output");
    if (options.spectrogram != juce::File())
        checkWritable(options.spectrogram, "spectrogram");

    const auto bundle = options.plugin != juce::File() ? options.plugin : defaultPluginBundle();
    HostedPlugin plugin(bundle, options.sampleRate, options.blockSize);
    auto& instance = plugin.getInstance();

    // A listing-only run does not demand the full parameter set; anything that sets or renders
    // does.
    if (rendering || preset != nullptr || !options.settings.empty())
        plugin.requireAllParameters();

    // The preset's state, then the single settings, all before the plug-in is prepared: it
    // starts from them rather than gliding towards them.
    if (preset != nullptr)
    {
        const auto ignored = plugin.applyPresetState(*preset);
        if (ignored > 0)
            std::cerr << "warning: the plug-in did not take " << ignored
                      << " of the preset's parameter values; it may not restore state\n";
    }
    for (const auto& setting : options.settings)
        plugin.setParameter(setting);

    if (options.listParams)
    {
        std::cout << plugin.getDescription().name << " " << plugin.getDescription().version << " ("
                  << bundle.getFullPathName() << ")\n"
                  << plugin.describeParameters();
        if (!rendering)
            return 0;
        std::cout << "\n";
    }

    // Taken after preset and settings are applied and before prepareToPlay. A count of zero or
    // less is refused, since there would be nothing to write.
    const int numChannels = instance.getTotalNumOutputChannels();
    if (numChannels <= 0)
        throw UsageError("the plug-in " + bundle.getFullPathName() + " has no audio outputs");

    // E.g. 10 s at 48000 Hz gives 480000 samples; 0.00001 s rounds to 0 and is refused.
    const auto totalSamples = (juce::int64)std::llround(options.seconds * options.sampleRate);
    if (totalSamples < 1)
        throw UsageError("--seconds is too short for a single sample");

    // The audio goes to a hidden temporary file beside the output, renamed into place when
    // complete; an error or an interruption deletes it.
    juce::TemporaryFile temporary(options.output, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        // The stream stays owned by the unique_ptr until the writer exists. If createWriterFor
        // fails, it is still deleted when the exception leaves this scope.
        auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
        if (!stream->openedOk())
            throw UsageError("cannot write output " + options.output.getFullPathName() + ": " +
                             stream->getStatus().getErrorMessage());
        juce::WavAudioFormat wav;
        writer.reset(wav.createWriterFor(stream.get(), options.sampleRate, (unsigned int)numChannels,
                                         bitsPerSample(options.format), {}, 0));
        if (writer == nullptr)
            throw UsageError("cannot write " + describeFormat(options.format) + " WAV with " +
                             juce::String(numChannels) + " channels at " + juce::String(options.sampleRate) +
                             " Hz");
        stream.release(); // the writer owns it now
    }

    // processBlock works in place, so the buffer must also have room for any input channels the
    // plug-in declares beyond its outputs.
    const int channelsInBuffer = std::max(numChannels, instance.getTotalNumInputChannels());
    juce::AudioBuffer<float> buffer(channelsInBuffer, options.blockSize);
    juce::MidiBuffer midi;
    LevelMeter meter(numChannels);
    SpectrumAnalyser analyser(options.sampleRate, totalSamples, options.spectrogram != juce::File());
    // Shown only for renders longer than 2 s and only when stderr is a terminal, so redirected
    // logs get no carriage-return noise.
    ProgressBar progress(options.seconds, options.seconds > 2.0 && isatty(STDERR_FILENO));

    // Installed only now, so an interrupt during loading or checks still ends the process the
    // default way.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    instance.prepareToPlay(options.sampleRate, options.blockSize);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 done = 0; done < totalSamples;)
    {
        // Returning destroys writer before temporary (reverse declaration order): the stream is
        // closed, then the hidden file is deleted. The target file is never touched.
        if (interrupted)
        {
            progress.clear();
            instance.releaseResources();
            std::cerr << "interrupted; no output written\n";
            return exitInterrupted;
        }

        // The last block may be short, e.g. 480000 samples in 512-sample blocks are 937 full
        // blocks plus one of 256.
        const int numSamples = (int)std::min<juce::int64>(options.blockSize, totalSamples - done);
        // A view onto buffer's memory with this block's length. It is cleared each time, so the
        // plug-in never sees the previous block's output as input.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), channelsInBuffer, numSamples);
        block.clear();

        midi.clear();
        // One note-on, velocity 100 on MIDI channel 1, at the first sample of the render. No
        // note-off is sent, so the note is held to the end.
        if (done == 0 && options.note >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, options.note, (juce::uint8)100), 0);

        instance.processBlock(block, midi);

        // Only the first numChannels channels are metered, analysed and written; any extra input
        // channels are ignored.
        juce::AudioBuffer<float> outputs(block.getArrayOfWritePointers(), numChannels, numSamples);
        meter.add(outputs, numSamples);
        analyser.add(outputs, numSamples);
        if (!writer->writeFromAudioSampleBuffer(outputs, 0, numSamples))
            throw UsageError("cannot write output " + options.output.getFullPathName() + ": write failed");

        done += numSamples;
        progress.update((double)done / options.sampleRate);
    }

    // Timing stops before releaseResources, so it covers processing and writing only.
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    instance.releaseResources();
    progress.clear();
    analyser.finish();

    writer.reset(); // completes the header and closes the file
    // Only after this succeeds does the output path hold the new render; before it, any earlier
    // file there is untouched.
    if (!temporary.overwriteTargetFileWithTemporary())
        throw UsageError("cannot move the render into place at " + options.output.getFullPathName());

    const auto peakHz = analyser.getStrongestPeakHz();
    std::cout << "Wrote " << options.output.getFullPathName() << "\n"
              << "  " << juce::String(options.seconds, 3) << " s, " << (int)options.sampleRate << " Hz, "
              << numChannels << (numChannels == 1 ? " channel, " : " channels, ")
              << describeFormat(options.format) << "\n";
    // Reports each --set as the plug-in now reads it back, showing what it actually took rather
    // than what was typed.
    for (const auto& setting : options.settings)
        if (auto* parameter = plugin.getParameter(setting.index))
            std::cout << "  " << quorvastine::parameterTable[(size_t)setting.index].id << " = "
                      << parameter->getCurrentValueAsText() << "\n";

    if (tuningName.isNotEmpty())
        std::cout << "  tuning: " << tuningName << "\n";

    // The two strings line up column by column because every value is padded to six characters.
    juce::String peaks = "  peak:", levels = "  RMS: ";
    for (int ch = 0; ch < numChannels; ++ch)
    {
        peaks << "  " << channelName(ch, numChannels) << " " << formatDb(meter.getPeak(ch)).paddedLeft(' ', 6)
              << " dBFS";
        levels << "  " << channelName(ch, numChannels) << " " << formatDb(meter.getRms(ch)).paddedLeft(' ', 6)
               << " dBFS";
    }
    std::cout << peaks << "\n" << levels << "\n";
    std::cout << "  strongest spectral peak: "
              << (peakHz > 0.0 ? juce::String(peakHz, 1) + " Hz" : juce::String("none (silent)")) << "\n";
    // E.g. 10 s rendered in 0.5 s prints "20.0 x real time". The 1e-6 floor keeps a near-zero
    // elapsed time from dividing by zero.
    std::cout << "  rendered in " << juce::String(elapsedSeconds, 2) << " s ("
              << juce::String(options.seconds / std::max(elapsedSeconds, 1.0e-6), 1) << " x real time)\n";

    if (options.spectrogram != juce::File())
    {
        const auto title = options.output.getFileName() + "  -  " + juce::String((int)options.sampleRate) +
                           " Hz, " + juce::String(options.seconds, 1) + " s";
        // Written after the WAV, so a failure here still leaves the audio in place.
        writePng(analyser.createSpectrogram(title), options.spectrogram, "spectrogram");
        std::cout << "Wrote " << options.spectrogram.getFullPathName() << " (spectrogram)\n";
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    // runTool turns a UsageError into exit code 2 and any other exception into code 1; run's own
    // return value passes through.
    return quorvastine::render::runTool("quorvastine-render", argc, argv, run);
}
