#!/usr/bin/env bash
# Installs what is missing, builds, starts the local rate server (unless one already answers)
# and opens Arvale.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh
bash scripts/build.sh build

base="${ARVALE_RATE_SERVER:-http://127.0.0.1:8520/}"
hostport="${base#http://}"; hostport="${hostport%%/*}"
host="${hostport%%:*}"; port="${hostport##*:}"
[ "$port" != "$hostport" ] || port=80

answers() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

if answers; then
  echo "A rate server already answers at $base"
elif [ "$host" = "127.0.0.1" ] || [ "$host" = "localhost" ]; then
  echo "Starting the local rate server at $base (request log: build/arvale-rated.log)"
  nohup build/rateserver/arvale-rated --host "$host" --port "$port" --data "$root/data" \
    --log "$root/build/arvale-rated.log" >build/arvale-rated.out 2>&1 &
  for _ in $(seq 50); do answers && break; sleep 0.1; done
else
  echo "The rate server at $base does not answer; the program uses the rate history it carries."
fi

# Every calculator in the browser too, for this machine (see arvale-web(1) to serve an office).
web_port="${ARVALE_WEB_PORT:-8530}"
if (exec 3<>"/dev/tcp/127.0.0.1/$web_port") 2>/dev/null; then
  echo "Arvale in the browser already answers at http://127.0.0.1:$web_port/"
else
  nohup build/web/arvale-web --port "$web_port" --data "$root/data" >build/arvale-web.out 2>&1 &
  echo "Arvale in the browser: http://127.0.0.1:$web_port/ (log: build/arvale-web.out)"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here (DISPLAY is not set): use the browser (above) or the command line instead, build/app/cli/arvale-calc --list (see docs/arvale-calc.md)" >&2
  exit 1
fi
exec build/app/arvale "$@"
