// The rate server's request log, bounded twice over: in rate (a flood of requests is logged as a few
// lines a second and a count of the rest) and, when it goes to a file, in size (the file is renamed
// to FILE.1 once it passes its limit and a fresh one begun, so at most two files' worth is kept; when
// that fails, the log stops with one message on standard error rather than grow past its limit).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace arvale::rated {

class RequestLog {
public:
    static constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;
    static constexpr int kDefaultLinesPerSecond = 200;

    // An empty path logs to standard error (whose size is the caller's to bound).
    RequestLog(std::string path, std::size_t maxBytes = kDefaultMaxBytes, int linesPerSecond = kDefaultLinesPerSecond);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Opens the file. False with the system's reason in *why.
    bool open(std::string* why);

    // One request line (without its line break); dropped and counted beyond the rate.
    void line(const std::string& text);
    // Writes the count of the lines dropped in a second that has ended; called now and then.
    void tick();

private:
    using Clock = std::chrono::steady_clock;
    void write(const std::string& text);
    bool rotate();  // false when it failed and the log has stopped
    void summarise();

    std::string path_;
    std::size_t maxBytes_;
    int linesPerSecond_;
    int fd_ = 2;
    std::size_t size_ = 0;
    Clock::time_point window_{};
    int inWindow_ = 0;
    long long dropped_ = 0;
    bool stopped_ = false;  // rotation failed: nothing more is written
};

}  // namespace arvale::rated
