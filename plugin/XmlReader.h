// Reads XML that comes from outside the program (host chunks, preset files) into JUCE's XML and
// value-tree classes, with limits that no state of ours comes near.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

namespace quorvastine
{

struct XmlReadLimits
{
    // A sound may carry two tuning files of up to 1 MiB each; as attribute text with its escapes
    // (a line end or a quote takes five or six bytes) that can come to several times their size.
    std::size_t maxBytes = 16 << 20;
    int maxDepth = 16;
    int maxElements = 4096; // text elements included
    int maxAttributesPerElement = 256;
    int maxAttributes = 16384;
};

// Parses UTF-8 text as one XML document, without recursion. Refuses (returns nullptr, with the
// reason in *error if given) anything that is not well-formed XML, any DOCTYPE, and documents
// beyond the limits. Anything after the root element's end is not read, and leading whitespace is
// skipped. For every document JUCE's own parser reads, the result is the element JUCE's parser
// gives: the same tags, attributes in order, and text elements (text holding more than
// whitespace, comments inside it left out; each CDATA section as one).
std::unique_ptr<juce::XmlElement> readXml(const char* utf8, std::size_t numBytes,
                                          juce::String* error = nullptr, const XmlReadLimits& limits = {});

// The tree JUCE's ValueTree::fromXml makes of an element, built without recursion (the element is
// taken apart on the way): text elements are left out, and an attribute named "base64:name" holding
// base 64 becomes binary data.
juce::ValueTree treeFromXml(std::unique_ptr<juce::XmlElement> xml);

} // namespace quorvastine
