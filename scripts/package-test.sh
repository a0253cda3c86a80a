#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as a planner's machine would meet it:
#  - what it holds, the desktop entry, the AppStream metadata and the man pages;
#  - unpacked into a scratch folder, the programs run from the package's own paths and the rate
#    server serves the data installed beside it;
#  - as root, on a machine where Arvale is not installed yet, `apt-get install ./arvale_*.deb`
#    installs it, arvale-calc and the desktop entry's command start from the installed paths, and
#    the package is purged again. Not root, or Arvale already installed: that step is skipped.
# Usage: package-test.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

fail() { echo "package: $*" >&2; exit 1; }

rm -f "$build"/arvale_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$build"/arvale_*.deb)"
echo "package: built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# What it holds.
contents="$(dpkg-deb -c "$deb")"
for path in usr/bin/arvale usr/bin/arvale-calc usr/bin/arvale-rated \
    usr/share/arvale/data/section7520_rates.csv usr/share/arvale/data/exclusion_credit.csv \
    usr/share/applications/org.arvale.Arvale.desktop usr/share/metainfo/org.arvale.Arvale.metainfo.xml \
    usr/share/mime/packages/org.arvale.Arvale.mime.xml \
    usr/share/icons/hicolor/scalable/apps/arvale.svg usr/share/icons/hicolor/48x48/apps/arvale.png \
    usr/share/icons/hicolor/256x256/apps/arvale.png \
    usr/share/man/man1/arvale-calc.1 usr/share/man/man1/arvale-rated.1 \
    usr/lib/systemd/system/arvale-rated.service usr/share/doc/arvale/copyright \
    usr/bin/arvale-web usr/share/man/man1/arvale-web.1 usr/lib/systemd/system/arvale-web.service \
    usr/share/doc/arvale/arvale-calc.md; do
  grep -q " \./$path\$" <<<"$contents" || fail "$path is missing from the package"
done
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q "libqt6widgets6" <<<"$depends" || fail "Depends lacks the Qt libraries: $depends"

scratch="$(mktemp -d)"
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$scratch/root"
unpacked="$scratch/root/usr"

# The desktop entry, the metadata and the man pages, as Debian's own tools read them.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$unpacked/share/applications/org.arvale.Arvale.desktop" || fail "desktop entry refused"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$unpacked/share/metainfo/org.arvale.Arvale.metainfo.xml" >"$scratch/as.log" 2>&1 ||
    { cat "$scratch/as.log" >&2; fail "AppStream metadata refused"; }
fi
if command -v groff >/dev/null; then
  for page in "$unpacked"/share/man/man1/*.1; do
    warnings="$(groff -man -ww -z "$page" 2>&1)"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
fi

# Unpacked: the programs run from the package's paths; the rate server finds its data beside it.
"$unpacked/bin/arvale-calc" --list | grep -q "^TForm1	" || fail "unpacked arvale-calc --list"
"$unpacked/bin/arvale-rated" --host 127.0.0.1 --port 0 >"$scratch/rated.out" 2>"$scratch/rated.err" &
server=$!
for _ in $(seq 100); do grep -q "^listening on" "$scratch/rated.out" && break; sleep 0.05; done
base="$(sed -n 's/^listening on //p' "$scratch/rated.out")"
[ -n "$base" ] || { cat "$scratch/rated.err" >&2; fail "unpacked arvale-rated did not start"; }
ARVALE_RATE_SERVER="$base" "$unpacked/bin/arvale-calc" TForm1 choosemonth=1 Monthpicker=January yearpicker=2016 \
  Okbutton=1 agestring1=65 >"$scratch/calc.out" 2>"$scratch/calc.err" || { cat "$scratch/calc.err" >&2; fail "arvale-calc with the unpacked server"; }
grep -q "built-in rate history" "$scratch/calc.err" && fail "the unpacked server did not answer: $(cat "$scratch/calc.err")"
grep -q "7520Rates/12016.rate 200" "$scratch/rated.err" || fail "the unpacked server was not asked"
kill "$server"; wait "$server" 2>/dev/null || true; server=""
"$unpacked/bin/arvale-web" --host 127.0.0.1 --port 0 >"$scratch/web.out" 2>"$scratch/web.err" &
server=$!
for _ in $(seq 100); do grep -q "^listening on" "$scratch/web.out" && break; sleep 0.05; done
web="$(sed -n 's/^listening on http:\/\///p' "$scratch/web.out")"; web="${web%/}"
[ -n "$web" ] || { cat "$scratch/web.err" >&2; fail "unpacked arvale-web did not start"; }
reply="$(exec 3<>"/dev/tcp/${web%:*}/${web##*:}"; printf 'GET /api/windows HTTP/1.0\r\nHost: %s\r\n\r\n' "$web" >&3; cat <&3)"
grep -q '"TForm1"' <<<"$reply" || fail "unpacked arvale-web lists no windows"
kill "$server"; wait "$server" 2>/dev/null || true; server=""
echo "package: contents, desktop entry, metadata, man pages and unpacked programs are sound"

# Installed with apt, as root, where Arvale is not installed already.
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "package: install test skipped (needs root and apt-get)"
  exit 0
fi
if dpkg-query -W -f='${Status}' arvale 2>/dev/null | grep -q "install ok installed"; then
  echo "package: install test skipped (Arvale is installed on this machine already)"
  exit 0
fi
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq arvale >/dev/null 2>&1 || true; }
trap 'purge; cleanup' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; fail "apt-get install failed"; }
/usr/bin/arvale-calc --list | grep -q "^TForm1	" || fail "installed arvale-calc --list"
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/org.arvale.Arvale.desktop)"
program="$(command -v "${exec_line%% *}")" || fail "the desktop entry's command '$exec_line' is not on the PATH"
[ "$program" = /usr/bin/arvale ] || fail "the desktop entry starts $program, not /usr/bin/arvale"
# A case file is of an Arvale type once the package is in (the desktop's MIME database took the types).
if command -v xdg-mime >/dev/null && [ -d /usr/share/mime/application ]; then
  [ -f /usr/share/mime/application/x-arvale-qv7.xml ] || fail "the case-file types are not in the MIME database"
fi
QT_QPA_PLATFORM=offscreen timeout 60 "$program" --quit-after-start || fail "installed arvale did not start"
if command -v systemd-analyze >/dev/null; then
  for unit in arvale-rated arvale-web; do
    systemd-analyze verify "/usr/lib/systemd/system/$unit.service" >"$scratch/unit.log" 2>&1 ||
      { cat "$scratch/unit.log" >&2; fail "the systemd unit $unit does not verify"; }
  done
fi
purge
dpkg-query -W -f='${Status}' arvale 2>/dev/null | grep -q "install ok installed" && fail "the package did not purge"
echo "package: installed with apt, started from the installed paths, purged"
