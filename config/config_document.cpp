// config_document.cpp: writing and applying configuration documents, the
// working-directory path rule and the directory walk (see
// config_document.h). Runs with pbx_mutex held on a control-half thread.
#include "config_document.h"

#include <climits>
#include <map>
#include <vector>

#include "file.h"
#include "log.h"
#include "process.h"
#include "schema.h"
#include "settings.h"
#include "xml.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(document_declaration, "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n");
PBX_STR_CONSTANT(c_config_element, "Config");
PBX_STR_CONSTANT(c_delete_table, "DeleteTable");
PBX_STR_CONSTANT(c_set_setting, "SetSetting");
PBX_STR_CONSTANT(c_delete_directory, "DeleteDirectory");
PBX_STR_CONSTANT(c_set_entry, "SetEntry");
PBX_STR_CONSTANT(c_column_element, "Column");
PBX_STR_CONSTANT(c_table_attribute, "table");
PBX_STR_CONSTANT(c_name_attribute, "name");
PBX_STR_CONSTANT(c_row_attribute, "row");
PBX_STR_CONSTANT(c_dot, ".");
PBX_STR_CONSTANT(c_dot_dot, "..");

// The tables of the document, in the order it writes them.
table* const exported_tables[] = {
    &domains,  &domain_alias, &users,       &user_alias, &extensions, &attendants, &callingcards,
    &hunts,    &hoots,        &srvflags,    &ivrnodes,   &acds,       &conferences, &dial_plan,
    &dial_plan_entry, &adrbook, &trunks,    &colines,    &mohs,
};

// Trees deeper than this are not walked further: no configuration
// directory comes near it, and it bounds the recursion whatever lies on
// the disk.
constexpr int max_walk_depth = 32;

// A row id from a document: decimal digits only (blanks around allowed),
// from 1 to INT_MAX - 1; 0 for anything else. str::to_int would wrap
// "4294967297" to 1 and accept "-5", and INT_MAX would leave the table no
// next id.
int parse_row_id(const str& text)
{
    str digits = text.trim(str::lws);
    int n = digits.length();
    if (n == 0 || n > 10) return 0;
    long long value = 0;
    for (int i = 0; i < n; i++) {
        int c = digits.at(i);
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value < INT_MAX ? static_cast<int>(value) : 0;
}

// True when text splits into complete items (elements, declarations,
// comments, text ending in '>'), with nothing but white space after the
// last one: the check that turns a truncated or unbalanced document away
// before its first command runs.
bool all_items_end(const str& text)
{
    str rest = text;
    while (!rest.trim(str::lws).is_empty()) {
        if (take_complete_xml_element(rest).is_empty()) return false;
    }
    return true;
}

bool is_element(const xml_element& e, const str& local_name)
{
    return strip_ns_prefix(e.name()).equals_nocase(local_name);
}

void apply_set_entry(const xml_element& entry)
{
    str table_name = entry.attribute(c_table_attribute);
    if (!is_known_table(table_name)) return;
    int row = parse_row_id(entry.attribute(c_row_attribute));
    if (row == 0) return;
    table* t = table_by_name(table_name);

    // Ordered by the bytes of the name; a repeated name keeps its last value.
    std::map<str, str> cells;
    str rest = entry.content();
    while (!rest.is_empty()) {
        xml_element column(take_xml_element(rest), false);
        if (!is_element(column, c_column_element)) continue;
        str name = column.attribute(c_name_attribute);
        if (!name.is_empty()) cells[name] = column.value();
    }
    if (cells.empty()) {
        t->delete_row(row);
        return;
    }
    for (const auto& [name, value] : cells) t->set(row, name, value, false, true);
    t->save_row(row, true);
}

void apply_delete_directory(const xml_element& command)
{
    str path = command.value();
    str confined = confined_relative_path(path);
    // The working directory itself holds the program's certificates, logs
    // and prompts besides the configuration; a document never empties it.
    if (confined.is_empty() || confined.equals(c_dot)) {
        if (log_enabled(5, 1))  // web
            log(5, 1,
                str::format("Loading Configuration: DeleteDirectory %s refused: only directories below the "
                            "working directory can be emptied",
                            &path),
                str::null);
        return;
    }
    delete_directory_files(confined);
}

void delete_files_below(const str& directory, int depth)
{
    if (depth > max_walk_depth) return;
    walk_directory(directory, [depth](const str& path, const str& name, bool is_directory) {
        if (!is_directory) remove_file(path, true);
        else if (name.at(0) != '.') delete_files_below(path, depth + 1);
    });
}

}  // namespace

str strip_ns_prefix(const str& name)
{
    int n = name.length();
    int i = 0;
    while (i < n && name.at(i) == ':') i++;
    while (i < n && name.at(i) != ':') i++;   // the first piece
    while (i < n && name.at(i) == ':') i++;   // its separator, a run of colons
    int from = i;
    while (i < n && name.at(i) != ':' && name.at(i) != '\r' && name.at(i) != '\n') i++;
    if (i == from) return name;
    return name.mid(from, i - from);
}

str confined_relative_path(const str& path)
{
    str p = normalize_slashes(path);
    int n = p.length();
    if (n == 0) return str::null;
    for (int i = 0; i < n; i++) {
        int c = p.at(i);
        if (c < 0x20 || c == 0x7f) return str::null;
    }
    str out;
    int from = 0;
    while (from <= n) {
        int to = from;
        while (to < n && p.at(to) != '/') to++;
        str component = p.mid(from, to - from);
        // An empty component is a leading '/' (an absolute path), "//" or
        // a trailing '/'; all are refused.
        if (component.is_empty() || component.equals(c_dot_dot)) return str::null;
        if (!component.equals(c_dot)) {
            if (!out.is_empty()) out += '/';
            out += component;
        }
        from = to + 1;
    }
    return out.is_empty() ? str(c_dot) : out;
}

void walk_directory(const str& directory,
                    const std::function<void(const str& path, const str& name, bool is_directory)>& visit)
{
    str listing = list_directory(directory, true);
    bool at_top = directory.equals(c_dot);
    while (!listing.is_empty()) {
        str line = listing.pop_line();
        // "name kind size": the last two words are the kind and the size,
        // everything before them the name, which may hold blanks.
        int size_blank = line.length() - 1;
        while (size_blank >= 0 && line.at(size_blank) != ' ') size_blank--;
        int kind_blank = size_blank - 1;
        while (kind_blank >= 0 && line.at(kind_blank) != ' ') kind_blank--;
        if (kind_blank <= 0) continue;
        str name = line.left(kind_blank);
        bool is_directory = line.mid(kind_blank + 1, size_blank - kind_blank - 1).equals(str::c_dir);
        // list_directory never lists these; a line that reads so is not an
        // entry of this directory.
        if (name.equals(c_dot) || name.equals(c_dot_dot)) continue;
        str path = at_top ? name : directory + "/" + name;
        visit(path, name, is_directory);
    }
}

void delete_directory_files(const str& directory) { delete_files_below(directory, 0); }

str export_configuration_xml()
{
    mutex::assert_held(pbx_mutex, "export_configuration_xml");
    str out = document_declaration;
    out += "<Config>";

    // The stored values as written, the codec list too (get_setting would
    // normalise it), copied under settings_mutex in one go.
    std::map<str, str> values;
    copy_settings_to_vars(values);
    str http_client_log = get_setting(23);   // the one index without a key that is written
    for (int i = 0; i < setting_count; i++) {
        const setting_definition& d = setting_definitions[i];
        if (d.kind == setting_kind::reserved) continue;
        str key = d.key ? str(d.key) : str();
        const str& value = d.key ? values[key] : http_client_log;
        out += "<SetSetting name=";
        out += xml_quote_attribute(key);
        out += '>';
        out += xml_escape(value);
        out += "</SetSetting>";
    }
    for (const table* t : exported_tables) out += t->export_xml();
    out += "</Config>";
    return out;
}

bool import_configuration(const str& content)
{
    mutex::assert_held(pbx_mutex, "import_configuration");
    if (!all_items_end(content)) {
        if (log_enabled(5, 1))  // web
            log(5, 1, str("Loading Configuration: a command of the document does not end; nothing was applied"),
                str::null);
        return false;
    }
    bool settings_changed = false;
    str rest = content;
    while (!rest.is_empty()) {
        xml_element command(take_xml_element(rest), false);
        if (is_element(command, c_delete_table)) {
            str table_name = command.attribute(c_table_attribute);
            if (is_known_table(table_name)) table_by_name(table_name)->clear();
        } else if (is_element(command, c_set_setting)) {
            int index = setting_index(command.attribute(c_name_attribute));
            if (index != setting_unknown) {
                // Applied at once; the settings file is written once after
                // the last command rather than once per setting.
                set_setting(index, command.value(), false);
                settings_changed = true;
            }
        } else if (is_element(command, c_delete_directory)) {
            apply_delete_directory(command);
        } else if (is_element(command, c_set_entry)) {
            apply_set_entry(command);
        }
    }
    if (settings_changed) save_settings();
    return true;
}

bool apply_configuration_document(const str& body)
{
    mutex::assert_held(pbx_mutex, "apply_configuration_document");
    // Every Config is checked before the first command runs, so a document
    // with a broken second Config applies nothing of the first either.
    std::vector<str> configs;
    bool complete = all_items_end(body);
    str rest = body;
    while (complete && !rest.is_empty()) {
        xml_element item(take_xml_element(rest), false);
        if (!is_element(item, c_config_element)) continue;
        configs.push_back(item.content());
        complete = all_items_end(configs.back());
    }
    if (!complete) {
        if (log_enabled(5, 1))  // web
            log(5, 1, str("Loading Configuration: the document does not end (truncated?); nothing was applied"),
                str::null);
        return false;
    }
    for (const str& content : configs) import_configuration(content);
    return true;
}

void web_callback(const str&, const str&, const str&, int status, const str& body, const str&)
{
    mutex::assert_held(pbx_mutex, "web_callback");
    if (status < 200 || status > 299) {
        if (log_enabled(5, 2))  // web
            log(5, 2, str::format("Loading Configuration: Server returned %d", status), str::null);
        return;
    }
    apply_configuration_document(body);
}

}  // namespace kovo
