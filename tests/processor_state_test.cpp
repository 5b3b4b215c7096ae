// The host chunk: round trips, and chunks that must change nothing.
#include "ProcessorTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

// Restores a state built by giveASound into a fresh instance and checks that the restored instance
// matches the original and saves the same chunk again.
TEST_F(StateFixture, RoundTripRestoresEverythingAndIsByteIdentical)
{
    giveASound(processor);
    const auto chunk = chunkOf(processor);

    QuorvastineAudioProcessor restored;
    // Keeps the equality check below from passing trivially: if a fresh instance already matched,
    // the restore would prove nothing.
    ASSERT_FALSE(snapshotOf(restored) == snapshotOf(processor)) << "two instances draw different partials";
    restored.setStateInformation(chunk.getData(), (int)chunk.getSize());

    EXPECT_TRUE(snapshotOf(restored) == snapshotOf(processor));
    // Saving the restored instance must give the same bytes, so loading loses nothing and adds
    // nothing.
    EXPECT_EQ(chunkOf(restored), chunk);
}

TEST_F(StateFixture, ChunkLayoutHoldsParametersAndAllPartials)
{
    setParameter(processor, "num_harmonics", 4);
    const auto chunk = chunkOf(processor);
    const auto* bytes = static_cast<const char*>(chunk.getData());
    ASSERT_EQ(juce::String(bytes, 4), "VC2!");
    // The layout is 4 magic bytes, a 4-byte little-endian length and the text, then one zero byte.
    // So the length counts only the text: a length of 1000 means a chunk of 1009 bytes.
    EXPECT_EQ((size_t)juce::ByteOrder::littleEndianInt(bytes + 4) + 9, chunk.getSize());
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);

    const auto xml = juce::parseXML(xmlTextOf(chunk));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Quorvastine");
    // The 26 parameter children come first, then one modulation child per engine, which is why the
    // modulation index starts at 26.
    EXPECT_EQ(xml->getNumChildElements(), 26 + 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto* modulation = xml->getChildElement(26 + i);
        EXPECT_EQ(modulation->getTagName(), "modulations_" + juce::String(i));
        // 64 attributes means all 32 partials are saved with an amplitude and a rate each, even
        // though num_harmonics is 4. They alternate per partial, so attribute 2k is partial_amp_k
        // and attribute 2k+1 is partial_mod_rate_k, and 63 is rate 31.
        ASSERT_EQ(modulation->getNumAttributes(), 64);
        EXPECT_EQ(modulation->getAttributeName(0), "partial_amp_0");
        EXPECT_EQ(modulation->getAttributeName(1), "partial_mod_rate_0");
        EXPECT_EQ(modulation->getAttributeName(63), "partial_mod_rate_31");
    }
}

// Loading the same chunk twice must not leave modulation children merged into parameters.state; a
// re-saved chunk still holds exactly 26 + 3 children.
TEST_F(StateFixture, LoadingTwiceKeepsModulationOutOfTheLiveState)
{
    auto chunk = chunkOf(processor);
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());

    for (auto child : processor.parameters.state)
        EXPECT_TRUE(child.hasType("PARAM")) << child.getType().toString();

    const auto xml = juce::parseXML(xmlTextOf(chunkOf(processor)));
    EXPECT_EQ(xml->getNumChildElements(), 29);
}

TEST_F(StateFixture, DuplicateModulationChildrenApplyTheFirstAndNeverPileUp)
{
    QuorvastineAudioProcessor other;
    auto xml = juce::parseXML(xmlTextOf(chunkOf(other)));
    // The copy of modulations_1 is appended after the original with a changed first amplitude.
    // Matching `other` afterwards proves that only the first child of that name is applied.
    auto* extra = new juce::XmlElement(*xml->getChildByName("modulations_1"));
    extra->setAttribute("partial_amp_0", 0.123);
    xml->addChildElement(extra);

    const auto chunk = wrapText(xml->toString(juce::XmlElement::TextFormat().singleLine()));
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());

    EXPECT_TRUE(snapshotOf(processor) == snapshotOf(other));
    EXPECT_EQ(juce::parseXML(xmlTextOf(chunkOf(processor)))->getNumChildElements(), 29);
}

// A chunk with the three modulation children removed must set the parameters from `other` and
// leave every amplitude and rate as they were before the load.
TEST_F(StateFixture, ParametersOnlyChunkLeavesThePartials)
{
    QuorvastineAudioProcessor other;
    giveASound(other);
    auto xml = juce::parseXML(xmlTextOf(chunkOf(other)));
    for (int i = 0; i < 3; ++i)
        xml->removeChildElement(xml->getChildByName("modulations_" + juce::String(i)), true);

    const auto before = snapshotOf(processor);
    const auto chunk = wrapText(xml->toString());
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());

    const auto after = snapshotOf(processor);
    EXPECT_EQ(after.parameters, snapshotOf(other).parameters);
    EXPECT_EQ(after.amplitudes, before.amplitudes);
    EXPECT_EQ(after.rates, before.rates);
}

// Partials past the active count are saved with the chunk. Raising num_harmonics to 32 after the
// restore exposes them, and they must equal the original's.
TEST_F(StateFixture, SavedPartialsBeyondTheActiveOnesComeBack)
{
    setParameter(processor, "num_harmonics", 4);
    const auto chunk = chunkOf(processor);
    QuorvastineAudioProcessor restored;
    restored.setStateInformation(chunk.getData(), (int)chunk.getSize());
    setParameter(restored, "num_harmonics", 32);
    EXPECT_EQ(snapshotOf(restored).amplitudes, snapshotOf(processor).amplitudes);
}

TEST_F(StateFixture, PartialValuesAreLimitedAndNonFiniteOnesIgnored)
{
    // The pointer is taken before the load, so the checks rely on setStateInformation updating
    // this partial object in place.
    auto* partial = &processor.engines[2]->getPartial(5);
    const auto rateBefore = partial->getModulationRate();
    const auto chunk = wrapText(R"(<?xml version="1.0" encoding="UTF-8"?><Quorvastine>)"
                                R"(<modulations_2 partial_amp_5="7.5" partial_mod_rate_5="nan" )"
                                R"(partial_amp_6="-1" partial_mod_rate_6="1e300" partial_mod_rate_7="-3"/>)"
                                R"(</Quorvastine>)");
    // Expected: amplitude 7.5 is limited to 1 and -1 to 0, rate NaN leaves the old rate, rate
    // 1e300 is limited to 0.2, and rate -3 is raised to 0.0001.
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());

    EXPECT_EQ(partial->getAmplitude(), 1.0f);
    EXPECT_EQ(partial->getModulationRate(), rateBefore);
    EXPECT_EQ(processor.engines[2]->getPartial(6).getAmplitude(), 0.0f);
    EXPECT_FLOAT_EQ(processor.engines[2]->getPartial(6).getModulationRate(), 0.2f);
    EXPECT_FLOAT_EQ(processor.engines[2]->getPartial(7).getModulationRate(), 0.0001f);
}

TEST_F(StateFixture, ParameterValuesFollowTheFrameworkRules)
{
    const auto chunk =
        wrapText(R"(<Quorvastine><PARAM id="filter_cut" value="99999"/><PARAM id="drive"/>)"
                 R"(<PARAM id="note_0" value="inf"/><PARAM id="no_such" value="1"/>)"
                 R"(<PARAM id="level_0" value="1e39"/><PARAM id="reverb_mix" value="-1e39"/>)"
                 R"(<PARAM id="delay_mix" value="1e3009999909"/><PARAM id="filter_res" value=" +12.5 "/>)"
                 R"(</Quorvastine>)");
    // These values differ from the defaults before the load, so the "kept" cases below can be told
    // apart from a reset.
    setParameter(processor, "drive", 12.0f);
    setParameter(processor, "note_0", 70);
    setParameter(processor, "delay_time", 500);
    setParameter(processor, "delay_mix", 40);
    // Cases: 99999 clamps to 18000. A PARAM without a value resets drive to its default. inf and
    // an overflowing exponent leave the old value. ±1e39, beyond float, clamps to the range ends.
    // An unknown id is ignored. A parameter with no child keeps its value.
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());

    const auto value = [this](const char* id)
    { return processor.parameters.getRawParameterValue(id)->load(); };
    const auto range = [this](const char* id) { return processor.parameters.getParameterRange(id); };
    EXPECT_EQ(value("filter_cut"), 18000.0f) << "limited to the range";
    EXPECT_EQ(value("level_0"), range("level_0").end) << "far beyond a float: limited";
    EXPECT_EQ(value("reverb_mix"), range("reverb_mix").start);
    EXPECT_EQ(value("drive"), 0.0f) << "no value: the default";
    EXPECT_EQ(value("note_0"), 70.0f) << "not finite: kept";
    EXPECT_EQ(value("delay_mix"), 40.0f) << "overflowing: kept";
    EXPECT_EQ(value("filter_res"), 12.5f) << "whitespace and a plus sign, as strtod reads them";
    EXPECT_EQ(value("delay_time"), 500.0f) << "no child: kept";
}

TEST_F(StateFixture, ChildrenOfOtherTypesNeverReachTheParameters)
{
    setParameter(processor, "filter_cut", 800);
    setParameter(processor, "output_level", -20);
    const auto value = [this](const char* id)
    { return processor.parameters.getRawParameterValue(id)->load(); };
    const auto cutBefore = value("filter_cut"), levelBefore = value("output_level");
    // Only children whose type is exactly PARAM apply. M, Other, lower-case param and
    // modulations_7 carrying id/value attributes must all be ignored, while the PARAM child still
    // sets note_0.
    const auto chunk =
        wrapText(R"(<Quorvastine><PARAM id="note_0" value="60"/><M id="output_level" value="nan"/>)"
                 R"(<Other id="filter_cut" value="100"/><param id="output_level" value="-60"/>)"
                 R"(<modulations_7 id="filter_cut" value="200"/></Quorvastine>)");
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());

    EXPECT_EQ(value("note_0"), 60.0f);
    EXPECT_EQ(value("filter_cut"), cutBefore);
    EXPECT_EQ(value("output_level"), levelBefore);

    // The live state keeps its 26 PARAM children, and none of the foreign children are copied in.
    EXPECT_EQ(processor.parameters.state.getNumChildren(), 26);
    for (auto child : processor.parameters.state)
        EXPECT_TRUE(child.hasType("PARAM")) << child.getType().toString();
}

TEST_F(StateFixture, NonFiniteParameterValuesNeverReachTheSound)
{
    prepare(processor, 48000.0, 256);
    // Stores NaN directly into the raw parameter atomics, bypassing the range checks of
    // setStateInformation.
    for (auto* value : processor.rawParameterValues)
        value->store(std::numeric_limits<float>::quiet_NaN());

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    // 40 blocks of 256 samples is 10240 samples, about 0.21 s at 48 kHz. Every sample must be
    // finite, and the nonzero peak shows that sound is still made.
    for (int block = 0; block < 40; ++block)
    {
        processor.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample(c, i);
                ASSERT_TRUE(std::isfinite(sample)) << "block " << block << " sample " << i;
                peak = juce::jmax(peak, std::abs(sample));
            }
    }
    EXPECT_GT(peak, 0.0f) << "the defaults play";
}

namespace
{
// A state from another instance with another sound: applying any of it would show.
juce::String foreignStateText()
{
    QuorvastineAudioProcessor other;
    giveASound(other);
    return xmlTextOf(chunkOf(other));
}

} // namespace

TEST_F(StateFixture, BadChunksChangeNothing)
{
    const auto good = wrapText(foreignStateText());
    // Text after the XML declaration's closing "?>", so replacing the root tag's name touches only
    // the root element.
    const auto body = foreignStateText().fromFirstOccurrenceOf("?>", false, false);

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    auto add = [&](std::string name, juce::MemoryBlock block)
    { cases.emplace_back(std::move(name), std::move(block)); };

    // Every cut into the text before its closing tag (the parser forgives a missing final '>').
    for (size_t length = 0; length + 1 + std::strlen("</Quorvastine>") < good.getSize(); ++length)
        add("truncated to " + std::to_string(length), juce::MemoryBlock(good.getData(), length));

    // The copy has its fourth magic byte replaced, leaving the length and the text intact.
    auto wrongMagic = good;
    static_cast<char*>(wrongMagic.getData())[3] = '?';
    add("wrong magic", wrongMagic);
    add("length 0", wrapText(foreignStateText(), 0));
    add("negative length", wrapText(foreignStateText(), -5));
    // Halving the chunk leaves the header's length larger than the bytes that follow it.
    add("length beyond the data, text cut", juce::MemoryBlock(good.getData(), good.getSize() / 2));
    add("not XML", wrapText("this is not XML at all"));
    add("another root", wrapText(body.replace("Quorvastine", "Other")));
    add("lower-case root", wrapText(body.replace("Quorvastine", "quorvastine")));
    // 200000 open <a> tags with no closing tags, nested inside the root.
    add("deeply nested",
        wrapText("<Quorvastine>" + juce::String("<a>").repeatedString("<a>", 200000) + "</Quorvastine>"));
    add("non-numeric values", wrapText(replaceAllNumbers(body, "abc")));
    add("non-finite values", wrapText(replaceAllNumbers(body, "1e999")));
    // 100000 nines overflow a double, unlike the finite 1e999 spelling above, which is out of
    // range.
    add("huge values", wrapText(replaceAllNumbers(body, juce::String::repeatedString("9", 100000))));
    // Suffixes outside 0..31, negative, zero-padded, with trailing letters or decimal: none may
    // select a partial.
    add("odd property suffixes",
        wrapText(
            R"(<Quorvastine><modulations_0 partial_amp_32="0.5" partial_amp_-1="0.5" partial_amp_007="0.5" )"
            R"(partial_mod_rate_1x="0.1" partial_amp_1.0="0.2"/></Quorvastine>)"));

    // A fixed seed makes the 10 MB of junk the same on every run.
    juce::Random random(1234);
    juce::MemoryBlock junk(10 * 1024 * 1024);
    random.fillBitsRandomly(junk.getData(), junk.getSize());
    add("10 MB of junk", junk);
    auto junkWithHeader = junk;
    // Only the magic is valid, so the length field that follows is random.
    junkWithHeader.copyFrom("VC2!", 0, 4);
    add("10 MB of junk behind a valid magic", junkWithHeader);

    const auto before = snapshotOf(processor);
    // Every case runs against the same processor in turn, and ASSERT stops at the first case that
    // changes anything, whose name is reported.
    for (const auto& [name, chunk] : cases)
    {
        processor.setStateInformation(chunk.getData(), (int)chunk.getSize());
        ASSERT_TRUE(snapshotOf(processor) == before) << name;
    }
}
