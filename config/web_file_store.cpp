// web_file_store.cpp: the three sources of a web file and the built-in
// file registry (see web_file_store.h). The registry and the directory are
// written before the threads start; table reads run under pbx_mutex.
#include "web_file_store.h"

#include <cstdlib>
#include <map>

#include "file.h"
#include "log.h"
#include "process.h"
#include "schema.h"
#include "table.h"

namespace kovo {

namespace {

struct builtin_file {
    const char* bytes;
    int length;
};

// Built on first use and never destroyed: a thread still serving a file
// at exit finds it whole.
struct file_store {
    std::map<str, builtin_file, str_order> files;
    str directory = str("html/");
    str build_time;   // the modification text of directory and built-in files
};

// "Mmm, d yyyy hh:mm:ss GMT", the form of the webpages timestamps, for the
// moment this file was compiled.
str make_build_time()
{
    static const char date[] = __DATE__;   // "Apr  5 2024"
    static const char time[] = __TIME__;   // "09:07:03"
    char month[4] = {date[0], date[1], date[2], 0};
    return str::format("%S, %d %d %S GMT", month, atoi(date + 4), atoi(date + 7), time);
}

file_store& store()
{
    static file_store* s = [] {
        auto* created = new file_store;
        created->build_time = make_build_time();
        return created;
    }();
    return *s;
}

PBX_STR_CONSTANT(c_byte_order_mark, "\xEF\xBB\xBF");

// The content of the first webpages row of that name whose column holds
// value; false when there is none.
bool find_stored_file(const str& name, const str& column, const str& value, str& content, str& last_modified)
{
    int row = webpages.find2(webpages_name, name, column, value);
    if (row == 0) return false;
    content = webpages.get(row, webpages_content);
    last_modified = webpages.get(row, webpages_timestamp);
    return true;
}

}  // namespace

namespace web_pages {

void register_file(const str& name, const char* bytes, int length)
{
    str key = name;
    key.compact();
    store().files[key] = builtin_file{bytes, length < 0 ? 0 : length};
}

bool has_builtin_file(const str& name) { return store().files.count(name) != 0; }

void set_web_directory(const str& directory)
{
    str d = directory;
    if (!d.is_empty() && d.at(d.length() - 1) != '/' && d.at(d.length() - 1) != '\\')
        d += d.contains('\\') ? '\\' : '/';
    d.compact();
    store().directory = d;
}

str web_directory() { return store().directory; }

str get_file(const str& name, str& last_modified, int domain, int user)
{
    mutex::assert_held(pbx_mutex, "web_pages::get_file");
    str content;
    if (domain != 0 && user != 0 &&
        find_stored_file(name, webpages_user, str::format("%d", user), content, last_modified))
        return content;
    if (domain != 0 && find_stored_file(name, webpages_domain, str::format("%d", domain), content, last_modified))
        return content;
    if (find_stored_file(name, webpages_domain, str::null, content, last_modified)) return content;

    file_store& s = store();
    if (is_safe_file_name(name)) {
        content = read_file(s.directory + name, true);
        if (!content.is_empty()) {
            last_modified = s.build_time;
            return content;
        }
    }
    auto found = s.files.find(name);
    if (found != s.files.end()) {
        last_modified = s.build_time;
        return str(found->second.bytes, found->second.length);
    }
    if (log_enabled(5, 5))   // web server
        log(5, 5, str::format("Web Server: File %s not found", &name), str::null);
    last_modified = str::null;
    return str::null;
}

str get_text_file(const str& name, str& last_modified, int domain, int user)
{
    str content = get_file(name, last_modified, domain, user);
    if (content.left(3) == c_byte_order_mark) return content.mid(3);
    return content;
}

str get_text_file(const str& name)
{
    str last_modified;
    return get_text_file(name, last_modified, 0, 0);
}

}  // namespace web_pages

bool is_safe_file_name(const str& name)
{
    str trimmed = name.trim(str::lws);
    if (trimmed.is_empty() || !trimmed.word(1, ':').is_empty()) return false;
    int first = trimmed.at(0);
    if (first == '/' || first == '\\' || first == '.') return false;
    return trimmed.find(str("..")) < 0;
}

}  // namespace kovo
