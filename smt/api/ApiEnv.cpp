// Configurations and environments at the function interface: creation,
// destruction, options, reset, the last error text and released memory.
#include "smt/api/ApiSupport.h"
#include "smt/env/Version.h"

#include <algorithm>
#include <mutex>
#include <sstream>
#include <unordered_set>

using namespace qsol;
using namespace qsol::api;

namespace qsol::api {

// Keeps a register of live environment records, so that a handle can be tested before it is used,
// and builds, shares and destroys the environments behind those handles. Configurations are parsed
// into a record first and applied again when an environment is made from them. An environment made
// over another's term manager is listed with the owner of that manager and dies with it. Text and
// arrays returned to callers come from malloc and go back through qsol_free.
constinit std::atomic<std::uint64_t> env_destructions{0};
// Remembers, per thread, the last record found live together with the destruction count at that
// moment. The count matters because a new record may be allocated at the address of a destroyed
// one.
constinit thread_local LastLiveEnv last_live_env;

namespace {

// The live environment records, under a lock: handles may be made and
// destroyed on several threads.
struct LiveEnvs {
    std::mutex lock;
    std::unordered_set<const EnvRecord *> records;
};

LiveEnvs &live_envs()
{
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive at once.
    static LiveEnvs live;
    return live;
}

} // namespace

bool env_is_live_looked_up(const EnvRecord *rec)
{
    if (!rec) {
        return false;
    }
    LiveEnvs &live = live_envs();
    std::lock_guard<std::mutex> guard(live.lock);
    // Searches by address and does not dereference rec, so a handle whose record is already
    // deleted can still be tested.
    if (live.records.count(rec) == 0) {
        return false;
    }
    // read under the lock: a destruction after it advances the count
    last_live_env = {rec, env_destructions.load(std::memory_order_relaxed)};
    return true;
}

void register_env(EnvRecord *rec)
{
    LiveEnvs &live = live_envs();
    std::lock_guard<std::mutex> guard(live.lock);
    live.records.insert(rec);
}

void unregister_env(EnvRecord *rec)
{
    LiveEnvs &live = live_envs();
    std::lock_guard<std::mutex> guard(live.lock);
    live.records.erase(rec);
    // Advanced while the lock is still held, so a lookup sees either the record with the old count
    // or no record at all.
    env_destructions.fetch_add(1, std::memory_order_release);
}

char *copy_text(const std::string &s)
{
    // One extra byte holds the terminator. The memory must come from malloc because qsol_free
    // hands it to free.
    auto *mem = static_cast<char *>(std::malloc(s.size() + 1));
    if (!mem) {
        throw Exception("malloc() failed");
    }
    std::memcpy(mem, s.c_str(), s.size() + 1);
    return mem;
}

qsol_term *copy_terms(const std::vector<Term *> &terms, size_t *size)
{
    // malloc(0) may return null, which would look like a failure here, so an empty list still asks
    // for one byte. Callers then get a non-null array with size 0.
    auto *mem = static_cast<qsol_term *>(std::malloc(terms.empty() ? 1 : terms.size() * sizeof(qsol_term)));
    if (!mem) {
        throw Exception("malloc() failed");
    }
    for (std::size_t i = 0; i < terms.size(); ++i) {
        mem[i].repr = terms[i];
    }
    if (size) {
        *size = terms.size();
    }
    return mem;
}

} // namespace qsol::api

namespace {

const char default_config[] = "# default configuration settings (empty)\n";

qsol_config read_config(std::istream &in)
{
    auto rec = std::make_unique<ConfigRecord>();
    try {
        rec->setter.read_config(in, ConfigurationSetter::ORIGIN_FILE);
        rec->setter.apply_to(rec->config);
    } catch (const Exception &) {
        // The half-filled record is released by its unique_ptr, so a caller sees either a complete
        // configuration or a null handle.
        return qsol_config{nullptr};
    }
    return qsol_config{rec.release()};
}

qsol_env make_env(qsol_config cfg, EnvRecord *owner)
{
    auto *crec = static_cast<ConfigRecord *>(cfg.repr);
    if (!crec) {
        return qsol_env{nullptr};
    }
    try {
        // Applied again here so that the environment is built from what the setter holds now.
        crec->setter.apply_to(crec->config);
        auto rec = std::make_unique<EnvRecord>();
        rec->env = owner ? std::make_unique<Environment>(crec->config, &owner->env->get_term_manager())
                         : std::make_unique<Environment>(crec->config);
        if (owner) {
            rec->owner = owner;
            // The owner's list holds plain pointers. qsol_destroy_env relies on it to find the
            // environments that must go before the term manager does.
            owner->sharers.push_back(rec.get());
        }
        register_env(rec.get());
        return qsol_env{rec.release()};
    } catch (const Exception &) {
        return qsol_env{nullptr};
    } catch (const std::bad_alloc &) {
        return qsol_env{nullptr};
    }
}

} // namespace

extern "C" {

qsol_config qsol_create_config(void) { return qsol_config{new ConfigRecord()}; }

qsol_config qsol_create_default_config(const char *text)
{
    if (!text) {
        return qsol_config{nullptr};
    }
    std::istringstream in(default_config);
    qsol_config cfg = read_config(in);
    if (cfg.repr) {
        // The settings come from default_config; the caller's text is kept on the record and is
        // not parsed here.
        static_cast<ConfigRecord *>(cfg.repr)->text = text;
    }
    return cfg;
}

qsol_config qsol_parse_config_file(FILE *f)
{
    if (!f) {
        return qsol_config{nullptr};
    }
    // A configuration is a few lines of options: a file past 16 MiB (an
    // endless device, a huge blank file) is refused instead of buffered.
    constexpr std::size_t max_bytes = std::size_t{16} << 20;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before appending, so the buffer stays within the limit. A file of exactly
        // 16777216 bytes is still accepted.
        if (text.size() + n > max_bytes) {
            return qsol_config{nullptr};
        }
        text.append(buf, n);
    }
    std::istringstream in(text);
    return read_config(in);
}

qsol_config qsol_parse_config(const char *text)
{
    if (!text) {
        return qsol_config{nullptr};
    }
    std::istringstream in(text);
    return read_config(in);
}

int qsol_set_option(qsol_config cfg, const char *name, const char *value)
{
    auto *rec = static_cast<ConfigRecord *>(cfg.repr);
    if (!rec || !name || !value) {
        return -1;
    }
    try {
        rec->setter.set_option(name, value, ConfigurationSetter::ORIGIN_BY_NAME);
        // Applied at once, so a value that cannot be applied is reported by this call and not
        // later when an environment is created.
        rec->setter.apply_to(rec->config);
        return 0;
    } catch (const Exception &) {
        return -1;
    }
}

void qsol_destroy_config(qsol_config cfg) { delete static_cast<ConfigRecord *>(cfg.repr); }

qsol_env qsol_create_env(qsol_config cfg) { return make_env(cfg, nullptr); }

qsol_env qsol_create_shared_env(qsol_config cfg, qsol_env sibling)
{
    EnvRecord *other = record_of(sibling);
    if (!other) {
        return qsol_env{nullptr};
    }
    // Sharing is kept one level deep. If B shares with A and C is then created with B as sibling,
    // C is listed under A, so destroying B leaves C alone and destroying A reaches both.
    return make_env(cfg, other->owner ? other->owner : other);
}

void qsol_destroy_env(qsol_env env)
{
    EnvRecord *rec = record_of(env);
    if (!rec) {
        return;
    }
    // Environments over this one's term manager cannot outlive it: they go
    // first, and their handles become invalid.
    for (EnvRecord *sharer : rec->sharers) {
        // Unregistered before the delete, so that a lookup on another thread does not report a
        // record that is being torn down.
        unregister_env(sharer);
        delete sharer;
    }
    if (rec->owner) {
        auto &list = rec->owner->sharers;
        // Without this the owner would later delete the same record a second time.
        list.erase(std::remove(list.begin(), list.end(), rec), list.end());
    }
    unregister_env(rec);
    delete rec;
}

int qsol_reset_env(qsol_env env)
{
    return guarded(env, -1, [](EnvRecord &r) {
        r.env->reset();
        return 0;
    });
}

const char *qsol_last_error_message(qsol_env env)
{
    EnvRecord *rec = record_of(env);
    // The pointer leads into the record's own string, so it is good only until that text changes
    // or the environment is destroyed.
    return rec ? rec->last_error.c_str() : "invalid environment";
}

void qsol_free(void *mem) { std::free(mem); }

char *qsol_get_version(void)
{
    try {
        return copy_text(version_line());
    } catch (const Exception &) {
        return nullptr;
    }
}

} // extern "C"
