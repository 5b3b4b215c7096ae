/*
 * Keeps the window's undo history as a list of steps, each holding a compressed state from before
 * and after one change, and puts those states back on undo and redo. Parameter gestures arrive
 * through parameterGestureChanged, which only notes value snapshots and queues them.
 * recordEndedGestures later turns them into steps, either from the async update or from any query
 * that needs the history current. Transactions capture the before state when the outermost one
 * opens and record the step when it closes. Each step goes through record, which cuts off redoable
 * steps, shares states between adjacent steps, trims by count and bytes, and then tells listeners.
 */
#include "UndoHistory.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "StateFormat.h"
#include "TuningState.h"

#include <algorithm>
#include <set>

namespace
{
// Two tunings count as the same when their scale and mapping names and texts match; the
// description is not compared.
bool sameTuning(const Tuning& a, const Tuning& b)
{
    return a.getScaleName() == b.getScaleName() && a.getScaleText() == b.getScaleText() &&
           a.getMappingName() == b.getMappingName() && a.getMappingText() == b.getMappingText();
}

size_t bytesOf(const juce::String& text)
{
    // One byte more than the UTF-8 length is counted, so "abc" gives 4.
    return text.getNumBytesAsUTF8() + 1;
}

size_t bytesOf(const Tuning& tuning)
{
    return sizeof(Tuning) + bytesOf(tuning.getScaleName()) + bytesOf(tuning.getScaleText()) +
           bytesOf(tuning.getMappingName()) + bytesOf(tuning.getMappingText()) +
           bytesOf(tuning.getDescription());
}

bool onMessageThreadOrWithout()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // With no message manager there is no message thread to check against, so any thread is
    // accepted.
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}
} // namespace

bool UndoHistory::State::operator==(const State& other) const
{
    // Pointer equality covers two nulls (12-TET) and a shared tuning; two distinct tunings are
    // compared by content, and null against non-null differs.
    const auto sameTunings = tuning == other.tuning || (tuning != nullptr && other.tuning != nullptr &&
                                                        sameTuning(*tuning, *other.tuning));
    return sameTunings && presetName == other.presetName && factoryPreset == other.factoryPreset &&
           normalisedValues == other.normalisedValues && compressedXml == other.compressedXml;
}

size_t UndoHistory::State::getOwnBytes() const
{
    // The tuning is left out here because trim counts each shared tuning object only once.
    return sizeof(State) + compressedXml.getSize() + normalisedValues.size() * sizeof(float) +
           bytesOf(presetName) + bytesOf(factoryPreset);
}

UndoHistory::UndoHistory(QuorvastineAudioProcessor& processorToUse)
    : processor(processorToUse)
{
    // Registered once, before any audio runs: the audio thread's notifications never meet a change of
    // the listener lists.
    jassert(processor.getParameters().size() <= maxParameters);
    for (auto* parameter : processor.getParameters())
        parameter->addListener(this);
    // Eight ended gestures can be queued from the listener callback before the vector needs to
    // grow.
    endedGestures.reserve(8);
}

UndoHistory::~UndoHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(this);
    // Cancelled so that a queued handleAsyncUpdate cannot reach this object after it is gone.
    cancelPendingUpdate();
    // Live Transactions' weak references become null, so their destructors end nothing.
    masterReference.clear();
}

UndoHistory::Transaction::Transaction(UndoHistory& historyToUse, const juce::String& name)
    : history(&historyToUse)
{
    historyToUse.beginTransaction(name);
}

UndoHistory::Transaction::~Transaction()
{
    if (auto* h = history.get())
        h->endTransaction();
}

void UndoHistory::Transaction::setName(const juce::String& name)
{
    // The name changes only while exactly one transaction is open; with nested ones open the call
    // does nothing.
    if (auto* h = history.get(); h != nullptr && h->transactionDepth == 1)
        h->transactionName = name;
}

bool UndoHistory::canUndo()
{
    // Queued gestures become steps first, so the answer takes them into account.
    recordEndedGestures();
    return position > 0 && transactionDepth == 0 && openGestures.none();
}

bool UndoHistory::canRedo()
{
    recordEndedGestures();
    return position < (int)steps.size() && transactionDepth == 0 && openGestures.none();
}

juce::String UndoHistory::getUndoName()
{
    recordEndedGestures();
    return position > 0 ? steps[(size_t)position - 1].name : juce::String();
}

juce::String UndoHistory::getRedoName()
{
    recordEndedGestures();
    return position < (int)steps.size() ? steps[(size_t)position].name : juce::String();
}

int UndoHistory::getNumSteps()
{
    recordEndedGestures();
    return (int)steps.size();
}

int UndoHistory::getNumUndoableSteps()
{
    recordEndedGestures();
    return position;
}

size_t UndoHistory::getBytesUsed()
{
    recordEndedGestures();
    return bytesUsed;
}

bool UndoHistory::undo()
{
    if (!canUndo())
        return false;
    // Position drops first so it points at the step being undone. With 3 steps at position 3, undo
    // applies steps[2].before and leaves position at 2; redo then applies steps[2].after and sets
    // it back to 3.
    --position;
    apply(*steps[(size_t)position].before);
    changed();
    return true;
}

bool UndoHistory::redo()
{
    if (!canRedo())
        return false;
    apply(*steps[(size_t)position].after);
    ++position;
    changed();
    return true;
}

void UndoHistory::setGestureNames(const juce::StringArray& namesByParameterIndex)
{
    gestureNames = namesByParameterIndex;
}

UndoHistory::Values UndoHistory::currentValues() const
{
    // The array starts zero-filled, so slots past the parameter count stay 0.
    Values values{};
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size() && i < maxParameters; ++i)
        values[(size_t)i] = parameters[i]->getValue();
    return values;
}

UndoHistory::StatePointer UndoHistory::makeState(const juce::ValueTree& tree, const Values& values)
{
    auto state = std::make_shared<State>();
    {
        // The inner scope destroys the GZIP stream before the state is returned, which flushes all
        // compressed bytes into compressedXml.
        juce::MemoryOutputStream out(state->compressedXml, false);
        juce::GZIPCompressorOutputStream zipped(out, 6);
        zipped << tree.toXmlString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    // Only as many values as there are parameters, capped at maxParameters, are kept.
    state->normalisedValues.assign(
        values.begin(), values.begin() + juce::jmin(maxParameters, processor.getParameters().size()));

    const auto tuning = processor.getTuning();
    // A 12-TET tuning leaves the pointer null. Any other tuning reuses lastTuning when its content
    // matches, so consecutive states share one object.
    if (!tuning.isEqualTemperament())
    {
        if (lastTuning == nullptr || !sameTuning(*lastTuning, tuning))
            lastTuning = std::make_shared<const Tuning>(tuning);
        state->tuning = lastTuning;
    }

    state->presetName = processor.currentPresetName;
    state->factoryPreset = processor.currentFactoryPreset;
    return state;
}

UndoHistory::StatePointer UndoHistory::capture()
{
    // Also remembered as lastTree and lastValues, which treeWithValues consults for a parameter's
    // exact text.
    lastTree = processor.createStateTree(false);
    lastValues = currentValues();
    return makeState(lastTree, lastValues);
}

void UndoHistory::apply(const State& state)
{
    juce::MemoryInputStream in(state.compressedXml, false);
    juce::GZIPDecompressorInputStream unzipped(in);
    auto tree = quorvastine::parseStateXml(unzipped.readEntireStreamAsString());
    // A tree that does not parse is not applied at all.
    if (!tree.isValid())
        return;
    // The copy is taken before the tuning child is appended, so lastTree stays without a tuning,
    // as State keeps it.
    lastTree = tree.createCopy();
    lastValues = {};
    // The stored values may be fewer than maxParameters; the remaining slots stay 0.
    std::copy(state.normalisedValues.begin(), state.normalisedValues.end(), lastValues.begin());
    if (state.tuning != nullptr)
        tree.appendChild(quorvastine::createTuningState(*state.tuning), nullptr);

    // Gestures raised during the restore are ignored while this is true, and the setter resets it
    // when the scope ends.
    const juce::ScopedValueSetter<bool> applyingNow(applying, true);
    processor.restoreHistoryState(tree, state.normalisedValues, state.presetName, state.factoryPreset);
}

void UndoHistory::record(const juce::String& name, StatePointer before, StatePointer after)
{
    // Nothing is recorded when a state is missing or both states are equal, such as a drag that
    // ends where it began.
    if (before == nullptr || after == nullptr || *before == *after)
        return;

    // A new step after undos replaces the steps that were undone.
    steps.erase(steps.begin() + position, steps.end());

    // Back-to-back steps share the state between them.
    if (!steps.empty() && *steps.back().after == *before)
        before = steps.back().after;
    // The shared pointer also lets trim count a state between two steps only once.
    steps.push_back({name, std::move(before), std::move(after)});
    position = (int)steps.size();

    trim();
    changed();
}

void UndoHistory::trim()
{
    // Each distinct State and Tuning is counted once, by address, so shared objects are not
    // charged twice.
    const auto measure = [this]
    {
        std::set<const void*> counted;
        size_t total = 0;
        for (const auto& step : steps)
            for (const auto* state : {step.before.get(), step.after.get()})
            {
                if (counted.insert(state).second)
                    total += state->getOwnBytes();
                if (state->tuning != nullptr && counted.insert(state->tuning.get()).second)
                    total += bytesOf(*state->tuning);
            }
        return total;
    };

    // The count limit applies first: with 105 steps, the oldest 5 are dropped.
    if ((int)steps.size() > maxSteps)
        steps.erase(steps.begin(), steps.end() - maxSteps);
    bytesUsed = measure();
    // The oldest steps are then dropped one at a time, remeasuring after each, until the total
    // fits. A single step larger than maxBytes leaves the history empty.
    while (bytesUsed > maxBytes && !steps.empty())
    {
        steps.erase(steps.begin());
        bytesUsed = measure();
    }
    // Keeps position within the shortened list.
    position = juce::jmin(position, (int)steps.size());
}

void UndoHistory::addListener(Listener* listener)
{
    // Adding the same listener twice has no effect.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void UndoHistory::removeListener(Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void UndoHistory::changed()
{
    // A listener may go, or another come, while they are told.
    const auto toTell = listeners;
    for (auto* listener : toTell)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->undoHistoryChanged();
}

void UndoHistory::beginTransaction(const juce::String& name)
{
    // Only the outermost call captures a state; nested calls only raise the depth.
    if (transactionDepth++ > 0)
        return;
    // A gesture still open ends here, as a step of its own; its end no longer counts.
    if (openGestures.any())
    {
        openGestures.reset();
        endedGestures.push_back({gestureParameter, gestureStartValues, currentValues()});
    }
    // Queued gestures, including one just cut short, become their own steps before the
    // transaction's before state is taken.
    recordEndedGestures();
    transactionName = name;
    transactionBefore = capture();
}

void UndoHistory::endTransaction()
{
    // An end with no open transaction is ignored; only the outermost end records.
    if (transactionDepth == 0 || --transactionDepth > 0)
        return;
    auto before = std::move(transactionBefore);
    transactionBefore = nullptr;
    record(transactionName, std::move(before), capture());
}

void UndoHistory::recordEndedGestures()
{
    if (endedGestures.empty())
        return;
    // The queue is emptied here, so a pending async update would find nothing to do.
    cancelPendingUpdate();
    // The gestures are moved out before recording, so re-entrant calls from record or from
    // listeners do not see them again.
    const auto ended = std::move(endedGestures);
    endedGestures.clear();

    // The states before and after each gesture are the state now with the parameters at the values
    // they had then: a gesture changes nothing else.
    const auto tree = processor.createStateTree(false);
    const auto values = currentValues();
    for (const auto& gesture : ended)
    {
        const auto index = gesture.parameter;
        // StringArray gives an empty string for an index past its end, which falls back to the
        // parameter table's name in upper case.
        auto name = gestureNames[index];
        if (name.isEmpty() && index >= 0 && index < quorvastine::ParamIndex::count)
            name = juce::String(quorvastine::parameterTable[(size_t)index].name).toUpperCase();
        // For a gesture on parameter 3 from 0.2 to 0.5 with everything else changed since, both
        // states hold the current tree and values. The only difference is parameter 3, at 0.2
        // before and 0.5 after.
        record(name, makeState(treeWithValues(tree, values, gesture.startValues), gesture.startValues),
               makeState(treeWithValues(tree, values, gesture.endValues), gesture.endValues));
    }
    // Remembered so the next gesture can reuse the exact text held at these values.
    lastTree = tree;
    lastValues = values;
}

juce::ValueTree UndoHistory::treeWithValues(const juce::ValueTree& now, const Values& valuesNow,
                                            const Values& values) const
{
    auto tree = now.createCopy();
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size() && i < maxParameters; ++i)
    {
        const auto value = values[(size_t)i];
        // A parameter already at the wanted value keeps the tree's text untouched.
        if (value == valuesNow[(size_t)i])
            continue;
        // The text of the last state taken if the parameter was at this value then (a control may
        // have written a value there that the parameter rounds), else the value as the framework
        // writes it.
        const auto id = processor.parameterIds[i];
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameters[i]);
        // A parameter that is not ranged cannot be converted and is skipped.
        if (ranged == nullptr)
            continue;
        // The default text is the denormalised value; for example, 0.5 on a 0 to 100 range gives
        // 50.
        juce::var text = (double)ranged->convertFrom0to1(value);
        // The stored text is reused only when the float matches exactly.
        if (lastTree.isValid() && lastValues[(size_t)i] == value)
        {
            const auto known = lastTree.getChildWithProperty("id", id);
            if (known.hasProperty("value"))
                text = known["value"];
        }
        auto child = tree.getChildWithProperty("id", id);
        // A parameter with no child carrying its id is left as it is.
        if (child.isValid())
            child.setProperty("value", text, nullptr);
    }
    return tree;
}

void UndoHistory::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    // Called with the parameter's listener lock held: nothing here takes another lock or builds a
    // state. Gestures come from the window, on the message thread; inside an action or while a step
    // is being given back they are part of what is under way.
    if (applying || transactionDepth > 0 || parameterIndex < 0 || parameterIndex >= maxParameters ||
        !onMessageThreadOrWithout())
        return;

    const auto bit = (size_t)parameterIndex;
    if (gestureIsStarting)
    {
        // Only the first of overlapping gestures sets the start values and the parameter that
        // names the step.
        if (openGestures.none())
        {
            gestureParameter = parameterIndex;
            gestureStartValues = currentValues();
        }
        openGestures.set(bit);
    }
    else if (openGestures.test(bit))
    {
        openGestures.reset(bit);
        // The step is queued only when the last open gesture ends, so overlapping gestures form
        // one step.
        if (openGestures.none())
        {
            endedGestures.push_back({gestureParameter, gestureStartValues, currentValues()});
            // The states are built later from the message loop, outside the parameter's listener
            // lock.
            triggerAsyncUpdate();
        }
    }
}
