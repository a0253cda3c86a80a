// A disk that fills up, for the tests of failed saves and reports: preloaded into a program
// (LD_PRELOAD), it lets write() put at most ARVALE_FULL_BYTES bytes (default 0) into files below the
// folder ARVALE_FULL_DIR, in all, and then fails with ENOSPC, as a nearly full file system does: a
// write that does not fit is cut short, the next one fails. Everything else is written as usual.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long room = -1;  // bytes left; -1 until the environment has been read

bool BelowFullDir(int fd) {
    const char* dir = getenv("ARVALE_FULL_DIR");
    if (dir == nullptr || *dir == '\0') return false;
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    const std::size_t len = std::strlen(dir);
    return std::strncmp(target, dir, len) == 0 && (target[len] == '/' || target[len] == '\0');
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static Write real_write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (count == 0 || !BelowFullDir(fd)) return real_write(fd, buf, count);
    if (room < 0) {
        const char* bytes = std::getenv("ARVALE_FULL_BYTES");
        room = bytes != nullptr ? std::atoll(bytes) : 0;
    }
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const size_t take = static_cast<long long>(count) > room ? static_cast<size_t>(room) : count;
    const ssize_t done = real_write(fd, buf, take);
    if (done > 0) room -= done;
    return done;
}
