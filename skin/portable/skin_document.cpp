// skin_document.cpp - reading and writing the XML skin document and finding it
// in a pack (see skin_document.h). The tree walk follows the four levels
// Skin > Component > State > Property and the rules for foreign nodes.
#include "skin/portable/skin_document.h"

#include "runtime/portable/xml.h"
#include "runtime/portable/zip_pack.h"

namespace skindoc {

const wchar_t *const kPackDocumentName = L"define_skin.xml";

namespace {

using rt::XmlNode;

std::wstring asciiLower(const std::wstring &s)
{
    std::wstring out(s);
    for (wchar_t &c : out)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return out;
}

bool isElementNamed(const XmlNode &node, const wchar_t *lowerName)
{
    return node.isElement() && asciiLower(node.name) == lowerName;
}

std::wstring idOf(const XmlNode &node)
{
    const std::wstring *id = node.attribute(L"id");
    return id ? *id : std::wstring();
}

// Text between elements is layout, not a node of the skin; anything else that
// is not the expected element is foreign.
bool isForeign(const XmlNode &node, const wchar_t *expected)
{
    return node.kind != XmlNode::Kind::Text && !isElementNamed(node, expected);
}

// Walks one level; false at the first foreign node.
bool readStates(const XmlNode &component, std::vector<SkinEntry> &entries)
{
    for (const XmlNode &state : component.children) {
        if (state.kind == XmlNode::Kind::Text) continue;
        if (isForeign(state, L"state")) return false;
        for (const XmlNode &property : state.children) {
            if (property.kind == XmlNode::Kind::Text) continue;
            if (isForeign(property, L"property")) return false;
            entries.push_back({idOf(component), idOf(state), idOf(property), cleanPropertyText(property.ownText())});
        }
    }
    return true;
}

void addElement(XmlNode &parent, const wchar_t *name, const std::wstring &id)
{
    parent.addElement(name).setAttribute(L"id", id);
}

}  // namespace

std::wstring cleanPropertyText(const std::wstring &text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'\r' && c != L'\n' && c != L'\t') out += c;
    const size_t first = out.find_first_not_of(L' ');
    if (first == std::wstring::npos) return std::wstring();
    return out.substr(first, out.find_last_not_of(L' ') - first + 1);
}

ReadResult readSkinDocument(const void *data, size_t size, std::vector<SkinEntry> &entries)
{
    entries.clear();
    rt::XmlDocument document;
    if (!data || size > kMaxSkinDocumentBytes || rt::parseXml(data, size, document) != rt::XmlParseResult::Ok ||
        !isElementNamed(document.root, L"skin"))
        return READ_NOT_SKIN;

    // The header runs up to the first "component" child and is not read.
    bool inComponents = false;
    for (const XmlNode &child : document.root.children) {
        if (!inComponents && !isElementNamed(child, L"component")) continue;
        inComponents = true;
        if (child.kind == XmlNode::Kind::Text) continue;
        if (isForeign(child, L"component") || !readStates(child, entries)) return READ_FOREIGN;
    }
    return READ_OK;
}

std::string writeSkinDocument(const DocSkin &skin)
{
    rt::XmlDocument document;
    XmlNode &root = document.root;
    root.name = L"Skin";
    addElement(root, L"Name", skin.name);
    const std::pair<const wchar_t *, const std::wstring *> header[] = {
        {L"Author", &skin.author}, {L"Date", &skin.date}, {L"Version", &skin.version}, {L"URL", &skin.url}};
    for (const auto &h : header)
        if (!h.second->empty()) addElement(root, h.first, *h.second);
    for (const DocComponent &c : skin.components) {
        XmlNode &component = root.addElement(L"Component");
        component.setAttribute(L"id", c.name);
        for (const DocState &s : c.states) {
            XmlNode &state = component.addElement(L"State");
            state.setAttribute(L"id", s.name);
            for (const DocProperty &p : s.properties) {
                XmlNode &property = state.addElement(L"Property");
                property.setAttribute(L"id", p.name);
                if (!p.text.empty()) property.addText(p.text);
            }
        }
    }
    return rt::exportXml(document);
}

bool extractPackDocument(const void *pack, size_t size, std::vector<unsigned char> &document)
{
    document.clear();
    return pack && size && rt::ZipReader(pack, size).extract(kPackDocumentName, document, kMaxSkinDocumentBytes);
}

}  // namespace skindoc
