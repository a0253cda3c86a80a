#!/usr/bin/env python3
"""Bounded loopback load test of arvale-web.

Starts arvale-web on a free loopback port and runs N simulated users (default 50), each with its
own keep-alive connection, through a case of the life factors window as the browser sends it: the
window opened, the rate and an age typed and left, Calculate, then another age and Calculate again,
each request carrying the window's history so far. Prints requests a second, the latency
percentiles, the server's memory before and after, and the size of the page's first load (HTML,
CSS, JavaScript and icon).

    python3 benchmarks/web_load.py --web build/web/arvale-web [--users 50] [--rounds 8] [--think 0.1]
"""

import argparse
import http.client
import json
import os
import subprocess
import sys
import threading
import time


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def post(conn, body):
    data = json.dumps(body)
    start = time.perf_counter()
    conn.request("POST", "/api/window", body=data, headers={"Content-Type": "application/json"})
    res = conn.getresponse()
    payload = res.read()
    elapsed = time.perf_counter() - start
    if res.status != 200:
        raise RuntimeError("status %d: %s" % (res.status, payload[:200]))
    return elapsed, json.loads(payload)


def user(port, rounds, latencies, errors, seed, think):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        log = []
        elapsed, _ = post(conn, {"w": "TForm1", "log": [], "act": []})
        latencies.append(elapsed)
        for r in range(rounds):
            age = str(40 + (seed + r) % 50)
            steps = [
                [{"a": "type", "n": "interestrate", "t": "2.2"}, {"a": "leave", "n": "interestrate"}],
                [{"a": "focus", "n": "agestring1"}],
                [{"a": "type", "n": "agestring1", "t": age}, {"a": "leave", "n": "agestring1"}],
                [{"a": "click", "n": "calcbutton"}],
            ]
            for act in steps:
                elapsed, answer = post(conn, {"w": "TForm1", "log": log, "act": act})
                latencies.append(elapsed)
                log += act
                time.sleep(think)
                if act[0]["a"] == "click" and answer["messages"]:
                    errors.append(answer["messages"])
    except Exception as e:  # noqa: BLE001 - counted and reported
        errors.append(str(e))
    finally:
        conn.close()


def first_load(port):
    total = 0
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    for path in ("/w/TForm1", "/app.css", "/app.js", "/icon.svg"):
        conn.request("GET", path)
        total += len(conn.getresponse().read())
    conn.close()
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web", required=True)
    parser.add_argument("--users", type=int, default=50)
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--threads", type=int, default=64)
    parser.add_argument("--think", type=float, default=0.1,
                        help="seconds a user waits between two actions (default 0.1; 0 sends back to back)")
    args = parser.parse_args()
    if not (1 <= args.users <= 200 and 1 <= args.rounds <= 50):
        sys.exit("at most 200 users and 50 rounds")

    server = subprocess.Popen([args.web, "--port", "0", "--client-rate", "0", "--threads", str(args.threads)],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline()
        if not line.startswith("listening on "):
            sys.exit("arvale-web did not start: " + line)
        port = int(line.split()[2].rstrip("/").rsplit(":", 1)[1])
        size = first_load(port)
        before = rss_kib(server.pid)
        latencies, errors = [], []
        users = [threading.Thread(target=user, args=(port, args.rounds, latencies, errors, i, args.think)) for i in range(args.users)]
        start = time.perf_counter()
        for u in users:
            u.start()
        for u in users:
            u.join(120)
        wall = time.perf_counter() - start
        after = rss_kib(server.pid)
    finally:
        server.terminate()
        server.wait(10)

    latencies.sort()
    n = len(latencies)
    pct = lambda p: latencies[min(n - 1, int(p * n))] * 1000  # noqa: E731
    print("users %d (%.0f ms between actions), requests %d in %.2f s: %.0f requests/s (%d server threads)"
          % (args.users, args.think * 1000, n, wall, n / wall, args.threads))
    print("latency ms: p50 %.1f  p90 %.1f  p99 %.1f  max %.1f" % (pct(0.5), pct(0.9), pct(0.99), latencies[-1] * 1000))
    print("server memory: %.1f MiB before, %.1f MiB after" % (before / 1024, after / 1024))
    print("first load (HTML, CSS, JavaScript, icon): %d bytes (%.1f KB)" % (size, size / 1024))
    if errors:
        print("errors: %d, first: %s" % (len(errors), errors[0]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
