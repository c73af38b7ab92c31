#!/usr/bin/env bash
# The manual pages render, name every command, option group and exit status,
# and are found by man once installed; the bash completion loads, from the
# installed folder too, and completes commands, options, ports and files.
# No pipefail: grep -q may close a pipe before its writer is done.
set -eu
: "${KOLVANE_SOURCE_DIR:?}" "${KOLVANE_BUILD_DIR:?}"
tmp="$(mktemp -d /tmp/kolvane-man.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
failures=0
# A locale every Debian system has, so that man has no locale to warn about.
export LC_ALL=C.UTF-8
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The text of one section of a rendered page: from its heading to the next.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' "$2"; }

render() {
    local page=$1 out=$2
    MANWIDTH=100 man --warnings -l "$page" >"$out" 2>"$tmp/warnings" ||
        fail "man -l $page failed"
    [ ! -s "$tmp/warnings" ] || fail "$page: $(cat "$tmp/warnings")"
    local heading
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "SEE ALSO"; do
        grep -qx "$heading" "$out" || fail "$page has no $heading section"
    done
}

# kolvane-ppc(1)
cli="$KOLVANE_SOURCE_DIR/packaging/man/kolvane-ppc.1"
render "$cli" "$tmp/cli.txt"
for heading in COMMANDS "EXIT STATUS" EXAMPLES; do
    grep -qx "$heading" "$tmp/cli.txt" || fail "kolvane-ppc(1) has no $heading section"
done
section COMMANDS "$tmp/cli.txt" >"$tmp/commands"
for command in ports version write sweep session flash compare; do
    grep -qE "^ {7}$command( |$)" "$tmp/commands" || fail "COMMANDS has no entry for $command"
    grep -qE "^ {7}kolvane-ppc +$command( |$)" "$tmp/cli.txt" || fail "SYNOPSIS lacks $command"
done
section "EXIT STATUS" "$tmp/cli.txt" >"$tmp/status"
for status in 0 1 2 3 4 5 6 130; do
    grep -qE "^ {7}$status +[A-Z]" "$tmp/status" || fail "EXIT STATUS has no entry for $status"
done
section OPTIONS "$tmp/cli.txt" >"$tmp/options"
for option in port baud timeout settle json code vout full-scale max-vout from to csv csv-context csv-form target programmer conf help version; do
    grep -qE "^ {7}--$option( |$)" "$tmp/options" || fail "OPTIONS has no entry for --$option"
done
section ENVIRONMENT "$tmp/cli.txt" | grep -q KOLVANE_EXTRA_PORTS || fail "kolvane-ppc(1): no KOLVANE_EXTRA_PORTS"
section FILES "$tmp/cli.txt" | grep -qF '/.config/Kolvane/Kolvane.conf' || fail "kolvane-ppc(1): no settings file"
# Every option a session command takes is in its list.
section COMMANDS "$tmp/cli.txt" | grep -qE '^ +sweep \[--from A\] \[--to B\] \[--full-scale FS\] \[--max-vout V\]$' ||
    fail "the session's sweep line is missing"

# kolvane-ppc-control(1)
gui="$KOLVANE_SOURCE_DIR/packaging/man/kolvane-ppc-control.1"
render "$gui" "$tmp/gui.txt"
for option in help version; do
    section OPTIONS "$tmp/gui.txt" | grep -qE "^ {7}--$option( |$)" || fail "kolvane-ppc-control(1) lacks --$option"
done
section ENVIRONMENT "$tmp/gui.txt" | grep -q KOLVANE_EXTRA_PORTS || fail "kolvane-ppc-control(1): no KOLVANE_EXTRA_PORTS"
section "SEE ALSO" "$tmp/gui.txt" | grep -q 'kolvane-ppc(1), avrdude(1)' || fail "kolvane-ppc-control(1): SEE ALSO"

# Installed where man and bash-completion look.
cmake --install "$KOLVANE_BUILD_DIR" --component manuals --prefix "$tmp/usr" >/dev/null
for program in kolvane-ppc kolvane-ppc-control; do
    [ -f "$tmp/usr/share/bash-completion/completions/$program" ] || fail "$program: completion not installed"
    MANWIDTH=80 man -M "$tmp/usr/share/man" "$program" 2>/dev/null | grep -q "^NAME" ||
        fail "man $program does not find the installed page"
done

# The completion, sourced as bash-completion's loader does. Each case: the
# words on the line (the last one is completed) and the answers expected.
mkdir -p "$tmp/work/runs" && touch "$tmp/work/runs/sweep-1.csv" "$tmp/work/fw.hex"
cat >"$tmp/complete.sh" <<'SCRIPT'
set -u
completion=$1
shift
if [ -r /usr/share/bash-completion/bash_completion ]; then
    # The installed copy, found by name as a user's shell finds it.
    . /usr/share/bash-completion/bash_completion
    BASH_COMPLETION_USER_DIR=$KOLVANE_PREFIX/none XDG_DATA_DIRS=$KOLVANE_PREFIX/share \
        __load_completion kolvane-ppc
    complete -p kolvane-ppc >/dev/null 2>&1 || { echo "not loaded from $KOLVANE_PREFIX"; exit 1; }
else
    . "$completion"
fi
registered=$(complete -p kolvane-ppc)
[ "$registered" = "complete -F _kolvane_ppc kolvane-ppc" ] || { echo "complete -p: $registered"; exit 1; }
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
_kolvane_ppc kolvane-ppc "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
SCRIPT
check() {
    local expected=$1 got
    shift
    got=$(cd "$tmp/work" && KOLVANE_PREFIX="$tmp/usr" KOLVANE_EXTRA_PORTS="$tmp/work/sim-port:/dev/pts/77" \
        bash --norc --noprofile "$tmp/complete.sh" \
        "$KOLVANE_SOURCE_DIR/packaging/bash-completion/kolvane-ppc" "$@")
    [ "$got" = "$expected" ] || fail "completing '$*': got '$got', expected '$expected'"
}
check "sweep " kolvane-ppc sw
check "session " kolvane-ppc ses
check "--help --setup --version compare flash ports session sweep version write " kolvane-ppc ""
check "--column --help --json --tolerance " kolvane-ppc compare --
check "round_trip_ms " kolvane-ppc compare a.csv b.csv --column ro
# The name after --setup is no command: the command comes after it.
check "sweep " kolvane-ppc --setup lab sw
check "--csv --csv-context --csv-form " kolvane-ppc --setup lab sweep --c
# Each command's options, as its --help lists them.
check "--help --json " kolvane-ppc ports --
check "--baud --help --json --port --settle --timeout " kolvane-ppc version --
check "--baud --code --full-scale --help --json --max-vout --port --settle --timeout --vout " kolvane-ppc write --
check "--baud --csv --csv-context --csv-form --from --full-scale --help --json --max-vout --port --settle --timeout --to " kolvane-ppc sweep --
check "--baud --help --port --settle --timeout " kolvane-ppc session --
check "--baud --conf --help --port --programmer --target " kolvane-ppc flash fw.hex --
# An option given is not offered again.
check "--baud --code --full-scale --json --max-vout --settle --timeout --vout " kolvane-ppc write --port /dev/pts/4 --
check "--csv --csv-context --csv-form " kolvane-ppc sweep --port /dev/pts/4 --c
check "semicolon " kolvane-ppc sweep --csv-form s
check "--port " kolvane-ppc session --p
check "/dev/pts/77 " kolvane-ppc session --port /dev/pts/7
check "$tmp/work/sim-port " kolvane-ppc version --port "$tmp/work/si"
check "runs " kolvane-ppc sweep --port /dev/pts/4 --csv ru
check "runs/sweep-1.csv " kolvane-ppc sweep --csv runs/s
check "- fw.hex runs " kolvane-ppc sweep --csv ""
check "fw.hex " kolvane-ppc flash f
check "MerrowX " kolvane-ppc flash fw.hex --target M
check "" kolvane-ppc write --code 1

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "manual pages and completion checked"
