// configuration_load.cpp: the configuration load and the default domain
// (see configuration_load.h). Main thread during start-up.
#include "configuration_load.h"

#include <climits>
#include <vector>

#include "backup_archive.h"
#include "command_line.h"
#include "log.h"
#include "pbx_stand_ins.h"
#include "process.h"
#include "schema.h"
#include "service_stand_ins.h"
#include "settings.h"
#include "web_stand_ins.h"

namespace kovo {

void load_configuration()
{
    mutex::assert_held(pbx_mutex, "load_configuration");
    load_settings();
    define_tables();
    apply_log_settings();
    if (!daemon_mode) set_log_console(true);

    // No call survives a load: empty the live call tables, then free the
    // CO lines the former legs held (the release works from the id alone).
    std::vector<int> former_legs = legs.select_all(INT_MAX, 0, false);
    legs.clear();
    cobjs.clear();
    for (int leg : former_legs) release_coline(leg);

    upgrade_data();
    prepare_runtime_tables();
    rebuild_all_alias_indexes();
}

void ensure_default_domain()
{
    mutex::assert_held(pbx_mutex, "ensure_default_domain");
    if (domains.size() > 0) return;
    if (!default_archive_name.is_empty() && get_setting(setting_sys_name).is_empty()) {
        // A restored archive brings its own domains; none is made here even
        // when the archive cannot be found.
        restore_default_configuration();
        return;
    }
    if (log_enabled(0, 0)) log(0, 0, str("No domain found, creating default domain"), str::null);
    create_domain(str("localhost"), str::null);
}

}  // namespace kovo
