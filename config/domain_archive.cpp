// domain_archive.cpp: the domain archive's writer and reader (see
// domain_archive.h). Runs on a web request thread with pbx_mutex held.
#include "domain_archive.h"

#include <climits>
#include <list>

#include "account_creation.h"
#include "backup_archive.h"
#include "config_document.h"
#include "directory_lookup.h"
#include "file.h"
#include "log.h"
#include "process.h"
#include "recording_file.h"
#include "schema.h"
#include "text_util.h"
#include "xml.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(domain_declaration, "<?xml version=\"1.0\"?>\r\n");
// The archive member that holds the domain document; every other member is a numbered audio entry.
PBX_STR_CONSTANT(c_domain_xml, "domain.xml");
PBX_STR_CONSTANT(c_domain_element, "domain");
PBX_STR_CONSTANT(c_alias_element, "alias");
PBX_STR_CONSTANT(c_primary, "primary");
PBX_STR_CONSTANT(c_pd, "pd");
PBX_STR_CONSTANT(c_ad, "ad");
PBX_STR_CONSTANT(c_body, "body");
PBX_STR_CONSTANT(c_epid, "epid");
PBX_STR_CONSTANT(c_type, "type");
PBX_STR_CONSTANT(c_button_list, "button_list");

// The six audio columns of an attendant. import_account restores index 0 to att<account>.wav and
// indexes 1 to 5 to att<i>_<account>.wav.
const str* const attendant_audio[] = {&attendants_wavfile, &attendants_wf1, &attendants_wf2,
                                      &attendants_wf3,     &attendants_wf4, &attendants_wf5};
// The ten audio columns of an ACD. import_account restores column i to acd<i>_<account>.wav, for i
// from 0 to 9.
const str* const acd_audio[] = {&acds_wavfile0, &acds_wavfile1, &acds_wavfile2, &acds_wavfile3, &acds_wavfile4,
                                &acds_wavfile5, &acds_wavfile6, &acds_wavfile7, &acds_wavfile8, &acds_wavfile9};

// The columns each kind of row leaves out of the archive; the import
// ignores them too, so an archive cannot set what the export never writes
// (an account's domain, its primary alias, its type row).
const std::initializer_list<const str*> users_private = {&users_alias, &users_domain, &users_id};
const std::initializer_list<const str*> adrbook_private = {&adrbook_user, &adrbook_domain};
const std::initializer_list<const str*> trunks_private = {&trunks_domain, &trunks_uuid, &trunks_status,
                                                          &trunks_minor};
const std::initializer_list<const str*> dial_plan_private = {&dial_plan_domain};
const std::initializer_list<const str*> dial_plan_entry_private = {&dial_plan_entry_id};
const std::initializer_list<const str*> button_lists_private = {&button_lists_domain};
const std::initializer_list<const str*> buttons_private = {&buttons_profile};
const std::initializer_list<const str*> messages_private = {&messages_user};
const std::initializer_list<const str*> extensions_private = {
    &extensions_dial_plan,  &extensions_email_status, &extensions_vm_indicator, &extensions_dnd,
    &extensions_call_return, &extensions_call_redial, &extensions_avail,       &extensions_active_calls};
const std::initializer_list<const str*> acds_private = {&acds_last_state, &acds_usage};
const std::initializer_list<const str*> colines_private = {&colines_user, &colines_ts, &colines_leg};

// The types whose row is archived whole, without audio or references.
const str* const plain_types[] = {&c_callingcards, &c_conferences, &c_orbits, &c_hoots, &c_hunts, &c_srvflags};

// Ids are written as decimal text, both into table cells and as archive entry names.
str decimal(int value) { return str::format("%d", value); }

void erase_columns(row_cells& cells, std::initializer_list<const str*> columns)
{
    for (const str* column : columns) cells.erase(*column);
}

// Replaces the id in cells[column] by the name column of that row of t
// (empty when the id names no row).
void replace_id_by_name(row_cells& cells, const str& column, const table& t, const str& name_column)
{
    auto c = cells.find(column);
    // The cell holds an id as text. For example, an acds moh cell "3" becomes the name cell of
    // mohs row 3, so the archive does not depend on row ids, which differ from system to system.
    if (c != cells.end()) c->second = t.get(c->second.to_int(), name_column);
}

// Appends value to a blank-separated list: one blank first whenever the
// list is not empty, so an empty value adds only the blank.
void append_listed(str& list, const str& value)
{
    if (!list.is_empty()) list += ' ';
    list += value;
}

// Reads an audio file for the archive; only paths below the working
// directory are read.
str read_audio_file(const str& file)
{
    // An empty result means confined_relative_path refused the path (absolute, "..", control
    // bytes). Without this check a cell could make the export read any file on the disk.
    if (confined_relative_path(file).is_empty()) {
        if (log_enabled(0, 1))  // general
            log(0, 1, str::format("Domain export: %s is not a file below the working directory; left out", &file),
                str::null);
        return str::null;
    }
    return read_file(file);
}

str add_entry(archive_entries& entries, int& counter, const str& content)
{
    // Entry names are consecutive decimals taken from the caller's counter, "1", "2" and so on, so
    // they never collide with "domain.xml".
    str name = decimal(counter++);
    entries[name] = content;
    return name;
}

str export_extension(int account, int row, archive_entries& entries, int& counter)
{
    row_cells cells;
    extensions.get_row(row, cells);
    erase_columns(cells, extensions_private);
    // The name recording is archived only when name_use is "true". archive_file drops the cell
    // when the file is missing or empty; otherwise name_use is removed, so a restore cannot claim
    // a recording that was never archived.
    if (cells[extensions_name_use].equals(str::t))
        archive_file(name_recording_file(account), extensions_name_use, cells, entries, counter);
    else
        cells.erase(extensions_name_use);

    str personal = cells[extensions_personal];
    str listed;
    str active;
    // Each word of the greetings list names a greeting file. Only files with content become
    // entries. The list is rewritten to those entry names, and personal (the path of the active
    // greeting) becomes the entry name of the matching file, or empty when no archived file
    // matched.
    for (const str& word : split_to_list(get_extension_value(account, extensions_personal_greetings), ' ')) {
        str file = greeting_file(account, word);
        str content = read_audio_file(file);
        if (content.is_empty()) continue;
        str entry = add_entry(entries, counter, content);
        append_listed(listed, entry);
        if (file.equals(personal)) active = entry;
    }
    cells[extensions_personal_greetings] = listed;
    cells[extensions_personal] = active;

    // The address book and the messages are nested inside body; import_account pulls them out
    // again through the set-aside slots of row_from_xml.
    str out = "<body>";
    out += row_to_xml(cells, str::null);
    str account_text = decimal(account);
    // These are only the account's own address-book entries (adrbook user equal to its id); the
    // domain-wide ones are written by export_domain.
    for (int entry : adrbook.select(adrbook_user, account_text, INT_MAX, 0, false)) {
        adrbook.get_row(entry, cells);
        erase_columns(cells, adrbook_private);
        out += row_to_xml(cells, c_adrbook);
    }
    for (int message : messages.select(messages_user, account_text, INT_MAX, 0, false)) {
        messages.get_row(message, cells);
        erase_columns(cells, messages_private);
        // Always an entry, even when the file is gone, so the message keeps
        // its place.
        cells[messages_filename] = add_entry(entries, counter, read_audio_file(cells[messages_filename]));
        out += row_to_xml(cells, c_messages);
    }
    out += "</body>";
    return out;
}

str export_type_part(int account, archive_entries& entries, int& counter)
{
    // The type names the table that holds the account's type row, and users_id names the row in
    // it.
    str type = users.get(account, users_type);
    int row = users.get(account, users_id).to_int();
    if (type.equals(c_extensions)) return export_extension(account, row, entries, counter);

    row_cells cells;
    if (type.equals(c_acds)) {
        acds.get_row(row, cells);
        erase_columns(cells, acds_private);
        for (const str* column : acd_audio) archive_file(cells[*column], *column, cells, entries, counter);
        // The music-on-hold reference travels as a name; import_account maps it back with
        // mohs.find.
        replace_id_by_name(cells, acds_moh, mohs, mohs_name);
    } else if (type.equals(c_attendants)) {
        attendants.get_row(row, cells);
        for (const str* column : attendant_audio) archive_file(cells[*column], *column, cells, entries, counter);
    } else if (type.equals(c_ivrnodes)) {
        ivrnodes.get_row(row, cells);
        archive_file(cells[ivrnodes_wavfile], ivrnodes_wavfile, cells, entries, counter);
    } else if (type.equals(c_colines)) {
        colines.get_row(row, cells);
        erase_columns(cells, colines_private);
        // The trunk id becomes its name; import_domain maps it back with resolve_trunk once every
        // trunk of the archive exists.
        replace_id_by_name(cells, colines_trunk, trunks, trunks_name);
    } else {
        bool plain = false;
        // These types are archived with every column, because they carry no audio and no
        // references to rewrite.
        for (const str* t : plain_types) plain = plain || type.equals(*t);
        if (!plain) {
            // An unknown type gives an empty type part, so the account's users element carries no
            // body.
            if (log_enabled(0, 0)) log(0, 0, str::format("Cannot serialize type %s", &type), str::null);  // general
            return str::null;
        }
        table_by_name(type)->get_row(row, cells);
    }
    return row_to_xml(cells, c_body);
}

str export_account(int account, archive_entries& entries, int& counter)
{
    row_cells cells;
    users.get_row(account, cells);
    erase_columns(cells, users_private);
    // The dial plan id becomes its name; import_domain maps it back with find_dial_plan after all
    // plans are imported.
    replace_id_by_name(cells, users_dial_plan, dial_plan, dial_plan_name);
    str out = "<users>";
    out += row_to_xml(cells, str::null);

    str primary = get_account_name(account);
    str primary_display;
    str names;
    str displays;
    bool has_others = false;
    // The primary alias's display is kept apart; the other aliases go into parallel
    // blank-separated lists. For example, primary "41" with display "41" and alias "alice" with
    // display "alice" give <primary>41</primary><pd>41</pd><alias>alice</alias><ad>alice</ad>.
    for (int alias : user_alias.select(user_alias_user, decimal(account), INT_MAX, 0, false)) {
        str name = user_alias.get(alias, user_alias_name);
        str display = user_alias.get(alias, user_alias_display);
        if (name.equals(primary)) {
            primary_display = display;
            continue;
        }
        has_others = true;
        append_listed(names, name);
        append_listed(displays, display);
    }
    out += str::format("<primary>%s</primary><pd>%s</pd>", xml_escape(primary), xml_escape(primary_display));
    // alias and ad are written only when the account has aliases besides the primary.
    if (has_others) out += str::format("<alias>%s</alias><ad>%s</ad>", xml_escape(names), xml_escape(displays));
    out += export_type_part(account, entries, counter);
    out += "</users>";
    return out;
}

// The id of the dial plan of that name: one of the domain, else a global
// one; 0 when none.
int find_dial_plan(const str& name, const str& domain_text)
{
    // A plan of the domain is preferred; otherwise a plan marked global with the same name is
    // used.
    int plan = dial_plan.find2(dial_plan_name, name, dial_plan_domain, domain_text);
    return plan != 0 ? plan : dial_plan.find2(dial_plan_name, name, dial_plan_global, str::t);
}

// A trunk name in t's column back to the trunk's id, when the domain has
// a trunk of that name.
void resolve_trunk(table& t, int row, const str& column, const str& domain_text)
{
    str name = t.get(row, column);
    if (name.is_empty()) return;
    // Only trunks of the importing domain are matched. A name without such a trunk stays in the
    // cell as text.
    int trunk = trunks.find2(trunks_name, name, trunks_domain, domain_text);
    if (trunk != 0) t.set(row, column, decimal(trunk), true, true);
}

// Adds a row to t with cells, then sets column to value, and saves it
// with notification. Returns the row id.
int add_row_with(table& t, const row_cells& cells, const str& column, const str& value)
{
    // The column is set after set_row, so the domain or parent id always wins over whatever the
    // archived cells carried. The row is then saved once, with notification.
    int row = t.add_row(false);
    t.set_row(row, cells);
    t.set(row, column, value, false, false);
    t.save_row(row, true);
    return row;
}

void import_extension(int account, int row, row_cells& cells, const std::vector<str>& address_book,
                      const std::vector<str>& messages_set_aside, const archive_entries& entries, int domain)
{
    // Removing the state columns here keeps an archive from setting what the export never writes.
    erase_columns(cells, extensions_private);
    // The name recording goes to name_recording_file(account); name_use becomes "true" only when
    // that write succeeds.
    if (restore_archived_file(extensions_name_use, cells, entries, name_recording_file(account)))
        cells[extensions_name_use] = str::t;

    str words = cells[extensions_personal_greetings];
    str archived_personal = cells[extensions_personal];
    str listed;
    str active;
    // Greetings are renumbered by their position n in the archived list. For example, words "3 5"
    // where "5" was personal: entry 3 goes to greeting 1, entry 5 to greeting 2, listed is "1 2",
    // and active is greeting 2. A skipped word leaves a gap in the numbers. The active greeting is
    // the file of the word that was personal, else the first file written.
    for (int n = 0;; n++) {
        str word = words.word(n, ' ');
        if (word.is_empty()) break;
        auto entry = entries.find(word);
        if (entry == entries.end() || entry->second.is_empty()) continue;
        str file = greeting_file(account, decimal(n + 1));
        if (!write_file(entry->second, file)) continue;
        append_listed(listed, decimal(n + 1));
        if (word.equals(archived_personal) || active.is_empty()) active = file;
    }
    cells[extensions_personal_greetings] = listed;
    cells[extensions_personal] = active;
    extensions.set_row(row, cells);
    extensions.save_row(row, true);

    str account_text = decimal(account);
    row_cells item;
    for (const str& text : messages_set_aside) {
        // The message row is added before its file is written, so the new row id names the file
        // recordings/msg<id>.wav.
        row_from_xml(text, item);
        erase_columns(item, messages_private);
        int message = messages.add_row(false);
        restore_archived_file(messages_filename, item, entries, str::format("recordings/msg%d.wav", message));
        messages.set(message, messages_user, account_text, false, false);
        messages.set_row(message, item);
        messages.save_row(message, true);
    }
    for (const str& text : address_book) {
        row_from_xml(text, item);
        erase_columns(item, adrbook_private);
        int entry = adrbook.add_row(false);
        adrbook.set(entry, adrbook_user, account_text, false, false);
        // A restored address-book entry is tied to both the new account and the importing domain.
        adrbook.set(entry, adrbook_domain, decimal(domain), false, false);
        adrbook.set_row(entry, item);
        adrbook.save_row(entry, true);
    }
}

// The entries for create_account: the displays when there is one per name
// (each display is the name as once entered), else the names. Displays
// that are empty leave no word, so they cannot be paired with names any
// more, and a display with a blank splits into two; the names are then
// the safe choice.
std::list<str> account_entries(const str& names, const str& displays)
{
    // The displays are used when no names were read, or when there are as many displays as names.
    // For example, names "41 alice" with displays "41 Alice Smith" give three display words
    // against two names, so the names are used; with displays "41 alice" the displays are used.
    std::list<str> name_list = split_to_list(names, ' ');
    std::list<str> display_list = split_to_list(displays, ' ');
    if (!display_list.empty() && (name_list.empty() || display_list.size() == name_list.size())) return display_list;
    return name_list;
}

}  // namespace

str row_to_xml(const row_cells& cells, const str& element)
{
    str out;
    // Without an element name only the cells are written; the users, dial_plan and button_list
    // parents use this, and their child elements follow. Cells with empty values are left out, so
    // reading the row back leaves those columns absent.
    if (!element.is_empty()) out = str::format("<%s>", &element);
    for (const auto& [column, value] : cells) {
        if (value.is_empty()) continue;
        out += str::format("<%s>", &column);
        out += xml_escape(value);
        out += str::format("</%s>", &column);
    }
    if (!element.is_empty()) out += str::format("</%s>", &element);
    return out;
}

// cells is cleared first, and a repeated child name keeps its last value. A child whose name
// matches a slot has its raw content collected there instead of becoming a cell; the first slot
// that matches takes it.
void row_from_xml(const str& text, row_cells& cells, std::initializer_list<xml_child_list> set_aside)
{
    cells.clear();
    str rest = text;
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        str name = child.name();
        if (name.is_empty()) continue;
        bool listed = false;
        for (const xml_child_list& slot : set_aside) {
            if (!name.equals(slot.name)) continue;
            slot.contents.push_back(child.content());
            listed = true;
            break;
        }
        if (!listed) cells[name] = child.value();
    }
}

void archive_file(const str& file, const str& column, row_cells& cells, archive_entries& entries, int& counter)
{
    // An empty path, or an unreadable or empty file, removes the column, so no path of this system
    // reaches the archive.
    str content = file.is_empty() ? str::null : read_audio_file(file);
    if (content.is_empty()) {
        cells.erase(column);
        return;
    }
    // The cell now holds the entry name, which restore_archived_file looks up on import.
    cells[column] = add_entry(entries, counter, content);
}

bool restore_archived_file(const str& column, row_cells& cells, const archive_entries& entries, const str& new_name)
{
    auto cell = cells.find(column);
    // On any failure (no cell, an unknown or empty entry, a failed write) the cell is left
    // unchanged and the result is false. On success the cell holds new_name, the file's path on
    // this system.
    if (cell == cells.end() || cell->second.is_empty()) return false;
    auto entry = entries.find(cell->second);
    if (entry == entries.end() || entry->second.is_empty()) return false;
    if (!write_file(entry->second, new_name)) return false;
    cell->second = new_name;
    return true;
}

void ignore_web_answer(const str&, const str&, const str&, int, const str&, const str&)
{
    // A completion for requests whose answer is not used; all it does is check that pbx_mutex is
    // held.
    mutex::assert_held(pbx_mutex, "ignore_web_answer");
}

str export_domain(int domain)
{
    mutex::assert_held(pbx_mutex, "export_domain");
    archive_entries entries;
    // The counter starts at 1 and is shared by every account, so entry names are unique across the
    // whole archive.
    int counter = 1;
    str id = decimal(domain);
    row_cells cells;

    str doc = domain_declaration;
    doc += "<domain>";
    domains.get_row(domain, cells);
    // References to the dial plan and the music on hold become names, as for accounts.
    replace_id_by_name(cells, domains_default_dialplan, dial_plan, dial_plan_name);
    replace_id_by_name(cells, domains_moh, mohs, mohs_name);
    doc += row_to_xml(cells, c_domains);
    // The domain's aliases are written, but import_domain does not apply them.
    for (int alias : domain_alias.select(domain_alias_domain, id, INT_MAX, 0, false))
        doc += str::format("<alias>%s</alias>", xml_escape(domain_alias.get(alias, domain_alias_name)));
    // These are the address-book entries of the domain itself: its adrbook rows whose user cell is
    // empty.
    for (int entry : adrbook.select2(adrbook_domain, id, adrbook_user, str::null, INT_MAX, 0, false)) {
        adrbook.get_row(entry, cells);
        erase_columns(cells, adrbook_private);
        doc += row_to_xml(cells, c_adrbook);
    }
    for (int account : users.select(users_domain, id, INT_MAX, 0, false))
        doc += export_account(account, entries, counter);
    for (int trunk : trunks.select(trunks_domain, id, INT_MAX, 0, false)) {
        trunks.get_row(trunk, cells);
        erase_columns(cells, trunks_private);
        doc += row_to_xml(cells, c_trunks);
    }
    for (int plan : dial_plan.select(dial_plan_domain, id, INT_MAX, 0, false)) {
        dial_plan.get_row(plan, cells);
        erase_columns(cells, dial_plan_private);
        doc += "<dial_plan>";
        doc += row_to_xml(cells, str::null);
        for (int entry : dial_plan_entry.select(dial_plan_entry_id, decimal(plan), INT_MAX, 0, false)) {
            dial_plan_entry.get_row(entry, cells);
            erase_columns(cells, dial_plan_entry_private);
            // Only a nonzero trunk id is turned into a name; a zero trunk id stays as it is.
            if (cells[dial_plan_entry_trunk].to_int() != 0)
                replace_id_by_name(cells, dial_plan_entry_trunk, trunks, trunks_name);
            doc += row_to_xml(cells, c_dial_plan_entry);
        }
        doc += "</dial_plan>";
    }
    for (int list : button_lists.select(button_lists_domain, id, INT_MAX, 0, false)) {
        button_lists.get_row(list, cells);
        erase_columns(cells, button_lists_private);
        doc += "<button_list>";
        doc += row_to_xml(cells, str::null);
        for (int button : buttons.select(buttons_profile, decimal(list), INT_MAX, 0, false)) {
            buttons.get_row(button, cells);
            erase_columns(cells, buttons_private);
            int account = cells[buttons_user].to_int();
            // The button's account id becomes that account's primary name; import_domain maps it
            // back with find_account.
            if (account != 0) cells[buttons_user] = get_account_name(account);
            doc += row_to_xml(cells, c_buttons);
        }
        doc += "</button_list>";
    }
    doc += "</domain>";

    tar_writer writer;
    // domain.xml is written first, then the entries in map order by bytes, for example "1", "10",
    // "2". The results of add_file are not checked.
    writer.add_file(c_domain_xml, doc);
    for (const auto& [name, content] : entries) writer.add_file(name, content);
    return writer.finish();
}

void import_account(int domain, const str& content, const archive_entries& entries, std::set<int>& new_colines)
{
    str names;
    str displays;
    str body;
    str epid;
    str type;
    row_cells cells;
    str rest = content;
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        str name = child.name();
        if (name.is_empty()) continue;
        str value = child.value();
        // The primary is put first in names, and its display first in displays, wherever it
        // appears among the children, because account_entries passes the lists to create_account
        // in that order.
        if (name.equals(c_primary)) names = names.is_empty() ? value : value + " " + names;
        else if (name.equals(c_alias_element)) append_listed(names, value);
        else if (name.equals(c_pd)) displays = displays.is_empty() ? value : value + " " + displays;
        else if (name.equals(c_ad)) append_listed(displays, value);
        else if (name.equals(c_body)) body = child.content();
        else if (name.equals(c_epid)) epid = value;
        else {
            // Every other child becomes a users cell; the type is also kept to choose the type
            // table.
            cells[name] = value;
            if (name.equals(c_type)) type = value;
        }
    }

    std::map<str, str> session_vars;
    session_vars[str("domain")] = decimal(domain);
    // Only the domain is given in the session variables; create_account receives the entries from
    // account_entries and the type.
    int account = create_account(session_vars, session_type_administrator, account_entries(names, displays), type);
    if (account == 0) return;   // create_account has said why

    erase_columns(cells, users_private);
    users.set_row(account, cells);
    // The epid is taken only when no account uses it yet, so two accounts never share one.
    if (!epid.is_empty() && users.find(users_epid, epid) == 0) users.set(account, users_epid, epid, false, false);

    std::vector<str> address_book;
    std::vector<str> messages_set_aside;
    // The body's adrbook and messages children are set aside for import_extension; everything else
    // becomes cells of the type row.
    row_from_xml(body, cells, {{c_adrbook, address_book}, {c_messages, messages_set_aside}});
    table& type_table = *table_by_name(type);
    // The type row is added and linked through users_id before it is filled, because the restored
    // file names and the messages need the account to exist.
    int row = type_table.add_row(false);
    users.set(account, users_id, decimal(row), true, true);

    if (type.equals(c_extensions)) {
        import_extension(account, row, cells, address_book, messages_set_aside, entries, domain);
        return;
    }
    if (type.equals(c_acds)) {
        erase_columns(cells, acds_private);
        for (int i = 0; i < 10; i++)
            restore_archived_file(*acd_audio[i], cells, entries, str::format("recordings/acd%d_%d.wav", i, account));
        str moh = cells[acds_moh];
        // A music-on-hold name that matches no mohs row stays in the cell as text.
        int source = moh.is_empty() ? 0 : mohs.find(mohs_name, moh);
        if (source != 0) cells[acds_moh] = decimal(source);
    } else if (type.equals(c_attendants)) {
        restore_archived_file(attendants_wavfile, cells, entries, str::format("recordings/att%d.wav", account));
        for (int i = 1; i <= 5; i++)
            restore_archived_file(*attendant_audio[i], cells, entries,
                                  str::format("recordings/att%d_%d.wav", i, account));
    } else if (type.equals(c_ivrnodes)) {
        restore_archived_file(ivrnodes_wavfile, cells, entries, str::format("recordings/ivr%d.wav", account));
    } else if (type.equals(c_colines)) {
        erase_columns(cells, colines_private);
        // The coline's trunk name is resolved by import_domain after every trunk is imported.
        new_colines.insert(row);
    }
    type_table.set_row(row, cells);
    type_table.save_row(row, true);
}

bool import_domain(int domain, const str& archive, str* reason)
{
    mutex::assert_held(pbx_mutex, "import_domain");
    // The archive fills an existing domain; it never creates one.
    if (!domains.has_row(domain)) {
        str text = str::format("Domain import: domain %d does not exist; nothing imported", domain);
        if (log_enabled(0, 0)) log(0, 0, text, str::null);  // general
        if (reason) *reason = text;
        return false;
    }
    archive_entries entries;
    // unpack_tar is all or nothing: a defective archive, or one with a directory member, imports
    // nothing.
    if (!unpack_tar(archive, entries, reason)) return false;   // unpack_tar has logged why

    str id = decimal(domain);
    // The domain's name is read now because the archived domains row overwrites it; the name is
    // put back at the end.
    str kept_name = domains.get(domain, domains_name);
    std::set<int> new_entries;
    std::set<int> new_buttons;
    std::set<int> new_colines;
    auto document = entries.find(c_domain_xml);
    // Without a domain.xml member, or with a root element other than domain, rest is empty and the
    // loop imports nothing.
    xml_element root(document == entries.end() ? str::null : document->second, true);
    str rest = root.name().equals(c_domain_element) ? root.content() : str::null;
    row_cells cells;
    while (!rest.is_empty()) {
        xml_element child(take_xml_element(rest), false);
        str name = child.name();
        if (name.equals(c_domains)) {
            row_from_xml(child.content(), cells);
            domains.set_row(domain, cells);
            domains.save_row(domain, true);
        } else if (name.equals(c_adrbook)) {
            row_from_xml(child.content(), cells);
            erase_columns(cells, adrbook_private);
            add_row_with(adrbook, cells, adrbook_domain, id);
        } else if (name.equals(c_users)) {
            import_account(domain, child.content(), entries, new_colines);
        } else if (name.equals(c_dial_plan)) {
            std::vector<str> plan_entries;
            row_from_xml(child.content(), cells, {{c_dial_plan_entry, plan_entries}});
            erase_columns(cells, dial_plan_private);
            // The plan is added first, so its entries can carry its new id.
            int plan = add_row_with(dial_plan, cells, dial_plan_domain, id);
            for (const str& text : plan_entries) {
                row_from_xml(text, cells);
                erase_columns(cells, dial_plan_entry_private);
                new_entries.insert(add_row_with(dial_plan_entry, cells, dial_plan_entry_id, decimal(plan)));
            }
        } else if (name.equals(c_trunks)) {
            row_from_xml(child.content(), cells);
            erase_columns(cells, trunks_private);
            add_row_with(trunks, cells, trunks_domain, id);
        } else if (name.equals(c_button_list)) {
            std::vector<str> list_buttons;
            row_from_xml(child.content(), cells, {{c_buttons, list_buttons}});
            erase_columns(cells, button_lists_private);
            int list = add_row_with(button_lists, cells, button_lists_domain, id);
            for (const str& text : list_buttons) {
                row_from_xml(text, cells);
                erase_columns(cells, buttons_private);
                new_buttons.insert(add_row_with(buttons, cells, buttons_profile, decimal(list)));
            }
        }
        // Anything else, the domain's aliases included, is not imported.
    }

    // Names back to ids, now that every row of the archive exists.
    for (int entry : new_entries) resolve_trunk(dial_plan_entry, entry, dial_plan_entry_trunk, id);
    // A button's account name becomes that account's id in this domain, or empty when no account
    // of that name exists.
    for (int button : new_buttons) {
        str name = buttons.get(button, buttons_user);
        if (name.is_empty()) continue;
        int account = find_account(domain, name);
        buttons.set(button, buttons_user, account != 0 ? decimal(account) : str::null, true, true);
    }
    for (int line : new_colines) resolve_trunk(colines, line, colines_trunk, id);
    // Every account of the domain is visited, new and existing alike; a dial plan name is replaced
    // by the id of the plan it names.
    for (int account : users.select(users_domain, id, INT_MAX, 0, false)) {
        str name = users.get(account, users_dial_plan);
        int plan = name.is_empty() ? 0 : find_dial_plan(name, id);
        if (plan != 0) users.set(account, users_dial_plan, decimal(plan), true, true);
    }
    // The default dial plan and the music on hold of the domain come back from names to ids in the
    // same way.
    str plan_name = domains.get(domain, domains_default_dialplan);
    int plan = plan_name.is_empty() ? 0 : find_dial_plan(plan_name, id);
    if (plan != 0) domains.set(domain, domains_default_dialplan, decimal(plan), true, true);
    str moh = domains.get(domain, domains_moh);
    int source = moh.is_empty() ? 0 : mohs.find(mohs_name, moh);
    if (source != 0) domains.set(domain, domains_moh, decimal(source), true, true);
    // The kept name overrides whatever the archived domains row carried, so an import never
    // renames the domain.
    domains.set(domain, domains_name, kept_name, true, true);
    return true;
}

}  // namespace kovo
