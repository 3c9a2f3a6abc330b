// skin_document_test.cpp - the portable skin document reader and writer and the
// pack lookup: reading rules, refused documents, hostile packs, round trips.
#include "skin/portable/skin_document.h"
#include "tests/support/file_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace skindoc;
using filefixtures::makeZip;

namespace {

std::string doc(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

std::string narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 0x80 ? char(c) : '?';
    return s;
}

std::string joinEntries(const std::vector<SkinEntry> &entries)
{
    std::string s;
    for (const SkinEntry &e : entries)
        s += narrow(e.component) + "|" + narrow(e.state) + "|" + narrow(e.property) + "=" + narrow(e.value) + "\n";
    return s;
}

void put16(std::string &s, unsigned v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string &s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A stored zip entry whose local header declares `declared` bytes.
std::string zipDeclaring(const std::string &name, const std::string &data, uint32_t declared)
{
    std::string z;
    put32(z, 0x04034b50);
    put16(z, 10);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0);
    put16(z, 0);
    put32(z, 0);
    put32(z, declared);
    put32(z, declared);
    put16(z, unsigned(name.size()));
    put16(z, 0);
    return z + name + data;
}

}  // namespace

TEST(SkinDocument, ReadingRules)
{
    struct Case {
        const char *what;
        std::string xml;
        ReadResult result;
        std::string entries;
    };
    const std::string P = "<Component id=\"buttonex\"><State id=\"normal\">";
    const Case cases[] = {
        {"header then components",
         doc("<Skin><Name id=\"x\"/><Author id=\"a\"/><!-- note -->" + P +
             "<Property id=\"background\">8;</Property><Property id=\"Text Padding\"> top: 2;\r\n\t left: 6; </Property></State></Component></Skin>"),
         READ_OK, "buttonex|normal|background=8;\nbuttonex|normal|Text Padding=top: 2; left: 6;\n"},
        {"root in capitals", doc("<SKIN>" + P + "<PROPERTY id=\"a\">1;</PROPERTY></State></Component></SKIN>"), READ_OK,
         "buttonex|normal|a=1;\n"},
        {"other root", doc("<Theme>" + P + "<Property id=\"a\">1;</Property></State></Component></Theme>"),
         READ_NOT_SKIN, ""},
        {"parse error", doc("<Skin>" + P + "<Property id=\"a\">1;</State></Component></Skin>"), READ_NOT_SKIN, ""},
        {"comment between properties",
         doc("<Skin>" + P +
             "<Property id=\"a\">1;</Property><!-- x --><Property id=\"b\">2;</Property></State></Component></Skin>"),
         READ_FOREIGN, "buttonex|normal|a=1;\n"},
        {"element among components", doc("<Skin>" + P + "</State></Component><Name id=\"late\"/></Skin>"), READ_FOREIGN,
         ""},
        {"CDATA among states", doc("<Skin><Component id=\"c\"><![CDATA[x]]></Component></Skin>"), READ_FOREIGN, ""},
        {"instruction among properties", doc("<Skin>" + P + "<?pi x?></State></Component></Skin>"), READ_FOREIGN, ""},
        {"CDATA inside a property is its text",
         doc("<Skin>" + P + "<Property id=\"a\"><![CDATA[a<b]]></Property></State></Component></Skin>"), READ_OK,
         "buttonex|normal|a=a<b\n"},
        {"header children are not read",
         doc("<Skin><Name id=\"n\"><State id=\"s\"/></Name>" + P +
             "<Property id=\"a\">1;</Property></State></Component></Skin>"),
         READ_OK, "buttonex|normal|a=1;\n"},
        {"empty skin", doc("<Skin><Name id=\"n\"/></Skin>"), READ_OK, ""},
        {"escapes", doc("<Skin>" + P + "<Property id=\"a&amp;b\">&lt;&quot;&gt;</Property></State></Component></Skin>"),
         READ_OK, "buttonex|normal|a&b=<\">\n"},
        {"UTF-16 document", std::string("\xFF\xFE<\0S\0k\0i\0n\0/\0>\0", 16), READ_OK, ""},
        {"internal entities",
         doc("<!DOCTYPE Skin [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><Skin>" + P +
             "<Property id=\"a\">&b;</Property></State></Component></Skin>"),
         READ_NOT_SKIN, ""},
        {"external entity", doc("<!DOCTYPE Skin SYSTEM \"file:///etc/passwd\"><Skin/>"), READ_NOT_SKIN, ""},
        {"empty text", "", READ_NOT_SKIN, ""},
    };
    for (const Case &c : cases) {
        std::vector<SkinEntry> entries;
        EXPECT_EQ(c.result, readSkinDocument(c.xml.data(), c.xml.size(), entries)) << c.what;
        EXPECT_EQ(c.entries, joinEntries(entries)) << c.what;
    }
}

// The header before the first component is read (the first of each name),
// so that a loaded skin saves it again; nothing after the components is.
TEST(SkinDocument, HeaderIsRead)
{
    const std::string xml = doc("<Skin><Name id=\"n\"/><Author id=\"Ann &amp; Bo\"/><!-- c --><VERSION id=\"2.1\"/>"
                                "<Version id=\"3\"/><Date id=\"2024-05-01\"/><URL id=\"http://x.invalid\"/>"
                                "<Component id=\"buttonex\"><State id=\"normal\"><Property id=\"a\">1</Property>"
                                "</State></Component></Skin>");
    std::vector<SkinEntry> entries;
    SkinHeader header;
    ASSERT_EQ(READ_OK, readSkinDocument(xml.data(), xml.size(), entries, nullptr, &header));
    EXPECT_EQ(header.author, L"Ann & Bo");
    EXPECT_EQ(header.version, L"2.1");
    EXPECT_EQ(header.date, L"2024-05-01");
    EXPECT_EQ(header.url, L"http://x.invalid");

    const std::string broken = doc("<Skin><Author id=\"a\"/><Component>");
    ASSERT_EQ(READ_NOT_SKIN, readSkinDocument(broken.data(), broken.size(), entries, nullptr, &header));
    EXPECT_EQ(header.author, L"") << "no header from a document that is no skin";
}

TEST(SkinDocument, BillionLaughsAndOversizeAreRefused)
{
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE Skin [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string() + [&] {
            std::string r;
            for (int k = 0; k < 10; ++k)
                r += "&l" + std::to_string(i - 1) + ";";
            return r;
        }() + "\">";
    laughs +=
        "]><Skin><Component id=\"c\"><State id=\"s\"><Property id=\"p\">&l9;</Property></State></Component></Skin>";
    std::vector<SkinEntry> entries;
    EXPECT_EQ(READ_NOT_SKIN, readSkinDocument(laughs.data(), laughs.size(), entries));

    std::string big = "<Skin>" + std::string(kMaxSkinDocumentBytes, ' ') + "</Skin>";
    EXPECT_EQ(READ_NOT_SKIN, readSkinDocument(big.data(), big.size(), entries));
}

TEST(SkinDocument, WriterLayoutAndRoundTrip)
{
    DocSkin skin;
    skin.name = L"demo";
    skin.version = L"2";
    skin.components = {
        {L"buttonex", {{L"normal", {{L"background", L"8;"}, {L"image", L""}, {L"text", L"a  &  <b> \"q\""}}}}}};
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<Skin>\r\n"
                                 "   <Name id=\"demo\"/>\r\n"
                                 "   <Version id=\"2\"/>\r\n"
                                 "   <Component id=\"buttonex\">\r\n"
                                 "      <State id=\"normal\">\r\n"
                                 "         <Property id=\"background\">8;</Property>\r\n"
                                 "         <Property id=\"image\"/>\r\n"
                                 "         <Property id=\"text\">a &amp; &lt;b&gt; \"q\"</Property>\r\n"
                                 "      </State>\r\n"
                                 "   </Component>\r\n"
                                 "</Skin>\r\n";
    const std::string written = writeSkinDocument(skin);
    EXPECT_EQ(expected, written);

    std::vector<SkinEntry> entries;
    ASSERT_EQ(READ_OK, readSkinDocument(written.data(), written.size(), entries));
    EXPECT_EQ("buttonex|normal|background=8;\nbuttonex|normal|image=\nbuttonex|normal|text=a & <b> \"q\"\n",
              joinEntries(entries));
}

TEST(SkinDocument, PackLookup)
{
    const std::string xml = "<Skin/>";
    struct Case {
        const char *what;
        std::string zip;
        bool found;
        std::string data;
    };
    const std::string good = makeZip({{"a.png", "PNG"}, {"define_skin.xml", xml}, {"define_skin.xml", "second"}});
    const Case cases[] = {
        {"document after another entry; first of two wins", good, true, xml},
        {"name differing in case", makeZip({{"Define_Skin.xml", xml}}), false, ""},
        {"zip-slip and absolute names never match",
         makeZip({{"../define_skin.xml", xml},
                  {"/define_skin.xml", xml},
                  {"C:\\define_skin.xml", xml},
                  {"\\\\server\\share\\define_skin.xml", xml},
                  {"sub/define_skin.xml", xml}}),
         false, ""},
        {"truncated archive", good.substr(0, 40), false, ""},
        {"not an archive", "plain text, no zip here", false, ""},
        {"2 GB declared entry", zipDeclaring("define_skin.xml", xml, 0x80000000u), false, ""},
        {"entry beyond the cap", makeZip({{"define_skin.xml", std::string(kMaxSkinDocumentBytes + 1, ' ')}}), false, ""},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> out = {'x'};
        EXPECT_EQ(c.found, extractPackDocument(c.zip.data(), c.zip.size(), out)) << c.what;
        EXPECT_EQ(c.data, std::string(out.begin(), out.end())) << c.what;
    }
}
