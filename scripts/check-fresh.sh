#!/usr/bin/env bash
# Checks the README's test command on a bare Debian system, as a new user would meet it:
#   scripts/check-fresh.sh --suite bookworm|trixie [--user] [--keep] [--dir DIR]
# Builds a minbase Debian with debootstrap in a temporary folder, from the mirror this machine's own
# apt sources name; copies those sources (for the chosen suite) and the resolver configuration in,
# then a clean clone of this repository's HEAD, and runs the README's test command verbatim inside a
# chroot (as root, or with --user as a user with sudo). Prints the exit code and the time taken.
#   --keep      keeps the chroot (its path is printed) instead of removing it
#   --dir DIR   builds the chroot in DIR (default: a new folder under /var/tmp)
# Needs root (it runs itself through sudo otherwise); installs debootstrap on the host if missing.
set -euo pipefail

usage() { echo "usage: $0 --suite bookworm|trixie [--user] [--keep] [--dir DIR]" >&2; exit 2; }

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"

# The inner half runs in a private mount namespace (see below): mounts, the chroot, unmounts.
if [ "${1:-}" = "--inner" ]; then
  root=$2 user=$3 cmd=$4
  mounted=()
  cleanup_mounts() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" 2>/dev/null || true
    done
  }
  trap cleanup_mounts EXIT
  trap 'exit 130' INT TERM
  mnt() { local target=$1; shift; mount "$@" "$target"; mounted+=("$target"); }
  mnt "$root/proc" -t proc proc
  mnt "$root/sys" -t sysfs sysfs
  mnt "$root/dev" --rbind /dev
  # The host's /tmp: Xvfb picks a free display by its lock files there, and the X servers' abstract
  # sockets are shared with the host, so the chroot must see the host's lock files.
  mnt "$root/tmp" --bind /tmp
  if [ "$user" = root ]; then
    home=/root
  else
    home=/home/$user
  fi
  set +e
  chroot --userspec="$user:$user" "$root" /usr/bin/env -i HOME="$home" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}" \
    /bin/bash -c "cd ~/quorvane && $cmd"
  rc=$?
  set -e
  exit $rc
fi

suite="" keep=0 dir="" user=root
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite=${2:-}; shift 2 ;;
    --keep) keep=1; shift ;;
    --user) user=tester; shift ;;
    --dir) dir=${2:-}; shift 2 ;;
    *) usage ;;
  esac
done
case "$suite" in bookworm|trixie) ;; *) usage ;; esac

if [ "$(id -u)" != 0 ]; then
  exec sudo "$0" --suite "$suite" $([ $keep = 1 ] && echo --keep) $([ $user != root ] && echo --user) \
    ${dir:+--dir "$dir"}
fi

# The README's test command: the line of its first sh block that runs the tests.
cmd=$(awk '/^```sh/{b=1;next} /^```/{if(b)exit} b' "$repo/README.md" | grep 'runs every test' | sed 's/ *#.*//')
[ -n "$cmd" ] || { echo "check-fresh: no test command found in README.md" >&2; exit 1; }

# The host's Debian sources: one-line files and deb822 files.
host_codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
source_files=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -qw "$host_codename" "$f" && source_files+=("$f")
done
[ ${#source_files[@]} -gt 0 ] || { echo "check-fresh: no apt source names $host_codename" >&2; exit 1; }

# The mirror: the first URI that serves the host's own release (not -security or -updates).
mirror=$(python3 - "$host_codename" "${source_files[@]}" <<'PY' 2>/dev/null || true
import re, sys
code, files = sys.argv[1], sys.argv[2:]
for path in files:
    text = open(path, encoding="utf-8", errors="replace").read()
    if path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line or line[:1].isspace():
                    continue
                k, v = line.split(":", 1)
                fields[k.strip().lower()] = v.split()
            if "deb" in fields.get("types", []) and code in fields.get("suites", []) and fields.get("uris"):
                print(fields["uris"][0]); sys.exit(0)
    else:
        for line in text.splitlines():
            m = re.match(r"\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)", line)
            if m and m.group(3) == code:
                print(m.group(2)); sys.exit(0)
PY
)
if [ -z "$mirror" ]; then
  # python3 may be absent; a plain read of the same fields.
  mirror=$(grep -hE '^\s*(deb\s|URIs:)' "${source_files[@]}" | head -1 | sed -E 's/^\s*deb\s+(\[[^]]*\]\s+)?//; s/^URIs:\s*//' | awk '{print $1}')
fi
[ -n "$mirror" ] || { echo "check-fresh: no mirror found in the apt sources" >&2; exit 1; }

if ! command -v debootstrap >/dev/null; then
  echo "check-fresh: installing debootstrap"
  apt-get -o DPkg::Lock::Timeout=600 -y -qq install --no-install-recommends debootstrap >/dev/null
fi

if [ -z "$dir" ]; then
  dir=$(mktemp -d /var/tmp/qv-fresh-$suite.XXXXXX)
else
  mkdir -p "$dir"
fi
# The new system's root directory: readable by everyone, like a real / (mktemp makes it 0700,
# which locks out the test user and apt's _apt user).
chmod 755 "$dir"
root=$dir

# Ends what still runs inside the chroot (Xvfb, wineserver, the test server), each by its PID.
kill_chroot_processes() {
  local p pid left=()
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && left+=("$pid")
  done
  [ ${#left[@]} -eq 0 ] && return 0
  kill "${left[@]}" 2>/dev/null || true
  sleep 1
  kill -9 "${left[@]}" 2>/dev/null || true
}
finish() {
  kill_chroot_processes
  if [ $keep = 1 ]; then
    echo "check-fresh: chroot kept in $root"
  else
    # The mounts live only in the inner namespace, which has ended; nothing of the host is below.
    if ! grep -q " $root/" /proc/self/mounts; then rm -rf --one-file-system "$root" "$root.debootstrap.log"; fi
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM

start=$SECONDS
if [ ! -x "$root/bin/bash" ]; then
  echo "check-fresh: debootstrap --variant=minbase $suite from $mirror into $root"
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log" >&2; exit 1; }
fi
boot_time=$((SECONDS - start))

# The host's sources, for the chosen suite.
rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
for f in "${source_files[@]}"; do
  sed -E "s/\b$host_codename\b/$suite/g" "$f" >"$root$f"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

if [ "$user" != root ]; then
  chroot "$root" apt-get -o DPkg::Lock::Timeout=600 -qq update >/dev/null
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq \
    install --no-install-recommends sudo >/dev/null
  chroot "$root" id "$user" >/dev/null 2>&1 || chroot "$root" useradd -m -s /bin/bash "$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
  home=/home/$user
else
  home=/root
fi

# A clean clone of HEAD: what a new user gets, without this worktree's build or edits.
rm -rf "$root$home/quorvane"
git clone -q --no-hardlinks "$repo" "$root$home/quorvane"
chroot "$root" chown -R "$user:$user" "$home/quorvane"

echo "check-fresh: running '$cmd' in $suite as $user"
run_start=$SECONDS
set +e
unshare --mount --propagation private -- "$0" --inner "$root" "$user" "$cmd"
rc=$?
set -e
run_time=$((SECONDS - run_start))
echo "check-fresh: suite $suite, user $user: exit code $rc; debootstrap ${boot_time} s, '$cmd' ${run_time} s"
exit $rc
