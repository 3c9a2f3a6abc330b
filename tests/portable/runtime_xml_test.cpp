// The XML document tree of the runtime layer: parse, build, export format,
// refusal of DTDs and entities, and caps.
#include "runtime/portable/strings.h"
#include "runtime/portable/xml.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace rt;

static const char golden[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<Skin>\r\n"
                             "   <Name id=\"my \u00E9skin\"/>\r\n"
                             "   <Author id=\"A &amp; B &lt;x&gt; &quot;q&quot;&#9;\"/>\r\n"
                             "   <Component id=\"buttonex\">\r\n"
                             "      <State id=\"normal\">\r\n"
                             "         <Property id=\"background\">pic.png; width: 3 &amp; &lt;b&gt;</Property>\r\n"
                             "         <Property id=\"empty\"/>\r\n"
                             "      </State>\r\n"
                             "   </Component>\r\n"
                             "</Skin>\r\n";

static XmlDocument buildGoldenDocument()
{
    XmlDocument doc;
    doc.root.name = L"Skin";
    doc.root.addElement(L"Name").setAttribute(L"id", L"my \u00E9skin");
    doc.root.addElement(L"Author").setAttribute(L"id", L"A & B <x> \"q\"\t");
    // Each node is filled before its next sibling is added, so no reference is used after the list
    // that holds its node has grown.
    XmlNode &component = doc.root.addElement(L"Component");
    component.setAttribute(L"id", L"buttonex");
    XmlNode &state = component.addElement(L"State");
    state.setAttribute(L"id", L"normal");
    XmlNode &property = state.addElement(L"Property");
    property.setAttribute(L"id", L"background");
    property.addText(L"pic.png; width: 3 & <b>");
    state.addElement(L"Property").setAttribute(L"id", L"empty");
    return doc;
}

static XmlParseResult parseText(const std::string &text, XmlDocument &doc)
{
    return parseXml(text.data(), text.size(), doc);
}

TEST(RuntimeXml, BuiltDocumentExportsToTheGoldenText)
{
    EXPECT_EQ(exportXml(buildGoldenDocument()), golden);
}

TEST(RuntimeXml, GoldenTextRoundTripsByteForByte)
{
    XmlDocument doc;
    ASSERT_EQ(parseText(golden, doc), XmlParseResult::Ok);
    EXPECT_EQ(exportXml(doc), golden);
    ASSERT_EQ(doc.root.elements().size(), 3u);
    // Walks down from the third element of the root, Component, to its first State and that one's
    // first Property. The line breaks and indentation between the tags do not count as elements.
    const XmlNode &property = *doc.root.elements()[2]->elements()[0]->elements()[0];
    EXPECT_EQ(*property.attribute(L"id"), L"background");
    EXPECT_EQ(property.ownText(), L"pic.png; width: 3 & <b>");
    EXPECT_EQ(property.attribute(L"ID"), nullptr);  // attribute names are exact
}

TEST(RuntimeXml, ExportReindentsAnyLayout)
{
    // Same tree written with tabs, LF line ends, odd spacing and a byte-order mark.
    const std::string messy =
        "\xEF\xBB\xBF<?xml version='1.0'?>\n<Skin><Name id='my \xC3\xA9skin'/>\n\t\t<Author id=\"A &amp; B &lt;x&gt; &quot;q&quot;&#9;\"></Author>"
        "<Component id=\"buttonex\">\n<State id=\"normal\">   <Property id=\"background\">pic.png; width: 3 &amp; &lt;b></Property>\n"
        "\t<Property id=\"empty\">  \n </Property></State></Component>\n</Skin>\n";
    XmlDocument doc;
    ASSERT_EQ(parseText(messy, doc), XmlParseResult::Ok);
    EXPECT_EQ(exportXml(doc), golden);
}

TEST(RuntimeXml, WriterGivesTheExportOfTheSameTree)
{
    XmlWriter writer;
    writer.open(L"Skin");
    // An empty text gives a self-closed tag, as the tree export does for an element without
    // children.
    writer.text(L"Name", {{L"id", L"my \u00E9skin"}}, {});
    writer.text(L"Author", {{L"id", L"A & B <x> \"q\"\t"}}, {});
    writer.open(L"Component", {{L"id", L"buttonex"}});
    writer.open(L"State", {{L"id", L"normal"}});
    writer.text(L"Property", {{L"id", L"background"}}, L"pic.png; width: 3 & <b>");
    writer.text(L"Property", {{L"id", L"empty"}}, L" \r\n\t ");  // layout only: written empty
    writer.close();
    // An element opened and closed with nothing inside must also end up self-closed, not as a
    // start and an end tag.
    writer.open(L"State", {{L"id", L"no properties"}});
    writer.close();
    // Component, Skin and the declaration come from the writer without explicit calls for their
    // ends. The expected text is the golden one with a line put in before the indentation of the
    // Component end tag.
    EXPECT_EQ(writer.finish(),  // closes Component and Skin
              std::string(golden).insert(std::string(golden).find("   </Component>"),
                                         "      <State id=\"no properties\"/>\r\n"));

    // Texts as the export writes them: runs of blanks and of line breaks made one.
    XmlDocument tree;
    tree.root.name = L"r";
    XmlWriter flat;
    flat.open(L"r");
    // Each text goes both into a tree and straight to the writer, so a change to the text rules in
    // one of them alone breaks the comparison. The last text holds ]]>, which XML does not allow
    // unescaped in plain text.
    for (const wchar_t *text : {L"a  \t b", L"line\n\r\nbreak", L"\u0001bell", L"x]]>y"}) {
        XmlNode &node = tree.root.addElement(L"p");
        node.addText(text);
        flat.text(L"p", {}, text);
    }
    EXPECT_EQ(flat.finish(), exportXml(tree));
}

TEST(RuntimeXml, TextRunsCollapseAndEveryNodeKindIsKept)
{
    XmlDocument doc;
    // The run of three line breaks becomes one and the blanks around x and y shrink to one, while
    // the blank before z stays after the break. That is why z is exported with one space and not
    // with the indentation.
    ASSERT_EQ(parseText("<a>\n  x  \t y\n\n\n z\t<!--note--><![CDATA[<raw>]]><?pi data?></a>", doc),
              XmlParseResult::Ok);
    ASSERT_EQ(doc.root.children.size(), 4u);
    EXPECT_EQ(doc.root.children[0].kind, XmlNode::Kind::Text);
    EXPECT_EQ(doc.root.children[1].kind, XmlNode::Kind::Comment);
    EXPECT_EQ(doc.root.children[2].kind, XmlNode::Kind::CData);
    EXPECT_EQ(doc.root.children[2].text, L"<raw>");
    EXPECT_EQ(doc.root.children[3].kind, XmlNode::Kind::ProcessingInstruction);
    EXPECT_EQ(doc.root.children[3].name, L"pi");
    EXPECT_EQ(exportXml(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\r\n   x y\r\n z\r\n   <!--note-->\r\n"
                              "   <![CDATA[<raw>]]>\r\n   <?pi data?>\r\n</a>\r\n");
}

TEST(RuntimeXml, OtherEncodingsAreRead)
{
    XmlDocument doc;
    ASSERT_EQ(parseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r id=\"caf\xE9\"/>", doc), XmlParseResult::Ok);
    EXPECT_EQ(*doc.root.attribute(L"id"), L"caf\u00E9");
    // Little-endian UTF-16 with its byte-order mark. The length passed is 10, one less than the
    // array, to leave out the zero that ends the literal. The document is used a second time and
    // must hold only the new root.
    const char utf16[] = "\xFF\xFE<\0r\0/\0>\0";
    ASSERT_EQ(parseXml(utf16, sizeof utf16 - 1, doc), XmlParseResult::Ok);
    EXPECT_EQ(doc.root.name, L"r");
}

TEST(RuntimeXml, HostileAndBrokenDocumentsFailCleanly)
{
    // Fully expanded this would be just 10 * 10 * 3 = 300 characters, so it is the declaration
    // that gets it refused and not a size limit.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>";
    struct {
        const char *what;
        std::string text;
        XmlParseResult want;
    } cases[] = {
        {"billion laughs", laughs, XmlParseResult::Refused},
        {"external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
         XmlParseResult::Refused},
        {"external DTD", "<!DOCTYPE x SYSTEM \"http://example.invalid/x.dtd\"><x/>", XmlParseResult::Refused},
        {"parameter entity", "<!DOCTYPE x [<!ENTITY % p SYSTEM \"p.dtd\"> %p;]><x/>", XmlParseResult::Refused},
        {"undefined entity", "<x>&e;</x>", XmlParseResult::Malformed},
        {"truncated", "<a><b id=\"1\">", XmlParseResult::Malformed},
        {"two roots", "<a/><b/>", XmlParseResult::Malformed},
        {"empty", "", XmlParseResult::Malformed},
        {"bad UTF-8", "<a>\xC0\xAF</a>", XmlParseResult::Malformed},
        {"too deep", std::string(300 * 3, ' '), XmlParseResult::TooLarge},
    };
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // Index 9 is the too deep row, whose text above is only a filler; a row added before it shifts
    // that index. The 300 tags are never closed, but the depth cap stops parsing before the
    // missing end is noticed.
    cases[9].text = deep;
    for (const auto &c : cases) {
        XmlDocument doc;
        // Gives the document old content, so the check for an empty one fails if a failed parse
        // leaves the tree untouched.
        doc.root.name = L"stale";
        std::string error;
        EXPECT_EQ(parseXml(c.text.data(), c.text.size(), doc, &error), c.want) << c.what;
        EXPECT_TRUE(doc.empty()) << c.what << ": no partial tree";
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A parse error names the line the author has to mend: a tag left open at a
// line's end is found only at the next tag, and an element never closed only
// at the end tag that does not match it.
TEST(RuntimeXml, ParseErrorsNameTheLineToMend)
{
    const std::string head = "<Skin>\n<Component id=\"c\">\n<State id=\"s\">\n";  // lines 1 to 3
    const std::string tail = "<Property id=\"z\">y</Property>\n</State>\n</Component>\n</Skin>\n";
    struct {
        const char *what;
        std::string text;
        std::vector<std::string> parts;  // texts the error holds
    } cases[] = {
        {"an end tag without its \">\"", head + "<Property id=\"a\">x</Property\n" + tail, {"at line 4"}},
        {"a start tag without its \">\", CR LF and a blank line after it",
         "<Skin>\r\n<Component id=\"c\"\r\n\r\n  <State id=\"s\"/></Component></Skin>",
         {"at line 2"}},
        {"a tag open at the end", "<Skin>\n<Component id=\"c\">\n</Component\n", {"at line 3"}},
        {"an element never closed",
         head + "<Property id=\"a\">x\n" + tail,
         {"mismatched tag at line 6", "does not close the element opened at line 4"}},
        {"a bad character where it stands", head + "<Property id=\"a\">\n\x01</Property>\n" + tail, {"at line 5"}},
        {"an ampersand alone", head + "<Property id=\"a\">a & b</Property>\n" + tail, {"at line 4"}},
        {"a second root at a line's start", "<a/>\n\n<b/>\n", {"at line 3"}},
    };
    for (const auto &c : cases) {
        XmlDocument doc;
        std::string error;
        EXPECT_EQ(parseXml(c.text.data(), c.text.size(), doc, &error), XmlParseResult::Malformed) << c.what;
        // Looks only for parts of the message, so its wording may change as long as the line
        // numbers stay right. CR LF has to count as one line break.
        for (const std::string &part : c.parts)
            EXPECT_NE(error.find(part), std::string::npos) << c.what << ": " << error;
    }
}

TEST(RuntimeXml, InputBeyondTheCapIsRefusedBeforeParsing)
{
    // One byte over the cap. Overwriting three blanks with the tag keeps the length. The tag is
    // never closed, so a parser that got to read it would report Malformed; TooLarge shows that
    // the size is checked first.
    std::string big(maxXmlBytes + 1, ' ');
    big.replace(0, 3, "<a>");
    XmlDocument doc;
    EXPECT_EQ(parseText(big, doc), XmlParseResult::TooLarge);
}

TEST(RuntimeXml, ExportKeepsTextsThatCannotBeWrittenPlainlyWellFormed)
{
    XmlDocument doc;
    doc.root.name = L"r";
    XmlNode cdata;
    cdata.kind = XmlNode::Kind::CData;
    // A CDATA section ends at the first ]]>, so this content cannot be written as a single
    // section.
    cdata.text = L"a]]>b";
    doc.root.children.push_back(cdata);
    doc.root.addText(std::wstring(L"bell") + wchar_t(7));
    std::string text = exportXml(doc);
    XmlDocument back;
    ASSERT_EQ(parseText(text, back), XmlParseResult::Ok) << text;
    // The CDATA and the text join with nothing between them, so the layout added by the export
    // does not leak into the content. The bell character is not allowed in XML 1.0 and comes back
    // as U+FFFD.
    EXPECT_EQ(back.root.ownText(), L"a]]>bbell\uFFFD");
}
