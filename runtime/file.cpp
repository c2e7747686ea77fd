// file.cpp: whole-file operations on str paths (see file.h). Any thread;
// the only lock is the per-path stripe lock inside write_file, held only
// around the temporary file and its rename, with no other lock taken
// inside it (failures are logged after it is released).
#include "file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "log.h"

namespace kovo {

namespace {

PBX_STR_CONSTANT(c_slash, "/");
PBX_STR_CONSTANT(c_dot, ".");
PBX_STR_CONSTANT(c_dot_dot, "..");
PBX_STR_CONSTANT(c_tmp_suffix, ".tmp");

// Linux moves at most 0x7ffff000 bytes per read or write; larger contents
// take several calls.
constexpr long long io_chunk = 0x40000000;

// Two threads writing one path would share "<path>.tmp" and could rename a
// mix of both contents into place, so the writers of one path take turns.
// Paths are spread over a few stripes by a hash of their bytes; two
// spellings of one file ("a" and "./a") are not recognised as the same.
constexpr int write_stripe_count = 16;
pthread_mutex_t write_stripes[write_stripe_count] = {
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER,
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER,
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER,
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER,
};

pthread_mutex_t* write_stripe_for(const str& path)
{
    unsigned hash = 2166136261u;
    const char* p = path.bytes();
    for (int i = 0; i < path.length(); i++) hash = (hash ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return &write_stripes[hash % write_stripe_count];
}

// A path with a NUL byte would reach the system cut short, naming another
// file; such paths are treated as paths that cannot be opened.
bool is_usable_path(const str& path) { return !path.is_empty() && !path.contains('\0'); }

void log_file_failure(int level, const str& text)
{
    log(0, level, text, str::null);
}

void log_refused_read(const str& name, bool quiet)
{
    if (!quiet && log_enabled(0, 1)) log_file_failure(1, str::format("Could not read %s", &name));
}

// Writes all n bytes, continuing after partial writes and interruptions.
bool write_all(int fd, const char* p, long long n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, static_cast<size_t>(n < io_chunk ? n : io_chunk));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

// Reads up to n bytes; the count read, which is short only at the end of
// the file, or -1 on an error.
long long read_all(int fd, char* p, long long n)
{
    long long got = 0;
    while (got < n) {
        long long want = n - got;
        ssize_t r = ::read(fd, p + got, static_cast<size_t>(want < io_chunk ? want : io_chunk));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

int close_file(int fd)
{
    // After EINTR the descriptor is already released on Linux; retrying
    // could close a descriptor another thread has just been given.
    return ::close(fd);
}

str decimal_text(long long value)
{
    char text[24];
    int n = snprintf(text, sizeof text, "%lld", value);
    return str(text, n);
}

// The directory part of a normalized path, for the fsync that makes a
// rename durable: "." for a bare name, "/" for a name in the root.
str directory_of(const str& path)
{
    const char* p = path.bytes();
    for (int i = path.length() - 1; i >= 0; i--)
        if (p[i] == '/') return i == 0 ? c_slash : path.left(i);
    return c_dot;
}

bool is_directory_path(const str& path) { return path.length() > 0 && path.at(path.length() - 1) == '/'; }

enum class sync_mode { durable, fast };

// write_file and write_file_nosync. The stripe lock is held from opening
// the temporary file until it has been renamed or removed.
bool replace_file(const str& content, const str& path, sync_mode sync)
{
    str name = normalize_slashes(path);
    if (!is_usable_path(name) || is_directory_path(name)) {
        if (log_enabled(0, 0)) log_file_failure(0, str::format("Could not open %s for writing", &name));
        return false;
    }
    create_parent_dirs(name);
    str temp = name + c_tmp_suffix;
    pthread_mutex_t* stripe = write_stripe_for(name);
    pthread_mutex_lock(stripe);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        pthread_mutex_unlock(stripe);
        if (log_enabled(0, 0)) log_file_failure(0, str::format("Could not open %s for writing", &name));
        return false;
    }
    bool ok = write_all(fd, content.bytes(), content.length());
    if (ok && sync == sync_mode::durable) ok = ::fsync(fd) == 0;
    // close reports delayed write errors on some file systems.
    if (close_file(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), name.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    pthread_mutex_unlock(stripe);
    if (!ok) {
        if (log_enabled(0, 0)) log_file_failure(0, str::format("Could not write %s", &name));
        return false;
    }
    if (sync == sync_mode::durable) {
        // The rename itself lives in the directory. Some file systems refuse
        // fsync on a directory; the content is in place either way.
        str dir = directory_of(name);
        int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0) {
            ::fsync(dir_fd);
            close_file(dir_fd);
        }
    }
    return true;
}

}  // namespace

str normalize_slashes(const str& path)
{
    if (!path.contains('\\')) return path;
    str out(path.bytes(), path.length());
    char* p = out.writable_data();
    for (int i = 0; i < out.length(); i++)
        if (p[i] == '\\') p[i] = '/';
    return out;
}

void create_parent_dirs(const str& path)
{
    str name = normalize_slashes(path);
    const char* p = name.bytes();
    int length = name.length();
    str dir;
    if (length > 0 && p[0] == '/') dir = c_slash;
    int i = 0;
    while (i < length) {
        if (p[i] == '/') {
            i++;
            continue;
        }
        int e = i;
        while (e < length && p[e] != '/') e++;
        // Every component before this one is a directory to create; the
        // last component (the file itself) never is.
        if (!dir.is_empty() && !(dir.length() == 1 && dir.at(0) == '/')) {
            if (!dir.contains('\0')) ::mkdir(dir.c_str(), 0777);
            dir += '/';
        }
        dir.append(p + i, e - i);
        i = e;
    }
}

str read_file(const str& path, bool quiet)
{
    if (path.is_empty()) return str::null;
    str name = normalize_slashes(path);
    if (!is_usable_path(name)) return str::null;
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for
    // one. It changes nothing for regular files.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return str::null;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        close_file(fd);
        if (!quiet && log_enabled(0, 0)) log_file_failure(0, str::format("Could not fstat %s", &name));
        return str::null;
    }
    // Directories, FIFOs and devices have no content to read at once (a
    // device such as /dev/zero never ends).
    if (!S_ISREG(st.st_mode) || st.st_size > read_file_limit) {
        close_file(fd);
        log_refused_read(name, quiet);
        return str::null;
    }
    str content;
    if (st.st_size > 0) {
        int size = static_cast<int>(st.st_size);
        content.writable(size);
        if (read_all(fd, content.writable_data(), size) != size) {
            close_file(fd);
            log_refused_read(name, quiet);
            return str::null;
        }
    } else {
        // Files under /proc report size 0 and are produced while read.
        char piece[2048];
        for (;;) {
            ssize_t n = ::read(fd, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) break;
            if (n < 0 || content.length() + n > read_file_piece_limit) {
                close_file(fd);
                log_refused_read(name, quiet);
                return str::null;
            }
            content.append(piece, static_cast<int>(n));
        }
    }
    close_file(fd);
    return content;
}

bool write_file(const str& content, const str& path) { return replace_file(content, path, sync_mode::durable); }

bool write_file_nosync(const str& content, const str& path) { return replace_file(content, path, sync_mode::fast); }

bool append_file(const str& content, const str& path)
{
    str name = normalize_slashes(path);
    if (!is_usable_path(name)) {
        if (log_enabled(0, 0)) log_file_failure(0, str::format("Could not open %s for writing", &name));
        return false;
    }
    create_parent_dirs(name);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (log_enabled(0, 0)) log_file_failure(0, str::format("Could not open %s for writing", &name));
        return false;
    }
    bool ok = write_all(fd, content.bytes(), content.length());
    if (close_file(fd) != 0) ok = false;
    if (!ok && log_enabled(0, 0)) log_file_failure(0, str::format("Could not write %s", &name));
    return ok;
}

void rename_file(const str& from, const str& to)
{
    str from_name = from;
    str to_name = to;
    bool ok = is_usable_path(from_name) && is_usable_path(to_name) &&
              ::rename(from_name.c_str(), to_name.c_str()) == 0;
    if (!ok && log_enabled(0, 1)) log_file_failure(1, str::format("Cannot rename file %s to %s", &from, &to));
}

void remove_file(const str& path, bool quiet)
{
    str name = path;
    bool ok = is_usable_path(name) && ::unlink(name.c_str()) == 0;
    if (!ok && !quiet && log_enabled(0, 1)) log_file_failure(1, str::format("Cannot remove file %s", &path));
}

str list_directory(const str& path, bool details)
{
    str dir = normalize_slashes(path);
    if (dir.length() > 1 && is_directory_path(dir)) dir = dir.left(dir.length() - 1);
    if (!is_usable_path(dir)) return str::null;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return str::null;
    str prefix = dir + c_slash;
    str out;
    while (struct dirent* entry = ::readdir(d)) {
        str name(entry->d_name);
        if (name == c_dot || name == c_dot_dot) continue;
        // A name holding a line break cannot be told apart from two entries
        // in this format; listing it would let a caller act on a part of it.
        if (name.contains('\r') || name.contains('\n')) {
            if (log_enabled(0, 2))
                log_file_failure(2, str::format("Skipping a file name with a line break in %s", &dir));
            continue;
        }
        out += name;
        if (details) {
            struct stat st;
            str full = prefix + name;
            bool is_dir = false;
            long long size = 0;
            if (::lstat(full.c_str(), &st) == 0) {
                is_dir = S_ISDIR(st.st_mode);
                size = st.st_size;
            }
            out += ' ';
            out += is_dir ? str::c_dir : str::c_file;
            out += ' ';
            out += decimal_text(size);
        }
        out += str::crlf;
    }
    ::closedir(d);
    return out;
}

int file_size(const str& path)
{
    if (path.is_empty()) return 0;
    str name = normalize_slashes(path);
    if (!is_usable_path(name)) return 0;
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    long long size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    close_file(fd);
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

}  // namespace kovo
