// translate_hook.cpp: the registered dictionary lookup and its default (see
// translate_hook.h). Any thread; the hook is an atomic pointer.
#include "translate_hook.h"

#include <atomic>

#include "log.h"

namespace kovo {

namespace {

std::atomic<translate_function> translate_hook{nullptr};

}  // namespace

void set_translate_hook(translate_function lookup) { translate_hook.store(lookup, std::memory_order_release); }

str translate(const str& file, const str& item, const str& language)
{
    translate_function lookup = translate_hook.load(std::memory_order_acquire);
    if (lookup) return lookup(file, item, language);
    if (log_enabled(5, 5))   // web server
        log(5, 5, str::format("Dictionary: Item %s %s %s not found", &file, &item, &language), str::null);
    return str::null;
}

}  // namespace kovo
