// skin_load_fuzz.cpp - libFuzzer target for the loading path of skin files: the
// input is tried as a pack (document entry extracted with its cap) and as a
// skin document. The reader, which works on the parser's calls, must give what
// a walk over the parsed tree gives; what is read is written out (the same
// bytes as the export of a built tree) and must read back the same.
#include "runtime/portable/xml.h"
#include "skin/portable/skin_document.h"

#include <cstdint>
#include <cstdlib>

using namespace skindoc;

namespace {

// The reading rules over the whole tree: the header up to the first
// "component" child is skipped; from there every non-text node where a
// component, state or property belongs is foreign.
bool named(const rt::XmlNode &node, const wchar_t *lower)
{
    if (!node.isElement())
        return false;
    std::wstring name = node.name;
    for (wchar_t &c : name)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return name == lower;
}

std::wstring idOf(const rt::XmlNode &node)
{
    const std::wstring *id = node.attribute(L"id");
    return id ? *id : std::wstring();
}

ReadResult readByTree(const void *data, size_t size, std::vector<SkinEntry> &entries)
{
    rt::XmlDocument document;
    if (size > kMaxSkinDocumentBytes || rt::parseXml(data, size, document) != rt::XmlParseResult::Ok ||
        !named(document.root, L"skin"))
        return READ_NOT_SKIN;
    using Kind = rt::XmlNode::Kind;
    bool inComponents = false;
    for (const rt::XmlNode &component : document.root.children) {
        if (!inComponents && !named(component, L"component"))
            continue;
        inComponents = true;
        if (component.kind == Kind::Text)
            continue;
        if (!named(component, L"component"))
            return READ_FOREIGN;
        for (const rt::XmlNode &state : component.children) {
            if (state.kind == Kind::Text)
                continue;
            if (!named(state, L"state"))
                return READ_FOREIGN;
            for (const rt::XmlNode &property : state.children) {
                if (property.kind == Kind::Text)
                    continue;
                if (!named(property, L"property"))
                    return READ_FOREIGN;
                entries.push_back({idOf(component), idOf(state), idOf(property), cleanPropertyText(property.ownText())});
            }
        }
    }
    return READ_OK;
}

std::string writeByTree(const DocSkin &skin)
{
    rt::XmlDocument document;
    document.root.name = L"Skin";
    document.root.addElement(L"Name").setAttribute(L"id", skin.name);
    for (const DocComponent &c : skin.components) {
        rt::XmlNode &component = document.root.addElement(L"Component");
        component.setAttribute(L"id", c.name);
        for (const DocState &s : c.states) {
            rt::XmlNode &state = component.addElement(L"State");
            state.setAttribute(L"id", s.name);
            for (const DocProperty &p : s.properties) {
                rt::XmlNode &property = state.addElement(L"Property");
                property.setAttribute(L"id", p.name);
                if (!p.text.empty())
                    property.addText(p.text);
            }
        }
    }
    return rt::exportXml(document);
}

bool sameEntries(const std::vector<SkinEntry> &a, const std::vector<SkinEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].component != b[i].component || a[i].state != b[i].state || a[i].property != b[i].property ||
            a[i].value != b[i].value)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> document(data, data + size);
    std::vector<unsigned char> extracted;
    if (extractPackDocument(data, size, extracted))
        document.swap(extracted);
    std::vector<SkinEntry> entries, byTree;
    const ReadResult read = readSkinDocument(document.data(), document.size(), entries);
    if (read != readByTree(document.data(), document.size(), byTree) ||
        (read != READ_NOT_SKIN && !sameEntries(entries, byTree)))
        std::abort();
    if (read == READ_NOT_SKIN)
        return 0;

    // What was read writes out as a document that reads back with as many
    // properties, each under the same names.
    DocSkin skin;
    skin.name = L"fuzz";
    for (const SkinEntry &e : entries)
        skin.components.push_back({e.component, {{e.state, {{e.property, e.value}}}}});
    const std::string written = writeSkinDocument(skin);
    if (written != writeByTree(skin))
        std::abort();
    std::vector<SkinEntry> again;
    if (readSkinDocument(written.data(), written.size(), again) != READ_OK || again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].property != entries[i].property || again[i].state != entries[i].state)
            std::abort();
    return 0;
}
