#!/usr/bin/env bash
# Checks the README's two set-up commands the way a newcomer meets them: makes a minimal Debian 12
# (debootstrap --variant=minbase) in a folder of its own, clones the committed HEAD of this tree into
# it, and runs there, as root:
#   1. bash scripts/run.sh without a display: installs, builds, starts the rate server and must end
#      with the one-line "No display" advice (exit 1), not a core dump;
#   2. xvfb-run bash scripts/run.sh --quit-after-start: the program opens on a display and quits;
#   3. bash scripts/test.sh: every test, the fuzzing, the package and the sanitizer tree.
# Not run by CI (it takes an hour or more and downloads a Debian system). Run as root:
#   bash scripts/fresh-check.sh [--dir DIR] [--mirror URL] [--cache DIR] [--ccache DIR] [--keep]
#                               [--stop-after-setup]
# --dir        the folder to make (must not exist; default a new one under /var/tmp)
# --cache      keeps debootstrap's downloaded packages there for the next check
# --ccache     builds through ccache with DIR as its cache (installs ccache in the new system: a
#              quicker re-check, no longer a strictly fresh one)
# --keep       leaves the new system in place (still unmounted, with no process left running)
# --stop-after-setup  makes the system, mounts, starts one process inside and stops: exercises the
#              clean-up alone (so does SIGINT or SIGTERM to this script at any point)
# The new system has /proc mounted and /dev bound into it. Whatever way the check ends, the clean-up
# ends every process whose root is the new system, unmounts everything under the folder (deepest
# first) and deletes the folder only when /proc/mounts shows nothing mounted under it, with
# rm --one-file-system, so it can never delete through a mount (a bound /dev is the machine's own).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

dir=""
mirror="http://deb.debian.org/debian"
cache=""
ccache_dir=""
keep=0
stop_after_setup=0
while (($#)); do
  case "$1" in
    --dir) dir="$2"; shift 2 ;;
    --mirror) mirror="$2"; shift 2 ;;
    --cache) cache="$2"; shift 2 ;;
    --ccache) ccache_dir="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --stop-after-setup) stop_after_setup=1; shift ;;
    *) echo "fresh-check: unknown argument '$1' (see the head of $0)" >&2; exit 2 ;;
  esac
done

say() { echo "fresh-check: $*"; }
die() { echo "fresh-check: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "run this as root (it runs debootstrap, chroot and mount)"
for tool in git chroot mount umount; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
    die "could not install debootstrap"
fi

head="$(git -C "$root" rev-parse HEAD)"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  say "note: this tree has uncommitted changes; the check uses the committed HEAD $head"
fi

if [ -z "$dir" ]; then
  dir="$(mktemp -d /var/tmp/arvale-fresh.XXXXXX)"
else
  [ ! -e "$dir" ] || die "$dir exists already; name a folder the check may make (and delete)"
  mkdir -p "$dir"
fi
dir="$(cd "$dir" && pwd -P)"
case "$dir" in
  / | /root | /home | /var | /var/tmp | /tmp | /work) die "refusing $dir as the check's folder" ;;
esac
target="$dir/system"
logs="$dir/logs"
mkdir -p "$target" "$logs"

# Mount points under the folder, deepest first, as /proc/mounts has them (octal escapes decoded).
mounts_under() {
  local point
  while read -r _ point _; do
    point="$(printf '%b' "$point")"
    case "$point" in "$dir" | "$dir"/*) echo "$point" ;; esac
  done </proc/mounts | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-
}

# Processes whose root directory is the new system (or anything under it).
pids_inside() {
  local p link
  for p in /proc/[0-9]*; do
    link="$(readlink "$p/root" 2>/dev/null)" || continue
    case "$link" in "$target" | "$target"/*) echo "${p#/proc/}" ;; esac
  done
}

end_processes() {
  local pids round
  for round in 1 2 3 4 5 6 7 8 9 10; do
    pids="$(pids_inside | tr '\n' ' ')"
    [ -n "${pids// /}" ] || return 0
    if [ "$round" -eq 1 ]; then
      local list="" p
      for p in $pids; do list+="$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | cut -c1-60)[$p]; "; done
      say "ending what the run left inside: $list"
    fi
    # shellcheck disable=SC2086
    if [ "$round" -lt 6 ]; then kill -TERM $pids 2>/dev/null || true; else kill -KILL $pids 2>/dev/null || true; fi
    sleep 1
  done
  pids="$(pids_inside | tr '\n' ' ')"
  [ -z "${pids// /}" ] || { say "processes still inside after SIGKILL: $pids"; return 1; }
}

cleanup() {
  local status=$? point left
  trap - EXIT INT TERM HUP
  set +e
  end_processes
  local points=()
  mapfile -t points < <(mounts_under)
  for point in "${points[@]}"; do
    [ "$point" = "$dir" ] && continue
    umount "$point" 2>/dev/null || { sleep 1; umount "$point" 2>/dev/null; } || umount -l "$point" ||
      say "could not unmount $point"
  done
  left="$(mounts_under | grep -vx "$dir")"
  if [ -n "$left" ]; then
    say "still mounted under $dir, so nothing there is deleted: $left"
    [ "$status" -ne 0 ] || status=1
  elif [ "$keep" -eq 1 ]; then
    say "kept $dir (nothing mounted under it, nothing running inside)"
  else
    # Nothing is mounted under the folder any more; --one-file-system also stops at any mount that
    # appeared since the check above.
    rm -rf --one-file-system -- "$target" 2>/dev/null
    if [ -d "$target" ]; then
      say "could not delete all of $target"
      [ "$status" -ne 0 ] || status=1
    fi
    say "deleted the new system; the logs are in $logs"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

start=$(date +%s)
elapsed() { local s=$(($(date +%s) - start)); printf '%d min %02d s' $((s / 60)) $((s % 60)); }

# 1. A minimal Debian 12.
say "debootstrap bookworm (minbase) into $target from $mirror"
cache_args=()
if [ -n "$cache" ]; then mkdir -p "$cache"; cache_args=(--cache-dir="$(cd "$cache" && pwd)"); fi
debootstrap --variant=minbase "${cache_args[@]}" bookworm "$target" "$mirror" >"$logs/debootstrap.log" 2>&1 &
wait $! || { tail -n 30 "$logs/debootstrap.log" >&2; die "debootstrap failed"; }
security="${mirror%/debian}/debian-security"
cat >"$target/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
# An installed Debian has /etc/hosts (the installer writes it; debootstrap does not): without it
# "localhost" does not resolve, and the browser tests cannot reach their ChromeDriver.
[ -e "$target/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$target/etc/hosts"
say "base system ready ($(elapsed))"

# 2. The project, as a clone of the committed HEAD.
git clone -q --no-hardlinks "$root" "$target/root/arvale"
git -C "$target/root/arvale" checkout -q --detach "$head"
say "cloned $head"

mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
mount --make-rslave "$target/dev"

inside() {  # runs a command in the new system with a newcomer's environment, from the clone
  local extra=()
  if [ -n "$ccache_dir" ]; then
    extra=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache CCACHE_DIR=/ccache
      CCACHE_BASEDIR=/root CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content)
  fi
  chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb "${extra[@]}" /bin/bash -c "cd /root/arvale && $1"
}

if [ "$stop_after_setup" -eq 1 ]; then
  inside 'sleep 600 >/dev/null 2>&1 &'
  say "set up; one process left inside on purpose; stopping here to clean up"
  exit 0
fi

if [ -n "$ccache_dir" ]; then
  mkdir -p "$ccache_dir" "$target/ccache"
  mount --bind "$ccache_dir" "$target/ccache"
  inside 'DEBIAN_FRONTEND=noninteractive apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ccache' \
    >"$logs/ccache.log" 2>&1 || die "could not install ccache"
fi

step() {  # step NAME EXPECTED_STATUS COMMAND
  local name="$1" expected="$2" command="$3" t0 status
  t0=$(date +%s)
  say "$name: $command"
  # In the background and waited for, so that a signal to this script is handled at once (the
  # clean-up then ends what runs inside) instead of after the step.
  set +e
  inside "$command" >"$logs/$name.log" 2>&1 </dev/null &
  wait $!
  status=$?
  set -e
  say "$name: exit $status after $((($(date +%s) - t0) / 60)) min, $(elapsed) in all (log: $logs/$name.log)"
  if [ "$status" -ne "$expected" ]; then
    tail -n 40 "$logs/$name.log" >&2
    die "$name ended with $status, expected $expected"
  fi
}

# run.sh's rate server listens on a port of its own: the new system shares this machine's loopback.
port=""
for _ in $(seq 20); do
  candidate=$((20000 + RANDOM % 20000))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || { port=$candidate; break; }
done
[ -n "$port" ] || die "found no free loopback port for the rate server"
server="ARVALE_RATE_SERVER=http://127.0.0.1:$port/"

# No display: the build and the server start, then one line of advice.
step run-headless 1 "$server timeout 10800 bash scripts/run.sh"
last="$(tail -n 1 "$logs/run-headless.log")"
case "$last" in "No display here"*) ;; *) die "run.sh without a display ended with: $last" ;; esac
grep -qi "core dumped" "$logs/run-headless.log" && die "run.sh without a display dumped core"
inside "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null || die "run.sh left no rate server answering"
say "run.sh without a display: $last"

# With a display: the program opens and quits by itself.
step run-display 0 "$server timeout 600 xvfb-run -a bash scripts/run.sh --quit-after-start"

step test 0 'timeout 14400 bash scripts/test.sh'
grep -E "tests passed|tests failed" "$logs/test.log" | sed "s/^/fresh-check: /" || true

say "PASSED: both README commands on a fresh Debian 12, in $(elapsed)"
