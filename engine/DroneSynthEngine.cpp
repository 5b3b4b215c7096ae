/*
 * Renders one additive voice into an audio buffer and keeps its partials' tuning and saved
 * modulation state. Each block clears the buffer, binds the first active partials that pass
 * isBelowNyquist to the bank when it is unbound or the active count changed, renders them into
 * channel 0, stores each one's peak in partialLevels, scales by the bus gain and copies channel 0
 * to the other channels. setNote and prepareToPlay unbind the bank, so the next block binds again.
 * The modulation state is stored as one amplitude and one rate property per partial, and is read
 * back through readFiniteNumber.
 */
#include "DroneSynthEngine.h"

#include "NumberText.h"

#include <cmath>

namespace
{
const juce::String ampPrefix("partial_amp_");
const juce::String ratePrefix("partial_mod_rate_");
} // namespace

// Numeric and bool vars are converted directly and strings go through parseNumberText; any other
// kind fails. A non-finite number also fails, and on any failure result keeps its old value.
bool readFiniteNumber(const juce::var& value, double& result)
{
    double number = 0.0;
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        number = (double)value;
    else if (!value.isString() || !parseNumberText(value.toString(), number))
        return false;
    if (!std::isfinite(number))
        return false;
    result = number;
    return true;
}

// Every partial counts its changes on the engine's one shared counter, and gets its own random
// draw from the same generator.
DroneSynthEngine::DroneSynthEngine()
{
    for (auto& level : partialLevels)
        level.store(0.0f, std::memory_order_relaxed);
    for (auto& partial : partials)
    {
        partial.shareChangeCounter(partialChanges);
        partial.randomize(random);
    }
}

void DroneSynthEngine::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // Unbound first, so the first block after preparation binds afresh.
    bank.unbind();
    for (auto& partial : partials)
        partial.prepareToPlay(samplesPerBlockExpected, sampleRate);
    for (auto& level : partialLevels)
        level.store(0.0f, std::memory_order_relaxed);
}

void DroneSynthEngine::bindSoundingPartials(int active)
{
    // Only the partials below half the sample rate render; the others stay silent and stand still.
    bank.unbind();
    std::array<DronePartial*, maxPartials> sounding;
    numSounding = numSilent = 0;
    // soundingIndex maps bank slot k to its partial index, which is how rendered peaks find their
    // level. Silent partials are zeroed here because the bank never reports them.
    for (int i = 0; i < active; ++i)
    {
        auto& partial = partials[(size_t)i];
        if (partial.isBelowNyquist())
        {
            sounding[(size_t)numSounding] = &partial;
            soundingIndex[(size_t)numSounding++] = i;
        }
        else
        {
            silentIndex[(size_t)numSilent++] = i;
            partialLevels[(size_t)i].store(0.0f, std::memory_order_relaxed);
        }
    }
    bank.bind(sounding.data(), numSounding);
    boundActive = active;
}

void DroneSynthEngine::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    const auto start = info.startSample;
    const auto n = info.numSamples;
    for (int c = 0; c < out.getNumChannels(); ++c)
        out.clear(c, start, n);

    // numPartials is clamped to 4..32, and the gain averages the active partials: 16 active gives
    // 1/16 = 0.0625.
    const auto active = juce::jlimit(minPartials, maxPartials, numPartials);
    const auto busGain = 1.0f / (float)active;

    // Covers both an empty range and a buffer with no channels.
    if (n <= 0 || out.getNumChannels() == 0)
    {
        // Nothing renders, but new modulation rates are still taken up.
        bank.unbind();
        for (int i = 0; i < active; ++i)
        {
            partials[(size_t)i].applyPendingModulationRate();
            partialLevels[(size_t)i].store(0.0f, std::memory_order_relaxed);
        }
        return;
    }

    // The sounding partials stay bound to the bank from block to block, until a new note, partial
    // count or preparation changes which of them sound.
    if (!bank.isBound() || active != boundActive)
        bindSoundingPartials(active);
    // Partials outside the bank still take up their pending modulation rates.
    for (int k = 0; k < numSilent; ++k)
        partials[(size_t)silentIndex[(size_t)k]].applyPendingModulationRate();
    if (numSounding == 0)
        return;

    std::array<float, maxPartials> peaks;
    auto* mono = out.getWritePointer(0, start);
    bank.renderBound(mono, n, peaks.data());
    // With none silent, every partial from 0 to active-1 sounds in order, so slot k is partial k
    // and the index lookup is skipped.
    if (numSilent == 0)
        for (int k = 0; k < numSounding; ++k)
            partialLevels[(size_t)k].store(peaks[(size_t)k], std::memory_order_relaxed);
    else
        for (int k = 0; k < numSounding; ++k)
            partialLevels[(size_t)soundingIndex[(size_t)k]].store(peaks[(size_t)k],
                                                                  std::memory_order_relaxed);

    juce::FloatVectorOperations::multiply(mono, busGain, n);
    // Copying after the gain makes every channel the same scaled signal.
    for (int c = 1; c < out.getNumChannels(); ++c)
        out.copyFrom(c, start, out, 0, start, n);
}

void DroneSynthEngine::setNote(int midiNote, float detuneCents, const double* noteFrequencies)
{
    // The fundamental is worked out again only when what it comes from changed.
    const bool tuned = noteFrequencies != nullptr;
    // A tuned note clamps its index to 0..127, while an untuned note keys on the note number
    // itself. The NaN initial base fails this comparison, so the first call always computes. For
    // example, note 69 with 100 cents untuned gives 440 × 2^(1/12) ≈ 466.16 Hz.
    const double base = tuned ? noteFrequencies[juce::jlimit(0, 127, midiNote)] : (double)midiNote;
    if (!(tuned == noteKey.tuned && base == noteKey.base && detuneCents == noteKey.detuneCents))
    {
        noteKey = {tuned, base, detuneCents};
        noteFundamental =
            tuned ? (float)(base * std::pow(2.0, detuneCents / 1200.0))
                  : std::pow(2.0f, (detuneCents * 0.01f + (float)midiNote - 69.0f) / 12.0f) * 440.0f;
    }
    const float fundamental = noteFundamental;
    const auto active = juce::jlimit(minPartials, maxPartials, numPartials);
    // The note arrives on every block: when neither it nor the number of partials changed, every
    // active partial already has its frequency.
    if (fundamental == appliedFundamental && active == appliedActive)
        return;
    appliedFundamental = fundamental;
    appliedActive = active;
    // The bank holds the partials' phases; new frequencies mean new increments and perhaps other
    // partials sounding, so they are bound again at the next block.
    bank.unbind();
    // Partial i sounds at (i+1) times the fundamental: at 110 Hz, partial 3 sits at 440 Hz.
    for (int i = 0; i < active; ++i)
        partials[(size_t)i].setFrequency(fundamental * (float)(i + 1));
}

void DroneSynthEngine::randomizePartials()
{
    for (auto& partial : partials)
        partial.randomize(random);
}

juce::ValueTree DroneSynthEngine::getModulationState(const juce::Identifier& type) const
{
    juce::ValueTree state(type);
    // All 32 partials are written, not only the active ones.
    for (int k = 0; k < maxPartials; ++k)
    {
        const auto& partial = partials[(size_t)k];
        state.setProperty(ampPrefix + juce::String(k), (double)partial.getAmplitude(), nullptr);
        state.setProperty(ratePrefix + juce::String(k), (double)partial.getModulationRate(), nullptr);
    }
    return state;
}

void DroneSynthEngine::setModulationState(const juce::ValueTree& state)
{
    for (int k = 0; k < maxPartials; ++k)
    {
        auto& partial = partials[(size_t)k];

        double amplitude = 0.0;
        if (readFiniteNumber(state.getProperty(ampPrefix + juce::String(k)), amplitude))
            partial.setAmplitude((float)juce::jlimit(0.0, 1.0, amplitude));

        double rate = 0.0;
        if (readFiniteNumber(state.getProperty(ratePrefix + juce::String(k)), rate))
        {
            const auto& range = partial.modulationRange;
            const auto limited = juce::jlimit(range.start, range.end, (float)rate);
            // A rate that clamps to the current value makes no setModulationRate call.
            if (limited != partial.getModulationRate())
                partial.setModulationRate(limited);
        }
    }
}
