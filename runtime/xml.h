// xml.h: xml_element, the system's only XML type, and the escaping helpers
// used wherever XML or HTML text is built by hand. An element is shallow: it
// holds its name, the raw texts of its attributes and its raw content, and
// children are split off the content and parsed again whenever a reader
// walks them. Used by the settings file, the table store's row and schema
// files, the configuration document, domain archives, the time-zone file,
// the control channel between the two halves, SOAP, CSTA, presence and
// provisioning. Elements are plain values used by one thread at a time; no
// lock is taken and the entity constants are immutable, so any thread may
// call everything here.
//
// The reader is lenient on purpose. Close tags are never compared with the
// start tag: the content ends at the last '<' of the element's text, which
// the control channel relies on (it opens "Arg1" and closes it with the
// close tag of "Arg"). Only six entity names are decoded, numeric references
// stay as written, and DOCTYPE declarations and CDATA sections are not
// recognised. Nothing here reports an error: text that is not an element
// gives an element with an empty name, and callers compare the name.
//
// Reading pattern: parse the root (skip_prolog true when a declaration or
// comments may come first) and compare its name; copy its content into a
// work buffer and, while it is not empty, take_xml_element, parse the item
// with skip_prolog false and dispatch on the child's name.
#pragma once

#include <initializer_list>
#include <vector>

#include "str.h"

namespace kovo {

// XML white space: blank, TAB, LF and CR.
bool is_xml_space(int c);
// Name characters: ASCII letters, digits, '-', '_' and ':' (a namespace
// prefix is part of the name). Not '.', and no byte of 0x80 or above.
bool is_xml_name_char(int c);

// One pair of get_child_contents / get_child_values: a child name and the
// string that receives that child's content.
struct xml_child_slot {
    const str& name;
    str& output;
};

class xml_element {
public:
    str tag_name;                      // as written, prefix included; empty: no element
    std::vector<str> attribute_texts;  // raw 'name="value"' texts in document order
    str raw_content;                   // text between start tag and the last '<', unchanged
    bool indent;                       // builder: add_child puts children on indented lines
    bool has_children;                 // builder: set by add_child, cleared by add_text

    // An empty element for building; indent as given.
    explicit xml_element(bool indent = false);
    // A leaf for building: the name and the escaped text as content.
    xml_element(const str& name, const str& text);
    xml_element(const str& name, const char* text) : xml_element(name, str(text)) {}
    // Parses one element from text. With skip_prolog, items before the
    // first named element (declaration, comments, stray text) are skipped.
    xml_element(const str& text, bool skip_prolog);
    // A bare literal would silently convert to the bool of the builder
    // constructor; say which one is meant.
    xml_element(const char*) = delete;

    str name() const { return tag_name; }
    void set_name(const str& name) { tag_name = name; }
    // The raw content: entities not decoded, children as text.
    str content() const { return raw_content; }
    // The content with the six entities decoded.
    str value() const;
    // The value of the first attribute of that name (case matters),
    // unquoted and decoded; empty when absent.
    str attribute(const str& name) const;

    // Appends name="value" with the value escaped.
    void add_attribute(const str& name, const str& value);
    // Appends the child's text (without declaration) to the content; with
    // indent, each of its lines goes on a line of its own, two blanks deeper.
    void add_child(const xml_element& child);
    // Appends the escaped text to the content.
    xml_element& add_text(const str& text);
    // The element as text, optionally after the XML declaration and CR LF.
    // An element without a name gives an empty text.
    str to_text(bool with_declaration) const;

    // For every child whose name equals a slot's name (the first such slot
    // wins), stores the child's raw content (or decoded value) in that
    // slot's output. A later child of the same name overwrites an earlier
    // one; outputs of names that do not occur are left alone.
    void get_child_contents(std::initializer_list<xml_child_slot> slots) const;
    void get_child_values(std::initializer_list<xml_child_slot> slots) const;

    // Replaces name, attributes and content with those read from the start
    // tag at the front of text (after XML white space); the content runs to
    // the last '<' of text.
    void parse_start_tag(const str& text);

private:
    void get_children(std::initializer_list<xml_child_slot> slots, bool decode) const;
};

// Removes the first complete item (a top-level element, processing
// instruction or comment, with any text before it) from the front of
// buffer and returns it. Without a complete item, returns the whole buffer
// and empties it. Item and rest share the buffer's block.
str take_xml_element(str& buffer);
// The same for a stream: without a complete item, returns empty and leaves
// buffer untouched so the caller can wait for more input.
str take_complete_xml_element(str& buffer);

// Replaces ' " & < > by their entities; all other bytes pass unchanged.
str xml_escape(const str& text);
// Replaces &apos; &quot; &amp; &lt; &gt; and &aquot; (read as a double
// quote); other '&' sequences, numeric references included, stay.
str xml_decode(const str& text);
// The value escaped and between double quotes.
str xml_quote_attribute(const str& value);
// Strips one pair of matching double quotes or apostrophes and decodes the
// inside; an unquoted text comes back unchanged, not decoded.
str xml_unquote_attribute(const str& raw);

}  // namespace kovo
