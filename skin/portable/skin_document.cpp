// skin_document.cpp - reading and writing the XML skin document and finding it
// in a pack (see skin_document.h). Streaming expat parse: the document is never
// held as a tree; a small state machine follows the four levels
// Skin > Component > State > Property.
#include "skin/portable/skin_document.h"

#include <archive.h>
#include <archive_entry.h>
#include <expat.h>

#include <cstring>

namespace skindoc {

const char *const kPackDocumentName = "define_skin.xml";

namespace {

std::string asciiLower(const char *s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Where the parser stands. The stack holds the kind of every open element:
// 'r' the root, 'c' a component, 's' a state, 'p' a property, 'x' anything not
// read (header elements and whatever stands inside them or inside a property).
struct ReaderState {
    XML_Parser parser = nullptr;
    std::vector<SkinEntry> *entries = nullptr;
    std::vector<char> open;
    bool refused = false;      // DOCTYPE, root not "skin": the whole document gives 0
    bool inComponents = false; // a "component" child of the root was seen
    bool foreign = false;      // a foreign node was seen; collecting stops
    std::string component, state, property, text;
};

const char *findId(const XML_Char **attributes)
{
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], "id") == 0) return attributes[i + 1];
    return "";
}

// A node other than the expected element, where only that element may stand.
void markForeign(ReaderState &st)
{
    if (st.open.empty()) return;
    const char top = st.open.back();
    if ((top == 'r' && st.inComponents) || top == 'c' || top == 's') st.foreign = true;
}

void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **attributes)
{
    auto &st = *static_cast<ReaderState *>(user);
    const char parent = st.open.empty() ? 0 : st.open.back();
    const std::string lower = asciiLower(name);
    char kind = 'x';
    switch (parent) {
    case 0:
        if (lower != "skin") {
            st.refused = true;
            XML_StopParser(st.parser, XML_FALSE);
        }
        kind = 'r';
        break;
    case 'r':
        if (lower == "component") {
            st.inComponents = true;
            st.component = findId(attributes);
            kind = 'c';
        } else if (st.inComponents) {
            st.foreign = true;
        }
        break;
    case 'c':
        if (lower == "state") { st.state = findId(attributes); kind = 's'; }
        else st.foreign = true;
        break;
    case 's':
        if (lower == "property") {
            st.property = findId(attributes);
            st.text.clear();
            kind = 'p';
        } else {
            st.foreign = true;
        }
        break;
    default:
        break;
    }
    st.open.push_back(kind);
}

void XMLCALL onEnd(void *user, const XML_Char *)
{
    auto &st = *static_cast<ReaderState *>(user);
    const char kind = st.open.back();
    st.open.pop_back();
    if (kind == 'p' && !st.foreign)
        st.entries->push_back({st.component, st.state, st.property, cleanPropertyText(st.text)});
}

void XMLCALL onText(void *user, const XML_Char *s, int len)
{
    auto &st = *static_cast<ReaderState *>(user);
    if (!st.foreign && !st.open.empty() && st.open.back() == 'p') st.text.append(s, size_t(len));
}

void XMLCALL onComment(void *user, const XML_Char *)
{
    auto &st = *static_cast<ReaderState *>(user);
    markForeign(st);
}

void XMLCALL onInstruction(void *user, const XML_Char *, const XML_Char *)
{
    auto &st = *static_cast<ReaderState *>(user);
    markForeign(st);
}

void XMLCALL onCdataStart(void *user)
{
    auto &st = *static_cast<ReaderState *>(user);
    markForeign(st);
}

// Any document type declaration ends the parse: no entity is ever declared.
void XMLCALL onDoctype(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    auto &st = *static_cast<ReaderState *>(user);
    st.refused = true;
    XML_StopParser(st.parser, XML_FALSE);
}

void XMLCALL onEntityDecl(void *user, const XML_Char *, int, const XML_Char *, int,
                          const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *)
{
    auto &st = *static_cast<ReaderState *>(user);
    st.refused = true;
    XML_StopParser(st.parser, XML_FALSE);
}

int XMLCALL refuseExternalEntity(XML_Parser, const XML_Char *, const XML_Char *, const XML_Char *,
                                 const XML_Char *)
{
    return XML_STATUS_ERROR;
}

bool isXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not
// well formed (the byte is then dropped by the writer).
size_t utf8Char(const std::string &s, size_t i, uint32_t &c)
{
    const unsigned char b = (unsigned char)s[i];
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
        const unsigned char t = (unsigned char)s[i + k];
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[n]) return 0;
    return n;
}

// Escapes for XML; in texts runs of blanks become one blank and runs of line
// breaks one CR LF; characters XML cannot carry are left out.
std::string escapeXml(const std::string &s, bool attribute)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t c = 0;
        const size_t n = utf8Char(s, i, c);
        if (n == 0) { ++i; continue; }
        const size_t start = i;
        i += n;
        if (!isXmlChar(c)) continue;
        if (!attribute && (c == ' ' || c == '\t')) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            out += ' ';
            continue;
        }
        if (!attribute && (c == '\r' || c == '\n')) {
            while (i < s.size() && (s[i] == '\r' || s[i] == '\n')) ++i;
            out += "\r\n";
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\r': out += "&#13;"; break;
        default: out.append(s, start, n); break;
        }
    }
    return out;
}

void writeElement(std::string &out, int level, const char *name, const std::string &id,
                  const std::string *text, bool open)
{
    out.append(size_t(level) * 3, ' ');
    out += '<';
    out += name;
    out += " id=\"";
    out += escapeXml(id, true);
    out += '"';
    if (open) {
        out += ">\r\n";
    } else if (text && !text->empty()) {
        out += '>';
        out += escapeXml(*text, false);
        out += "</";
        out += name;
        out += ">\r\n";
    } else {
        out += "/>\r\n";
    }
}

void closeElement(std::string &out, int level, const char *name)
{
    out.append(size_t(level) * 3, ' ');
    out += "</";
    out += name;
    out += ">\r\n";
}

}  // namespace

std::string cleanPropertyText(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

ReadResult readSkinDocument(const void *data, size_t size, std::vector<SkinEntry> &entries)
{
    entries.clear();
    if (!data || size == 0 || size > kMaxSkinDocumentBytes) return READ_NOT_SKIN;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return READ_NOT_SKIN;
    ReaderState st;
    st.parser = parser;
    st.entries = &entries;
    XML_SetUserData(parser, &st);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetCommentHandler(parser, onComment);
    XML_SetProcessingInstructionHandler(parser, onInstruction);
    XML_SetStartCdataSectionHandler(parser, onCdataStart);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    XML_SetEntityDeclHandler(parser, onEntityDecl);
    XML_SetExternalEntityRefHandler(parser, refuseExternalEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const XML_Status status = XML_Parse(parser, static_cast<const char *>(data), int(size), XML_TRUE);
    XML_ParserFree(parser);
    if (status != XML_STATUS_OK || st.refused) {
        entries.clear();
        return READ_NOT_SKIN;
    }
    return st.foreign ? READ_FOREIGN : READ_OK;
}

std::string writeSkinDocument(const DocSkin &skin)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Skin>\r\n";
    writeElement(out, 1, "Name", skin.name, nullptr, false);
    const std::pair<const char *, const std::string *> header[] = {
        {"Author", &skin.author}, {"Date", &skin.date}, {"Version", &skin.version}, {"URL", &skin.url}};
    for (const auto &h : header)
        if (!h.second->empty()) writeElement(out, 1, h.first, *h.second, nullptr, false);
    for (const DocComponent &c : skin.components) {
        writeElement(out, 1, "Component", c.name, nullptr, true);
        for (const DocState &s : c.states) {
            writeElement(out, 2, "State", s.name, nullptr, true);
            for (const DocProperty &p : s.properties) writeElement(out, 3, "Property", p.name, &p.text, false);
            closeElement(out, 2, "State");
        }
        closeElement(out, 1, "Component");
    }
    out += "</Skin>\r\n";
    return out;
}

PackResult extractArchiveEntry(archive *pack, const std::string &name, size_t cap, std::string &out)
{
    out.clear();
    archive_entry *entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(pack, &entry);
        if (r == ARCHIVE_EOF) return PACK_MISSING;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return PACK_BROKEN;
        const char *entryName = archive_entry_pathname(entry);
        if (entryName && name == entryName) break;
    }
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > int64_t(cap)) return PACK_TOO_LARGE;
    char buffer[16384];
    for (;;) {
        const la_ssize_t n = archive_read_data(pack, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) { out.clear(); return PACK_BROKEN; }
        if (out.size() + size_t(n) > cap) { out.clear(); return PACK_TOO_LARGE; }
        out.append(buffer, size_t(n));
    }
    return PACK_FOUND;
}

PackResult extractPackEntry(const void *data, size_t size, const std::string &name, size_t cap,
                            std::string &out)
{
    out.clear();
    archive *pack = archive_read_new();
    if (!pack) return PACK_BROKEN;
    archive_read_support_format_zip(pack);
    PackResult result = PACK_BROKEN;
    if (archive_read_open_memory(pack, data, size) == ARCHIVE_OK)
        result = extractArchiveEntry(pack, name, cap, out);
    archive_read_free(pack);
    return result;
}

bool isPlainFileName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\"*/:<>?\\|", c)) return false;
    return true;
}

}  // namespace skindoc
