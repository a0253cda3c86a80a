/*
 * Writes request lines to a file, or to standard error, under two limits. line() admits at most
 * linesPerSecond_ lines in each one-second window and counts the rest, and summarise later writes
 * that count as one line. write() rotates a regular file once the next text would take it past
 * maxBytes_. rotate() reuses open() to begin the fresh file; if renaming or reopening fails,
 * stopped_ turns every later write into a no-op.
 */
#include "request_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace arvale::rated {

RequestLog::RequestLog(std::string path, std::size_t maxBytes, int linesPerSecond)
    : path_(std::move(path)), maxBytes_(maxBytes), linesPerSecond_(linesPerSecond) {}

RequestLog::~RequestLog() {
    summarise();
    // The drop count is flushed before closing. Descriptors 0 to 2 are never closed, so the
    // default standard error stays open.
    if (fd_ > 2) ::close(fd_);
}

bool RequestLog::open(std::string* why) {
    if (path_.empty()) return true;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A pipe or a device has no size to bound, so its count starts at 0.
    const std::size_t newSize = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    // The old descriptor is closed only after the new one has opened, so a failed open leaves the
    // log writing where it was.
    if (fd_ > 2) ::close(fd_);
    fd_ = fd;
    size_ = newSize;
    return true;
}

void RequestLog::line(const std::string& text) {
    const auto now = Clock::now();
    // window_ starts at the clock's epoch, so the first line opens a new window. The previous
    // window's drops are written before the count restarts.
    if (now - window_ >= std::chrono::seconds(1)) {
        summarise();
        window_ = now;
        inWindow_ = 0;
    }
    if (inWindow_ >= linesPerSecond_) {
        ++dropped_;
        return;
    }
    ++inWindow_;
    write(text + "\n");
}

void RequestLog::tick() {
    // Lets the count of a burst that has ended appear without waiting for the next request.
    if (dropped_ > 0 && Clock::now() - window_ >= std::chrono::seconds(1)) summarise();
}

void RequestLog::summarise() {
    if (dropped_ == 0 || stopped_) return;
    const long long n = dropped_;
    dropped_ = 0;
    write("... " + std::to_string(n) + (n == 1 ? " more request" : " more requests") +
          " in that second not logged\n");
}

void RequestLog::write(const std::string& text) {
    if (stopped_) return;
    // A size of 0 never rotates, so a single text longer than maxBytes_ still goes into an empty
    // file; standard error (empty path) is never rotated.
    if (!path_.empty() && size_ + text.size() > maxBytes_ && size_ > 0 && !rotate()) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a log that cannot be written must not stop the serving
        done += static_cast<std::size_t>(n);
    }
    size_ += done;
}

bool RequestLog::rotate() {
    // Only a regular file is rotated; a pipe or a terminal has no size to keep.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        size_ = 0;
        return true;
    }
    // rename replaces any existing FILE.1, so only one older file is kept.
    const std::string older = path_ + ".1";
    std::string why;
    if (::rename(path_.c_str(), older.c_str()) != 0) {
        why = "cannot rename it to " + older + ": " + std::strerror(errno);
    } else if (!open(&why)) {
        why = "cannot begin it again after renaming it to " + older + ": " + why;
    } else {
        size_ = 0;
        return true;
    }
    // Growing past the limit is what the limit forbids: stop, and say so once.
    stopped_ = true;
    if (fd_ > 2) ::close(fd_);
    fd_ = -1;
    const std::string message =
        "arvale-rated: request log " + path_ + " stopped at its size limit: " + why + "\n";
    // Written straight to descriptor 2, since fd_ has just been closed.
    const ssize_t n = ::write(2, message.data(), message.size());
    (void)n;
    return false;
}

}  // namespace arvale::rated
