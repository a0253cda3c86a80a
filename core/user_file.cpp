#include "core/user_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace arvale {

namespace {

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
    // "." + name + ".XXXXXX" must stay within the longest file name; cut between characters, not
    // inside one, so a name left behind by a crash still reads.
    constexpr std::size_t kRoom = NAME_MAX - 8;
    if (name.size() > kRoom) {
        std::size_t cut = kRoom;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return folder + "." + name + ".XXXXXX";
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) Fail(path, ENOENT);
    const std::string target = FinalTarget(path);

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
