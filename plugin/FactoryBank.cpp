/*
 * Builds the factory bank once, as a function-local static, from an index text and the byte blobs
 * embedded by the build's resource data. The constructor pairs each "Category/File" line with its
 * bytes through the lookup and sorts the result. find resolves exact or case-insensitive names and
 * paths, while closestPaths ranks every preset by edit distance, word matches and containment.
 */
#include "FactoryBank.h"

#include <FactoryBankData.h>

#include <algorithm>

namespace quorvastine
{

namespace
{
// Linear scan over the embedded file names. When nothing matches, it returns null with size 0, and
// the constructor then skips that line.
const char* findEmbeddedFile(const juce::String& fileName, int& size)
{
    for (int i = 0; i < FactoryBankData::namedResourceListSize; ++i)
        if (fileName == FactoryBankData::originalFilenames[i])
            return FactoryBankData::getNamedResource(FactoryBankData::namedResourceList[i], size);
    size = 0;
    return nullptr;
}

juce::String embeddedIndex()
{
    int size = 0;
    const auto* data = findEmbeddedFile("factory-index.txt", size);
    // Without an index resource the text is empty, so the bank holds no presets.
    return data != nullptr ? juce::String::fromUTF8(data, size) : juce::String();
}

// Edit distance, ignoring case.
int distance(const juce::String& a, const juce::String& b)
{
    // Case-insensitive Levenshtein distance kept in two rows. For example, "drone" against
    // "Drones" gives 1.
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    std::vector<int> previous((size_t)y.length() + 1), current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = (int)j;
    for (int i = 1; i <= x.length(); ++i)
    {
        current[0] = i;
        for (int j = 1; j <= y.length(); ++j)
            current[(size_t)j] = std::min({previous[(size_t)j] + 1, current[(size_t)j - 1] + 1,
                                           previous[(size_t)j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        // After the swap, previous holds the row just finished. If a is empty, the loop never runs
        // and the result is the length of b.
        std::swap(previous, current);
    }
    return previous.back();
}
} // namespace

const FactoryBank& FactoryBank::get()
{
    static const FactoryBank bank(embeddedIndex(), findEmbeddedFile);
    return bank;
}

FactoryBank::FactoryBank(const juce::String& index, const DataLookup& lookup)
{
    for (const auto& rawLine : juce::StringArray::fromLines(index))
    {
        const auto line = rawLine.trim();
        const auto slash = line.indexOfChar('/');
        // Skips blank lines, lines without a slash and lines starting with one, which would have
        // no category.
        if (slash <= 0)
            continue;
        FactoryPreset preset;
        preset.category = line.substring(0, slash);
        const auto fileName = line.substring(slash + 1);
        // The name is the file name without its last extension, so "Dark Hum.qpst" becomes "Dark
        // Hum".
        preset.name = fileName.upToLastOccurrenceOf(".", false, false);
        preset.data = lookup(fileName, preset.size);
        if (preset.data == nullptr || preset.name.isEmpty())
            continue;
        // Categories are listed in the order they first appear in the index. Duplicate preset
        // lines are kept.
        categories.addIfNotAlreadyThere(preset.category);
        presets.push_back(preset);
    }

    // Categories keep the index's order; names sort as the user's preset list does.
    std::stable_sort(presets.begin(), presets.end(),
                     [this](const FactoryPreset& a, const FactoryPreset& b)
                     {
                         const auto ca = categories.indexOf(a.category), cb = categories.indexOf(b.category);
                         if (ca != cb)
                             return ca < cb;
                         return a.name.compareNatural(b.name) < 0;
                     });
}

const FactoryPreset* FactoryBank::find(const juce::String& nameOrPath) const
{
    const auto matches = [&nameOrPath](const FactoryPreset& preset, bool ignoreCase)
    {
        return ignoreCase ? (preset.name.equalsIgnoreCase(nameOrPath) ||
                             preset.getPath().equalsIgnoreCase(nameOrPath))
                          : (preset.name == nameOrPath || preset.getPath() == nameOrPath);
    };
    // The exact pass covers every preset before any case-insensitive comparison, so an exact match
    // later in the list beats an earlier one that differs only in case.
    for (const auto ignoreCase : {false, true})
        for (const auto& preset : presets)
            if (matches(preset, ignoreCase))
                return &preset;
    return nullptr;
}

juce::StringArray FactoryBank::closestPaths(const juce::String& nameOrPath, int maximum) const
{
    const auto query = nameOrPath.trim();
    std::vector<std::pair<int, const FactoryPreset*>> ranked;
    for (const auto& preset : presets)
    {
        // The lower of the distance to the name and to the path. Word hits then subtract 3 each.
        // For example, "Dark Pad" against "Pads/Dark Hum" earns one hit for "dark", while "pad"
        // does not equal "pads".
        auto score = std::min(distance(query, preset.name), distance(query, preset.getPath()));
        // Every word typed that the category or the name holds counts, so "Dark Drone" finds the
        // dark ones.
        const auto presetWords = juce::StringArray::fromTokens(preset.getPath().toLowerCase(), " /", "");
        for (const auto& word : juce::StringArray::fromTokens(query.toLowerCase(), " /", ""))
            if (word.length() >= 3 && presetWords.contains(word))
                score -= 3;
        // A name that contains what was typed (or the other way round) is as good as a near miss.
        if (query.isNotEmpty() &&
            (preset.name.containsIgnoreCase(query) || query.containsIgnoreCase(preset.name)))
            score = std::min(score, 1);
        ranked.emplace_back(score, &preset);
    }
    // The sort is stable, so presets with equal scores keep the bank's menu order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray paths;
    // Only the first maximum entries are taken; a maximum of zero or less gives an empty list.
    for (const auto& [score, preset] : ranked)
        if (paths.size() < maximum)
            paths.add(preset->getPath());
    return paths;
}

} // namespace quorvastine
