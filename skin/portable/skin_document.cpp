// skin_document.cpp - reading and writing the XML skin document and finding it
// in a pack (see skin_document.h). The reader follows the four levels
// Skin > Component > State > Property and the rules for foreign nodes as the
// parser meets the nodes; a document of many thousand properties builds no
// tree of them.
#include "skin/portable/skin_document.h"

#include "runtime/portable/strings.h"
#include "runtime/portable/xml.h"
#include "runtime/portable/zip_pack.h"

#include <algorithm>
#include <cstring>

namespace skindoc {

const wchar_t *const kPackDocumentName = L"define_skin.xml";

namespace {

bool asciiNamed(const char *name, const char *lowerName)
{
    for (; *name && *lowerName; ++name, ++lowerName) {
        char c = *name;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != *lowerName)
            return false;
    }
    return *name == *lowerName;
}

std::wstring idOf(const char **attributes)
{
    for (const char **a = attributes; a[0] && a[1]; a += 2)
        if (std::strcmp(a[0], "id") == 0)
            return rt::fromUtf8(a[1]);
    return std::wstring();
}

// Reads the entries straight from the parser's calls, without a tree. Each
// open element is one of these; text between elements is layout, and any
// other node where a component, state or property belongs is foreign.
class EntryReader : public rt::XmlHandler {
public:
    EntryReader(std::vector<SkinEntry> &entries, SkinHeader &header) : entries_(entries), header_(header) {}

    bool isSkin() const { return isSkin_; }
    bool foreign() const { return foreign_; }
    unsigned long foreignLine() const { return foreignLine_; }

    void startElement(const char *name, const char **attributes) override
    {
        const Level parent = open_.empty() ? Level::None : open_.back();
        Level level = Level::Ignored;
        switch (parent) {
        case Level::None:
            isSkin_ = asciiNamed(name, "skin");
            level = isSkin_ ? Level::Skin : Level::Ignored;
            break;
        case Level::Skin:
            // The header runs up to the first "component" child.
            if (asciiNamed(name, "component"))
                inComponents_ = true;
            if (!inComponents_) {
                readHeader(name, attributes);
                break;
            }
            if (!expect(name, "component"))
                break;
            component_ = idOf(attributes);
            level = Level::Component;
            break;
        case Level::Component:
            if (!expect(name, "state"))
                break;
            state_ = idOf(attributes);
            level = Level::State;
            break;
        case Level::State:
            if (!expect(name, "property"))
                break;
            property_ = idOf(attributes);
            propertyLine_ = line();
            text_.clear();
            level = Level::Property;
            break;
        case Level::Property:
        case Level::Ignored:
            break;
        }
        open_.push_back(level);
    }

    void endElement() override
    {
        if (open_.empty())
            return;
        if (open_.back() == Level::Property && !foreign_)
            entries_.push_back(
                {component_, state_, std::move(property_), cleanPropertyText(rt::fromUtf8(text_)), propertyLine_});
        open_.pop_back();
    }

    void text(const char *data, std::size_t length, bool) override
    {
        // A property's own text: its text and CDATA children, joined.
        if (!open_.empty() && open_.back() == Level::Property)
            text_.append(data, length);
    }

    void startCData() override { otherNode(); }
    void comment(const char *) override { otherNode(); }
    void processingInstruction(const char *, const char *) override { otherNode(); }

private:
    enum class Level { None, Skin, Component, State, Property, Ignored };

    // A header element's id, the first of each name; other header children are skipped.
    void readHeader(const char *name, const char **attributes)
    {
        const std::pair<const char *, std::wstring *> fields[] = {
            {"author", &header_.author}, {"date", &header_.date}, {"version", &header_.version}, {"url", &header_.url}};
        for (const auto &field : fields)
            if (asciiNamed(name, field.first) && !seen_[&field - fields]) {
                seen_[&field - fields] = true;
                *field.second = idOf(attributes);
            }
    }

    // Among components, states or properties only the expected element belongs.
    bool expect(const char *name, const char *lowerName)
    {
        if (!foreign_ && asciiNamed(name, lowerName))
            return true;
        markForeign();
        return false;
    }

    void otherNode()
    {
        if (open_.empty())
            return;
        const Level at = open_.back();
        if ((at == Level::Skin && inComponents_) || at == Level::Component || at == Level::State)
            markForeign();
    }

    void markForeign()
    {
        if (!foreign_)
            foreignLine_ = line();
        foreign_ = true;
    }

    std::vector<SkinEntry> &entries_;
    SkinHeader &header_;
    bool seen_[4] = {};        // author, date, version, url read
    std::vector<Level> open_;  // the open elements, outermost first
    bool isSkin_ = false, inComponents_ = false, foreign_ = false;
    unsigned long foreignLine_ = 0, propertyLine_ = 0;
    std::wstring component_, state_, property_;
    std::string text_;  // UTF-8, as the parser hands it over
};

}  // namespace

std::wstring cleanPropertyText(const std::wstring &text)
{
    return cleanPropertyText(std::wstring(text));
}

std::wstring cleanPropertyText(std::wstring &&text)
{
    // In place: a load cleans every property's text.
    auto layout = [](wchar_t c) { return c == L'\r' || c == L'\n' || c == L'\t'; };
    text.erase(std::remove_if(text.begin(), text.end(), layout), text.end());
    const std::wstring_view kept = rt::trimmedView(text);
    if (kept.empty())
        return std::wstring();
    const size_t first = size_t(kept.data() - text.data());
    text.erase(first + kept.size());
    text.erase(0, first);
    return std::move(text);
}

ReadResult readSkinDocument(const void *data, size_t size, std::vector<SkinEntry> &entries, std::string *problem,
                            SkinHeader *header)
{
    entries.clear();
    SkinHeader read;
    if (header)
        *header = SkinHeader();
    if (!data || size > kMaxSkinDocumentBytes) {
        if (problem)
            *problem = "the document is larger than a skin document may be";
        return READ_NOT_SKIN;
    }
    EntryReader reader(entries, read);
    // Entries are kept only once the whole document has parsed: a fault after
    // a foreign node still makes it no skin at all.
    std::string error;
    const rt::XmlParseResult parsed = rt::parseXml(data, size, reader, problem ? &error : nullptr);
    if (parsed != rt::XmlParseResult::Ok || !reader.isSkin()) {
        entries.clear();
        if (problem)
            *problem = parsed != rt::XmlParseResult::Ok ? "not well-formed XML: " + error
                                                        : std::string("the root element is not \"Skin\"");
        return READ_NOT_SKIN;
    }
    if (header)
        *header = std::move(read);
    if (reader.foreign() && problem)
        *problem = "line " + std::to_string(reader.foreignLine()) +
                   ": only Component, State and Property elements may stand here";
    return reader.foreign() ? READ_FOREIGN : READ_OK;
}

std::string writeSkinDocument(const DocSkin &skin)
{
    rt::XmlWriter writer;
    writer.open(L"Skin");
    writer.text(L"Name", {{L"id", skin.name}}, {});
    const std::pair<const wchar_t *, const std::wstring *> header[] = {
        {L"Author", &skin.author}, {L"Date", &skin.date}, {L"Version", &skin.version}, {L"URL", &skin.url}};
    for (const auto &h : header)
        if (!h.second->empty())
            writer.text(h.first, {{L"id", *h.second}}, {});
    for (const DocComponent &c : skin.components) {
        writer.open(L"Component", {{L"id", c.name}});
        for (const DocState &s : c.states) {
            writer.open(L"State", {{L"id", s.name}});
            for (const DocProperty &p : s.properties)
                writer.text(L"Property", {{L"id", p.name}}, p.text);
            writer.close();
        }
        writer.close();
    }
    return writer.finish();
}

bool extractPackDocument(const void *pack, size_t size, std::vector<unsigned char> &document)
{
    document.clear();
    return pack && size && rt::ZipReader(pack, size).extract(kPackDocumentName, document, kMaxSkinDocumentBytes);
}

std::wstring packDocumentProblem(const void *pack, size_t size)
{
    std::vector<rt::ZipEntry> entries;
    const bool whole = pack && size && rt::ZipReader(pack, size).list(entries);
    if (entries.empty())
        return whole ? L"the pack holds no entry at all" : L"the pack cannot be read as a zip file";
    const std::wstring wanted = kPackDocumentName;
    for (const rt::ZipEntry &entry : entries)
        if (!entry.isFolder && entry.name == wanted)
            return L"the pack's entry \"" + wanted + L"\" could not be read, or is larger than " +
                   rt::decimalText(int64_t(kMaxSkinDocumentBytes >> 20)) + L" MB";
    // Entries that hold a document under another path or case.
    std::wstring alike;
    for (const rt::ZipEntry &entry : entries)
        if (!entry.isFolder && rt::lowerCase(rt::pathFilePart(entry.name)) == wanted)
            alike += (alike.empty() ? L"\"" : L", \"") + entry.name + L"\"";
    std::wstring text = L"the pack holds no entry \"" + wanted +
                        L"\" at its top (the document is looked for there alone, named exactly so)";
    if (!alike.empty())
        return text + L"; it holds " + alike;
    const size_t shown = 5;
    text += L"; its entries:";
    for (size_t i = 0; i < entries.size() && i < shown; ++i)
        text += (i ? L", \"" : L" \"") + entries[i].name + L"\"";
    if (entries.size() > shown)
        text += L" and " + rt::decimalText(int64_t(entries.size() - shown)) + L" more";
    return text;
}

}  // namespace skindoc
