#!/usr/bin/env bash
# The local run: prepares a data folder as scripts/run does, starts the kernel on it until
# its threads are up, then ends it with the console's "quit"; the exit code must be 0.
# Usage: run_script_test.sh <source folder> <bin folder>
set -euo pipefail
src=${1:?} bin=${2:?}
work=$(mktemp -d)
pid=
cleanup() {
  exec 7>&- 2>/dev/null || true
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

eval "$("$src/scripts/prepare-data" "$work/var" "$bin")"
cd "$work/var"
mkfifo "$work/in"
"$bin/qrd_kernel" "-config:$QARDOA_ETC_DIR/qardoa.conf" <"$work/in" >"$work/out" 2>&1 &
pid=$!
exec 7>"$work/in"
for _ in $(seq 300); do
  grep -q 'Инициализация потоков завершена' "$work/out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if ! grep -q 'Инициализация потоков завершена' "$work/out"; then
  echo "the kernel did not start:"; cat "$work/out"; exit 1
fi
echo quit >&7
status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
  echo "the kernel ended with $status:"; tail -40 "$work/out"; exit 1
fi
echo "the kernel started and ended with 0"
