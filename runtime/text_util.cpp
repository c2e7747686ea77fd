// text_util.cpp: tag content, word lists, split and join, wrap and fold,
// decimal counters, dotted numbers and path helpers (see text_util.h). Any
// thread, no lock; wrap_text logs through log.
#include "text_util.h"

#include "file.h"
#include "log.h"

namespace kovo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Empty text passes as all digits; is_dotted_quad rejects empty words before it calls this.
bool is_all_digits(const str& text)
{
    const char* p = text.bytes();
    for (int i = 0; i < text.length(); i++)
        if (!is_digit(p[i])) return false;
    return true;
}

// Calls take(piece) for every non-empty piece of text between bytes ch.
template <typename F>
void for_each_piece(const str& text, char ch, F take)
{
    const char* p = text.bytes();
    int n = text.length();
    int from = 0;
    // The loop runs to i == n so the piece after the last separator is taken too; adjacent
    // separators give empty pieces, which are skipped, so "a  b" at ' ' yields "a" and "b".
    for (int i = 0; i <= n; i++) {
        if (i < n && p[i] != ch) continue;
        if (i > from) take(str::slice_of(text, text.start + from, text.start + i));
        from = i + 1;
    }
}

template <typename C>
str join_items(const C& items)
{
    // The blank depends on out being non-empty, not on the item's position, so a leading empty
    // item adds nothing: {"", "x"} joins to "x".
    str out;
    for (const str& item : items) {
        if (!out.is_empty()) out.append(' ');
        out += item;
    }
    return out;
}

}  // namespace

str find_tag_content(const str& text, const str& tag)
{
    str lower = text.to_lower();
    int open = lower.find(str::format("<%s", &tag));
    if (open < 0) return str();
    int close = lower.find(str::format("</%s>", &tag));
    if (close < 0) return str();
    // Example: text "<B>Hi</B>", tag "b": open is 0 and close is 5, so inside is "<b>hi", the '>'
    // is at 2, and the result is "hi", lower-cased.
    str inside = close >= open ? lower.mid(open, close - open) : lower.mid(open);
    int gt = inside.find(str(">"));
    if (gt < 0) return str();
    return inside.mid(gt + 1);
}

bool word_in_list(const str& word, const str& list)
{
    if (list.is_empty()) return true;
    bool found = false;
    for_each_piece(list, ' ', [&](const str& piece) {
        // for_each_piece cannot stop early, so found keeps later pieces from being compared once a
        // match is seen.
        if (!found && piece.equals(word)) found = true;
    });
    return found;
}

std::list<str> split_to_list(const str& text, char ch)
{
    std::list<str> pieces;
    for_each_piece(text, ch, [&](const str& piece) { pieces.push_back(piece); });
    return pieces;
}

std::set<str> split_to_set(const str& text, char ch)
{
    std::set<str> pieces;
    for_each_piece(text, ch, [&](const str& piece) { pieces.insert(piece); });
    return pieces;
}

str join_list(const std::list<str>& items) { return join_items(items); }
str join_set(const std::set<str>& items) { return join_items(items); }

str wrap_text(const str& text, int width)
{
    str out;
    str lines = text;
    while (!lines.is_empty()) {
        str line = lines.pop_line();
        int indent = 0;
        while (indent < line.length() && line.at(indent) == ' ') indent++;
        str rest = line.mid(indent);
        int continuation = indent;
        // A "- " or "o " bullet makes continuation lines line up under the text after the bullet.
        if (rest.length() >= 2 && (rest.at(0) == '-' || rest.at(0) == 'o') && rest.at(1) == ' ') continuation += 2;
        // A line that is empty or all blanks becomes a bare CR LF.
        if (rest.is_empty()) {
            out += str::crlf;
            continue;
        }
        bool first = true;
        while (!rest.is_empty()) {
            int margin = first ? indent : continuation;
            first = false;
            int room = width - margin;
            int k;
            if (room > 0 && rest.length() <= room) {
                k = rest.length();
            } else {
                // Looks backward from index room, which exists because rest is longer than room.
                // Example: width 10, "- aaa bbb ccc" breaks at the blank at 9, giving "- aaa bbb"
                // and then "  ccc".
                k = room > 0 ? room : 0;
                while (k > 0 && rest.at(k) != ' ') k--;
                // No blank within room: k moves forward to the next blank or the end, so the whole
                // word goes on one line even past width.
                if (k == 0) {
                    if (log_enabled(0, 9))   // general
                        log(0, 9, str::format("Warning: Line break for %s was not possible", &rest), str::null);
                    while (k < rest.length() && rest.at(k) != ' ') k++;
                }
            }
            out += str(' ', margin);
            out += rest.left(k).trim(str::lws);
            out += str::crlf;
            rest = rest.mid(k).trim(str::lws);
        }
    }
    return out;
}

str fold_text(const str& text, int width)
{
    // Keeps the backward scan range (from width - 1 down to 2) and the hard cut meaningful.
    if (width < 3) width = 3;
    str out;
    str rest = text;
    while (!rest.is_empty()) {
        // The final short part gets no CR LF.
        if (rest.length() < width) {
            out += rest;
            break;
        }
        int k = width - 1;
        while (k >= 2 && rest.at(k) != ' ') k--;
        if (k >= 2) {
            out += rest.left(k);
            out += str::crlf;
            // The blank at k stays at the front of rest, so with the added blank the continuation
            // starts with two.
            rest = str(" ") + rest.mid(k);
        } else {
            out += rest.left(width);
            out += str::crlf;
            rest = str("  ") + rest.mid(width);
        }
    }
    return out;
}

str increment_decimal(const str& text)
{
    int n = text.length();
    // Digits are changed in a str built from text's bytes, so text can be returned unchanged when
    // a non-digit is met.
    str copy(text.bytes(), n);
    for (int i = n - 1; i >= 0; i--) {
        char c = static_cast<char>(copy.at(i));
        if (!is_digit(c)) return text;
        if (c < '9') {
            copy.set_at(i, static_cast<char>(c + 1));
            return copy;
        }
        copy.set_at(i, '0');
    }
    // Every digit was 9, or text was empty: "99" has become "00" here and gets a leading "1".
    return str("1") + copy;
}

// The sum is formed in 64 bits so adding 500 near INT_MAX cannot overflow.
int ms_text_to_seconds(const str& text) { return static_cast<int>((static_cast<long long>(text.to_int()) + 500) / 1000); }

str format_dotted_quad(int a, int b, int c, int d) { return str::format("%d.%d.%d.%d", a, b, c, d); }

bool is_dotted_quad(const str& text)
{
    for (int i = 0; i < 4; i++) {
        str word = text.word(i, '.');
        if (word.is_empty() || !is_all_digits(word)) return false;
    }
    return true;
}

// A file of zero bytes counts as absent.
bool file_exists(const str& path) { return file_size(path) > 0; }

str strip_trailing_slash(const str& path)
{
    int n = path.length();
    // Only one separator goes: "a//" gives "a/".
    if (n > 0 && (path.at(n - 1) == '/' || path.at(n - 1) == '\\')) return path.left(n - 1);
    return path;
}

}  // namespace kovo
