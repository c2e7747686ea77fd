// prompt_index.cpp: the optional prompt index, music-on-hold sources and
// branding defaults (see prompt_index.h). The index is a set of paths under
// its own leaf lock; the mohs lookup runs under the caller's pbx_mutex.
#include "prompt_index.h"

#include <set>

#include "constants.h"
#include "file.h"
#include "mutex.h"
#include "process.h"
#include "schema.h"
#include "setting_indexes.h"
#include "table.h"

namespace kovo {

namespace {

// The optional prompts a language may have. aa_shipping stands twice, as
// it always has; the second call finds the entry already there.
const char* const optional_prompts[] = {
    "aa_sales", "aa_support", "aa_accounting", "aa_investor", "aa_public", "aa_complain", "aa_marketing",
    "aa_procurement", "aa_repair", "aa_legal", "aa_reservations", "aa_laundry", "aa_housekeep",
    "aa_reception", "aa_roomservice", "aa_frontdesk", "aa_operator", "aa_customer", "aa_valet",
    "aa_fitness", "aa_healthclub", "aa_bar", "aa_medical", "aa_restaurant", "aa_airline", "aa_bus",
    "aa_shuttle", "aa_golf", "aa_tour", "aa_businesscenter", "aa_store", "aa_massage", "aa_luggage",
    "aa_concierge", "aa_bell_captain", "aa_voicemail", "aa_checkout", "aa_intcall", "aa_emergency",
    "aa_wakeup", "aa_toroom", "aa_other_inquiries", "aa_accounts_payable", "aa_accounts_receivables",
    "aa_bistro_division", "aa_branch_manager", "aa_equipment", "aa_food_service_manager",
    "aa_not_existing_customer", "aa_office_closed", "aa_place_order", "aa_please_note_options",
    "aa_receiving", "aa_receptionist", "aa_service_call", "aa_shipping", "aa_shipping", "aa_tech_support",
    "aa_warehouse", "aa_shipping_receiving", "aa_business_operation", "aa_business_dev", "aa_procurement2",
    "aa_std_practices", "aa_hr", "aa_president_office", "aa_national_account", "aa_ap_national_account",
    "aa_for_english", "aa_continue_english", "aa_for_french", "aa_setup_new_account", "aa_sales_division",
    "aa_retail_division", "aa_holiday", "aa_office_hours", "aa_welcome_1", "aa_welcome_2", "aa_welcome_3",
    "aa_welcome_4", "aa_welcome_5", "aa_coffee_operation", "aa_business_dev_national_account",
    "aa_talent_dev", "aa_hr_inquiries", "aa_national_account_billing", "aa_for_previous_menu",
    "aa_welcome_voicemail", "aa_national_procurement", "aa_more_info", "aa_other_sales_inquiries",
    "aa_payroll_benefit", "mb_to_move2", "mb_enter_choice2", "mb_saved2", "mb_to_mark_urgent",
    "mb_to_mark_private",
};
static_assert(sizeof optional_prompts / sizeof optional_prompts[0] == 97);

// Built on first use and never destroyed, so a thread still asking at exit
// finds it whole.
struct prompt_store {
    mutex lock;
    std::set<str> paths;   // guarded by lock
};

prompt_store& prompts()
{
    static prompt_store* store = new prompt_store;
    return *store;
}

str prompt_path(const str& name, const str& language)
{
    return str::format("audio_%s/%s.wav", &language, &name);
}

}  // namespace

void index_prompt(const str& name, const str& language)
{
    str path = prompt_path(name, language);
    // Opening and asking the size answers "readable and not empty" without
    // reading up to 97 whole recordings per language at every load.
    if (file_size(path) <= 0) return;
    path.compact();
    prompt_store& store = prompts();
    store.lock.lock();
    store.paths.insert(path);
    store.lock.unlock();
}

void index_language_prompts(const str& language)
{
    for (const char* name : optional_prompts) index_prompt(str(name), language);
}

bool has_audio_prompt(const str& prompt, const str& language)
{
    str file = prompt.word(1, '/');
    str name = file.is_empty() ? prompt : file.word(0, '.');
    str path = prompt_path(name, language);
    prompt_store& store = prompts();
    store.lock.lock();
    bool found = store.paths.count(path) != 0;
    store.lock.unlock();
    return found;
}

int prompt_index_size()
{
    prompt_store& store = prompts();
    store.lock.lock();
    int size = static_cast<int>(store.paths.size());
    store.lock.unlock();
    return size;
}

str make_moh_source(const str& type, const str& value)
{
    if (type == "wavein" || value.is_empty()) return type;
    return type + ":" + value.trim(str::lws);
}

str get_domain_moh_source(int domain)
{
    mutex::assert_held(pbx_mutex, "get_domain_moh_source");
    int moh = domains.get(domain, domains_moh).to_int();
    if (mohs.has_row(moh)) {
        str owner = mohs.get(moh, mohs_domain);
        if (owner.is_empty() || owner.to_int() == domain) return mohs.get(moh, mohs_string);
    }
    int shared = mohs.find(mohs_domain, str::null);
    if (shared != 0) return mohs.get(shared, mohs_string);
    return c_file_moh;
}

str default_branding_value(int index)
{
    switch (index) {
    case setting_app_login_text: return str("kovo");
    case setting_app_footer: return str("kovo PBX, the IP telephone exchange");
    case setting_app_link: return str("https://kovo-pbx.example/");
    case setting_app_help: return str("https://kovo-pbx.example/help/");
    case setting_app_user_agent: return str("kovo-PBX");
    case setting_app_product: return str("kovo PBX");
    default: return str::null;
    }
}

}  // namespace kovo
