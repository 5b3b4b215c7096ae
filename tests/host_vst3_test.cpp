// The built VST3 bundle, loaded as a host loads it: what a host sees and hears.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <vector>

#include <cmath>

namespace
{
// A fixture that loads the VST3 bundle through JUCE's plug-in format, as a host does. The bundle
// must describe exactly one plug-in type, which is instantiated at 48 kHz with 512-sample blocks.
// Each test calls prepareToPlay itself before it renders.
struct HostedPlugin : ::testing::Test
{
    // Declared first, so it is built before the plug-in and destroyed after it, because members
    // are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::VST3PluginFormat format;
    // Kept so that reload() can create fresh instances from the same description.
    juce::OwnedArray<juce::PluginDescription> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        const juce::File bundle(QUORVASTINE_VST3_BUNDLE);
        ASSERT_TRUE(bundle.exists()) << bundle.getFullPathName();
        format.findAllTypesForFile(descriptions, bundle.getFullPathName());
        ASSERT_EQ(descriptions.size(), 1);
        juce::String error;
        plugin = format.createInstanceFromDescription(*descriptions[0], 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
    }

    // A linear search by full display name, read with up to 1024 characters. It returns null if no
    // parameter has that name.
    juce::AudioProcessorParameter* findParameter(const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName(1024) == name)
                return p;
        return nullptr;
    }

    // Sets a hosted parameter to a real value, normalised as the plug-in's range does it.
    void setParameter(const juce::String& name, float value, juce::NormalisableRange<float> range)
    {
        // The given range must match the plug-in's own, because only the normalised value reaches
        // the plug-in. For example, Note 1 at 57 in 24..84 becomes (57 - 24) / 60 = 0.55.
        auto* p = findParameter(name);
        ASSERT_NE(p, nullptr) << name;
        p->setValueNotifyingHost(range.convertTo0to1(value));
    }
    // Levels run from -70 to 0 dB with skew 1.5. The ends map to 0 and 1, so 0 dB is the top of
    // the range.
    void setLevel(const juce::String& name, float decibels)
    {
        setParameter(name, decibels, {-70.0f, 0.0f, 0.001f, 1.5f});
    }

    // A fresh instance in place of the current one.
    void reload()
    {
        // The old instance is destroyed before the new one is created, so the two never exist at
        // once.
        plugin.reset();
        juce::String error;
        plugin = format.createInstanceFromDescription(*descriptions[0], 48000.0, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
    }

    // The plug-in's own state chunk inside the host's state, rewritten by edit.
    template <typename Edit> void editChunk(Edit&& edit)
    {
        // The state has two layers. The host state is JUCE binary XML whose IComponent element
        // holds the plug-in's own chunk as base64, and that chunk is itself binary XML. edit
        // changes or replaces the inner XML, and both layers are then re-encoded and loaded into
        // the plug-in.
        juce::MemoryBlock hostState;
        plugin->getStateInformation(hostState);
        auto head = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        ASSERT_NE(head, nullptr);
        auto* component = head->getChildByName("IComponent");
        ASSERT_NE(component, nullptr);
        juce::MemoryBlock chunk;
        // The text of IComponent is the base64 of the component's state.
        ASSERT_TRUE(chunk.fromBase64Encoding(component->getAllSubText()));
        auto state = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int)chunk.getSize());
        ASSERT_NE(state, nullptr);
        edit(state);
        // edit may replace the element, but it must leave one.
        ASSERT_NE(state, nullptr);

        chunk.reset();
        juce::AudioProcessor::copyXmlToBinary(*state, chunk);
        // The old text is removed first, so only the new base64 remains.
        component->deleteAllTextElements();
        component->addTextElement(chunk.toBase64Encoding());
        hostState.reset();
        juce::AudioProcessor::copyXmlToBinary(*head, hostState);
        plugin->setStateInformation(hostState.getData(), (int)hostState.getSize());
    }

    // Rewrites the partial character in the plug-in's state: every partial at full amplitude and the
    // slowest modulation, so every harmonic sounds alike whatever the voices drew at construction.
    void giveSteadyPartials()
    {
        editChunk(
            [](std::unique_ptr<juce::XmlElement>& state)
            {
                // Every element whose tag starts with modulations_ is rewritten. The test fails
                // unless exactly three are found.
                int voices = 0;
                for (auto* voice : state->getChildIterator())
                    if (voice->getTagName().startsWith("modulations_"))
                    {
                        ++voices;
                        // Partials 0 to 31 each get amplitude 1 and a modulation rate of 0.0001,
                        // replacing whatever values were stored.
                        for (int k = 0; k < 32; ++k)
                        {
                            voice->setAttribute("partial_amp_" + juce::String(k), 1.0);
                            voice->setAttribute("partial_mod_rate_" + juce::String(k), 0.0001);
                        }
                    }
                ASSERT_EQ(voices, 3);
            });
    }

    // Renders numSamples in blocks of 512 into a stereo buffer; a note-on, if given, comes first.
    juce::AudioBuffer<float> render(int numSamples, int noteOn = -1)
    {
        // Uses 512-sample blocks, the block size every test passes to prepareToPlay.
        return renderInBlocks(numSamples, 512, noteOn);
    }

    juce::AudioBuffer<float> renderInBlocks(int numSamples, int blockSize, int noteOn = -1)
    {
        // The processing buffer needs the larger of the input and output channel counts. Only the
        // first two channels are copied out.
        const auto channels =
            juce::jmax(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> block(channels, blockSize), out(2, numSamples);
        juce::MidiBuffer midi;
        if (noteOn >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(5, noteOn, (juce::uint8)100), 0);
        // The last block can overrun numSamples, and only the part that fits is copied. For
        // example, 12000 samples takes 24 blocks, and the last one contributes 12000 - 23 × 512 =
        // 224 samples.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // The buffer is cleared so the plug-in always gets silence as input.
            block.clear();
            plugin->processBlock(block, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, done, block, c, 0, juce::jmin(blockSize, numSamples - done));
        }
        return out;
    }
};

// The rate the spectral test prepares the plug-in at. frequencyOfBin relies on it.
constexpr double hostRate = 48000.0;
constexpr int fftOrder = 15; // 32768 points: 1.46 Hz per bin at 48 kHz

// The magnitude spectrum of the last 2^fftOrder samples of channel 0, with a low-leakage window.
std::vector<float> spectrumOf(const juce::AudioBuffer<float>& audio)
{
    // audio must hold at least 2^15 samples.
    constexpr int size = 1 << fftOrder;
    // Twice the size, because JUCE's frequency-only transform works in place on 2 × size floats.
    std::vector<float> data(2 * size, 0.0f);
    std::copy_n(audio.getReadPointer(0, audio.getNumSamples() - size), size, data.begin());
    // Blackman-Harris keeps the side lobes of strong partials low, so they do not show up as
    // peaks. The false argument leaves the window unnormalised.
    juce::dsp::WindowingFunction<float>(size, juce::dsp::WindowingFunction<float>::blackmanHarris, false)
        .multiplyWithWindowingTable(data.data(), size);
    juce::dsp::FFT(fftOrder).performFrequencyOnlyForwardTransform(data.data());
    // Keeps bins 0 to size/2 - 1, which cover 0 Hz up to just below 24 kHz.
    data.resize(size / 2);
    return data;
}

double frequencyOfBin(int bin)
{
    // For example, bin 150 is 150 × 48000 / 32768 ≈ 219.7 Hz.
    return bin * hostRate / (1 << fftOrder);
}

// The frequencies of the local maxima within 30 dB of the strongest one, lowest first.
std::vector<double> strongPeaks(const std::vector<float>& spectrum)
{
    // Bin 0, which holds DC, is left out of the reference level.
    const auto strongest = *std::max_element(spectrum.begin() + 1, spectrum.end());
    std::vector<double> peaks;
    // A peak is strictly above its lower neighbour and at least its upper one, so a flat top
    // counts once. The 0.03 amplitude ratio is about -30 dB. Bin 1 and the last bin can never be
    // peaks.
    for (size_t i = 2; i + 1 < spectrum.size(); ++i)
        if (spectrum[i] >= 0.03f * strongest && spectrum[i] > spectrum[i - 1] &&
            spectrum[i] >= spectrum[i + 1])
            peaks.push_back(frequencyOfBin((int)i));
    return peaks;
}
} // namespace

// The identity strings a host reads from the factory, and the name the instance reports.
TEST_F(HostedPlugin, FactoryShowsTheIdentity)
{
    const auto& d = *descriptions[0];
    EXPECT_EQ(d.name, "Quorvastine");
    EXPECT_EQ(d.manufacturerName, "Polvane_Works");
    EXPECT_EQ(d.version, "1.2.0");
    EXPECT_EQ(d.category, "Instrument|Synth");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_EQ(plugin->getName(), "Quorvastine");
}

TEST_F(HostedPlugin, TakesMidiAndPlaysStereo)
{
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    ASSERT_GE(plugin->getBusCount(false), 1);
    // The first output bus must be stereo in the layout last enabled.
    EXPECT_EQ(plugin->getBus(false, 0)->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
}

TEST_F(HostedPlugin, ShowsTheParametersWithTheirTexts)
{
    // The 26 parameters and the framework's bypass; no MIDI-CC parameters.
    const auto& params = plugin->getParameters();
    // The 26 plug-in parameters plus the bypass, which comes after them.
    ASSERT_EQ(params.size(), 27);

    const char* names[] = {
        "Note 1",        "Note 2",           "Note 3",      "Key Tracking", "Scale Root",     "Scale",
        "Level 1",       "Level 2",          "Level 3",     "Sub Level",    "Noise Level",    "Filter Type",
        "Filter Cutoff", "Filter Resonance", "Drive",       "Delay Time",   "Delay Feedback", "Delay Damping",
        "Delay Mix",     "Reverb Size",      "Reverb Damp", "Reverb Mix",   "Output Level",   "Harmonics",
        "Detune 2",      "Detune 3"};
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(params[i]->getName(1024), names[i]) << "index " << i;

    // Default display texts and unit labels for a sample of the parameters, read before anything
    // is changed.
    const struct
    {
        const char* name;
        const char* text;
        const char* label;
    } defaults[] = {
        {"Note 1", "C3", ""},
        {"Scale", "CHROMATIC", ""},
        {"Level 1", "-6.000 dB", "dB"},
        {"Sub Level", "-12.000 dB", "dB"},
        {"Filter Cutoff", "11000 Hz", "Hz"},
        {"Delay Time", "250 Ms", "Ms"},
        {"Reverb Size", "80 %", "%"},
        {"Harmonics", "16", ""},
        {"Filter Type", "LPF", ""},
        {"Detune 2", "0", "cents"},
    };
    for (const auto& d : defaults)
    {
        auto* p = findParameter(d.name);
        ASSERT_NE(p, nullptr) << d.name;
        EXPECT_EQ(p->getCurrentValueAsText(), d.text) << d.name;
        EXPECT_EQ(p->getLabel(), d.label) << d.name;
    }

    // The normalised value 1 selects the last entry of the Scale choice.
    auto* scale = findParameter("Scale");
    scale->setValueNotifyingHost(1.0f);
    EXPECT_EQ(scale->getCurrentValueAsText(), "GNOSSIENNES");
}

TEST_F(HostedPlugin, ProcessesABlockWithMidi)
{
    // Prepared at the same rate and block size as the instance, with a note-on in the first block
    // only.
    plugin->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(
        juce::jmax(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    // Every sample of every channel must be finite in each of the eight blocks.
    for (int block = 0; block < 8; ++block)
    {
        plugin->processBlock(buffer, midi);
        midi.clear();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, i)));
    }
    plugin->releaseResources();
}

TEST_F(HostedPlugin, PlaysFiniteStereoSound)
{
    plugin->prepareToPlay(hostRate, 512);
    // One second at 48 kHz with no MIDI at all.
    const auto out = render(48000);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(out.getSample(c, i))) << "channel " << c << " sample " << i;
        // The RMS over samples 24000 to 47999, the second half second, must be audible in each
        // channel.
        EXPECT_GT(out.getRMSLevel(c, 24000, 24000), 0.001f) << "channel " << c;
    }
    // The default reverb makes the two channels differ.
    int differing = 0;
    for (int i = 24000; i < out.getNumSamples(); ++i)
        differing += out.getSample(0, i) != out.getSample(1, i) ? 1 : 0;
    // More than 20000 of the last 24000 samples must differ between the channels.
    EXPECT_GT(differing, 20000);
    plugin->releaseResources();
}

TEST_F(HostedPlugin, PlaysTheSetNoteWithTheSubAnOctaveBelowAndFollowsMidi)
{
    // A3 (220 Hz) on all three voices, chromatic, no key tracking; the noise at its quietest, the
    // sub muted for now, dry.
    giveSteadyPartials();
    // The ranges match the plug-in's own, so the normalised values land on these exact integers.
    setParameter("Note 1", 57, {24, 84, 1});
    setParameter("Note 2", 0, {-24, 24, 1});
    setParameter("Note 3", 0, {-24, 24, 1});
    setParameter("Scale", 0, {0, 13, 1});
    setParameter("Key Tracking", 0, {0, 1, 1});
    // 4 is the smallest harmonic count in its range.
    setParameter("Harmonics", 4, {4, 32, 1});
    setParameter("Reverb Mix", 0, {0, 100, 1});
    setLevel("Noise Level", -70);
    setLevel("Sub Level", -70);
    // Prepared after the parameters are set, before the first render.
    plugin->prepareToPlay(hostRate, 512);

    // 12000 samples to settle, plus one FFT frame. spectrumOf looks only at the last 32768
    // samples, so the first 12000 are ignored.
    constexpr int length = 12000 + (1 << fftOrder);
    auto peaks = strongPeaks(spectrumOf(render(length)));
    ASSERT_FALSE(peaks.empty());
    // The lowest strong peak is taken as the fundamental. ±3 Hz is about two bins.
    EXPECT_NEAR(peaks.front(), 220.0, 3.0);

    // The sub, at full level, sounds an octave below.
    setLevel("Sub Level", 0);
    // No new note-on is sent, so this render only changes the sub level.
    peaks = strongPeaks(spectrumOf(render(length)));
    ASSERT_FALSE(peaks.empty());
    EXPECT_NEAR(peaks.front(), 110.0, 3.0);

    // With key tracking on, a note-on of E4 moves the sub to 164.8 Hz and the voices to 329.6 Hz.
    setParameter("Key Tracking", 1, {0, 1, 1});
    // Note-on 64 arrives in the first block of this render.
    peaks = strongPeaks(spectrumOf(render(length, 64)));
    ASSERT_FALSE(peaks.empty());
    EXPECT_NEAR(peaks.front(), 164.8, 3.0);

    // No note-off is sent in between. With the sub muted again, the lowest peak comes from the
    // voices.
    setLevel("Sub Level", -70);
    peaks = strongPeaks(spectrumOf(render(length)));
    ASSERT_FALSE(peaks.empty());
    EXPECT_NEAR(peaks.front(), 329.6, 3.0);
    plugin->releaseResources();
}

TEST_F(HostedPlugin, IntegerParametersStepThroughTheirValues)
{
    // The host's step count is the VST3 step count + 1: one step per value of the range.
    const struct
    {
        const char* name;
        int steps;
    } cases[] = {
        {"Note 1", 61},    {"Note 2", 49},    {"Note 3", 49}, {"Scale Root", 12}, {"Harmonics", 29},
        {"Detune 2", 201}, {"Detune 3", 201}, {"Scale", 14},  {"Filter Type", 2}, {"Key Tracking", 2},
    };
    for (const auto& c : cases)
    {
        auto* p = findParameter(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_TRUE(p->isDiscrete()) << c.name;
        EXPECT_EQ(p->getNumSteps(), c.steps) << c.name;
    }
    // Stepping moves by whole values: one step up from C3 is C#3.
    auto* note = findParameter("Note 1");
    // 1/60 is one step of Note 1's 61 values in normalised terms.
    note->setValueNotifyingHost(note->getValue() + 1.0f / 60.0f);
    EXPECT_EQ(note->getCurrentValueAsText(), "C#3");

    // Continuous parameters report JUCE's default step count instead of a value count.
    for (const auto* name : {"Drive", "Filter Cutoff", "Level 1", "Reverb Mix"})
    {
        auto* p = findParameter(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_FALSE(p->isDiscrete()) << name;
        EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << name;
    }
}

TEST_F(HostedPlugin, TheOneProgramHasAName)
{
    // A visitor that picks up the component pointer JUCE exposes for a hosted VST3 plug-in.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    } finder;
    plugin->getExtensions(finder);
    ASSERT_NE(finder.component, nullptr);

    // The interface ID used to ask the component for IUnitInfo.
    const Steinberg::TUID unitInfoId = INLINE_UID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface adds a reference, which release() drops at the end.
    ASSERT_EQ(finder.component->queryInterface(unitInfoId, reinterpret_cast<void**>(&units)),
              Steinberg::kResultOk);
    ASSERT_NE(units, nullptr);

    ASSERT_EQ(units->getProgramListCount(), 1);
    // The list is read by index 0, and its id is then used to fetch program 0's name.
    Steinberg::Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), Steinberg::kResultTrue);
    EXPECT_EQ(list.programCount, 1);
    // The name comes back as a zeroed 128-character UTF-16 buffer and is converted to compare it.
    Steinberg::Vst::String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, 0, name), Steinberg::kResultTrue);
    EXPECT_EQ(juce::String(
                  juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name))),
              "Default");
    units->release();
}

TEST_F(HostedPlugin, OutputNeverExceedsFullScale)
{
    // Everything at its loudest: the saturated delay loop swings slowly, and the output's 5 Hz
    // high-pass overshoots on those swings unless the output is held.
    const struct
    {
        double rate;
        float delayTime, delayDamping;
    } cases[] = {{44100.0, 250, 11000}, {48000.0, 250, 11000}, {96000.0, 250, 11000}, {48000.0, 1, 100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, delay " << c.delayTime << " ms, damping " << c.delayDamping);
        // All settings are applied again on each pass. The instance is not reloaded between cases.
        for (const auto* level : {"Level 1", "Level 2", "Level 3", "Sub Level", "Noise Level"})
            setLevel(level, 0);
        setParameter("Drive", 24, {0, 24, 0.001f, 1.5f});
        setParameter("Filter Resonance", 100, {0, 100, 0.1f});
        setParameter("Filter Cutoff", 200, {40, 18000, 1, 0.5f});
        setParameter("Delay Mix", 50, {0, 100, 0.1f});
        setParameter("Delay Feedback", 100, {0, 100, 0.1f});
        setParameter("Delay Time", c.delayTime, {1, 1000, 1, 0.5f});
        setParameter("Delay Damping", c.delayDamping, {100, 18000, 1, 0.5f});
        setParameter("Reverb Mix", 100, {0, 100, 1});
        setParameter("Reverb Size", 100, {0, 100, 1});
        setParameter("Output Level", 6, {-70, 6, 0.001f, 1.5f});
        plugin->prepareToPlay(c.rate, 512);

        // Eight seconds at the case's rate. The peak over both channels must rise above 0.99 but
        // stay at or below 1.
        const auto out = render((int)(8 * c.rate));
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            peak = juce::jmax(peak, out.getMagnitude(ch, 0, out.getNumSamples()));
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.99f); // it did reach the top
        plugin->releaseResources();
    }
}

namespace
{
// Power per band of each channel, from 2 s on, averaged over Hann-windowed frames.
struct BandLevels
{
    // Band b runs from edges[b] up to, but not including, edges[b + 1]. That gives six bands from
    // 20 Hz to 4 kHz, and power above 4 kHz counts only toward total.
    static constexpr double edges[] = {20, 50, 100, 200, 400, 800, 4000};
    static constexpr int numBands = 6;
    // total holds the power of every bin of the left channel only.
    double left[numBands]{}, right[numBands]{}, mid[numBands]{}, side[numBands]{}, total = 0.0;

    BandLevels(const juce::AudioBuffer<float>& audio, double rate)
    {
        // 16384-point frames that overlap by half.
        constexpr int order = 14, size = 1 << order;
        juce::dsp::FFT fft(order);
        juce::dsp::WindowingFunction<float> window(size, juce::dsp::WindowingFunction<float>::hann, false);
        // Twice the frame size, for the in-place transform.
        std::vector<float> data(2 * size);
        // sample returns the signal at an absolute index into audio. counts chooses whether this
        // pass also adds to total.
        const auto accumulate = [&](const std::function<float(int)>& sample, double* bands, bool counts)
        {
            // Only whole frames that start at 2 s or later are used. At 48 kHz over 8 s, starts
            // run from 96000 in steps of 8192 while start + 16384 <= 384000.
            for (int start = (int)(2 * rate); start + size <= audio.getNumSamples(); start += size / 2)
            {
                std::fill(data.begin(), data.end(), 0.0f);
                for (int i = 0; i < size; ++i)
                    data[(size_t)i] = sample(start + i);
                window.multiplyWithWindowingTable(data.data(), size);
                fft.performFrequencyOnlyForwardTransform(data.data());
                // Bin 0 is skipped. The half-open edges put each bin into at most one band.
                for (int bin = 1; bin < size / 2; ++bin)
                {
                    const auto f = bin * rate / size;
                    const auto power = (double)data[(size_t)bin] * data[(size_t)bin];
                    if (counts)
                        total += power;
                    for (int b = 0; b < numBands; ++b)
                        if (f >= edges[b] && f < edges[b + 1])
                            bands[b] += power;
                }
            }
        };
        const auto* l = audio.getReadPointer(0);
        const auto* r = audio.getReadPointer(1);
        // Only the left pass adds to total, so the silence threshold is relative to the left
        // channel.
        accumulate([&](int i) { return l[i]; }, left, true);
        accumulate([&](int i) { return r[i]; }, right, false);
        // Mid and side are half the sum and half the difference. Identical channels give zero
        // side.
        accumulate([&](int i) { return 0.5f * (l[i] + r[i]); }, mid, false);
        accumulate([&](int i) { return 0.5f * (l[i] - r[i]); }, side, false);
    }

    // The 1e-30 keeps silence finite, at about -300 dB.
    static double decibels(double power) { return 10.0 * std::log10(power + 1.0e-30); }
};
} // namespace

TEST_F(HostedPlugin, BassIsCentredWhileTheReverbKeepsItsWidth)
{
    // The signal is mono up to the reverb; its comb filters ring differently in each channel on
    // the drone's low sines. Below 400 Hz the channels stay within 1.5 dB of each other in every
    // band that holds any sound; above, the reverb still spreads the sound.
    const auto demoPreset = juce::parseXML(juce::File(QUORVASTINE_DEMO_PRESET));
    ASSERT_NE(demoPreset, nullptr);

    enum class Setting
    {
        fresh,
        demo,
        random
    };
    const struct
    {
        Setting setting;
        int seed;
    } cases[] = {{Setting::fresh, 0},
                 {Setting::demo, 0},
                 {Setting::random, 1},
                 {Setting::random, 2},
                 {Setting::random, 3}};

    // Each case runs at both rates, so there are ten runs in all.
    for (const double rate : {44100.0, 48000.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << rate << " Hz, setting " << (int)c.setting << ", seed " << c.seed);
            // Every case starts from a fresh instance, with its own randomly drawn partials.
            reload();
            if (c.setting == Setting::demo)
                editChunk([&](std::unique_ptr<juce::XmlElement>& state)
                          { state = std::make_unique<juce::XmlElement>(*demoPreset); });
            if (c.setting == Setting::random)
            {
                // A fixed seed makes each random case repeat from run to run. Only the 26 plug-in
                // parameters are drawn, and the bypass after them is left alone.
                juce::Random random(c.seed);
                for (int i = 0; i < 26; ++i)
                    plugin->getParameters()[i]->setValueNotifyingHost(random.nextFloat());
            }
            plugin->prepareToPlay(rate, 512);
            // Eight seconds, analysed from 2 s on, so the reverb has built up.
            const BandLevels levels(render((int)(8 * rate)), rate);
            plugin->releaseResources();

            for (int b = 0; b < 4; ++b) // the bands below 400 Hz
            {
                // Power of the left and right channels in this band, in dB.
                const auto l = BandLevels::decibels(levels.left[b]),
                           r = BandLevels::decibels(levels.right[b]);
                // A band more than 80 dB below the left channel's total power is skipped.
                if (juce::jmax(l, r) < BandLevels::decibels(levels.total) - 80.0)
                    continue; // next to nothing in this band
                EXPECT_NEAR(l, r, 1.5) << BandLevels::edges[b] << "-" << BandLevels::edges[b + 1] << " Hz";
            }
            if (c.setting != Setting::random)
            {
                // Band 5 covers 800 to 4000 Hz. width is the side power relative to the mid power
                // there.
                const auto width = BandLevels::decibels(levels.side[5]) - BandLevels::decibels(levels.mid[5]);
                // A fresh instance draws its partials at random, and the width above 800 Hz
                // varies with them (-5 to -13 dB seen); a mono signal would sit near -100 dB.
                EXPECT_GT(width, -20.0) << "side to mid, 800-4000 Hz";
            }
        }
}
