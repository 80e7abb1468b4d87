#!/usr/bin/env bash
# What a user gets from `cmake --install`: the build installed into a fresh
# root (DESTDIR, as a packager installs), its files where they belong, the
# unit pointing at the installed tarvokctl and passing systemd-analyze, the
# installed tarvokctl checking the installed examples, --help of every
# command, the bash completion, and the home folder of an installed program.
#
#   install_test.sh BUILD PREFIX BINDIR DATADIR MANDIR DOCDIR UNITDIR MAN_BUILT
# (the configured install paths, absolute; MAN_BUILT is ON or OFF)
set -uo pipefail
build=$1 prefix=$2 bindir=$3 datadir=$4 mandir=$5 docdir=$6 unitdir=$7 manBuilt=$8

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

work=$(mktemp -d /tmp/tarvok-install-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; exit 1; }

tarvokctl=$root$bindir/tarvokctl
unit=$root$unitdir/tarvok.service
examples=$root$datadir/tarvok/examples

# Where the files go.
check "tarvokctl in bin" test -x "$tarvokctl"
check "the systemd unit" test -f "$unit"
check "the bash completion" test -f "$root$datadir/bash-completion/completions/tarvokctl"
check "the licence" test -f "$root$docdir/LICENSE"
check "the examples" test -f "$examples/worked-example.rtp" -a -f "$examples/Rdef.gsm"
check "not the developers' README" test -z "$(find "$root" -name 'README*')"
check "nothing outside the prefix" test -z "$(cd "$root" && find . -type f ! -path ".$prefix/*")"
if [ "$manBuilt" = ON ]; then
  check "the man page" test -f "$root$mandir/man1/tarvokctl.1"
  if command -v man >/dev/null; then
    check "the man page reads" bash -c "MANWIDTH=80 man -l '$root$mandir/man1/tarvokctl.1' 2>/dev/null | grep -q 'port watch'"
  fi
fi

# The unit starts the installed tarvokctl, wherever the prefix put it.
check "ExecStart follows the prefix" grep -qx "ExecStart=$bindir/tarvokctl serve --json" "$unit"
if command -v systemd-analyze >/dev/null; then
  # Verified where the binary is now (under the fresh root), and with the
  # installed man page for its Documentation=.
  sed "s|^ExecStart=$bindir/|ExecStart=$root$bindir/|" "$unit" >"$work/tarvok.service"
  check "systemd-analyze verify" env MANPATH="$root$mandir" systemd-analyze verify "$work/tarvok.service"
  exposure=$(systemd-analyze security --offline=true "$work/tarvok.service" 2>/dev/null | grep -o 'exposure level for tarvok.service: [0-9.]*' | grep -o '[0-9.]*$')
  check "systemd-analyze security: exposure $exposure below 2.0" awk -v e="$exposure" 'BEGIN { exit !(e != "" && e < 2.0) }'
else
  echo "skip: systemd-analyze is not installed"
fi

# The installed tarvokctl on the installed examples.
for example in "$examples"/*; do
  out=$("$tarvokctl" check "$example" 2>&1)
  check "check $(basename "$example")" grep -q '^No warnings\.$' <<<"$out"
done

# --help of every command, to standard output, exit 0.
for command in "" run serve check port "port show" "port set-status" "port write" "port watch" \
  pdu "pdu encode" "pdu decode-listing"; do
  # shellcheck disable=SC2086
  "$tarvokctl" $command --help >"$work/out" 2>"$work/err"
  status=$?
  check "tarvokctl $command --help" test $status -eq 0 -a -s "$work/out" -a ! -s "$work/err"
done
check "tarvokctl --version" bash -c "'$tarvokctl' --version | grep -q '^tarvokctl [0-9]'"

# Installed, the program's own folder is never its home, even when writable:
# the station runs the XDG data folder's default.rtp, not the one beside it.
mkdir -p "$work/home/.local/share/tarvok" "$work/port"
printf 'P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 000011 0 0\r\n' >"$root$bindir/default.rtp"
printf 'P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 000022 0 0\r\n' >"$work/home/.local/share/tarvok/default.rtp"
env -u TARVOK_HOME -u XDG_DATA_HOME HOME="$work/home" TARVOK_PORT="sim:$work/port" \
  timeout -s TERM 2 "$tarvokctl" serve --json >"$work/serve.out" 2>"$work/serve.err"
check "an installed program's home is the XDG data folder" grep -q '"event":"step".*"pattern":34' "$work/serve.out"
check "an installed program never runs the default.rtp beside it" bash -c "! grep -q '\"pattern\":17' '$work/serve.out'"

# The bash completion, through bash-completion's own helpers.
helpers=/usr/share/bash-completion/bash_completion
if [ -f "$helpers" ]; then
  complete() {  # words... -> what TAB offers for the last one
    bash -c '
      source "$1" && source "$2"; shift 2
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _tarvokctl tarvokctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$helpers" "$root$datadir/bash-completion/completions/tarvokctl" "$@"
  }
  check "completion of commands" test "$(complete tarvokctl p)" = "pdu port "
  check "completion of port's subcommands" test "$(complete tarvokctl port w)" = "watch write "
  check "completion of write's options" test "$(complete tarvokctl port write --)" = "--base --control --data --help "
  check "completion of serve's MQTT options" test "$(complete tarvokctl serve --mqtt-)" = \
    "--mqtt-ca --mqtt-discovery-prefix --mqtt-id --mqtt-password-file "
else
  echo "skip: bash-completion is not installed"
fi

if [ $failures -ne 0 ]; then
  echo "$failures install check(s) failed"
  exit 1
fi
echo "all install checks passed"
