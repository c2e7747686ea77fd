// Fuzz target of the URI parser: parse, print unchanged and rebuilt, parse
// the rebuilt text again, compare, and read and change parts. Besides not
// crashing, it checks what must hold for any input: an unread url prints
// as given, a url equals itself and its copy, comparison does not depend on
// which side is asked, a rebuilt URI with scheme and user reads back the
// same, and a rebuilt text holds no
// CR, LF or zero byte that the input did not have (decoded escapes are
// escaped again, so network input cannot inject a header line).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "url.h"

using namespace kovo;

namespace {

void check(bool condition)
{
    if (!condition) abort();
}

bool has_control_break(const str& s)
{
    const char* p = s.bytes();
    for (int i = 0; i < s.length(); i++) {
        if (p[i] == '\r' || p[i] == '\n' || p[i] == 0) return true;
    }
    return false;
}

str rebuilt(const url& u)
{
    url copy = u;
    copy.set_scheme(copy.get_scheme());
    return copy.to_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    str input(data, static_cast<int>(size));

    url u(input);
    check(u.to_text().equals(input));   // not parsed yet: the text as given
    str host = u.get_host();
    str scheme = u.get_scheme();
    str user = u.get_user();
    u.get_password();
    u.get_port();
    int params = u.param_count();
    check(params >= 0);
    check(u.to_text().equals(input.trim(str::lws)));
    check(u.equals(u));
    url copy = u;
    check(copy.equals(u) && u.equals(copy));

    // A second URI from the rest after the first blank: the answer must
    // not depend on the side asked.
    int blank = input.find(str(" "));
    url other(blank >= 0 ? input.mid(blank + 1) : str());
    check(u.equals(other) == other.equals(u));

    // With a scheme, a user and a host (without a host neither parameters
    // nor headers are written) the rebuilt text reads back as the same URI
    // and rebuilds to the same text. (Without them the text may read
    // differently: an empty user writes no at sign, so 'sip:@5060' becomes
    // 'sip:5060', which is host "sip" and port "5060".)
    str first = rebuilt(u);
    url again(first);
    str second = rebuilt(again);
    if (!scheme.is_empty() && !user.is_empty() && !host.is_empty() && first.trim(str::lws).equals(first)) {
        check(again.equals(u));
        check(second.equals(first));
    }
    if (!has_control_break(input)) check(!has_control_break(first));

    // Changing parts with values taken from the input.
    url changed = u;
    changed.set_param(user, host);
    check(changed.has_param(user));
    changed.set_header(scheme, input);
    changed.set_user(input);
    str text = changed.to_text();
    if (!has_control_break(input)) check(!has_control_break(text));
    url reread(text);
    reread.get_param(user);
    reread.get_header(scheme);
    changed.clear_headers();
    changed.to_text();
    return 0;
}
