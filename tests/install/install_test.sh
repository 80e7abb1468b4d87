#!/usr/bin/env bash
# What a user gets from `cmake --install`: the build installed into a fresh
# root (DESTDIR, as a packager installs), its files where they belong, the
# unit pointing at the installed tarvokctl and passing systemd-analyze, the
# installed tarvokctl checking the installed examples, --help of every
# command, the bash completion, the home folder of an installed program, the
# desktop entry and MIME types (xdg-open of a program runs the installed
# tarvok on it), and the Debian package.
#
#   install_test.sh BUILD PREFIX BINDIR DATADIR MANDIR DOCDIR UNITDIR MAN_BUILT UI_BUILT
# (the configured install paths, absolute; MAN_BUILT and UI_BUILT are ON or OFF)
set -uo pipefail
build=$1 prefix=$2 bindir=$3 datadir=$4 mandir=$5 docdir=$6 unitdir=$7 manBuilt=$8 uiBuilt=$9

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
check "the user's documents beside the examples" test -f "$examples/readme.html" -a -f "$examples/help.html" \
  -a -f "$examples/screenshot-main.png"
if command -v xmllint >/dev/null; then
  check "the documents are well-formed HTML" xmllint --html --noout "$examples/readme.html" "$examples/help.html"
fi
check "not the developers' README" test -z "$(find "$root" -name 'README*')"
check "nothing outside the prefix" test -z "$(cd "$root" && find . -type f ! -path ".$prefix/*")"
if [ "$manBuilt" = ON ]; then
  check "the man page" test -f "$root$mandir/man1/tarvokctl.1.gz"
  if command -v man >/dev/null; then
    check "the man page reads" bash -c "MANWIDTH=80 man -l '$root$mandir/man1/tarvokctl.1.gz' 2>/dev/null | grep -q 'port watch'"
  fi
  if [ "$uiBuilt" = ON ]; then
    check "the window's man page" test -f "$root$mandir/man1/tarvok.1.gz"
    if command -v man >/dev/null; then
      check "the window's man page reads" bash -c "MANWIDTH=80 man -l '$root$mandir/man1/tarvok.1.gz' 2>/dev/null | grep -q 'xdg-open'"
    fi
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
for example in "$examples"/*.rtp "$examples"/*.gsm; do
  out=$("$tarvokctl" check "$example" 2>&1)
  check "check $(basename "$example")" grep -q '^No warnings\.$' <<<"$out"
done

# --help of every command, to standard output, exit 0.
for command in "" run serve check plot port "port show" "port set-status" "port write" "port watch" \
  pdu "pdu encode" "pdu decode-listing"; do
  # shellcheck disable=SC2086
  "$tarvokctl" $command --help >"$work/out" 2>"$work/err"
  status=$?
  check "tarvokctl $command --help" test $status -eq 0 -a -s "$work/out" -a ! -s "$work/err"
done
check "tarvokctl --version" bash -c "'$tarvokctl' --version | grep -q '^tarvokctl [0-9]'"
check "plot of an installed example" bash -c "'$tarvokctl' plot '$examples/worked-example.rtp' --json | tail -n 1 | grep -q '\"reason\":'"
if [ "$uiBuilt" = ON ]; then
  "$root$bindir/tarvok" --help >"$work/out" 2>"$work/err"
  status=$?
  check "tarvok --help" test $status -eq 0 -a -s "$work/out" -a ! -s "$work/err"
  check "tarvok --version" bash -c "'$root$bindir/tarvok' --version | grep -q '^tarvok [0-9]'"
fi

# Installed, the program's own folder is never its home, even when writable:
# the station runs the XDG data folder's default.rtp, not the one beside it.
mkdir -p "$work/home/.local/share/tarvok" "$work/port"
printf 'P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 000011 0 0\r\n' >"$root$bindir/default.rtp"
printf 'P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 000022 0 0\r\n' >"$work/home/.local/share/tarvok/default.rtp"
env -u TARVOK_HOME -u XDG_DATA_HOME HOME="$work/home" TARVOK_PORT="sim:$work/port" \
  timeout -s TERM 2 "$tarvokctl" serve --json >"$work/serve.out" 2>"$work/serve.err"
check "an installed program's home is the XDG data folder" grep -q '"event":"step".*"pattern":34' "$work/serve.out"
check "an installed program never runs the default.rtp beside it" bash -c "! grep -q '\"pattern\":17' '$work/serve.out'"

# The desktop: the entry and the MIME types as the desktop's tools read them,
# from a fresh data folder and configuration (no display, no desktop session).
if [ "$uiBuilt" = ON ]; then
  apps=$root$datadir/applications
  mimeXml=$root$datadir/mime/packages/tarvok.xml
  check "the desktop entry" test -f "$apps/tarvok.desktop"
  check "the MIME types" test -f "$mimeXml"
  check "the icons" test -f "$root$datadir/icons/hicolor/scalable/apps/tarvok.svg" \
    -a -f "$root$datadir/icons/hicolor/48x48/apps/tarvok.png"
  check "the 48 px icon is 48 px" bash -c "file '$root$datadir/icons/hicolor/48x48/apps/tarvok.png' | grep -q '48 x 48'"
  check "desktop-file-validate" bash -c "out=\$(desktop-file-validate '$apps/tarvok.desktop' 2>&1) && [ -z \"\$out\" ] || { echo \"\$out\"; false; }"
  check "xmllint on the MIME types" xmllint --noout "$mimeXml"
  check "the entry opens programs and settings" \
    grep -qx 'MimeType=application/x-tarvok-program;application/x-tarvok-settings;' "$apps/tarvok.desktop"

  # What the package's triggers do for /usr/share, done in a fresh data folder:
  # one MIME database of the system's types and ours, and the entries' cache.
  desk=$work/desk
  mkdir -p "$desk/data/mime/packages" "$desk/config" "$desk/home" "$desk/port" "$desk/files"
  cp /usr/share/mime/packages/freedesktop.org.xml "$mimeXml" "$desk/data/mime/packages/" 2>/dev/null
  update-mime-database "$desk/data/mime" >/dev/null 2>&1 && update-desktop-database "$apps" >/dev/null 2>&1
  desktopEnv=(env -i PATH="$root$bindir:/usr/bin:/bin" HOME="$desk/home" XDG_DATA_HOME="$desk/data"
    XDG_CONFIG_HOME="$desk/config" XDG_DATA_DIRS="$root$datadir" TMPDIR="$work")
  check "xdg-mime: the default for programs is the entry" \
    test "$("${desktopEnv[@]}" xdg-mime query default application/x-tarvok-program)" = tarvok.desktop
  check "xdg-mime: the default for settings is the entry" \
    test "$("${desktopEnv[@]}" xdg-mime query default application/x-tarvok-settings)" = tarvok.desktop
  printf 'P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 5A 0 0\r\n' >"$desk/files/prog.rtp"
  got=$("${desktopEnv[@]}" xdg-mime query filetype "$desk/files/prog.rtp")
  check "xdg-mime: prog.rtp is application/x-tarvok-program (got $got)" test "$got" = application/x-tarvok-program
  # ".gsm" is GSM 06.10 audio too. xdg-mime without a desktop session takes
  # the first glob that matches; GIO, which the desktops use, tells a
  # settings file (text) from audio (binary frames of 33 bytes).
  if command -v gio >/dev/null; then
    cp "$examples/Rdef.gsm" "$desk/files/settings.gsm"
    frame='\xd8\x20\xa2\xe1\x5a\x50\x00\x49\x24\x92\x49\x24\x50\x00\x49\x24\x92\x49\x24\x50\x00\x49\x24\x92\x49\x24\x50\x00\x49\x24\x92\x49\x24'
    for _ in 1 2 3 4 5 6 7 8; do printf "$frame"; done >"$desk/files/speech.gsm"
    for pair in prog.rtp=application/x-tarvok-program settings.gsm=application/x-tarvok-settings \
      speech.gsm=audio/x-gsm; do
      got=$("${desktopEnv[@]}" gio info -a standard::content-type "$desk/files/${pair%%=*}" | sed -n 's/.*content-type: //p')
      check "gio: ${pair%%=*} is ${pair#*=} (got $got)" test "$got" = "${pair#*=}"
    done
  fi
  # xdg-open of a program runs the installed tarvok on it: an unattended copy
  # that runs its one step on the simulated port and closes. xdg-open asks
  # only that a display be named; the window draws offscreen.
  "${desktopEnv[@]}" DISPLAY=:none QT_QPA_PLATFORM=offscreen TARVOK_PORT="sim:$desk/port" \
    TARVOK_HOME="$desk/home" timeout -s KILL 30 xdg-open "$desk/files/prog.rtp" >"$work/open.out" 2>&1
  status=$?
  check "xdg-open prog.rtp ends as tarvok's copy does (status $status)" test $status -eq 0
  written=$(TARVOK_PORT="sim:$desk/port" "$tarvokctl" port show --json 2>/dev/null)
  check "xdg-open prog.rtp ran its step on the port ($written)" grep -q '"data":90' <<<"$written"
fi

# The Debian package of the same build: its files, and what it depends on.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/deb/tarvok_*.deb 2>/dev/null | head -1)
    check "cpack -G DEB makes tarvok_*.deb" test -n "$deb"
    contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
    for file in "$bindir/tarvokctl" "$unitdir/tarvok.service" "$datadir/tarvok/examples/default.rtp" \
      "$datadir/tarvok/examples/help.html" "$docdir/copyright" "$docdir/changelog.gz" \
      $([ "$manBuilt" = ON ] && echo "$mandir/man1/tarvokctl.1.gz"); do
      check "the package holds $file" grep -qx ".$file" <<<"$contents"
    done
    if [ "$uiBuilt" = ON ]; then
      for file in "$bindir/tarvok" "$datadir/applications/tarvok.desktop" "$datadir/mime/packages/tarvok.xml"; do
        check "the package holds $file" grep -qx ".$file" <<<"$contents"
      done
    fi
    depends=$(dpkg-deb -f "$deb" Depends)
    check "the package depends on libc6 ($depends)" grep -q 'libc6' <<<"$depends"
    if [ "$uiBuilt" = ON ]; then
      check "the package depends on Qt's widgets" grep -q 'libqt6widgets6' <<<"$depends"
    fi
    check "the package's scripts" bash -c "dpkg-deb -I '$deb' | grep -q postinst && dpkg-deb -I '$deb' | grep -q postrm"
    if command -v lintian >/dev/null; then
      # Only a package for /usr can meet the rules on where files go; the
      # others apply to any prefix.
      suppress=""
      [ "$prefix" = /usr ] || suppress="--suppress-tags dir-in-usr-local,file-in-usr-local,no-changelog,no-copyright-file"
      # shellcheck disable=SC2086
      lintian --fail-on error $suppress "$deb" >"$work/lintian.out" 2>&1
      status=$?
      grep '^E:' "$work/lintian.out"
      check "lintian finds no errors" test $status -eq 0
    fi
  else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
  fi
else
  echo "skip: dpkg-deb or dpkg-shlibdeps is not installed"
fi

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
  check "completion of commands" test "$(complete tarvokctl p)" = "pdu plot port "
  check "completion of port's subcommands" test "$(complete tarvokctl port w)" = "watch write "
  check "completion of write's options" test "$(complete tarvokctl port write --)" = "--base --control --data --help "
  check "completion of plot's options" test "$(complete tarvokctl plot --f)" = "--for --from "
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
