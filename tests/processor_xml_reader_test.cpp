// The reader of host chunks and preset files: for every document JUCE's parser reads, the same
// element and tree; refusals of DOCTYPEs, malformed text and documents beyond the limits; and the
// strict reading of numbers.
#include "ProcessorTestSupport.h"
#include "StateFormat.h"
#include "XmlReader.h"

#include <cmath>
#include <limits>

using namespace quorvastine;

namespace
{
// Passes the text as its UTF-8 bytes and their count, the form readXml takes from a chunk or a
// file, so no terminating null is relied on.
std::unique_ptr<juce::XmlElement> read(const juce::String& text, juce::String* error = nullptr,
                                       const XmlReadLimits& limits = {})
{
    return readXml(text.toRawUTF8(), text.getNumBytesAsUTF8(), error, limits);
}

// Compares the reader with juce::parseXML twice: the elements must be equivalent with attributes
// in the same order (the false argument), and the ValueTree built by treeFromXml must equal the
// one JUCE builds from its own element.
void expectSameAsJuce(const juce::String& text)
{
    const auto expected = juce::parseXML(text);
    // An ASSERT inside a helper returns only from the helper, so a failing document stops its own
    // check and the calling test goes on with the next one.
    ASSERT_NE(expected, nullptr) << "JUCE's parser reads it";
    juce::String error;
    const auto actual = read(text, &error);
    ASSERT_NE(actual, nullptr) << error;
    EXPECT_TRUE(actual->isEquivalentTo(expected.get(), false)) << actual->toString() << "\nJUCE's parser:\n"
                                                               << expected->toString();

    auto expectedTree = juce::ValueTree::fromXml(*expected);
    // treeFromXml takes a unique_ptr, so it gets a copy and actual still belongs to this function.
    EXPECT_TRUE(treeFromXml(std::make_unique<juce::XmlElement>(*actual)).isEquivalentTo(expectedTree));
}

// Preset files are XML text as they are; every other corpus file holds a host chunk, and
// unwrapStateChunk turns its bytes back into the XML text.
juce::String corpusText(const juce::File& file)
{
    if (file.getParentDirectory().getFileName() == "preset")
        return file.loadFileAsString();
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return unwrapStateChunk(data.getData(), (int)data.getSize());
}
} // namespace

TEST_F(StateFixture, ReadsSavedStatesAsJucesParserDoes)
{
    giveASound(processor);
    // The traces stay in scope together, so a failure in a later document also shows the names of
    // the earlier ones.
    SCOPED_TRACE("host chunk");
    expectSameAsJuce(xmlTextOf(chunkOf(processor)));

    juce::TemporaryFile preset(".qpst");
    ASSERT_TRUE(processor.savePreset(preset.getFile()));
    SCOPED_TRACE("preset file");
    expectSameAsJuce(preset.getFile().loadFileAsString());

    SCOPED_TRACE("demo preset");
    expectSameAsJuce(juce::File(QUORVASTINE_DEMO_PRESET).loadFileAsString());
}

TEST(XmlReader, ReadsTheCorpusAsJucesParserDoes)
{
    // Only the top-level files of the state and preset folders are read; the false asks for no
    // recursion.
    for (const auto* kind : {"state", "preset"})
        for (const auto& file : juce::File(QUORVASTINE_FUZZ_CORPUS)
                                    .getChildFile(kind)
                                    .findChildFiles(juce::File::findFiles, false))
        {
            const auto name = file.getFileName();
            // Only the documents that JUCE's parser reads; it never returns from a processing
            // instruction followed by text.
            if (name.startsWith("bad-") || name.contains("instruction-in-element"))
                continue;
            SCOPED_TRACE(file.getFullPathName().toStdString());
            expectSameAsJuce(corpusText(file));
        }
}

TEST(XmlReader, ReadsEveryFormAsJucesParserDoes)
{
    // One document with a declaration, comments and an instruction before the root, both quote
    // styles, every predefined and numeric entity, CDATA sections, names with colons, dots and
    // hyphens, an empty element and text after the root, which JUCE's parser also reads.
    const juce::String document =
        "  <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<!-- before the root -->\n<?app keep it?>\n"
        "<Quorvastine a='single \"quoted\"' b=\"&lt;&gt;&amp;&quot;&apos; &#65;&#x42;"
        "&#x1F600; \xc3\xbc\" base64:blob=\"AQID\" base64:odd=\"***\" c=\"\">\n"
        "  <PARAM id=\"note_0\" value=\"48\"/>\n"
        "  text with &amp; entity<!-- inside -->and more \xe2\x82\xac\n"
        "  <![CDATA[ <raw> & ]]><![CDATA[]]>\n"
        "  <x:y ns:attr=\"1\" _u.v-w=\"2\"><deep><deeper>  </deeper>x</deep></x:y>\n"
        "  <empty></empty>\n"
        "</Quorvastine>\n<!-- after the root -->\nanything <at all";
    SCOPED_TRACE("line feeds");
    expectSameAsJuce(document);
    SCOPED_TRACE("carriage returns and line feeds");
    // The same document with Windows line ends: whitespace and text nodes holding carriage returns
    // must still match.
    expectSameAsJuce(document.replace("\n", "\r\n"));

    // Sixteen levels, the most the reader takes.
    juce::String deep;
    // Fifteen opening tags plus the self-closed last make sixteen levels; the closing loop counts
    // i from 14 down to 0, so each tag closes in the reverse order it opened.
    for (int i = 0; i < 15; ++i)
        deep << "<level" << i << " depth=\"" << i << "\">";
    deep << "<last/>";
    for (int i = 15; --i >= 0;)
        deep << "</level" << i << ">";
    SCOPED_TRACE("deepest");
    expectSameAsJuce(deep);
}

TEST(XmlReader, RefusesDoctypesMalformedTextAndDocumentsBeyondTheLimits)
{
    // The cases below rely on these bounds: 200 bytes, depth 3, 4 elements with text nodes
    // counted, and attribute counts that refuse three on one element and four across the document.
    const XmlReadLimits small{200, 3, 4, 2, 3};
    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
        XmlReadLimits limits;
    };
    // A case with an empty reason only asks for a refusal with some message; the deep case leaves
    // 39000 elements open and must be refused for its depth, not for being cut short.
    const std::vector<Case> cases = {
        {"empty", "", "no text", {}},
        {"whitespace", " \n\t ", "", {}},
        {"text", "Quorvastine", "", {}},
        {"doctype", "<!DOCTYPE Quorvastine><Quorvastine/>", "DOCTYPE", {}},
        {"internal entity", "<!DOCTYPE q [<!ENTITY b \"x\">]><q>&b;</q>", "DOCTYPE", {}},
        {"external entity", "<!DOCTYPE q SYSTEM \"/etc/passwd\"><q/>", "DOCTYPE", {}},
        {"undefined entity", "<q>&b;</q>", "undefined entity", {}},
        {"entity case", "<q a=\"&AMP;\"/>", "undefined entity", {}},
        {"character zero", "<q a=\"&#0;\"/>", "", {}},
        {"duplicate attribute", "<q a=\"1\" a=\"2\"/>", "duplicate attribute", {}},
        {"mismatched tag", "<q><p></r></q>", "mismatched tag", {}},
        {"less-than in value", "<q a=\"<\"/>", "", {}},
        {"unquoted value", "<q a=1/>", "", {}},
        {"cut short", "<q><p/>", "", {}},
        {"instruction without target",
         "<a>/><?"
         "?>o",
         "",
         {}},
        {"too deep", "<a><b><c><d/></c></b></a>", "nested deeper than 3", small},
        {"deep without end",
         "<Quorvastine>" + juce::String::repeatedString("<a>/>", 39000),
         "nested deeper",
         {}},
        {"too many elements", "<a><b/><c/><d/><e/></a>", "more than 4 elements", small},
        {"text elements count", "<a><b/>x<c/>y</a>", "more than 4 elements", small},
        {"too many attributes on one", "<a x=\"1\" y=\"2\" z=\"3\"/>", "too many attributes", small},
        {"too many attributes in all", "<a x=\"1\" y=\"2\"><b x=\"1\" y=\"2\"/></a>", "too many attributes",
         small},
        {"too large", "<a>" + juce::String::repeatedString(" ", 200) + "</a>", "larger than 200 bytes",
         small},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::String error;
        // Every case must return no element and set a non-empty error.
        EXPECT_EQ(read(c.text, &error, c.limits), nullptr);
        EXPECT_TRUE(error.isNotEmpty());
        EXPECT_TRUE(error.contains(c.reason)) << error;
    }

    // sizeof minus one drops the terminating null, and readXml is called directly so no
    // juce::String conversion touches the bytes first.
    const char invalidUtf8[] = "<q a=\"\xff\"/>";
    EXPECT_EQ(readXml(invalidUtf8, sizeof(invalidUtf8) - 1), nullptr);

    // Within the same limits.
    EXPECT_NE(read("<a x=\"1\"><b y=\"2\"><c/></b>t</a>", nullptr, small), nullptr);
}

TEST(XmlReader, NumbersAreReadStrictly)
{
    // Accepted forms include surrounding whitespace, a plus sign, a bare leading or trailing point
    // and exponents, and vars that already hold an int, double, int64 or bool; 1e-45 and 1e300
    // show the range is double's. Results are compared exactly.
    const std::vector<std::pair<juce::var, double>> accepted = {
        {"48", 48.0},         {"-5.5", -5.5}, {" 7 \t", 7.0},   {"+30", 30.0},
        {".5", 0.5},          {"5.", 5.0},    {"1e3", 1000.0},  {"1E-3", 0.001},
        {"11000.0", 11000.0}, {"-0", 0.0},    {"1e-45", 1e-45}, {"1e38", 1e38},
        {"1e300", 1e300},     {3, 3.0},       {2.5, 2.5},       {(juce::int64)1 << 40, 1099511627776.0},
        {true, 1.0},
    };
    for (const auto& [value, expected] : accepted)
    {
        // The sentinel shows that the parsed value was written.
        double result = -1.0;
        EXPECT_TRUE(parseStateNumber(value, result)) << value.toString();
        EXPECT_EQ(result, expected) << value.toString();
    }

    // Refused forms: empty or blank text, NaN and infinity in any spelling, exponents that
    // overflow or underflow (1e-999 fails where 1e-45 passes), hex, trailing characters, doubled
    // signs, a lone point, sign or exponent, a run of 41 digits, a void var, binary data and
    // non-finite doubles.
    const std::vector<juce::var> refused = {
        "",
        " ",
        "abc",
        "nan",
        "NaN",
        "inf",
        "-inf",
        "infinity",
        "1e999",
        "-1e999",
        "1e-999",
        "1e3009999909",
        "-1e3009999909",
        "0x10",
        "12abc",
        "1,5",
        "--1",
        "+-1",
        "++1",
        ".",
        "+",
        "-",
        "e5",
        "1e",
        "1 2",
        juce::String::repeatedString("1", 41),
        juce::var(),
        juce::var(juce::MemoryBlock("\0\0", 2)),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
    };
    for (const auto& value : refused)
    {
        double result = -1.0;
        EXPECT_FALSE(parseStateNumber(value, result)) << value.toString();
        // A refusal must leave the output untouched.
        EXPECT_EQ(result, -1.0);
    }
}
