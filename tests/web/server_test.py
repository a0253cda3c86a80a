#!/usr/bin/env python3
"""arvale-web's HTTP side, without a browser: the access token, the limits and refusals, and the
headers every page carries. Starts the real program on a free loopback port.

    python3 tests/web/server_test.py --web build/web/arvale-web
"""

import argparse
import http.client
import json
import os
import subprocess
import sys
import tempfile

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL " + what)


def start(web, *args):
    server = subprocess.Popen([web, "--port", "0"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    line = server.stdout.readline()
    if not line.startswith("listening on "):
        raise SystemExit("arvale-web did not start: " + line + server.stderr.read())
    return server, int(line.split()[2].rstrip("/").rsplit(":", 1)[1])


def request(port, method, path, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    conn.request(method, path, body=body, headers=headers or {})
    res = conn.getresponse()
    data = res.read()
    conn.close()
    return res.status, dict((k.lower(), v) for k, v in res.getheaders()), data


JSON = {"Content-Type": "application/json"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        token_file = os.path.join(tmp, "token")
        with open(token_file, "w") as f:
            f.write("correct-horse-battery-staple\n")
        server, port = start(args.web, "--token-file", token_file, "--client-rate", "5")
        try:
            body = json.dumps({"w": "TForm1"})
            status, _, _ = request(port, "POST", "/api/window", body, JSON)
            check(status == 401, "no token: %d, not 401" % status)
            status, _, _ = request(port, "POST", "/api/window", body,
                                   dict(JSON, Authorization="Bearer wrong-horse-battery-staple"))
            check(status == 401, "a wrong token: %d, not 401" % status)
            status, headers, data = request(port, "POST", "/api/window", body,
                                            dict(JSON, Authorization="Bearer correct-horse-battery-staple"))
            check(status == 200 and b'"state"' in data, "the right token: %d" % status)
            check("set-cookie" not in headers, "a cookie was set")
            # The page itself needs no token (it holds nothing); its script asks for one.
            status, headers, _ = request(port, "GET", "/w/TForm1")
            check(status == 200, "the page: %d" % status)
            # Past 5 requests a second (a burst of 10) this client is told to wait.
            statuses = [request(port, "GET", "/app.css")[0] for _ in range(15)]
            check(429 in statuses, "no 429 after 15 quick requests: %s" % statuses)
        finally:
            server.terminate()
            server.wait(10)

        server, port = start(args.web, "--client-rate", "0")
        try:
            status, headers, _ = request(port, "GET", "/w/TForm1")
            csp = headers.get("content-security-policy", "")
            check("script-src 'self'" in csp and "unsafe-inline" not in csp and "frame-ancestors 'none'" in csp,
                  "the page's Content-Security-Policy: %r" % csp)
            check(headers.get("x-content-type-options") == "nosniff", "no nosniff")
            status, headers, data = request(port, "GET", "/help/10.html")
            check(status == 200 and b"7520" in data, "help topic 10: %d" % status)
            refusals = [
                ("GET", "/help/../../etc/passwd", None, {}, 404),
                ("GET", "/w/..%2f..%2fetc", None, {}, 404),
                ("GET", "/site/..%2fsection7520_rates.csv", None, {}, 404),
                ("POST", "/api/window", json.dumps({"w": "TForm1"}), {"Content-Type": "text/plain"}, 415),
                ("POST", "/api/window", json.dumps({"w": "TForm1"}), dict(JSON, Origin="http://evil.example"), 403),
                ("POST", "/api/window", "{", JSON, 400),
                ("POST", "/api/window", json.dumps({"w": "NoSuchWindow"}), JSON, 404),
                ("POST", "/api/window", "x" * (3 * 1024 * 1024), JSON, 413),
            ]
            for method, path, body, headers, want in refusals:
                status, _, data = request(port, method, path, body, headers)
                check(status == want, "%s %s: %d, not %d (%r)" % (method, path[:40], status, want, data[:80]))
            status, _, data = request(port, "GET", "/site/7520.htm")
            check(status == 200, "the rate history page: %d" % status)
            status, _, data = request(port, "GET", "/api/windows")
            check(status == 200 and len(json.loads(data)["menu"]) >= 30, "the window list")
        finally:
            server.terminate()
            server.wait(10)

    print("%d failures" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
