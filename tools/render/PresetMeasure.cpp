/*
 * Loads a fresh plug-in instance, restores a preset into it and renders it block by block with
 * cleared buffers and no MIDI, measuring only the samples after the skipped start. Running sums
 * per channel give RMS, mean and peak. One analyser per channel gives the four low octave-band
 * levels, and an analyser fed both channels gives the twelfth-octave log spectrum and the optional
 * spectrogram. The saved state is read once, right after the preset is applied and before any
 * audio is played. spectrumCorrelation compares two such log spectra.
 */
#include "PresetMeasure.h"

#include "PluginHost.h"

#include <cmath>

namespace quorvastine::render
{

namespace
{
double powerDb(double power)
{
    // The tiny offset keeps log10 away from zero: a power of 0 gives -300 dB instead of minus
    // infinity.
    return 10.0 * std::log10(power + 1.0e-30);
}

// Sums the bins whose frequency k * binWidth lies in the half-open range [low, high), so adjacent
// bands never count the same bin twice.
double bandPower(const std::vector<double>& spectrum, double binWidth, double low, double high)
{
    double sum = 0.0;
    for (size_t k = 0; k < spectrum.size(); ++k)
    {
        const auto hz = (double)k * binWidth;
        if (hz >= low && hz < high)
            sum += spectrum[k];
    }
    return sum;
}

// The state the hosted plug-in would hand a host now, unwrapped from JUCE's VST3 host chunk and
// written as the plug-in writes a preset file.
juce::String savedStateOf(juce::AudioPluginInstance& instance)
{
    // Undoes both layers that applyPresetState builds: the host's binary XML, then the base-64
    // IComponent child, then the plug-in's own binary XML. Any step that fails returns an empty
    // string.
    juce::MemoryBlock hostChunk;
    instance.getStateInformation(hostChunk);
    const auto hostState =
        juce::AudioProcessor::getXmlFromBinary(hostChunk.getData(), (int)hostChunk.getSize());
    if (hostState == nullptr)
        return {};
    const auto* component = hostState->getChildByName("IComponent");
    if (component == nullptr)
        return {};
    juce::MemoryBlock chunk;
    if (!chunk.fromBase64Encoding(component->getAllSubText()))
        return {};
    const auto state = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int)chunk.getSize());
    if (state == nullptr)
        return {};
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    return state->toString(format);
}
} // namespace

double PresetMeasurement::rmsDb() const
{
    // Averages the two channels' mean squares: RMS 0.5 and 0 give a power of 0.125, about -9.03
    // dB.
    return powerDb((rms[0] * rms[0] + rms[1] * rms[1]) * 0.5);
}

double PresetMeasurement::balanceDb() const
{
    // With left RMS 0.5 and right RMS 0.25 this is about +6.02 dB; a positive value means the left
    // channel is louder.
    return powerDb(rms[0] * rms[0]) - powerDb(rms[1] * rms[1]);
}

PresetMeasurement measurePreset(const juce::File& bundle, const juce::XmlElement& preset,
                                const MeasureSettings& settings)
{
    HostedPlugin plugin(bundle, settings.sampleRate, settings.blockSize);
    plugin.requireAllParameters();
    auto& instance = plugin.getInstance();
    plugin.applyPresetState(preset);

    PresetMeasurement result;
    result.savedState = savedStateOf(instance);

    // In samples: 20 s at 48 kHz is 960000 in all, with 96000 skipped, so each analyser is sized
    // for 864000 samples.
    const auto total = (juce::int64)std::llround(settings.seconds * settings.sampleRate);
    const auto skip = (juce::int64)std::llround(settings.skipSeconds * settings.sampleRate);
    result.analyser =
        std::make_unique<SpectrumAnalyser>(settings.sampleRate, total - skip, settings.keepSpectrogram);
    std::array<std::unique_ptr<SpectrumAnalyser>, 2> channelAnalysers;
    for (auto& analyser : channelAnalysers)
        analyser = std::make_unique<SpectrumAnalyser>(settings.sampleRate, total - skip, false);

    // At least two channels, because channels 0 and 1 are always read below. The buffer grows if
    // the plug-in uses more inputs or outputs, since processBlock works on all of them.
    const int channelsInBuffer =
        std::max({2, instance.getTotalNumOutputChannels(), instance.getTotalNumInputChannels()});
    juce::AudioBuffer<float> buffer(channelsInBuffer, settings.blockSize);
    juce::MidiBuffer midi;
    std::array<double, 2> sums{}, squares{};
    juce::int64 counted = 0;

    instance.prepareToPlay(settings.sampleRate, settings.blockSize);
    for (juce::int64 done = 0; done < total;)
    {
        const int numSamples = (int)std::min<juce::int64>(settings.blockSize, total - done);
        // A view over the same memory, cut to numSamples so that the last block stops exactly at
        // total.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), channelsInBuffer, numSamples);
        block.clear();
        midi.clear();
        instance.processBlock(block, midi);

        // Only the part after the skipped start counts.
        const auto from = (int)juce::jlimit<juce::int64>(0, numSamples, skip - done);
        done += numSamples;
        if (from >= numSamples)
            continue;
        const int length = numSamples - from;
        std::array<float*, 2> channels{block.getWritePointer(0, from), block.getWritePointer(1, from)};
        juce::AudioBuffer<float> stereo(channels.data(), 2, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto x = channels[(size_t)ch][i];
                // Non-finite samples set the flag and stay out of the sums and the peak, but they
                // still reach the analysers.
                if (!std::isfinite(x))
                {
                    result.finite = false;
                    continue;
                }
                sums[(size_t)ch] += x;
                squares[(size_t)ch] += (double)x * x;
                result.peak = std::max(result.peak, std::abs(x));
            }
            juce::AudioBuffer<float> one(&channels[(size_t)ch], 1, length);
            channelAnalysers[(size_t)ch]->add(one, length);
        }
        result.analyser->add(stereo, length);
        counted += length;
    }
    instance.releaseResources();

    result.analyser->finish();
    for (int ch = 0; ch < 2; ++ch)
    {
        // If skip is at least total, nothing is counted; dividing by 1 instead of 0 then gives an
        // RMS and mean of 0.
        const auto n = (double)std::max<juce::int64>(counted, 1);
        result.rms[(size_t)ch] = std::sqrt(squares[(size_t)ch] / n);
        result.mean[(size_t)ch] = sums[(size_t)ch] / n;

        auto& analyser = *channelAnalysers[(size_t)ch];
        analyser.finish();
        const auto spectrum = analyser.getAverageSpectrum();
        for (size_t b = 0; b + 1 < PresetMeasurement::bandEdges.size(); ++b)
            result.bandDb[(size_t)ch][b] =
                powerDb(bandPower(spectrum, analyser.getBinWidth(), PresetMeasurement::bandEdges[b],
                                  PresetMeasurement::bandEdges[b + 1]));
    }

    const auto spectrum = result.analyser->getAverageSpectrum();
    // Twelfth-octave steps from 20 Hz while low stays below 20 kHz: 120 bands, the last ending
    // near 20480 Hz.
    for (double low = 20.0; low < 20000.0; low *= std::pow(2.0, 1.0 / 12.0))
    {
        const auto high = low * std::pow(2.0, 1.0 / 12.0);
        // Bands narrower than a bin take the bin they fall in.
        auto power = bandPower(spectrum, result.analyser->getBinWidth(), low, high);
        if (power <= 0.0)
            power =
                spectrum[std::min(spectrum.size() - 1,
                                  (size_t)std::lround(0.5 * (low + high) / result.analyser->getBinWidth()))];
        // Floored at -160 dB, so silent bands do not fall to the -300 dB of powerDb(0).
        result.logSpectrumDb.push_back(std::max(powerDb(power), -160.0));
    }
    return result;
}

// Pearson correlation over the first n entries the two spectra share. It is 0 when there are fewer
// than two entries or when either spectrum is flat; for example {0, 1, 2} against {0, 2, 4} gives
// 1.
double spectrumCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n = std::min(a.size(), b.size());
    if (n < 2)
        return 0.0;
    double meanA = 0.0, meanB = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= (double)n;
    meanB /= (double)n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace quorvastine::render
