#!/usr/bin/env bash
# The installed tree: `cmake --install BUILD --prefix STAGE` into an empty staging folder
# (WORK/stage), then what a user gets from it.
#   - exactly the files of the install rules, the program executable and the rest not;
#   - the installed mavrix-cli runs outside the build tree: its version is the project's,
#     it reports the sample;
#   - the manual page and the changelog name the same version;
#   - the manual page renders with `man --warnings` without a warning (80 and 60
#     columns, ASCII and UTF-8);
#   - the manual page and the bash completion cover every command and option that the
#     tool's own help names;
#   - the completion, sourced into a plain bash and called as bash calls it, completes
#     commands, options, the formats that the installed tool lists (--list-formats),
#     folders and files.
# Usage: install_test.sh CMAKE BUILD_DIR WORK_DIR SOURCE_DIR VERSION
set -uo pipefail

cmake=$1 build=$2 work=$3 source=$4 version=$5
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/stage
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install $build --prefix $prefix failed" >&2
  exit 1
fi
program=$prefix/bin/mavrix-cli
page=$prefix/share/man/man1/mavrix-cli.1
completion=$prefix/share/bash-completion/completions/mavrix-cli
changelog=$prefix/share/doc/mavrix-cli/changelog

# ---- The tree --------------------------------------------------------------------------
expected_tree="bin/mavrix-cli 755
share/bash-completion/completions/mavrix-cli 644
share/doc/mavrix-cli/changelog 644
share/doc/mavrix-cli/copyright 644
share/man/man1/mavrix-cli.1 644"
tree=$(cd "$prefix" && find . ! -type d -printf '%P %m\n' | sort)
if [ "$tree" != "$expected_tree" ]; then
  fail "the installed files and their modes differ (- expected, + installed):"
  diff -u --label expected --label installed <(echo "$expected_tree") <(echo "$tree") | tail -n +3 >&2
fi

# ---- The installed program -------------------------------------------------------------
shown=$(cd / && "$program" --version 2>&1) || fail "$program --version failed: $shown"
[ "$shown" = "mavrix-cli $version" ] || fail "--version says '$shown', the project is $version"
sample=$source/examples/CorvelDB.pdb
if report=$(cd / && "$program" report "$sample" 2>&1); then
  [ "$(head -n 1 <<<"$report")" = "Loading Patient Database file: <$sample>" ] \
    || fail "the installed program's report of the sample does not begin with its Loading line"
else
  fail "the installed program's report of the sample failed: $report"
fi

# ---- The version of the documents ------------------------------------------------------
grep -q "^\.TH MAVRIX\\\\-CLI 1 [0-9\\-]* \"Mavrix $version\" " "$page" \
  || fail "the manual page's .TH line does not name Mavrix $version: $(grep '^\.TH' "$page")"
head -n 1 "$changelog" | grep -q "^mavrix-cli ($version) " \
  || fail "the changelog's first entry is not $version: $(head -n 1 "$changelog")"

# ---- The manual page renders -----------------------------------------------------------
for width in 80 60; do
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings at $width columns in $locale:"$'\n'"$warnings"
  done
done

# ---- The bash completion ---------------------------------------------------------------
# The completions of a command line as typed, one a line, sorted. The line is split into
# COMP_WORDS as bash splits it: at blanks, and at '=' ("--format=js" gives "--format",
# "=", "js"; "--format=" gives "--format", "="). The completion function is the one that
# the script registers for mavrix-cli.
files=$work/files
mkdir -p "$files/backups"
touch "$files/a.pdb" "$files/B.PDB" "$files/notes.txt" "$files/tracks.json"
complete_line() {
  (cd "$files" && PATH=$prefix/bin:$PATH bash --norc --noprofile -c '
    source "$0" || exit 1
    registration=$(complete -p mavrix-cli) || exit 1
    [[ $registration =~ -F\ ([^ ]+) ]] || exit 1
    line=$1
    read -ra typed <<<"$line"
    [[ $line == *" " ]] && typed+=("")
    COMP_WORDS=()
    for word in "${typed[@]}"; do
      if [[ $word == ?*=* ]]; then
        COMP_WORDS+=("${word%%=*}" "=")
        [[ -n ${word#*=} ]] && COMP_WORDS+=("${word#*=}")
      else
        COMP_WORDS+=("$word")
      fi
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    "${BASH_REMATCH[1]}" mavrix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' "$completion" "$1")
}

# The formats are those the installed tool lists, and those of them that merge writes.
formats=$(cd / && "$program" --list-formats | cut -f1 | LC_ALL=C sort | tr '\n' ' ') || fail "$program --list-formats failed"
merge_formats=$(cd / && "$program" --list-formats | awk -F'\t' '$3 ~ /(^| )merge( |$)/ { print $1 }' | LC_ALL=C sort |
  tr '\n' ' ')
if [ -z "$merge_formats" ] || [ "$merge_formats" = "$formats" ]; then
  fail "--list-formats: merge writes [$merge_formats] of [$formats]"
fi

# A typed line, then the completions it must give (sorted, in the C locale).
cases=(
  "mavrix-cli ex|export"
  "mavrix-cli |check export help info merge profile report"
  "mavrix-cli -|--help --version -V -h"
  "mavrix-cli help |check export help info merge profile report"
  "mavrix-cli export --format=|$formats"
  "mavrix-cli export --format=nd|ndjson"
  "mavrix-cli export --format |$formats"
  "mavrix-cli export --format=csv --no|--no-header"
  "mavrix-cli export --output-dir=|backups"
  "mavrix-cli export --output-dir |backups"
  "mavrix-cli export --delimiter |"
  "mavrix-cli export --from |"
  "mavrix-cli export --to=|"
  "mavrix-cli export --jobs |"
  "mavrix-cli export --jobs=|"
  "mavrix-cli export --j|--jobs="
  "mavrix-cli export --from 2026-06-01 a.pdb |B.PDB a.pdb backups notes.txt tracks.json"
  "mavrix-cli export --f|--force --format= --from="
  "mavrix-cli info --format=|json text"
  "mavrix-cli info --format |json text"
  "mavrix-cli info a.pdb --format=t|text"
  "mavrix-cli info -|--format= --help --profile= -h"
  "mavrix-cli info --profile=|backups tracks.json"
  "mavrix-cli info --profile |backups tracks.json"
  "mavrix-cli profile |B.PDB a.pdb backups"
  "mavrix-cli profile -|--help -h"
  "mavrix-cli info --format=json |B.PDB a.pdb backups"
  "mavrix-cli report |B.PDB a.pdb backups"
  "mavrix-cli export --format=json a.pdb |B.PDB a.pdb backups notes.txt tracks.json"
  "mavrix-cli export --output-dir=backups a.pdb |B.PDB a.pdb backups"
  "mavrix-cli --format json ex|export"
  "mavrix-cli check n|notes.txt"
  "mavrix-cli export -- -|"
  "mavrix-cli merge --format=|$merge_formats"
  "mavrix-cli merge -o |B.PDB a.pdb backups notes.txt tracks.json"
  "mavrix-cli merge --output=n|notes.txt"
  "mavrix-cli merge -o out.csv |B.PDB a.pdb backups"
  "mavrix-cli merge --o|--output="
  "mavrix-cli export --profile=n|notes.txt"
  "mavrix-cli export --profile notes.txt a.pdb |B.PDB a.pdb backups notes.txt tracks.json"
  "mavrix-cli merge --p|--patient-name= --print-table --profile="
  "mavrix-cli merge --pro|--profile="
  "mavrix-cli merge --pr|--print-table --profile="
  "mavrix-cli export --patient-name |"
  "mavrix-cli export --patient-name=|"
  "mavrix-cli export --title |"
  "mavrix-cli merge --title=|"
)
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  expected=$(tr ' ' '\n' <<<"${entry#*|}" | sed '/^$/d')
  got=$(complete_line "$line") || { fail "the completion could not be run for '$line'"; continue; }
  [ "$got" = "$expected" ] || fail "'$line<TAB>' completes to [${got//$'\n'/ }], not [${expected//$'\n'/ }]"
done

# ---- The help, the manual page and the completion agree --------------------------------
# Every command in the tool's help is in the manual page's synopsis and completed; every
# option in the tool's help, or in a command's help, is in the manual page and completed
# (for that command).
help=$("$program" --help) || fail "$program --help failed"
commands=$(grep -o 'mavrix-cli [a-z][a-z]*' <<<"$help" | cut -d' ' -f2 | sort -u)
rendered=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)
synopsis=$(sed -n '/^SYNOPSIS/,/^[A-Z]/p' <<<"$rendered")
offered_commands=$(complete_line "mavrix-cli ")
all_offered=$(complete_line "mavrix-cli -")
for command in $commands; do
  grep -q "mavrix-cli $command" <<<"$synopsis" || fail "the manual page's synopsis lacks the command $command"
  grep -qx "$command" <<<"$offered_commands" || fail "the completion does not offer the command $command"
  offered=$(complete_line "mavrix-cli $command -")
  all_offered+=$'\n'$offered
  command_help=$("$program" help "$command") || { fail "$program help $command failed"; continue; }
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$command_help" | sort -u); do
    grep -qx -- "$option=\?" <<<"$offered" || fail "the completion of '$command' does not offer $option"
    grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page does not name the option $option ($command)"
  done
done
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page does not name the option $option"
  grep -qx -- "$option=\?" <<<"$all_offered" || fail "the completion offers $option nowhere"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) of the installed tree failed" >&2
  exit 1
fi
echo "the installed tree in $prefix is good"
