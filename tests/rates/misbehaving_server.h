#pragma once
// A rate server that misbehaves on purpose, on a free loopback port, in the test's own process: each
// request is answered by a rule for its path: a body (whatever it is), or a reply trickled out a byte
// at a time (status line and headers included). It serves one connection at a time and stops when
// destroyed; a trickle ends when the client hangs up or after `maxTrickleBytes`.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace arvale::rates::testing {

struct Misbehaviour {
    std::string body;                            // sent as the body of a 200 reply
    std::chrono::milliseconds trickle{0};        // > 0: the whole reply a byte at a time, this far apart
    int maxTrickleBytes = 400;
};

class MisbehavingServer {
public:
    using Rule = std::function<Misbehaviour(const std::string& path)>;

    explicit MisbehavingServer(Rule rule) : rule_(std::move(rule)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { loop(); });
    }
    ~MisbehavingServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_; }

private:
    bool readable(int fd, int ms) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void loop() {
        while (!stop_) {
            if (!readable(fd_, 50)) continue;
            const int peer = ::accept(fd_, nullptr, nullptr);
            if (peer < 0) continue;
            serve(peer);
            ::close(peer);
        }
    }

    void serve(int peer) {
        std::string head;
        char buf[2048];
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (head.find("\r\n\r\n") == std::string::npos && !stop_ && std::chrono::steady_clock::now() < giveUp) {
            if (!readable(peer, 50)) continue;
            const ssize_t n = ::recv(peer, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        const auto sp1 = head.find(' ');
        const auto sp2 = head.find(' ', sp1 + 1);
        const std::string path = sp1 == std::string::npos || sp2 == std::string::npos ? "/" : head.substr(sp1 + 1, sp2 - sp1 - 1);
        const Misbehaviour m = rule_(path);
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(m.body.size()) + "\r\nConnection: close\r\n\r\n" + m.body;
        if (m.trickle.count() == 0) {
            ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            return;
        }
        // A byte at a time, never finishing: the status line alone never completes.
        for (int i = 0; i < m.maxTrickleBytes && !stop_; ++i) {
            if (::send(peer, reply.data() + (i % 8), 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(m.trickle);
        }
    }

    Rule rule_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace arvale::rates::testing
