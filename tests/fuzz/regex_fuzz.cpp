// Fuzz target for the regular-expression matcher. Input: one byte of flags
// (bit 0: fold), then a pattern/rule text, a zero byte, and the subject.
// The text is used as a plain pattern for regex_find, as a rule for
// regex_substitute and regex_substitute_vars, and as the suffix for
// enum_domain of the subject. Checks: every call returns (the step budget
// and nesting cap bound hostile patterns), a found match is a part of the
// subject, a search gives the same answer twice, and an ENUM domain has
// two bytes per digit plus the suffix.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "regex_match.h"

using namespace kovo;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

bool is_part_of(const str& part, const str& whole)
{
    if (part.is_empty()) return true;
    if (part.length() > whole.length()) return false;
    return memmem(whole.bytes(), static_cast<size_t>(whole.length()), part.bytes(),
                  static_cast<size_t>(part.length())) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16) return 0;
    bool fold = data[0] & 1;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    int rest_length = static_cast<int>(size - 1);
    const void* zero = memchr(rest, 0, static_cast<size_t>(rest_length));
    int text_length = zero ? static_cast<int>(static_cast<const char*>(zero) - rest) : rest_length;
    str text(rest, text_length);
    str subject = zero ? str(rest + text_length + 1, rest_length - text_length - 1) : str();

    str found = regex_find(subject, text, fold);
    check(is_part_of(found, subject));
    check(regex_find(subject, text, fold) == found);

    // A rule whose delimiter does not occur again has no replacement: the
    // result is the matched text.
    if (!text.contains('\x01')) check(is_part_of(regex_substitute(subject, str("\x01") + text), subject));

    (void)regex_substitute(subject, text);
    regex_vars vars;
    vars['n'] = subject.left(8);
    vars['0'] = str("zero");
    (void)regex_substitute_vars(subject, text, vars);

    str domain = enum_domain(subject, text);
    if (!domain.is_empty()) {
        int digits = 0;
        for (int i = 0; i < subject.length(); i++) digits += subject.at(i) >= '0' && subject.at(i) <= '9';
        check(domain.length() == 2 * digits + text.length());
    }
    return 0;
}
