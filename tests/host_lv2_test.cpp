// The built LV2 plug-in, run as an LV2 host runs it: the ports it declares, and what a host learns
// about the parameter values from the patch:Set messages on its notify port.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// The plug-in's URI. Each parameter's property URI and the state key are this URI, a colon and the
// ID, so run() drops pluginUri.size() + 1 characters to get the ID back.
const std::string pluginUri = QUORVASTINE_LV2_URI;
// The number of frames in every run() call. It is also the maxBlockLength option given at
// instantiation, so the plug-in is never asked for more frames than it was told to expect.
constexpr int blockSize = 512;

// The port layout of an instrument with a stereo output and no audio input.
enum Port : uint32_t
{
    // These are port indices in the order connect_port numbers them. SetUp connects all seven
    // before it calls activate.
    audioOutLeft,
    audioOutRight,
    eventsIn,
    notifyOut,
    latency,
    freeWheeling,
    enabled
};

// A small URID map. A URI's URID is its 1-based position in uris, so 0 is never handed out and
// stays the invalid URID. Lookups are linear.
struct UridMap
{
    std::vector<std::string> uris;

    // Returns the URID of a URI seen before, or appends the URI. For example, the first URI mapped
    // gets 1, a second one gets 2, and mapping the first again returns 1.
    LV2_URID map(const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID)(i + 1);
        uris.emplace_back(uri);
        return (LV2_URID)uris.size();
    }
    // This is the inverse of map. Any URID outside 1..uris.size(), including 0, gives an empty
    // string.
    std::string unmap(LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : ""; }
};

// A fixture that acts as an LV2 host. It loads the binary with dlopen and instantiates descriptor
// 0 with the URID map, options and bounded-block-length features. It connects every port and then
// offers one-block runs, state save and restore, and preset lookup.
struct LV2Host : ::testing::Test
{
    UridMap urids;
    // A captureless lambda turns into the C callback. The handle is this fixture's UridMap, cast
    // back on every call.
    LV2_URID_Map mapFeatureData{&urids, [](LV2_URID_Map_Handle h, const char* uri)
                                { return static_cast<UridMap*>(h)->map(uri); }};
    // The maxBlockLength option points at this member, so it must live as long as the instance.
    const int32_t maxBlock = blockSize;
    // This is filled in SetUp, because map() is needed to build it. The all-zero last entry ends
    // the option list.
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{LV2_URID__map, &mapFeatureData};
    // The data stays null until SetUp points it at options, before instantiate reads the features.
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The feature list handed to instantiate, ended by nullptr.
    const LV2_Feature* features[4]{&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;

    // One block of output per channel. Every run() overwrites them, so only the last block can be
    // inspected.
    std::vector<float> left = std::vector<float>(blockSize), right = std::vector<float>(blockSize);
    // run() forges the events-in sequence into this buffer. Its 4096 bytes limit how many
    // patch:Set messages one block can carry.
    alignas(8) std::vector<uint8_t> input = std::vector<uint8_t>(4096);
    // The buffer is held as uint64_t so the notify sequence is 8-byte aligned. It gives the
    // plug-in 64 KiB to write its output into.
    std::vector<uint64_t> notify = std::vector<uint64_t>(65536 / 8);
    // These back the three control ports. freeWheelingValue 0 and enabledValue 1 make the plug-in
    // run as in normal playback.
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;

    void SetUp() override
    {
        // The option's value points at maxBlock, so it tells the plug-in that no block will exceed
        // blockSize.
        options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                    urids.map(LV2_ATOM__Int), &maxBlock},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        // This must happen before instantiate, which reads the feature list.
        optionsFeature.data = options.data();

        // RTLD_NOW resolves every symbol at load time, so a missing one fails here and dlerror
        // reports it. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
        library = dlopen(QUORVASTINE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        // Only index 0 is used, and its URI must be the configured one, or every test stops here.
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_EQ(pluginUri, descriptor->URI);

        // The plug-in is instantiated at 48 kHz and given the bundle path, where it can find its
        // files.
        instance = descriptor->instantiate(descriptor, 48000.0, QUORVASTINE_LV2_BUNDLE, features);
        ASSERT_NE(instance, nullptr);
        // Every port, control ports included, is connected before activate and before the first
        // run.
        descriptor->connect_port(instance, audioOutLeft, left.data());
        descriptor->connect_port(instance, audioOutRight, right.data());
        descriptor->connect_port(instance, eventsIn, input.data());
        descriptor->connect_port(instance, notifyOut, notify.data());
        descriptor->connect_port(instance, latency, &latencyValue);
        descriptor->connect_port(instance, freeWheeling, &freeWheelingValue);
        descriptor->connect_port(instance, enabled, &enabledValue);
        descriptor->activate(instance);
    }

    // deactivate pairs with activate in SetUp. The instance is cleaned up only if instantiate
    // succeeded. The library is closed last, because the descriptor's code lives in it.
    void TearDown() override
    {
        if (instance != nullptr)
        {
            descriptor->deactivate(instance);
            descriptor->cleanup(instance);
        }
        if (library != nullptr)
            dlclose(library);
    }

    // A parameter change from the host, sent as a patch:Set message in the next block. The value
    // is an atom of the given type (LV2_ATOM__Int, LV2_ATOM__Bool or LV2_ATOM__Float).
    struct HostSet
    {
        // The parameter ID, joined to pluginUri with a colon to make the patch:property URID.
        std::string id;
        // An atom type URI. Anything other than Int or Bool is sent as Float.
        std::string type;
        // Kept as a double and narrowed to the chosen atom. For example, 57.0 becomes int 57, and
        // any non-zero value becomes Bool true.
        double value;
    };
    // The next run() sends these and then clears them, so each change is sent once.
    std::vector<HostSet> pendingSets;

    // Runs one block with the pending parameter changes as its only input events; returns the
    // parameter values announced on the notify port, by parameter ID, and how many patch:Set
    // messages there were.
    std::map<std::string, float> run(int* messages = nullptr)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &mapFeatureData);
        // The sequence is forged straight into the events-in port buffer. With nothing pending it
        // is an empty sequence, which is still valid input.
        lv2_atom_forge_set_buffer(&forge, input.data(), input.size());
        LV2_Atom_Forge_Frame sequence;
        // Unit 0 means the event times are audio frames.
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        for (const auto& change : pendingSets)
        {
            // Every change is stamped at frame 0, so it takes effect from the start of the block.
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame object;
            // An object with id 0 and type patch:Set. It holds the patch:property and patch:value
            // keys forged below.
            lv2_atom_forge_object(&forge, &object, 0, urids.map(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, urids.map((pluginUri + ":" + change.id).c_str()));
            lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__value));
            if (change.type == LV2_ATOM__Int)
                lv2_atom_forge_int(&forge, (int32_t)change.value);
            else if (change.type == LV2_ATOM__Bool)
                lv2_atom_forge_bool(&forge, change.value != 0.0);
            else
                lv2_atom_forge_float(&forge, (float)change.value);
            lv2_atom_forge_pop(&forge, &object);
        }
        // Closing the outer frame writes the sequence's final size into its header.
        lv2_atom_forge_pop(&forge, &sequence);
        pendingSets.clear();
        // Before each run, the notify port is reset to an empty Chunk whose size tells the plug-in
        // how much room it may write into. The plug-in replaces it with its output sequence.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        out->atom.type = urids.map(LV2_ATOM__Chunk);
        // The capacity is the buffer's bytes minus the atom header: 65536 - 8 = 65528.
        out->atom.size = (uint32_t)(notify.size() * sizeof(uint64_t) - sizeof(LV2_Atom));

        descriptor->run(instance, blockSize);

        std::map<std::string, float> values;
        int count = 0;
        const auto patchSet = urids.map(LV2_PATCH__Set);
        const auto property = urids.map(LV2_PATCH__property);
        const auto value = urids.map(LV2_PATCH__value);
        const auto floatType = urids.map(LV2_ATOM__Float);
        // Events that are not objects, and objects that are not patch:Set, are skipped. Every
        // patch:Set is counted, but only one with a Float value lands in the map.
        LV2_ATOM_SEQUENCE_FOREACH(out, event)
        {
            if (event->body.type != urids.map(LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype != patchSet)
                continue;
            ++count;
            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            // Both keys are looked up in one pass. A key that is absent leaves its pointer null,
            // and then the message is skipped.
            lv2_atom_object_get(object, property, &key, value, &number, 0);
            if (key == nullptr || number == nullptr || number->type != floatType)
                continue;
            // Maps the property back to its URI and strips the plug-in URI and colon, so pluginUri
            // + ":filter_cut" becomes "filter_cut". A later message for the same ID overwrites an
            // earlier one.
            const auto uri = urids.unmap(reinterpret_cast<const LV2_Atom_URID*>(key)->body);
            values[uri.substr(pluginUri.size() + 1)] = reinterpret_cast<const LV2_Atom_Float*>(number)->body;
        }
        // The count is reported only if the caller asked for it.
        if (messages != nullptr)
            *messages = count;
        return values;
    }

    // Restores a state through the plug-in's state interface, as a host does when it opens a session.
    LV2_State_Status restore(const juce::String& stateXml)
    {
        // The XML is packed into JUCE's binary XML form and base64-encoded, which is the form
        // savedParameters() decodes from the plug-in's saved state.
        juce::MemoryBlock chunk;
        // parseXML's result is dereferenced straight away, so stateXml must be well-formed XML.
        juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(stateXml), chunk);
        return restoreStateString(chunk.toBase64Encoding().toStdString());
    }

    // Hands the plug-in its state string, as lilv does for a saved session or a preset.
    LV2_State_Status restoreStateString(const std::string& text)
    {
        // Without a state interface nothing can be restored, and that is returned as an unknown
        // error.
        const auto* stateInterface =
            static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        if (stateInterface == nullptr)
            return LV2_STATE_ERR_UNKNOWN;

        // The one value retrieve can answer with: the StateString key and the string, typed
        // atom:String.
        struct Stored
        {
            LV2_URID key, type;
            std::string text;
        } stored{urids.map((pluginUri + ":StateString").c_str()), urids.map(LV2_ATOM__String), text};
        // The lambda captures nothing so it can serve as the C callback. The Stored record travels
        // through the handle instead.
        const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                 uint32_t* flags) -> const void*
        {
            const auto* s = static_cast<const Stored*>(handle);
            // Any other key is reported as missing by returning null.
            if (key != s->key)
                return nullptr;
            *size = s->text.size() + 1;
            *type = s->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // Points into stored, which lives until restore returns.
            return s->text.c_str();
        };
        const LV2_Feature* noFeatures[] = {nullptr};
        // Flags 0 and an empty feature list mean the host offers nothing extra during the restore.
        return stateInterface->restore(instance, retrieve, &stored, 0, noFeatures);
    }

    // The parameter values in the state the plug-in hands a host that saves it, by parameter ID.
    std::map<std::string, float> savedParameters()
    {
        // Stays empty if there is no state interface, or if the saved text does not decode to XML.
        std::map<std::string, float> values;
        const auto* stateInterface =
            static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        if (stateInterface == nullptr)
            return values;
        std::string text;
        // Keeps only the value and ignores its key and type. strnlen stops at a NUL within size
        // bytes, so a trailing terminator is not copied. If save stores more than one value, the
        // last one wins.
        const auto store = [](LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t,
                              uint32_t) -> LV2_State_Status
        {
            static_cast<std::string*>(handle)->assign(static_cast<const char*>(value),
                                                      strnlen(static_cast<const char*>(value), size));
            return LV2_STATE_SUCCESS;
        };
        const LV2_Feature* noFeatures[] = {nullptr};
        // The flags tell the plug-in that plain, portable values are accepted.
        stateInterface->save(instance, store, &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures);
        juce::MemoryBlock chunk;
        // Reverses the encoding restore() uses: base64 first, then JUCE's binary XML.
        chunk.fromBase64Encoding(text);
        // Each PARAM child contributes its id and value attributes, the same layout that restore()
        // writes.
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int)chunk.getSize()))
            for (const auto* child : xml->getChildWithTagNameIterator("PARAM"))
                values[child->getStringAttribute("id").toStdString()] =
                    (float)child->getDoubleAttribute("value");
        return values;
    }

    // The state string of the preset with this label in the bundle's manifest.ttl; empty if there is
    // no such preset or it holds no state string.
    static std::string presetState(const juce::String& label)
    {
        // Reads the manifest straight from the bundle, as a host sees it.
        const auto manifest =
            juce::File(QUORVASTINE_LV2_BUNDLE).getChildFile("manifest.ttl").loadFileAsString();
        // The text from just after the preset's label to the end of the file. If the label is
        // absent, this is empty and the check below returns an empty string.
        const auto preset = manifest.fromFirstOccurrenceOf("rdfs:label \"" + label + "\"", false, false);
        const auto key = "<" + juce::String(pluginUri) + ":StateString> \"";
        // Only the text up to the first " ." is searched, so a StateString that belongs to a later
        // preset is not taken.
        if (!preset.upToFirstOccurrenceOf(" .", false, false).contains(key))
            return {};
        // The value is the text between the quote after the key and the next quote. Base64 text
        // holds no quotes.
        return preset.fromFirstOccurrenceOf(key, false, false)
            .upToFirstOccurrenceOf("\"", false, false)
            .toStdString();
    }
};
} // namespace

// With no input events, a fresh instance's first block must carry one patch:Set, with a Float
// value, for each of the 26 parameters.
TEST_F(LV2Host, ANewInstanceAnnouncesEveryValueOnce)
{
    int messages = 0;
    auto values = run(&messages);
    EXPECT_EQ(messages, 26);
    ASSERT_EQ(values.size(), 26u);
    // A subset of the defaults. The remaining announced values are only counted.
    const std::map<std::string, float> defaults = {
        {"note_0", 48},        {"note_1", 0},        {"scale_root", 0},     {"level_0", -6},
        {"sub_level", -12},    {"noise_level", -70}, {"filter_cut", 11000}, {"delay_time", 250},
        {"reverb_size", 80},   {"reverb_damp", 70},  {"reverb_mix", 50},    {"output_level", -6},
        {"num_harmonics", 16}, {"detune_2", 0},      {"key_tracking", 0}};
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ(values[id], value) << id;

    // Once known, unchanged values are not sent again.
    run(&messages);
    EXPECT_EQ(messages, 0);
}

// After the first block has announced everything, a restore must make the plug-in announce all 26
// values again.
TEST_F(LV2Host, ARestoredStateAnnouncesEveryValueAgain)
{
    run();
    ASSERT_EQ(
        restore("<Quorvastine><PARAM id=\"filter_cut\" value=\"800\"/><PARAM id=\"note_0\" value=\"57\"/>"
                "<PARAM id=\"scale_root\" value=\"13\"/></Quorvastine>"),
        LV2_STATE_SUCCESS);
    int messages = 0;
    auto values = run(&messages);
    EXPECT_EQ(messages, 26); // the unchanged values too: the host may not have read them before
    EXPECT_FLOAT_EQ(values["filter_cut"], 800);
    EXPECT_FLOAT_EQ(values["note_0"], 57);
    EXPECT_FLOAT_EQ(values["scale_root"], 13);
    // reverb_size is not in the restored XML and keeps its default of 80.
    EXPECT_FLOAT_EQ(values["reverb_size"], 80);

    run(&messages);
    EXPECT_EQ(messages, 0);
}

TEST_F(LV2Host, PlaysStereoWithoutAudioInput)
{
    // 40 blocks of 512 frames is about 0.43 s at 48 kHz. Only the last block is still in the
    // buffers to be checked.
    for (int block = 0; block < 40; ++block)
        run();
    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    // The peak across both channels must be audible but must not exceed full scale.
    EXPECT_GT(peak, 0.001f);
    EXPECT_LE(peak, 1.0f);
}

TEST_F(LV2Host, TakesValuesOfTheTypesItsDescriptionDeclares)
{
    // Hosts send whole-number parameters as atom:Int, the switch as atom:Bool and the others as
    // atom:Float (rdfs:range in dsp.ttl).
    run();
    // The first run() has already taken the initial announcements. These changes go out in the
    // next run, each with the atom type the plug-in declares for it.
    pendingSets = {{"note_0", LV2_ATOM__Int, 57},       {"scale_root", LV2_ATOM__Int, 13},
                   {"detune_2", LV2_ATOM__Int, -30},    {"filter_type", LV2_ATOM__Int, 1},
                   {"key_tracking", LV2_ATOM__Bool, 1}, {"filter_cut", LV2_ATOM__Float, 800}};
    run();
    // This checks the saved state rather than the notify port, because run() records only Float
    // values and these changes arrive as Int and Bool.
    auto saved = savedParameters();
    ASSERT_EQ(saved.size(), 26u);
    EXPECT_FLOAT_EQ(saved["note_0"], 57);
    EXPECT_FLOAT_EQ(saved["scale_root"], 13);
    EXPECT_FLOAT_EQ(saved["detune_2"], -30);
    EXPECT_FLOAT_EQ(saved["filter_type"], 1);
    EXPECT_FLOAT_EQ(saved["key_tracking"], 1);
    EXPECT_FLOAT_EQ(saved["filter_cut"], 800);
    // A parameter that was not sent keeps its default next to the applied changes.
    EXPECT_FLOAT_EQ(saved["reverb_size"], 80);
}

TEST_F(LV2Host, TheDefaultPresetRestoresEveryParameterToItsDefault)
{
    // A new instance announces every value, each at its default.
    const auto defaults = run();
    // Every default is kept, so the preset's result can be compared ID by ID.
    ASSERT_EQ(defaults.size(), 26u);

    // Every kind of parameter away from its default.
    ASSERT_EQ(restore("<Quorvastine><PARAM id=\"note_0\" value=\"57\"/><PARAM id=\"note_1\" value=\"7\"/>"
                      "<PARAM id=\"key_tracking\" value=\"1\"/><PARAM id=\"scale\" value=\"3\"/>"
                      "<PARAM id=\"scale_root\" value=\"13\"/><PARAM id=\"level_0\" value=\"-20\"/>"
                      "<PARAM id=\"filter_type\" value=\"1\"/><PARAM id=\"filter_cut\" value=\"800\"/>"
                      "<PARAM id=\"delay_time\" value=\"500\"/><PARAM id=\"reverb_mix\" value=\"10\"/>"
                      "<PARAM id=\"num_harmonics\" value=\"8\"/><PARAM id=\"detune_2\" value=\"-30\"/>"
                      "</Quorvastine>"),
              LV2_STATE_SUCCESS);
    // Confirms that the restore took effect before the preset is applied on top of it.
    auto changed = run();
    EXPECT_FLOAT_EQ(changed["filter_cut"], 800);
    EXPECT_FLOAT_EQ(changed["key_tracking"], 1);

    // Reads the preset's state string from manifest.ttl, where a host would find it.
    const auto preset = presetState("Default");
    ASSERT_FALSE(preset.empty()) << "the Default preset holds no state";
    // Applied through the same state interface a host would use for the preset.
    ASSERT_EQ(restoreStateString(preset), LV2_STATE_SUCCESS);
    const auto restored = run();
    // A restore announces every value again, so the map must be complete. at() fails on any
    // missing ID instead of inserting a zero.
    ASSERT_EQ(restored.size(), defaults.size());
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ(restored.at(id), value) << id;
}
