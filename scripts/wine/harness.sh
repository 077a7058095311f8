#!/usr/bin/env bash
# Test harness around a ctest run of the Windows tests:
#   harness.sh start DIR PORT [IEXPLORE]
#                               starts a private Xvfb on a free display, a persistent wineserver for
#                               the project's prefix, and the loopback test server on PORT; with
#                               IEXPLORE (the recording stand-in's exe) registers that program as
#                               Internet Explorer in the prefix's App Paths for the time of the run
#   harness.sh stop DIR         stops all three, each by its PID (the wineserver with our prefix only),
#                               and gives App Paths back to Wine's own iexplore.exe
# DIR receives display, xvfb.pid, server.pid and the servers' logs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/env.sh"
cmd=$1 dir=$2
mkdir -p "$dir"

ie_key='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\IEXPLORE.EXE'
ie_wine='C:\Program Files\Internet Explorer\iexplore.exe'

stop_pid() {
  local f=$1
  if [ -f "$f" ]; then
    local pid; pid=$(cat "$f")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$f"
  fi
}

# Waits until no wineserver runs for the prefix (a killed one takes a moment to go), killing
# again what is still there after 30 s.
wait_for_wineserver_end() {
  timeout 30 wineserver -w 2>/dev/null && return 0
  wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
}

case "$cmd" in
start)
  port=${3:?port}
  "$0" stop "$dir" >/dev/null 2>&1 || true
  qv_wine_prefix_init
  # Xvfb picks a free display number itself and writes it to the pipe.
  fifo="$dir/displayfd"; rm -f "$fifo"; mkfifo "$fifo"
  setsid Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5>"$fifo" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  read -r -t 20 num <"$fifo" || { echo "harness: Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  echo ":$num" >"$dir/display"
  export DISPLAY=":$num"
  # A persistent wineserver keeps later wine processes from spawning one that would hold
  # ctest's output pipes open. It must be the only one: a server still ending (the last run's,
  # told to go by "wineserver -k") makes "wineserver -p" exit at once, and the clients that
  # connected to the ending one go with it ("wineserver crashed"); the tests then ran without a
  # persistent server.
  for _ in 1 2 3; do
    wait_for_wineserver_end
    setsid wineserver -p </dev/null >"$dir/wineserver.log" 2>&1 || true
    # Start Wine's session processes now, detached from ctest's pipes.
    wine cmd /c exit </dev/null >>"$dir/wineserver.log" 2>&1 || true
    grep -q "wineserver crashed" "$dir/wineserver.log" || break
  done
  # The launcher starts Internet Explorer by the full path registered in App Paths.
  if [ -n "${4:-}" ]; then
    ie_standin="Z:${4//\//\\}"
    wine reg add "$ie_key" /ve /d "$ie_standin" /f </dev/null >>"$dir/wineserver.log" 2>&1
    touch "$dir/iexplore-registered"
  fi
  setsid /usr/bin/python3 "$QV_REPO/testing/testserver/server.py" --port "$port" --log "$dir/server.log" \
    </dev/null >"$dir/server.out" 2>&1 &
  echo $! >"$dir/server.pid"
  for _ in $(seq 100); do
    if /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 1)" "$port" 2>/dev/null; then
      echo "harness: display :$num, test server on 127.0.0.1:$port"
      exit 0
    fi
    sleep 0.1
  done
  echo "harness: test server did not start on port $port" >&2
  cat "$dir/server.out" >&2 || true
  exit 1
  ;;
stop)
  stop_pid "$dir/server.pid"
  if [ -f "$dir/iexplore-registered" ]; then
    wine reg add "$ie_key" /ve /d "$ie_wine" /f </dev/null >/dev/null 2>&1 || true
    rm -f "$dir/iexplore-registered"
  fi
  wineserver -k 2>/dev/null || true
  # Until it has gone: the next start must not find it still ending.
  wait_for_wineserver_end
  stop_pid "$dir/xvfb.pid"
  rm -f "$dir/display"
  echo "harness: stopped"
  ;;
*)
  echo "usage: harness.sh start DIR PORT [IEXPLORE] | stop DIR" >&2; exit 2 ;;
esac
