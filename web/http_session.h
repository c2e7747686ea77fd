// http_session.h: a login or API session of the web server: its type and
// the session variables that template pages read and form actions leave
// their results in. Only what the administration actions need so far:
// account creation, which works on the session's variables. The web
// server's connection threads use a session while they hold pbx_mutex.
#pragma once

#include <list>
#include <map>

#include "str.h"

namespace kovo {

struct http_session {
    int type = 4;                 // 0 administrator, 1 domain, 2 user, 3 console, 4 none
    str name;                     // the login name; empty for none
    std::map<str, str> vars;      // session variables ("domain", "id", result flags ...)

    // Creates an account of account_type with names in the domain of
    // vars["domain"], or replaces the names of the account vars["id"]:
    // create_account (config/account_creation.h) with this session's
    // variables and type. The account id, or 0 when refused (the reason is
    // logged and left in vars). The caller holds pbx_mutex.
    int create_account(const std::list<str>& names, const str& account_type);
};

}  // namespace kovo
