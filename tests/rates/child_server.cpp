#include "child_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef ARVALE_RATED_PATH
#error "ARVALE_RATED_PATH must name the arvale-rated binary"
#endif

namespace arvale::rates::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 because poll takes a negative timeout as "wait forever".
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Runs in the forked child; execv takes argv[0] as the path and does no PATH search, and _exit
// skips the atexit handlers and stdio buffers copied from the parent.
[[noreturn]] void ExecChild(const std::vector<std::string>& args) {
    // Should the test runner die, the server must not outlive it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The pointers stay valid because args outlives execv, which never returns on success; the
    // const_cast only fits execv's char* signature.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for pid to exit within timeout; kills it otherwise. Returns the exit
// code, 128 + signal for a signal, -1 when it had to be killed.
int WaitOrKill(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (true) {
        // WNOHANG returns 0 while the child runs, so the loop can check the deadline every 10 ms;
        // an error such as an already reaped pid gives -1.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // The blocking wait after SIGKILL reaps the child so no zombie remains.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by SIGTERM (15) gives 128 + 15 = 143.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd program; the copies dup2 makes on 1 and 2 do
    // not carry the flag, so those stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        ExecChild(args);
    }
    // The parent must drop its write ends, or reads would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);

    ProgramRun run;
    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    // open counts pipes not yet at end of file; the loop also ends on the deadline or when poll
    // times out or fails.
    while (open > 0 && RemainingMs(deadline) > 0) {
        if (poll(fds, 2, RemainingMs(deadline)) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            // poll skips negative fds, so a pipe already closed is passed over; POLLHUP is read
            // too, giving the 0 that closes it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    // Gets whatever is left of the same deadline; with 0 ms left, a still-running program is
    // killed at once and exitCode is -1.
    run.exitCode = WaitOrKill(pid, std::chrono::milliseconds(RemainingMs(deadline)));
    return run;
}

std::unique_ptr<ChildServer> ChildServer::Start(const std::string& dataDir, const std::vector<std::string>& extraArgs) {
    std::unique_ptr<ChildServer> server(new ChildServer);
    char logTemplate[] = "/tmp/arvale-rated-test-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so logTemplate then holds the real name; a file,
    // unlike an unread pipe, never fills and blocks the server.
    const int logFd = mkstemp(logTemplate);
    if (logFd < 0) throw std::runtime_error("cannot create the server log file");
    server->logPath_ = logTemplate;

    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(logFd, 2);
        // Port 0 lets the server take any free port; it reports which on stdout.
        std::vector<std::string> args{ARVALE_RATED_PATH, "--host", "127.0.0.1", "--port", "0", "--data", dataDir};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        ExecChild(args);
    }
    close(outPipe[1]);
    close(logFd);
    // Any throw below now destroys the unique_ptr, whose destructor stops the child.
    server->pid_ = pid;  // from here on the destructor ends it

    std::string out;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    const std::string prefix = "listening on http://127.0.0.1:";
    while (out.find(prefix) == std::string::npos || out.find("/\n", out.find(prefix)) == std::string::npos) {
        pollfd fd{outPipe[0], POLLIN, 0};
        char buf[256];
        ssize_t n = 0;
        // A timeout, end of output (the server exited) or a read error all fail, with the output
        // and log in the message.
        if (poll(&fd, 1, RemainingMs(deadline)) <= 0 || (n = read(outPipe[0], buf, sizeof buf)) <= 0) {
            close(outPipe[0]);
            throw std::runtime_error("arvale-rated did not report its port; output: '" + out +
                                     "', log: '" + server->log() + "'");
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(outPipe[0]);  // it prints nothing more; it ignores SIGPIPE anyway
    // stoi stops at the "/", so "41234/\n" gives 41234.
    server->port_ = std::stoi(out.substr(out.find(prefix) + prefix.size()));
    return server;
}

ChildServer::~ChildServer() {
    // Stop waits 5 s after SIGTERM, then kills.
    if (pid_ > 0) Stop(SIGTERM);
    if (!logPath_.empty()) unlink(logPath_.c_str());
}

int ChildServer::Stop(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    const int code = WaitOrKill(pid_, std::chrono::seconds(5));
    // Cleared so the destructor or a second Stop does nothing; a later Stop returns -1.
    pid_ = -1;
    return code;
}

std::string ChildServer::log() const {
    // Reads the whole file on each call, so it holds whatever the server has written so far.
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int UnusedLoopbackPort() {
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot find a free port");
    close(fd);
    return ntohs(addr.sin_port);
}

LoopbackListener::LoopbackListener(int backlog) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, backlog) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The destructor does not run when the constructor throws, so the socket is closed here.
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() { close(fd_); }

namespace {

// Connects to the loopback port and sends what it can of `request` (the server may refuse before it
// has read everything).
int ConnectAndSend(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a peer that has closed into an error return instead of SIGPIPE;
        // sending stops, but the fd is returned so what the server sent can still be read.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return fd;
}

}  // namespace

RawConversation RawUntilClosed(int port, const std::string& request, std::chrono::milliseconds timeout) {
    const int fd = ConnectAndSend(port, request);
    RawConversation talk;
    const auto deadline = Clock::now() + timeout;
    // If the deadline passes first, closedByServer stays false.
    while (RemainingMs(deadline) > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(deadline)) <= 0) break;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // 0 is an orderly close; an error is counted the same way.
        if (n <= 0) {
            talk.closedByServer = true;
            break;
        }
        talk.received.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return talk;
}

// Nothing is ever read from this socket; it only stays open until destroyed.
HeldConnection::HeldConnection(int port, const std::string& opening) : fd_(ConnectAndSend(port, opening)) {}

HeldConnection::~HeldConnection() {
    if (fd_ >= 0) close(fd_);
}

std::string RawExchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
    const int fd = ConnectAndSend(port, request);
    std::string reply;
    const auto deadline = Clock::now() + timeout;
    // Stop at the end of the first reply: a server may keep the connection open after an error.
    const auto complete = [&reply] {
        const auto headerEnd = reply.find("\r\n\r\n");
        if (headerEnd == std::string::npos) return false;
        std::string head = reply.substr(0, headerEnd);
        for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string field = "\r\ncontent-length:";
        const auto at = head.find(field);
        // The head is lowercased so the field matches in any case; the leading "\r\n" keeps the
        // status line out, and no field means a body of 0. A head ending at 100 with
        // "content-length: 5" is complete at 109 bytes.
        const std::size_t body = at == std::string::npos ? 0 : std::stoul(head.substr(at + field.size()));
        return reply.size() >= headerEnd + 4 + body;
    };
    while (RemainingMs(deadline) > 0 && !complete()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(deadline)) <= 0) break;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // A close or error ends the read with whatever had arrived.
        if (n <= 0) break;
        reply.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return reply;
}

int StatusOf(const std::string& rawReply) {
    // "HTTP/1.1 400 Bad Request"
    if (rawReply.size() < 12 || rawReply.compare(0, 7, "HTTP/1.") != 0 || rawReply[8] != ' ') return 0;
    const std::string code = rawReply.substr(9, 3);
    for (unsigned char c : code)
        if (!std::isdigit(c)) return 0;
    return std::stoi(code);
}

}  // namespace arvale::rates::testing
