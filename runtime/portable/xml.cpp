// xml.cpp - see xml.h. Parsing on expat with every DTD refused; export with the
// toolkit's fixed layout.
#include "runtime/portable/xml.h"
#include "runtime/portable/strings.h"
#include <expat.h>
#include <vector>

namespace rt {

// ---- tree ----------------------------------------------------------------------

const std::wstring *XmlNode::attribute(std::wstring_view attributeName) const
{
    for (const auto &a : attributes)
        if (a.first == attributeName)
            return &a.second;
    return nullptr;
}

void XmlNode::setAttribute(std::wstring_view attributeName, std::wstring_view value)
{
    for (auto &a : attributes)
        if (a.first == attributeName) {
            a.second = value;
            return;
        }
    attributes.emplace_back(std::wstring(attributeName), std::wstring(value));
}

XmlNode &XmlNode::addElement(std::wstring_view elementName)
{
    XmlNode child;
    child.name = elementName;
    children.push_back(std::move(child));
    return children.back();
}

void XmlNode::addText(std::wstring_view content)
{
    XmlNode child;
    child.kind = Kind::Text;
    child.text = content;
    children.push_back(std::move(child));
}

std::wstring XmlNode::ownText() const
{
    std::wstring out;
    for (const XmlNode &c : children)
        if (c.kind == Kind::Text || c.kind == Kind::CData)
            out += c.text;
    return out;
}

std::vector<const XmlNode *> XmlNode::elements() const
{
    std::vector<const XmlNode *> out;
    for (const XmlNode &c : children)
        if (c.isElement())
            out.push_back(&c);
    return out;
}

// ---- parsing -------------------------------------------------------------------

namespace {

struct ParseState {
    XML_Parser parser = nullptr;
    XmlHandler *handler = nullptr;
    int depth = 0;  // elements open
    // The line each open element starts on, outermost first: a mismatched
    // end tag names where the element it should have closed began.
    std::vector<unsigned long> openLines;
    bool inCData = false;
    XmlParseResult stopReason = XmlParseResult::Ok;

    void stop(XmlParseResult why)
    {
        if (stopReason == XmlParseResult::Ok)
            stopReason = why;
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL onStartElement(void *user, const XML_Char *name, const XML_Char **attributes)
{
    auto *s = static_cast<ParseState *>(user);
    if (s->depth >= maxXmlDepth) {
        s->stop(XmlParseResult::TooLarge);
        return;
    }
    ++s->depth;
    const unsigned long line = static_cast<unsigned long>(XML_GetCurrentLineNumber(s->parser));
    s->openLines.push_back(line);
    s->handler->setLine(line);
    s->handler->startElement(name, attributes);
}

void XMLCALL onEndElement(void *user, const XML_Char *)
{
    auto *s = static_cast<ParseState *>(user);
    --s->depth;
    if (!s->openLines.empty())
        s->openLines.pop_back();
    s->handler->endElement();
}

void XMLCALL onCharacters(void *user, const XML_Char *data, int length)
{
    auto *s = static_cast<ParseState *>(user);
    s->handler->text(data, std::size_t(length), s->inCData);
}

void XMLCALL onStartCData(void *user)
{
    auto *s = static_cast<ParseState *>(user);
    s->inCData = true;
    s->handler->setLine(static_cast<unsigned long>(XML_GetCurrentLineNumber(s->parser)));
    s->handler->startCData();
}

void XMLCALL onEndCData(void *user)
{
    static_cast<ParseState *>(user)->inCData = false;
}

void XMLCALL onComment(void *user, const XML_Char *data)
{
    auto *s = static_cast<ParseState *>(user);
    s->handler->setLine(static_cast<unsigned long>(XML_GetCurrentLineNumber(s->parser)));
    s->handler->comment(data);
}

void XMLCALL onProcessingInstruction(void *user, const XML_Char *target, const XML_Char *data)
{
    auto *s = static_cast<ParseState *>(user);
    s->handler->setLine(static_cast<unsigned long>(XML_GetCurrentLineNumber(s->parser)));
    s->handler->processingInstruction(target, data ? data : "");
}

// Any document type declaration ends the parse: no internal subset (entity
// expansion bombs), no external subset or entity (file and network access).
void XMLCALL onStartDoctype(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    static_cast<ParseState *>(user)->stop(XmlParseResult::Refused);
}

void XMLCALL onEntityDecl(void *user, const XML_Char *, int, const XML_Char *, int, const XML_Char *, const XML_Char *,
                          const XML_Char *, const XML_Char *)
{
    static_cast<ParseState *>(user)->stop(XmlParseResult::Refused);
}

int XMLCALL onExternalEntity(XML_Parser, const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *)
{
    return XML_STATUS_ERROR;
}

// Builds the tree of parseXml from the parser's calls.
class TreeBuilder : public XmlHandler {
public:
    explicit TreeBuilder(XmlDocument &document) : document_(document) {}

    void startElement(const char *name, const char **attributes) override
    {
        XmlNode *node;
        if (XmlNode *parent = top()) {
            node = &parent->addElement(fromUtf8(name));
        } else {
            document_.root = XmlNode();
            document_.root.name = fromUtf8(name);
            node = &document_.root;
        }
        for (const char **a = attributes; a[0] && a[1]; a += 2)
            node->attributes.emplace_back(fromUtf8(a[0]), fromUtf8(a[1]));
        open_.push_back(node);
    }

    void endElement() override
    {
        if (!open_.empty())
            open_.pop_back();
    }

    void text(const char *data, std::size_t length, bool inCData) override
    {
        XmlNode *parent = top();
        if (!parent)
            return;
        // Expat hands one text over in several pieces: they are joined into one
        // node (the CDATA node was made when its section began).
        XmlNode::Kind kind = inCData ? XmlNode::Kind::CData : XmlNode::Kind::Text;
        std::wstring piece = fromUtf8(std::string_view(data, length));
        if (!parent->children.empty() && parent->children.back().kind == kind)
            parent->children.back().text += piece;
        else if (kind == XmlNode::Kind::Text)
            parent->addText(piece);
    }

    void startCData() override
    {
        if (XmlNode *parent = top()) {
            XmlNode node;
            node.kind = XmlNode::Kind::CData;
            parent->children.push_back(std::move(node));
        }
    }

    void comment(const char *data) override
    {
        if (XmlNode *parent = top()) {  // comments outside the root element are dropped
            XmlNode node;
            node.kind = XmlNode::Kind::Comment;
            node.text = fromUtf8(data);
            parent->children.push_back(std::move(node));
        }
    }

    void processingInstruction(const char *target, const char *data) override
    {
        if (XmlNode *parent = top()) {
            XmlNode node;
            node.kind = XmlNode::Kind::ProcessingInstruction;
            node.name = fromUtf8(target);
            node.text = fromUtf8(data);
            parent->children.push_back(std::move(node));
        }
    }

private:
    // Children vectors only grow at the innermost open element, so the pointers
    // in open_ (all its ancestors and itself) stay valid.
    XmlNode *top() { return open_.empty() ? nullptr : open_.back(); }

    XmlDocument &document_;
    std::vector<XmlNode *> open_;  // elements from the root to the innermost open one
};

}  // namespace

namespace {

// The reason of a parse error and the line it is on. The parser stops where it
// finds that the document cannot go on, which for a tag left open at the end
// of a line ("</Property" without its ">") is the next tag, or the end of the
// document: the error then stands on the line of the last character before
// the blanks and line ends in between.
// A mismatched end tag also names the line where the element it should have
// closed began, since that element is what was left open.
std::string parseErrorText(XML_Parser parser, const char *data, std::size_t size,
                           const std::vector<unsigned long> &openLines)
{
    const XML_Error code = XML_GetErrorCode(parser);
    const char *reason = XML_ErrorString(code);
    unsigned long line = static_cast<unsigned long>(XML_GetCurrentLineNumber(parser));
    const XML_Index at = XML_GetCurrentByteIndex(parser);
    // Only where a new tag, or the end of the document, met a token still open
    // (an unclosed token is reported where it starts, already on its line).
    const bool openToken = code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_NO_ELEMENTS;
    if (openToken && at > 0 && (std::size_t(at) == size || (std::size_t(at) < size && data[at] == '<'))) {
        std::size_t back = std::size_t(at);
        unsigned long lineEnds = 0;
        while (back > 0 &&
               (data[back - 1] == ' ' || data[back - 1] == '\t' || data[back - 1] == '\r' || data[back - 1] == '\n')) {
            --back;
            // CR LF is one line end, as is a CR or an LF alone.
            if (data[back] == '\n' || (data[back] == '\r' && !(back + 1 < size && data[back + 1] == '\n')))
                ++lineEnds;
        }
        if (back > 0 && lineEnds < line)
            line -= lineEnds;
    }
    std::string text = std::string(reason ? reason : "malformed") + " at line " + std::to_string(line);
    if (code == XML_ERROR_TAG_MISMATCH && !openLines.empty())
        text += ": it does not close the element opened at line " + std::to_string(openLines.back());
    return text;
}

}  // namespace

XmlParseResult parseXml(const void *data, std::size_t size, XmlHandler &handler, std::string *error)
{
    if (size > maxXmlBytes) {
        if (error)
            *error = "document too large";
        return XmlParseResult::TooLarge;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        if (error)
            *error = "out of memory";
        return XmlParseResult::Malformed;
    }
    ParseState state;
    state.parser = parser;
    state.handler = &handler;
    XML_SetUserData(parser, &state);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(parser, onCharacters);
    XML_SetCdataSectionHandler(parser, onStartCData, onEndCData);
    XML_SetCommentHandler(parser, onComment);
    XML_SetProcessingInstructionHandler(parser, onProcessingInstruction);
    XML_SetStartDoctypeDeclHandler(parser, onStartDoctype);
    XML_SetEntityDeclHandler(parser, onEntityDecl);
    XML_SetExternalEntityRefHandler(parser, onExternalEntity);

    XML_Status status = XML_Parse(parser, static_cast<const char *>(data), static_cast<int>(size), XML_TRUE);
    XmlParseResult result = XmlParseResult::Ok;
    if (state.stopReason != XmlParseResult::Ok) {
        result = state.stopReason;
        if (error)
            *error = result == XmlParseResult::Refused ? "document type declarations are not accepted"
                                                       : "elements nested too deeply";
    } else if (status != XML_STATUS_OK) {
        result = XmlParseResult::Malformed;
        if (error)
            *error = parseErrorText(parser, static_cast<const char *>(data), size, state.openLines);
    }
    XML_ParserFree(parser);
    return result;
}

XmlParseResult parseXml(const void *data, std::size_t size, XmlDocument &document, std::string *error)
{
    document = XmlDocument();
    TreeBuilder builder(document);
    XmlParseResult result = parseXml(data, size, builder, error);
    if (result == XmlParseResult::Ok && document.empty()) {
        result = XmlParseResult::Malformed;
        if (error)
            *error = "no root element";
    }
    if (result != XmlParseResult::Ok)
        document = XmlDocument();
    return result;
}

// ---- export --------------------------------------------------------------------

namespace {

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}
bool isBreak(wchar_t c)
{
    return c == L'\r' || c == L'\n';
}

bool isLayoutOnlyText(std::wstring_view text);

bool isLayoutOnly(const XmlNode &n)
{
    return n.kind == XmlNode::Kind::Text && isLayoutOnlyText(n.text);
}

// Characters XML 1.0 cannot carry at all (not even as references) become U+FFFD.
wchar_t xmlSafe(wchar_t c)
{
    unsigned u = static_cast<unsigned>(c);
    if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
        return wchar_t(0xFFFD);
    return c;
}

void appendEscapedText(std::wstring &out, std::wstring_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (isBlank(c)) {
            while (i + 1 < text.size() && isBlank(text[i + 1]))
                ++i;
            out += L' ';
        } else if (isBreak(c)) {
            while (i + 1 < text.size() && isBreak(text[i + 1]))
                ++i;
            out += L"\r\n";
        } else if (c == L'&') {
            out += L"&amp;";
        } else if (c == L'<') {
            out += L"&lt;";
        } else if (c == L'>') {
            out += L"&gt;";
        } else {
            out += xmlSafe(c);
        }
    }
}

std::wstring escapeText(std::wstring_view text)
{
    std::wstring out;
    appendEscapedText(out, text);
    return out;
}

void appendEscapedAttribute(std::wstring &out, std::wstring_view text)
{
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\t':
            out += L"&#9;";
            break;
        case L'\n':
            out += L"&#10;";
            break;
        case L'\r':
            out += L"&#13;";
            break;
        default:
            out += xmlSafe(c);
        }
    }
}

std::wstring escapeAttribute(std::wstring_view text)
{
    std::wstring out;
    appendEscapedAttribute(out, text);
    return out;
}

bool isLayoutOnlyText(std::wstring_view text)
{
    for (wchar_t c : text)
        if (!isBlank(c) && !isBreak(c))
            return false;
    return true;
}

std::wstring cdataText(std::wstring_view text)
{
    // "]]>" cannot stand inside a CDATA section: split the section there.
    return replaceAll(text, L"]]>", L"]]]]><![CDATA[>");
}

void writeNode(std::wstring &out, const XmlNode &node, int level)
{
    const std::wstring indent(std::size_t(level) * 3, L' ');
    switch (node.kind) {
    case XmlNode::Kind::Text: {
        // A text among elements gets a line of its own: its surrounding
        // blanks and line breaks are layout, replaced by the indentation.
        std::size_t first = 0, last = node.text.size();
        while (first < last && (isBlank(node.text[first]) || isBreak(node.text[first])))
            ++first;
        while (last > first && (isBlank(node.text[last - 1]) || isBreak(node.text[last - 1])))
            --last;
        out += indent + escapeText(std::wstring_view(node.text).substr(first, last - first)) + L"\r\n";
        return;
    }
    case XmlNode::Kind::CData:
        out += indent + L"<![CDATA[" + cdataText(node.text) + L"]]>\r\n";
        return;
    case XmlNode::Kind::Comment:
        out += indent + L"<!--" + replaceAll(node.text, L"--", L"- -") + L"-->\r\n";
        return;
    case XmlNode::Kind::ProcessingInstruction:
        out += indent + L"<?" + node.name;
        if (!node.text.empty())
            out += L" " + replaceAll(node.text, L"?>", L"? >");
        out += L"?>\r\n";
        return;
    case XmlNode::Kind::Element:
        break;
    }
    out += indent + L"<" + node.name;
    for (const auto &a : node.attributes)
        out += L" " + a.first + L"=\"" + escapeAttribute(a.second) + L"\"";

    bool anyContent = false, onlyText = true;
    for (const XmlNode &c : node.children) {
        if (isLayoutOnly(c))
            continue;
        anyContent = true;
        if (c.kind != XmlNode::Kind::Text && c.kind != XmlNode::Kind::CData)
            onlyText = false;
    }
    if (!anyContent) {
        out += L"/>\r\n";
        return;
    }
    if (onlyText) {
        // A text-only element stays on one line: <Property id="x">value</Property>.
        out += L">";
        for (const XmlNode &c : node.children) {
            if (c.kind == XmlNode::Kind::Text)
                out += escapeText(c.text);
            else
                out += L"<![CDATA[" + cdataText(c.text) + L"]]>";
        }
        out += L"</" + node.name + L">\r\n";
        return;
    }
    out += L">\r\n";
    for (const XmlNode &c : node.children)
        if (!isLayoutOnly(c))
            writeNode(out, c, level + 1);
    out += indent + L"</" + node.name + L">\r\n";
}

}  // namespace

const wchar_t xmlDeclaration[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

std::string exportXml(const XmlDocument &document)
{
    if (document.empty())
        return std::string();
    std::wstring text = xmlDeclaration;
    writeNode(text, document.root, 0);
    return toUtf8(text);
}

// ---- writing without a tree ------------------------------------------------------

XmlWriter::XmlWriter() : out_(xmlDeclaration) {}

void XmlWriter::endPendingTag()
{
    if (pending_)
        out_ += L">\r\n";
    pending_ = false;
}

void XmlWriter::startTag(std::wstring_view name, Attributes attributes)
{
    endPendingTag();
    out_.append(open_.size() * 3, L' ');
    out_ += L'<';
    out_ += name;
    for (const auto &a : attributes) {
        out_ += L' ';
        out_ += a.first;
        out_ += L"=\"";
        appendEscapedAttribute(out_, a.second);
        out_ += L'"';
    }
}

void XmlWriter::open(std::wstring_view name, Attributes attributes)
{
    startTag(name, attributes);
    open_.emplace_back(name);
    pending_ = true;
}

void XmlWriter::close()
{
    if (open_.empty())
        return;
    if (pending_) {
        out_ += L"/>\r\n";  // nothing came inside
        pending_ = false;
    } else {
        out_.append((open_.size() - 1) * 3, L' ');
        out_ += L"</";
        out_ += open_.back();
        out_ += L">\r\n";
    }
    open_.pop_back();
}

void XmlWriter::text(std::wstring_view name, Attributes attributes, std::wstring_view content)
{
    startTag(name, attributes);
    if (isLayoutOnlyText(content)) {
        out_ += L"/>\r\n";
        return;
    }
    out_ += L'>';
    appendEscapedText(out_, content);
    out_ += L"</";
    out_ += name;
    out_ += L">\r\n";
}

std::string XmlWriter::finish()
{
    while (!open_.empty())
        close();
    return toUtf8(out_);
}

}  // namespace rt
