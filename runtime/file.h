// file.h: whole-file operations on str paths: read a file at once, write or
// append a str (creating the missing parent directories), rename and remove
// with a log line on failure, list a directory as text, ask for a size.
// Called from every thread (configuration store, recordings, web files,
// logs); no lock of its own is exposed. write_file serialises writers of one
// path internally; otherwise the callers' own locks (pbx_mutex for the
// tables) keep two threads off one file. Failures are logged in category 0
// (general) by the function that decides and reported by the result.
//
// A backslash in a path counts as '/' for normalize_slashes,
// create_parent_dirs, read_file, write_file, append_file, list_directory
// and file_size; rename_file and remove_file take their paths unchanged.
#pragma once

#include "str.h"

namespace kovo {

// A copy of path with every backslash replaced by '/'.
str normalize_slashes(const str& path);

// Creates every missing directory on the way to path (mode 0777, less the
// umask), but not the last component. Existing directories are fine;
// failures are not reported here (the following open reports them).
void create_parent_dirs(const str& path);

// The whole content of a regular file. str::null for an empty path, a file
// that cannot be opened, and anything that is not a regular file (a FIFO
// or a device is refused without blocking). A regular file is read with
// one read into a block of its size, up to read_file_limit bytes; one
// reporting size 0 (as under /proc) is read in 2048-byte pieces until its
// end, up to read_file_piece_limit bytes. Logs "Could not fstat %s"
// (level 0) and "Could not read %s" (level 1: not a regular file, too
// large, read error, shorter than its size) unless quiet; a missing file
// is never logged.
str read_file(const str& path, bool quiet = false);

constexpr int read_file_limit = 1024 * 1024 * 1024;
constexpr int read_file_piece_limit = 64 * 1024 * 1024;

// Replaces the file at path with content, which may be empty. The content
// goes to "<path>.tmp" in the same directory first, is flushed to the disk
// (fsync of the file, then of the directory after the rename) and renamed
// over path, so a crash or a full disk never leaves an empty or partial
// file: path holds either the old or the new content. On failure logs
// "Could not open %s for writing" or "Could not write %s" (level 0),
// removes the temporary file, leaves the old file as it was and returns
// false. For configuration data (settings, row files, index.txt).
bool write_file(const str& content, const str& path);

// write_file without the two fsyncs: still never partial after a crash of
// the process, but a power loss may lose the latest versions. For files
// written at a high rate that can afford that (call records, statistics).
bool write_file_nosync(const str& content, const str& path);

// Appends content to the file at path, creating it and its directories.
// Logs "Could not open %s for writing" or "Could not write %s" (level 0)
// and returns false on failure; bytes already appended then stay.
bool append_file(const str& content, const str& path);

// rename(2) of the two paths as given; on failure logs "Cannot rename file
// %s to %s" (level 1).
void rename_file(const str& from, const str& to);

// unlink(2) of the path as given; on failure logs "Cannot remove file %s"
// (level 1) unless quiet.
void remove_file(const str& path, bool quiet = false);

// One line per directory entry except "." and "..", in readdir order, each
// ended by CR LF: the name, and with details a blank, "dir" or "file", a
// blank and the size in decimal (from lstat, so a symbolic link is listed
// as itself; "file 0" when lstat fails). One trailing '/' of path is
// ignored. str::null when the directory cannot be opened; an empty
// directory gives an empty text.
str list_directory(const str& path, bool details);

// The size in bytes of what path names; 0 for an empty path or when it
// cannot be opened or examined. Sizes above INT_MAX are reported as
// INT_MAX.
int file_size(const str& path);

}  // namespace kovo
