// xml.cpp: splitting XML text into items, parsing a start tag, entity
// decoding and escaping, and the small builder of xml_element. Items, names,
// attribute texts and contents are slices sharing the input's block; bytes
// are copied only where an entity is replaced or an element is built. No
// tree is kept, so memory stays at the size of the input. Any thread, no
// lock; see xml.h.
#include "xml.h"

#include <cstring>

#include "log.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(entity_apos, "&apos;");
PBX_STR_CONSTANT(entity_quot, "&quot;");
PBX_STR_CONSTANT(entity_amp, "&amp;");
PBX_STR_CONSTANT(entity_lt, "&lt;");
PBX_STR_CONSTANT(entity_gt, "&gt;");
PBX_STR_CONSTANT(xml_declaration, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
PBX_STR_CONSTANT(child_line_break, "\r\n  ");

// The entity that replaces c in escaped text, or null when c stays.
const str* escape_entity(char c)
{
    switch (c) {
    case '\'': return &entity_apos;
    case '"': return &entity_quot;
    case '&': return &entity_amp;
    case '<': return &entity_lt;
    case '>': return &entity_gt;
    default: return nullptr;
    }
}

// The entity names that are decoded; "aquot" is read as a double quote too.
struct entity_name {
    const char* name;
    int length;
    char replacement;
};
constexpr entity_name decoded_entities[] = {
    {"apos", 4, '\''}, {"quot", 4, '"'}, {"amp", 3, '&'}, {"lt", 2, '<'}, {"gt", 2, '>'}, {"aquot", 5, '"'},
};

// At p[i] == '&': when a known entity name follows, sets replacement and
// returns how many input bytes it replaces; else returns 0. The name runs to
// the next ';', CR, LF or the end of the text. The ';' is consumed only when
// it is there, so an entity cut off by a line break or the end of the text
// neither swallows the break nor reads past the end.
int match_entity(const char* p, int i, int length, char& replacement)
{
    int from = i + 1;
    int to = from;
    while (to < length && p[to] != ';' && p[to] != '\r' && p[to] != '\n') to++;
    int n = to - from;
    for (const entity_name& e : decoded_entities) {
        if (e.length == n && memcmp(p + from, e.name, static_cast<size_t>(n)) == 0) {
            replacement = e.replacement;
            return 1 + n + (to < length && p[to] == ';' ? 1 : 0);
        }
    }
    return 0;
}

// Where the first complete item of buffer ends (one past its '>'), or -1.
// A depth counter goes up at '<' followed by anything but '/' (a name, '?'
// or '!') and down at "</" and at a '>' after '/', '?' or '-'; a '>' that
// leaves the depth at 0 completes the item. A stray close tag or a DOCTYPE
// therefore never completes one.
int find_item_end(const str& buffer)
{
    const char* p = buffer.bytes();
    int length = buffer.length();
    int depth = 0;
    char previous = 0;
    for (int i = 0; i < length; i++) {
        char c = p[i];
        if (previous == '<') depth += c == '/' ? -1 : 1;
        if (c == '>') {
            if (previous == '/' || previous == '?' || previous == '-') depth--;
            if (depth == 0) return i + 1;
        }
        previous = c;
    }
    return -1;
}

// Splits the first item off buffer at end (relative to the value).
str split_item(str& buffer, int end)
{
    str item = str::slice_of(buffer, buffer.start, buffer.start + end);
    buffer = str::slice_of(buffer, buffer.start + end, buffer.end);
    return item;
}

}  // namespace

bool is_xml_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_xml_name_char(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

// ---- splitting ----

str take_xml_element(str& buffer)
{
    int end = find_item_end(buffer);
    if (end >= 0) return split_item(buffer, end);
    str all = static_cast<str&&>(buffer);
    buffer.clear();
    return all;
}

str take_complete_xml_element(str& buffer)
{
    int end = find_item_end(buffer);
    if (end < 0) return str();
    return split_item(buffer, end);
}

// ---- escaping and decoding ----

str xml_escape(const str& text)
{
    const char* p = text.bytes();
    int length = text.length();
    long long out_length = length;
    for (int i = 0; i < length; i++) {
        const str* entity = escape_entity(p[i]);
        if (entity) out_length += entity->length() - 1;
    }
    if (out_length == length) return text;
    // Every byte could become "&quot;", so only a text of more than a sixth
    // of the int range can overflow; none of this system comes near it.
    if (out_length > 0x7fffffff) {
        if (log_enabled(0, 0))
            log(0, 0, str::format("xml escape of %d bytes refused: result too long; an empty text is used", length),
                str::null);
        return str();
    }
    str out;
    out.writable(static_cast<int>(out_length));
    p = text.bytes();
    char* w = out.buffer->data() + out.start;
    for (int i = 0; i < length; i++) {
        const str* entity = escape_entity(p[i]);
        if (entity) {
            memcpy(w, entity->bytes(), static_cast<size_t>(entity->length()));
            w += entity->length();
        } else {
            *w++ = p[i];
        }
    }
    return out;
}

str xml_decode(const str& text)
{
    const char* p = text.bytes();
    int length = text.length();
    if (!memchr(p, '&', static_cast<size_t>(length))) return text;
    int out_length = 0;
    char replacement;
    for (int i = 0; i < length; out_length++) {
        int n = p[i] == '&' ? match_entity(p, i, length, replacement) : 0;
        i += n > 0 ? n : 1;
    }
    if (out_length == length) return text;
    str out;
    out.writable(out_length);
    p = text.bytes();
    char* w = out.buffer->data() + out.start;
    for (int i = 0; i < length;) {
        int n = p[i] == '&' ? match_entity(p, i, length, replacement) : 0;
        if (n > 0) {
            *w++ = replacement;
            i += n;
        } else {
            *w++ = p[i++];
        }
    }
    return out;
}

// Always escaped, not only when the value holds a double quote: a raw '<'
// or '&' in an attribute value is not well-formed for other readers, and
// 'a&amp;b' written raw would read back as 'a&b'.
str xml_quote_attribute(const str& value)
{
    str escaped = xml_escape(value);
    str out;
    out.writable(escaped.length() + 2);
    char* w = out.buffer->data() + out.start;
    w[0] = '"';
    if (escaped.length() > 0) memcpy(w + 1, escaped.bytes(), static_cast<size_t>(escaped.length()));
    w[escaped.length() + 1] = '"';
    return out;
}

// A text of one quote byte counts as unquoted: its first and last byte are
// the same quote, but there is no inside to return.
str xml_unquote_attribute(const str& raw)
{
    int length = raw.length();
    if (length < 2) return raw;
    char first = static_cast<char>(raw.at(0));
    char last = static_cast<char>(raw.at(length - 1));
    if (first != last || (first != '"' && first != '\'')) return raw;
    str inside = raw.mid(1, length - 2);
    return inside.contains('&') ? xml_decode(inside) : inside;
}

// ---- parsing ----

xml_element::xml_element(bool indent) : indent(indent), has_children(false) {}

xml_element::xml_element(const str& name, const str& text)
    : tag_name(name), raw_content(xml_escape(text)), indent(false), has_children(false)
{
}

xml_element::xml_element(const str& text, bool skip_prolog) : indent(false), has_children(false)
{
    if (!skip_prolog) {
        parse_start_tag(text.trim(str::lws));
        return;
    }
    str rest = text;
    while (!rest.is_empty()) {
        parse_start_tag(take_xml_element(rest));
        if (!tag_name.is_empty()) return;
        rest = rest.trim(str::lws);
    }
}

// A start tag that never ends (no '/' or '>' outside double quotes) ends
// the attribute scan at the end of the text; its last attribute text is
// kept and the content is empty.
void xml_element::parse_start_tag(const str& source)
{
    // A copy first: source may be one of this element's own fields.
    str text = source;
    tag_name.clear();
    attribute_texts.clear();
    raw_content.clear();
    const char* p = text.bytes();
    int length = text.length();
    int base = text.start;
    int i = 0;
    while (i < length && is_xml_space(p[i])) i++;
    if (i >= length || p[i] != '<') return;
    i++;
    while (i < length && is_xml_space(p[i])) i++;
    if (i < length && (p[i] == '?' || p[i] == '!')) return;
    int name_from = i;
    while (i < length && is_xml_name_char(static_cast<unsigned char>(p[i]))) i++;
    tag_name = str::slice_of(text, base + name_from, base + i);
    while (i < length && is_xml_space(p[i])) i++;

    auto take_attribute = [&](int from, int to) {
        str attribute = str::slice_of(text, base + from, base + to).trim(str::lws);
        if (!attribute.is_empty()) attribute_texts.push_back(attribute);
    };
    int attribute_from = i;
    bool in_quotes = false;
    bool ended = false;
    for (; i < length; i++) {
        char c = p[i];
        if (c == '"') {
            in_quotes = !in_quotes;
        } else if (!in_quotes && (c == '/' || c == '>')) {
            take_attribute(attribute_from, i);
            // After '/' the next byte (the '>') is skipped unexamined.
            i += c == '/' ? 2 : 1;
            if (i > length) i = length;
            ended = true;
            break;
        } else if (!in_quotes && is_xml_space(c)) {
            take_attribute(attribute_from, i);
            attribute_from = i + 1;
        }
    }
    if (!ended) {
        take_attribute(attribute_from, length);
        return;
    }
    // The content runs to the last '<' after the start tag, whatever close
    // tag follows it; without one (an unclosed element) it stays empty.
    if (i >= length) return;
    const void* last = memrchr(p + i, '<', static_cast<size_t>(length - i));
    if (!last) return;
    int content_end = static_cast<int>(static_cast<const char*>(last) - p);
    raw_content = str::slice_of(text, base + i, base + content_end);
}

str xml_element::value() const { return xml_decode(raw_content); }

str xml_element::attribute(const str& name) const
{
    for (const str& text : attribute_texts) {
        if (text.word(0, '=').equals(name)) return xml_unquote_attribute(text.word_rest(1, '='));
    }
    return str();
}

void xml_element::get_children(std::initializer_list<xml_child_slot> slots, bool decode) const
{
    str rest = raw_content;
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        for (const xml_child_slot& slot : slots) {
            if (child.tag_name.equals(slot.name)) {
                slot.output = decode ? child.value() : child.raw_content;
                break;
            }
        }
    }
}

void xml_element::get_child_contents(std::initializer_list<xml_child_slot> slots) const
{
    get_children(slots, false);
}

void xml_element::get_child_values(std::initializer_list<xml_child_slot> slots) const { get_children(slots, true); }

// ---- building ----

void xml_element::add_attribute(const str& name, const str& value)
{
    str text = name;
    text += '=';
    text += xml_quote_attribute(value);
    attribute_texts.push_back(text);
}

void xml_element::add_child(const xml_element& child)
{
    str text = child.to_text(false);
    if (!indent) {
        raw_content += text;
    } else {
        while (!text.is_empty()) {
            raw_content += child_line_break;
            raw_content += text.pop_line();
        }
    }
    has_children = true;
}

xml_element& xml_element::add_text(const str& text)
{
    raw_content += xml_escape(text);
    has_children = false;
    return *this;
}

str xml_element::to_text(bool with_declaration) const
{
    if (tag_name.is_empty()) return str();
    str out;
    if (with_declaration) out += xml_declaration;
    out += '<';
    out += tag_name;
    for (const str& attribute : attribute_texts) {
        out += ' ';
        out += attribute;
    }
    if (raw_content.is_empty()) {
        out += "/>";
        return out;
    }
    out += '>';
    out += raw_content;
    if (indent && has_children) out += str::crlf;
    out += "</";
    out += tag_name;
    out += '>';
    return out;
}

}  // namespace kovo
