// http_session.cpp: the session's account creation (see http_session.h),
// delegating to the table-level operation of the configuration store.
#include "http_session.h"

#include "account_creation.h"

namespace kovo {

int http_session::create_account(const std::list<str>& names, const str& account_type)
{
    return kovo::create_account(vars, type, names, account_type);
}

}  // namespace kovo
