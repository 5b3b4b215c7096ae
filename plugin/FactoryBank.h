// The factory bank: the sounds compiled into the plug-in, read-only, in categories. Each is an
// ordinary preset file (resources/factory/<Category>/<Name>.qpst) embedded at build time; the
// processor loads one through the same reader and restore path as a preset file from disk.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quorvastine
{

struct FactoryPreset
{
    juce::String category;
    juce::String name;
    const char* data = nullptr; // the preset file's bytes, as shipped
    int size = 0;

    // "Category/Name", the name that is unique even if a name were used in two categories.
    juce::String getPath() const { return category + "/" + name; }
    juce::String getText() const { return juce::String::fromUTF8(data, size); }
};

class FactoryBank
{
public:
    // The one bank, built on first use and never changed afterwards (safe to read from any thread).
    static const FactoryBank& get();

    // Every preset in menu order: the categories in the bank's order, the names within each in
    // natural order ignoring case.
    const std::vector<FactoryPreset>& getPresets() const { return presets; }
    const juce::StringArray& getCategories() const { return categories; }

    // A preset by its name or by "Category/Name"; an exact match first, then one ignoring case.
    // nullptr when there is none.
    const FactoryPreset* find(const juce::String& nameOrPath) const;

    // Up to maximum preset paths ("Category/Name") closest to what was asked for, best first.
    juce::StringArray closestPaths(const juce::String& nameOrPath, int maximum = 5) const;

    // Builds a bank from an index (one "Category/File.qpst" line per preset, categories in order)
    // and a lookup of a file's bytes by its file name. Lines that name no data are skipped.
    using DataLookup = std::function<const char*(const juce::String& fileName, int& size)>;
    FactoryBank(const juce::String& index, const DataLookup& lookup);

private:
    std::vector<FactoryPreset> presets;
    juce::StringArray categories;
};

} // namespace quorvastine
