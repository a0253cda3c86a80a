#include "core/user_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace arvale {

namespace {

constexpr char kTemporaryMark[] = ".arvale-";
// A temporary file untouched this long is left from a save that was killed, not one under way.
constexpr std::time_t kStaleTemporarySeconds = 10 * 60;

// Symbolic links followed before we give up (the system's own limit).
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(const std::string& path, int code) { throw UserFileError(path, code, std::strerror(code)); }

// Why a file of this type is not one we read or write, or nothing for a regular file (or a folder,
// which the system itself names: EISDIR).
const char* NotAFile(mode_t mode) {
    if (S_ISREG(mode) || S_ISDIR(mode)) return nullptr;
    if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    return "it is not a regular file";
}

// Refuses anything but a regular file: a folder with the system's own error, the rest with our words.
void RequireRegular(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) Fail(path, EISDIR);
    if (const char* why = NotAFile(mode)) throw UserFileError(path, 0, why);
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a path finally names: symbolic links are followed (relative ones from their own folder),
// also a link to a file that does not exist yet, which the write then creates.
std::string FinalTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) return current;
            Fail(path, errno);
        }
        if (!S_ISLNK(st.st_mode)) return current;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) Fail(path, errno);
        std::string link(buf.data(), static_cast<std::size_t>(n));
        current = !link.empty() && link.front() == '/' ? link : DirectoryOf(current) + "/" + link;
    }
    Fail(path, ELOOP);
}

bool MkstempChars(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A temporary file a save or report of ours left behind when it was killed: ".<name>.arvale-XXXXXX"
// (or, from before the mark, ".<name of this very target>.XXXXXX"), a regular file of ours, not
// written for a while (a save under way writes within seconds).
bool IsStaleTemporary(const std::string& folder, std::string_view entry, std::string_view targetName,
                      std::time_t now) {
    const std::string_view mark = kTemporaryMark;
    if (entry.size() < 9 || entry.front() != '.') return false;  // ".x.XXXXXX" at the shortest
    const std::string_view tail = entry.substr(entry.size() - 6);
    if (!MkstempChars(tail)) return false;
    const std::string_view stem = entry.substr(0, entry.size() - 6);
    const bool marked = stem.size() > mark.size() + 1 && stem.substr(stem.size() - mark.size()) == mark;
    const std::string older = "." + std::string(targetName) + ".";
    if (!marked && stem != older) return false;
    struct stat st {};
    const std::string path = folder + "/" + std::string(entry);
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return now - st.st_mtime >= kStaleTemporarySeconds;
}

// Removes the stale temporary files of ours in the folder a file is about to be written to.
void SweepStaleTemporaries(const std::string& folder, const std::string& targetName) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;  // the write itself will say what is wrong with the folder
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        if (IsStaleTemporary(folder, e->d_name, targetName, now)) stale.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const auto& name : stale) ::unlink((folder + "/" + name).c_str());
}

void WriteAll(int fd, std::string_view bytes, const std::string& path, const std::string& temporary) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;  // a write that takes nothing has no room left
            ::close(fd);
            ::unlink(temporary.c_str());
            Fail(path, err);
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

UserFileError::UserFileError(std::string path, int code, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), code_(code), reason_(std::move(reason)) {}

std::string TemporaryNameFor(const std::string& target) {
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "." + name + ".arvale-XXXXXX" must stay within the longest file name; cut between characters,
    // not inside one, so a name left behind by a crash still reads.
    constexpr std::size_t kRoom = NAME_MAX - 1 - (sizeof kTemporaryMark - 1) - 6;
    if (name.size() > kRoom) {
        std::size_t cut = kRoom;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return folder + "." + name + kTemporaryMark + "XXXXXX";
}

std::string ReplaceFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) Fail(path, ENOENT);
    const std::string target = FinalTarget(path);
    SweepStaleTemporaries(DirectoryOf(target), target.substr(target.find_last_of('/') + 1));

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) Fail(path, errno);
    if (exists) {
        RequireRegular(path, old.st_mode);
        // The bits first: root passes every access check, and a read-only file must stay one for root too.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(path, EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, errno);
    }

    std::string temporary = TemporaryNameFor(target);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) Fail(path, errno);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temporary.c_str());
        Fail(path, err);
    };

    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
        // Saving a user's file as root must not take it from the user; where we may not, it is ours.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not ours to give away (we are not root): the new file is ours, as any new file would be.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(errno);

    WriteAll(fd, bytes, path, temporary);
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        Fail(path, err);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        Fail(path, err);
    }
    // Make the rename itself durable; a failure here no longer endangers either file.
    if (const int dir = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (exists && old.st_nlink > 1) {
        const auto others = static_cast<unsigned long long>(old.st_nlink - 1);
        return path + " had " + std::to_string(others) + (others == 1 ? " other name" : " other names") +
               " (a hard link); " + (others == 1 ? "it still holds" : "they still hold") +
               " the contents from before this save";
    }
    return {};
}

int OpenRegularFileForReading(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Fail(path, errno);
    RequireRegular(path, st.st_mode);
    // Non-blocking all the same: the file may have been swapped for a pipe since we looked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Fail(path, errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        Fail(path, err);
    }
    try {
        RequireRegular(path, st.st_mode);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

void CheckRegularFile(const std::string& path) { ::close(OpenRegularFileForReading(path)); }

}  // namespace arvale
