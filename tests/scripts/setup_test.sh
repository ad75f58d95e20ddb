#!/usr/bin/env bash
# The set-up on a machine where packages are missing, run by root, by a user
# with sudo and by one without it; the run and test commands stop where the
# set-up stops. The system's tools are stand-ins here: nothing is installed,
# and every call of apt-get, sudo or the build is written to a log.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
for tool in bash grep env dirname cat mktemp rm chmod; do ln -s "$(command -v $tool)" "$bin/$tool"; done

# dpkg-query: every package installed but those in $MISSING.
cat > "$bin/dpkg-query" <<'STUB'
#!/bin/bash
package=${!#}
for m in $MISSING; do [ "$m" = "$package" ] && exit 1; done
printf 'install ok installed'
STUB
cat > "$bin/id" <<'STUB'
#!/bin/bash
echo "$FAKE_UID"
STUB
cat > "$bin/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $* (frontend ${DEBIAN_FRONTEND:-})" >> "$LOG"
STUB
cat > "$bin/sudo" <<'STUB'
#!/bin/bash
echo "sudo $*" >> "$LOG"
# sudo starts its command with a clean environment.
exec /usr/bin/env -i PATH="$PATH" LOG="$LOG" "$@"
STUB
for tool in cmake ninja; do
  printf '#!/bin/bash\necho "%s $*" >> "$LOG"; exit 1\n' "$tool" > "$bin/$tool"
done
chmod +x "$bin"/*

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME SCRIPT UID SUDO MISSING: runs a script of the tree with the stand-ins,
# without sudo when SUDO is "no"; leaves status, out, err and log.
run() {
  local script=$2 uid=$3 with_sudo=$4 missing=$5
  local path=$bin
  if [ "$with_sudo" = no ]; then
    path=$work/nosudo
    rm -rf "$path"; mkdir -p "$path"
    for f in "$bin"/*; do [ "$(basename "$f")" = sudo ] || ln -s "$f" "$path/"; done
  fi
  : > "$work/log"
  env -i PATH="$path" LOG="$work/log" FAKE_UID="$uid" MISSING="$missing" HOME="$work" \
    /bin/bash "$top/scripts/$script" > "$work/out" 2> "$work/err"
  status=$?
  out=$(cat "$work/out"); err=$(cat "$work/err"); log=$(cat "$work/log")
}

# A user without sudo: one line on what is missing and how to install it, a
# failure status, nothing installed and nothing built; the same from the run
# and test commands.
for script in setup.sh run.sh test.sh; do
  run "$script" "$script" 1000 no "xdotool lintian"
  [ "$status" -eq 1 ] || fail "$script without sudo: status $status, expected 1"
  [ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] || fail "$script without sudo: not one line: $err"
  case $err in
    *"xdotool lintian"*"as root"*"apt-get install"*"sudo"*) ;;
    *) fail "$script without sudo: the line does not say what and how: $err" ;;
  esac
  [[ $out != *Installing* ]] || fail "$script without sudo: claims to install: $out"
  [ -z "$log" ] || fail "$script without sudo: called $log"
done

# Root installs directly, non-interactively.
run root setup.sh 0 no "xdotool"
[ "$status" -eq 0 ] || fail "root: status $status: $err"
[[ $out == "Installing: xdotool" ]] || fail "root: said $out"
expected="apt-get update -qq (frontend )
apt-get install -y --no-install-recommends xdotool (frontend noninteractive)"
[ "$log" = "$expected" ] || fail "root: called
$log"

# A user with sudo installs through it; the frontend survives sudo's clean environment.
run user setup.sh 1000 yes "xdotool"
[ "$status" -eq 0 ] || fail "sudo: status $status: $err"
case $log in
  "sudo apt-get update -qq"*"sudo env DEBIAN_FRONTEND=noninteractive apt-get install"*"xdotool (frontend noninteractive)") ;;
  *) fail "sudo: called
$log" ;;
esac

# Nothing missing: nothing said, nothing called, also without sudo.
run none setup.sh 1000 no ""
[ "$status" -eq 0 ] && [ -z "$out$err$log" ] || fail "nothing missing: status $status, said $out$err, called $log"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "set-up: all cases pass"
