// xml.h - a small XML document tree on expat: parse, build in code, export.
//
// A skin file is outside input, so parsing refuses any document type
// declaration (and with it every DTD, entity declaration and external entity),
// caps the input size and the element depth, and reports malformed input as a
// failure, never as a partial tree.
//
// Export writes UTF-8 without a byte-order mark, an XML declaration, three
// spaces of indent per level and CR LF line ends; whitespace-only text between
// elements is layout and is replaced by the new indentation; a text that
// stands among elements gets a line of its own, trimmed of blanks and line
// breaks; inside texts every run of blanks (space, tab) becomes one space and
// every run of line breaks one CR LF. Exporting a parsed export gives the
// same bytes again.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

struct XmlNode {
    enum class Kind { Element, Text, Comment, CData, ProcessingInstruction };
    Kind kind = Kind::Element;
    std::wstring name;  // element name, or the target of a processing instruction
    std::wstring text;  // text, comment, CDATA or processing-instruction content
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // in document order
    std::vector<XmlNode> children;                                  // in document order

    bool isElement() const { return kind == Kind::Element; }

    // Value of an attribute (exact name), or nullptr.
    const std::wstring *attribute(std::wstring_view attributeName) const;
    // Sets or adds an attribute (added at the end).
    void setAttribute(std::wstring_view attributeName, std::wstring_view value);
    // Appends a child element and returns it (valid until children changes again).
    XmlNode &addElement(std::wstring_view elementName);
    // Appends a text child.
    void addText(std::wstring_view content);
    // The node's own text: its Text and CDATA children joined, in order.
    std::wstring ownText() const;
    // The element children in order (text, comments and the like left out).
    std::vector<const XmlNode *> elements() const;
};

struct XmlDocument {
    XmlNode root;  // the document element; an empty name means there is none

    bool empty() const { return root.name.empty(); }
};

enum class XmlParseResult {
    Ok,
    Malformed,  // not well-formed XML, or a bad encoding
    Refused,    // a document type declaration (DTD, entities) is not accepted
    TooLarge,   // input beyond maxXmlBytes, or elements nested beyond maxXmlDepth
};

inline constexpr std::size_t maxXmlBytes = 32u * 1024 * 1024;
inline constexpr int maxXmlDepth = 256;

// Parses a whole document held in memory. On any result but Ok the document
// is left empty. error, when given, receives a short reason with the line.
XmlParseResult parseXml(const void *data, std::size_t size, XmlDocument &document, std::string *error = nullptr);

// The nodes of a document as the parser meets them, in document order, for a
// reader that needs no tree. Names, texts and attributes are UTF-8 as expat
// gives them; a text may come in several pieces; comments and processing
// instructions outside the root element come too. The document is refused and
// capped as by parseXml, and a result other than Ok may come after any number
// of calls: the handler keeps what it built until the result is known.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // attributes: name, value, name, value ..., nullptr.
    virtual void startElement(const char *name, const char **attributes) = 0;
    virtual void endElement() = 0;
    // Character data; inCData tells whether it stands in a CDATA section.
    virtual void text(const char *data, std::size_t length, bool inCData) = 0;
    virtual void startCData() {}
    virtual void comment(const char *) {}
    virtual void processingInstruction(const char *, const char *) {}

    // The line (from 1) where the element, comment or processing instruction
    // being reported starts; the parser sets it before each of those calls.
    unsigned long line() const { return line_; }
    void setLine(unsigned long line) { line_ = line; }

private:
    unsigned long line_ = 0;
};

XmlParseResult parseXml(const void *data, std::size_t size, XmlHandler &handler, std::string *error = nullptr);

// The document as UTF-8 text in the export format above (empty for an empty document).
std::string exportXml(const XmlDocument &document);

// Writes a document element by element in the export format, without a tree:
// the same bytes as exportXml gives for the tree of the same calls. An element
// is open from open() to close(); text() writes an element whose only content
// is one text (written as empty when the text is layout only).
class XmlWriter {
public:
    using Attributes = std::initializer_list<std::pair<std::wstring_view, std::wstring_view>>;
    XmlWriter();
    void open(std::wstring_view name, Attributes attributes = {});
    void close();
    void text(std::wstring_view name, Attributes attributes, std::wstring_view content);
    // Closes what is still open; the document as UTF-8.
    std::string finish();

private:
    void startTag(std::wstring_view name, Attributes attributes);
    void endPendingTag();

    std::wstring out_;
    std::vector<std::wstring> open_;  // names of the open elements
    bool pending_ = false;            // the innermost start tag waits for ">" or "/>"
};

}  // namespace rt
