#pragma once

#include "Tuning.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <bitset>
#include <memory>
#include <vector>

class QuorvastineAudioProcessor;

// The window's undo history: each step is one change made in the window (a drag of a control, a
// randomiser button, a preset, a reset, a tuning) with the whole state before and after it, partials,
// tuning and preset name included, so that undo and redo give back exactly what the host would have
// saved at that moment.
//
// Steps are recorded two ways. Every parameter gesture (the controls' attachments bracket each drag,
// reset, choice and toggle with a begin and an end) becomes a step named after its control. Actions of
// several changes open a Transaction around themselves; gestures inside it are part of it, and
// transactions inside it too. Host automation and host state restores make no gestures and are not
// recorded.
//
// The states are kept compressed, a tuning once for all the steps that share it. The history holds at
// most maxSteps steps and maxBytes bytes, dropping the oldest steps first. Message thread only; the
// audio thread never sees it.
//
// A parameter tells its listeners about a gesture while it holds its listener lock, which the audio
// thread takes for host automation and a host's state restore takes after the parameter state's own
// lock. So a gesture's beginning only notes the parameters' values there; the states are taken, and
// the step recorded, after the gesture has ended, from the message loop or from the next call that
// needs the history up to date.
class UndoHistory : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    static constexpr int maxSteps = 100;
    static constexpr size_t maxBytes = 8 * 1024 * 1024;

    explicit UndoHistory(QuorvastineAudioProcessor& processor);
    ~UndoHistory() override;

    // One recorded action. The step starts when the outermost transaction opens and is recorded when
    // it closes, unless nothing changed. Safe to outlive the history (it then records nothing).
    class Transaction
    {
    public:
        Transaction(UndoHistory& history, const juce::String& name);
        ~Transaction();
        // For an action whose name is known only once it has run (a tuning's name).
        void setName(const juce::String& name);

    private:
        juce::WeakReference<UndoHistory> history;
        JUCE_DECLARE_NON_COPYABLE(Transaction)
    };

    // Whether there is a step to undo or redo now; never while an action or a gesture is under way.
    bool canUndo();
    bool canRedo();
    juce::String getUndoName();
    juce::String getRedoName();

    // Put the state before the last step (after the next one) into effect, through the same path as a
    // host's state restore. Return false when there was nothing to do.
    bool undo();
    bool redo();

    // The name a gesture on each parameter gives its step, by parameter index (the controls' captions);
    // parameters without one are named after the parameter.
    void setGestureNames(const juce::StringArray& namesByParameterIndex);

    int getNumSteps();
    // Undoable steps: the position in the history.
    int getNumUndoableSteps();
    // What the kept states and tunings take, each counted once.
    size_t getBytesUsed();

    // Told, on the message thread, after every change of the history and after every undo and redo.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void undoHistoryChanged() = 0;
    };
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

private:
    // Everything a step gives back: the state tree without its tuning, as compressed XML; the
    // parameters' normalised values; the tuning (null for 12-TET), shared between states; and the
    // preset name shown with it, with the factory preset it came from (empty for any other).
    struct State
    {
        juce::MemoryBlock compressedXml;
        std::vector<float> normalisedValues;
        std::shared_ptr<const Tuning> tuning;
        juce::String presetName;
        juce::String factoryPreset;

        bool operator==(const State& other) const;
        size_t getOwnBytes() const;
    };
    using StatePointer = std::shared_ptr<const State>;

    struct Step
    {
        juce::String name;
        StatePointer before, after;
    };

    static constexpr int maxParameters = 64;
    using Values = std::array<float, maxParameters>;

    // A state from the tree of the parameters and partials (without the tuning) and the parameters'
    // normalised values; the tuning and preset name are the current ones.
    StatePointer makeState(const juce::ValueTree& tree, const Values& values);
    StatePointer capture();
    Values currentValues() const;
    void apply(const State& state);
    void record(const juce::String& name, StatePointer before, StatePointer after);
    void trim();
    void changed();

    void beginTransaction(const juce::String& name);
    void endTransaction();

    // Records the gestures that have ended.
    void recordEndedGestures();
    // The tree taken now, with the parameters at other values: each as the state tree would hold it.
    juce::ValueTree treeWithValues(const juce::ValueTree& now, const Values& valuesNow,
                                   const Values& values) const;
    void handleAsyncUpdate() override { recordEndedGestures(); }

    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    QuorvastineAudioProcessor& processor;
    std::vector<Step> steps;
    int position = 0;
    size_t bytesUsed = 0;
    // The tuning of the last state taken, handed to the next one if it is still the same.
    std::shared_ptr<const Tuning> lastTuning;

    // The open transactions (nested count), their step's name and starting state.
    int transactionDepth = 0;
    juce::String transactionName;
    StatePointer transactionBefore;

    // The open gestures, by parameter index, the first one's parameter and the values when it began.
    std::bitset<maxParameters> openGestures;
    int gestureParameter = -1;
    Values gestureStartValues{};
    // Gestures that have ended and wait to be recorded.
    struct EndedGesture
    {
        int parameter;
        Values startValues, endValues;
    };
    std::vector<EndedGesture> endedGestures;
    // The tree and values of the last state taken or given back: where a gesture's parameter began at
    // that state's value, the step's first state takes that state's text of it.
    juce::ValueTree lastTree;
    Values lastValues{};

    bool applying = false;
    juce::StringArray gestureNames;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(UndoHistory)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UndoHistory)
};
