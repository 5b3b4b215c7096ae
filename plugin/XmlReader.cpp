#include "XmlReader.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorvastine
{

namespace
{
// Builds the element tree from expat's events. An element is linked into its parent only once it
// is complete, so a refused document is freed by the vectors alone, and the tree never recurses
// while it is being built.
class TreeBuilder
{
public:
    TreeBuilder(XML_Parser p, const XmlReadLimits& l)
        : parser(p)
        , limits(l)
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &TreeBuilder::startElement, &TreeBuilder::endElement);
        XML_SetCharacterDataHandler(parser, &TreeBuilder::characters);
        XML_SetCdataSectionHandler(parser, &TreeBuilder::startCdata, &TreeBuilder::endCdata);
        XML_SetStartDoctypeDeclHandler(parser, &TreeBuilder::doctype);
        XML_SetEntityDeclHandler(parser, &TreeBuilder::entityDeclaration);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    std::unique_ptr<juce::XmlElement> root;
    juce::String refusal;

private:
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    static juce::CharPointer_UTF8 utf8Begin(const char* text) { return juce::CharPointer_UTF8(text); }
    static juce::CharPointer_UTF8 utf8End(const char* text)
    {
        return juce::CharPointer_UTF8(text + std::strlen(text));
    }

    static TreeBuilder& of(void* userData) { return *static_cast<TreeBuilder*>(userData); }

    // Expat is C: nothing may be thrown through it.
    template <typename Function> void guarded(Function&& function)
    {
        if (!refusal.isEmpty() || root != nullptr)
            return;
        try
        {
            function();
        }
        catch (...)
        {
            refuse("out of memory");
        }
    }

    void refuse(const juce::String& reason)
    {
        if (refusal.isEmpty())
            refusal = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    void addTextElement(const juce::String& content)
    {
        // Expat reports no text outside the root; should it ever, there is nothing to add it to.
        if (open.empty())
            return;
        if (++elements > limits.maxElements)
            return refuse("more than " + juce::String(limits.maxElements) + " elements");
        open.back().children.emplace_back(juce::XmlElement::createTextElement(content));
    }

    // The text since the last element boundary becomes a text element if it is more than
    // whitespace; comments inside it were never reported, so the text around them is joined.
    void flushText()
    {
        if (text.empty())
            return;
        auto content = juce::String::fromUTF8(text.data(), (int)text.size());
        text.clear();
        if (content.containsNonWhitespaceChars())
            addTextElement(content);
    }

    static void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& b = of(userData);
        b.guarded(
            [&]
            {
                b.flushText();
                if (!b.refusal.isEmpty())
                    return;
                if ((int)b.open.size() >= b.limits.maxDepth)
                    return b.refuse("nested deeper than " + juce::String(b.limits.maxDepth) + " levels");
                if (++b.elements > b.limits.maxElements)
                    return b.refuse("more than " + juce::String(b.limits.maxElements) + " elements");

                int count = 0;
                while (attributes[2 * count] != nullptr)
                    ++count;
                b.attributeCount += count;
                if (count > b.limits.maxAttributesPerElement || b.attributeCount > b.limits.maxAttributes)
                    return b.refuse("too many attributes");

                // Names straight into the framework's string pool, as its own parser does.
                auto element = std::make_unique<juce::XmlElement>(utf8Begin(name), utf8End(name));
                for (int i = 0; i < count; ++i)
                {
                    const auto* attributeName = attributes[2 * i];
                    element->setAttribute(juce::Identifier(utf8Begin(attributeName), utf8End(attributeName)),
                                          juce::String::fromUTF8(attributes[2 * i + 1]));
                }
                b.open.push_back({std::move(element), {}});
            });
    }

    static void XMLCALL endElement(void* userData, const XML_Char*)
    {
        auto& b = of(userData);
        b.guarded(
            [&]
            {
                b.flushText();
                if (!b.refusal.isEmpty())
                    return;
                auto done = std::move(b.open.back());
                b.open.pop_back();
                // Prepending in reverse keeps the order without walking the list for every child.
                for (auto c = done.children.rbegin(); c != done.children.rend(); ++c)
                    done.element->prependChildElement(c->release());

                if (!b.open.empty())
                    b.open.back().children.push_back(std::move(done.element));
                else
                {
                    // Whatever follows the root element is not read, as JUCE's parser does not.
                    b.root = std::move(done.element);
                    XML_StopParser(b.parser, XML_FALSE);
                }
            });
    }

    static void XMLCALL characters(void* userData, const XML_Char* s, int length)
    {
        auto& b = of(userData);
        b.guarded([&] { b.text.append(s, (size_t)length); });
    }

    static void XMLCALL startCdata(void* userData)
    {
        auto& b = of(userData);
        b.guarded([&] { b.flushText(); });
    }

    // A CDATA section is always a text element of its own, even when it is empty.
    static void XMLCALL endCdata(void* userData)
    {
        auto& b = of(userData);
        b.guarded(
            [&]
            {
                const auto content = juce::String::fromUTF8(b.text.data(), (int)b.text.size());
                b.text.clear();
                b.addTextElement(content);
            });
    }

    static void XMLCALL doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of(userData).refuse("a DOCTYPE is not accepted");
    }

    static void XMLCALL entityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int,
                                          const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of(userData).refuse("entity declarations are not accepted");
    }

    XML_Parser parser;
    const XmlReadLimits& limits;
    std::vector<Open> open;
    std::string text;
    int elements = 0;
    int attributeCount = 0;
};

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

std::unique_ptr<juce::XmlElement> readXml(const char* utf8, std::size_t numBytes, juce::String* error,
                                          const XmlReadLimits& limits)
{
    const auto fail = [error](const juce::String& reason)
    {
        if (error != nullptr)
            *error = reason;
        return std::unique_ptr<juce::XmlElement>();
    };

    if (utf8 == nullptr || numBytes == 0)
        return fail("no text");
    if (numBytes > limits.maxBytes)
        return fail("larger than " + juce::String((juce::int64)limits.maxBytes) + " bytes");

    // JUCE's parser skips leading whitespace, also before the XML declaration.
    while (numBytes > 0 && isXmlSpace(*utf8))
    {
        ++utf8;
        --numBytes;
    }

    // The text is UTF-8 whatever its declaration says: it has been decoded to that already.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
        XML_ParserCreate("UTF-8"), &XML_ParserFree);
    if (parser == nullptr)
        return fail("out of memory");

    TreeBuilder builder(parser.get(), limits);
    const auto status = XML_Parse(parser.get(), utf8, (int)numBytes, XML_TRUE);

    if (builder.refusal.isNotEmpty())
        return fail(builder.refusal);
    if (builder.root != nullptr)
        return std::move(builder.root);
    if (status == XML_STATUS_ERROR)
        return fail(juce::String(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                    juce::String((juce::int64)XML_GetCurrentLineNumber(parser.get())) + ", column " +
                    juce::String((juce::int64)XML_GetCurrentColumnNumber(parser.get())));
    return fail("no root element");
}

juce::ValueTree treeFromXml(std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr || xml->isTextElement())
        return {};

    // Each element is converted by ValueTree::fromXml once its children are taken off, so the
    // properties are exactly what JUCE makes of the attributes, and nothing recurses. Children are
    // stacked in reverse, so that each parent receives them in document order.
    juce::ValueTree root;
    std::vector<std::pair<std::unique_ptr<juce::XmlElement>, juce::ValueTree>> pending;
    pending.emplace_back(std::move(xml), juce::ValueTree());
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    while (!pending.empty())
    {
        auto [element, parent] = std::move(pending.back());
        pending.pop_back();

        children.clear();
        while (auto* child = element->getFirstChildElement())
        {
            element->removeChildElement(child, false);
            children.emplace_back(child);
        }

        auto tree = juce::ValueTree::fromXml(*element);
        if (parent.isValid())
            parent.appendChild(tree, nullptr);
        else
            root = tree;

        for (auto c = children.rbegin(); c != children.rend(); ++c)
            if (!(*c)->isTextElement())
                pending.emplace_back(std::move(*c), tree);
    }
    return root;
}

} // namespace quorvastine
