# Sourced by the tour's test scripts, which set $server (kv-local-server)
# first. It makes their temporary folder $work, removed with the server
# stopped when the script exits. start_server [NAME=VALUE...] starts the
# local server with that environment on free ports, its URLs in
# $work/urls.json, and returns once it is ready (a server already started is
# stopped first); stop_server ends it. Its later lines go to $work/server.log.
work=$(mktemp -d)
server_pid=""

stop_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  server_pid=""
  return 0
}

start_server() {
  stop_server
  rm -f "$work/urls.json"
  exec {out}< <(exec env "$@" "$server" --port 0 --urls "$work/urls.json" 2>&1)
  server_pid=$!
  local line
  while IFS= read -r line <&"$out"; do
    if [[ $line == *"kv-local-server: ready"* ]]; then
      cat <&"$out" >>"$work/server.log" &  # keeps the server's later lines from filling the pipe
      return 0
    fi
  done
  echo "the local server did not start" >&2
  exit 1
}

trap 'stop_server; rm -rf "$work"' EXIT
