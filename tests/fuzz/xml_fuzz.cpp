// Fuzz target for the XML reader: splits the input into items (whole and as
// a stream), parses the root with and without prolog skipping, walks every
// element's children recursively, reads each attribute and value, and
// checks the invariants that callers rely on: splitting loses no byte,
// decoding undoes escaping, and what the builder writes reads back.
#include <cstddef>
#include <cstdint>

#include "xml.h"

using namespace kovo;

namespace {

// Deeper nesting is not walked: each level re-splits the content, and the
// walk must not be able to exhaust the stack on hostile input.
constexpr int max_walk_depth = 32;

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

void walk_children(const str& content, int depth);

void visit(const xml_element& e, int depth)
{
    for (const str& text : e.attribute_texts) (void)e.attribute(text.word(0, '='));
    str value = e.value();
    check(value.length() <= e.content().length());
    str first;
    e.get_child_values({{e.name(), first}});
    if (depth < max_walk_depth) walk_children(e.content(), depth + 1);
}

void walk_children(const str& content, int depth)
{
    str rest = content;
    while (!rest.is_empty()) {
        int before = rest.length();
        xml_element child(take_xml_element(rest), false);
        check(rest.length() < before);
        visit(child, depth);
    }
}

// Items taken one by one put together give the input again.
void check_splitting(const str& input)
{
    str rest = input, joined;
    while (!rest.is_empty()) joined += take_xml_element(rest);
    check(joined.equals(input));

    str stream = input, items;
    for (;;) {
        str item = take_complete_xml_element(stream);
        if (item.is_empty()) break;
        items += item;
    }
    items += stream;
    check(items.equals(input));
}

void check_builder(const str& input)
{
    check(xml_decode(xml_escape(input)).equals(input));
    xml_element leaf(str("n"), input);
    leaf.add_attribute("k", input);
    xml_element parsed(leaf.to_text(true), true);
    check(parsed.name().equals("n"));
    check(parsed.attribute("k").equals(input));
    check(parsed.value().equals(input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    str input(data, static_cast<int>(size));
    check_splitting(input);
    for (bool skip_prolog : {true, false}) visit(xml_element(input, skip_prolog), 0);
    check(xml_unquote_attribute(input).length() <= input.length());
    check_builder(input);
    return 0;
}
