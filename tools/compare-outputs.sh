#!/usr/bin/env bash
# shellcheck disable=SC2030,SC2031  # each run sets TZ in its own subshell
# Compares what mavrix-cli of a git revision and mavrix-cli of the working tree write for
# the sample and for databases of random content: standard output, standard error and exit
# status of report, every export format, the csv options, an export to a file (its bytes,
# its permissions and what is left beside it), check, info (text and json), batch exports
# in every format, and merges of sets of backups (a database, changed and cut-short copies
# of it and another database) in every format that merges, under two time zones. The
# formats are those that both tools list (mavrix-cli --list-formats; a base without it
# has them probed from a fixed list): a format new in the working tree is not compared. A
# change that must not change any output (moving sources, new interfaces) shows here as no
# difference at all.
#
# Usage: tools/compare-outputs.sh [OPTIONS] BASE_REV [COUNT]
#   BASE_REV            the revision to compare with (HEAD, a tag, a commit)
#   COUNT               how many random databases (default 300)
#   --current DIR       use DIR/mavrix-cli, an existing build of the working tree
#   --build-dir DIR     configure and build the working tree in DIR (default: a temporary folder)
#   --seed N            the seed of the databases (default: make-random-databases' own)
#   --jobs N            databases compared at once (default: the number of cores)
#   --memory-limit MB   virtual memory of each run (default 2048; 0: none, as sanitizer builds need)
#   --keep              keep the databases and all outputs, and say where
#
# Prints one line per difference (time zone, database, command, what differs), then a
# summary line; exits 1 if any output differs, 0 if none, 2 on a usage error.
set -euo pipefail

readonly kTimeZones=(UTC0 America/New_York)
# The formats probed in a base whose tool cannot list its own.
readonly kKnownFormats=(legacy csv json ndjson html sqlite sql)
readonly kMergeSets=8
readonly kRunSeconds=20

die() {
    echo "compare-outputs: $*" >&2
    exit 2
}

usage() {
    sed -n '/^# Usage:/,/^# summary line/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
current_build=""
build_dir=""
seed=""
jobs=$(nproc 2>/dev/null || echo 4)
memory_mb=2048
keep=0
positional=()
while (($#)); do
    case $1 in
        --current) current_build=${2:?--current needs a folder}; shift 2 ;;
        --current=*) current_build=${1#*=}; shift ;;
        --build-dir) build_dir=${2:?--build-dir needs a folder}; shift 2 ;;
        --build-dir=*) build_dir=${1#*=}; shift ;;
        --seed) seed=${2:?--seed needs a number}; shift 2 ;;
        --seed=*) seed=${1#*=}; shift ;;
        --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
        --jobs=*) jobs=${1#*=}; shift ;;
        --memory-limit) memory_mb=${2:?--memory-limit needs a number}; shift 2 ;;
        --memory-limit=*) memory_mb=${1#*=}; shift ;;
        --keep) keep=1; shift ;;
        -h | --help) usage ;;
        --) shift; positional+=("$@"); break ;;
        -*) die "unknown option '$1'" ;;
        *) positional+=("$1"); shift ;;
    esac
done
((${#positional[@]} >= 1 && ${#positional[@]} <= 2)) || usage
base_rev=${positional[0]}
count=${positional[1]:-300}
[[ $count =~ ^[0-9]+$ ]] || die "COUNT must be a number, not '$count'"
[[ -z $seed || $seed =~ ^[0-9]+$ ]] || die "--seed must be a number, not '$seed'"
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "--jobs must be a positive number, not '$jobs'"
[[ $memory_mb =~ ^[0-9]+$ ]] || die "--memory-limit must be a number, not '$memory_mb'"
[[ -z $current_build || -z $build_dir ]] || die "--current and --build-dir exclude each other"
base_commit=$(git -C "$repo" rev-parse --verify --quiet "$base_rev^{commit}") || die "no such revision: $base_rev"
for zone in "${kTimeZones[@]}"; do
    [[ $zone == UTC0 || -e /usr/share/zoneinfo/$zone ]] ||
        echo "compare-outputs: warning: no zone data for $zone; it then reads as UTC" >&2
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mavrix-compare.XXXXXX")
workers=""  # the process group of the comparisons while they run
cleanup() {
    local status=$?
    if [[ -n $workers ]]; then
        kill -TERM -- "-$workers" 2>/dev/null || true
        wait "$workers" 2>/dev/null || true
    fi
    if [[ -e $work/base-src ]]; then
        git -C "$repo" worktree remove --force "$work/base-src" >/dev/null 2>&1 ||
            echo "compare-outputs: could not remove the worktree $work/base-src (git worktree prune removes it)" >&2
    fi
    if ((keep)); then
        rm -rf "$work/base-build" "$work/current-build" "$work/generator-build"
        echo "compare-outputs: databases in $work/db, merge sets in $work/sets," \
            "outputs in $work/out/{base,current}/ZONE/DATABASE/" >&2
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Configures SOURCE into BUILD (tests and benchmarks off, as the cli preset) and builds the
# targets; the log is shown only when it fails.
build() {
    local source=$1 build=$2 what=$3
    shift 3
    local log="$work/build-$what.log" generator=()
    if [[ ! -e $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
    echo "compare-outputs: building $what" >&2
    if ! { cmake -S "$source" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DMAVRIX_TESTS=OFF -DMAVRIX_BENCH=OFF &&
           cmake --build "$build" --parallel "$jobs" --target "$@"; } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "compare-outputs: the build of $what failed (log above)" >&2
        exit 2
    fi
}

git -C "$repo" worktree add --detach --quiet "$work/base-src" "$base_commit"
build "$work/base-src" "$work/base-build" "mavrix-cli of $base_rev" mavrix-cli
base_cli=$work/base-build/mavrix-cli

if [[ -n $current_build ]]; then
    current_build=$(cd "$current_build" && pwd)
    current_cli=$current_build/mavrix-cli
    [[ -x $current_cli ]] || die "no mavrix-cli in $current_build"
    make_databases=$current_build/make-random-databases
    if [[ ! -x $make_databases ]]; then
        build "$repo" "$work/generator-build" "make-random-databases of the working tree" make-random-databases
        make_databases=$work/generator-build/make-random-databases
    fi
else
    [[ -n $build_dir ]] || build_dir=$work/current-build
    mkdir -p "$build_dir"
    build_dir=$(cd "$build_dir" && pwd)
    build "$repo" "$build_dir" "mavrix-cli of the working tree" mavrix-cli make-random-databases
    current_cli=$build_dir/mavrix-cli
    make_databases=$build_dir/make-random-databases
fi

"$make_databases" "$work/db" "$count" ${seed:+"$seed"}
cp "$repo/examples/CorvelDB.pdb" "$work/db/CorvelDB.pdb"
# A damaged database under a name of control bytes, a blank and an 8-bit byte: the messages
# that name the file.
if [[ -s $work/db/db-0001.pdb ]]; then cp "$work/db/db-0001.pdb" "$work/db/"$'odd\tname\x1b[7m\x01\x7f\xe9.pdb'; fi

# The formats of a tool, a line each: name, extensions, what applies to it (--list-formats).
# A tool without that option has those of kKnownFormats that it exports; the current
# tool's line tells what applies to each.
current_list=$("$current_cli" --list-formats) || die "the current mavrix-cli cannot list its formats"
if ! base_list=$("$base_cli" --list-formats 2>/dev/null); then
    echo "compare-outputs: $base_rev cannot list its formats; probing ${kKnownFormats[*]}" >&2
    base_list=""
    for format in "${kKnownFormats[@]}"; do
        status=0
        "$base_cli" export --format="$format" "$work/db/CorvelDB.pdb" "$work/probe.$format" >/dev/null 2>&1 || status=$?
        rm -f "$work/probe.$format"
        ((status == 2)) || base_list+="$format"$'\n'  # a format it does not know is a usage error
    done
fi
formats=() merge_formats=() csv_formats=() file_formats=() extensions=()
while IFS=$'\t' read -r format format_extensions words; do
    if ! grep -q -x -F -e "$format" <(cut -f1 <<<"$base_list"); then
        echo "compare-outputs: $base_rev has no --format=$format; not compared" >&2
        continue
    fi
    formats+=("$format")
    extensions+=("$format=${format_extensions%% *}")
    [[ " $words " != *" merge "* ]] || merge_formats+=("$format")
    [[ " $words " != *" csv-options "* ]] || csv_formats+=("$format")
    [[ " $words " != *" file "* ]] || file_formats+=("$format")
done <<<"$current_list"
((${#formats[@]} > 0)) || die "$base_rev exports in none of the formats of the working tree"
# The commands the base has: a command it does not know is a usage error.
base_has() {
    local status=0
    "$base_cli" "$@" >/dev/null 2>&1 || status=$?
    ((status != 2))
}
base_has help merge || { echo "compare-outputs: $base_rev has no merge; not compared" >&2; merge_formats=(); }
info_formats=()
if base_has help info; then
    info_formats=(text)
    if base_has info --format=json "$work/db/CorvelDB.pdb"; then info_formats+=(json); fi
fi

# The merge sets, each a folder of backups merged in the order of their names: a database
# and a copy of it made later with its last byte changed, then (by turns) another
# database, an unchanged copy and a copy cut short. The first set is the sample's.
later_copy() {  # SOURCE TARGET: modified and backed up a day later, the last byte changed
    local source=$1 target=$2 offset value size
    cp "$source" "$target"
    size=$(stat -c %s "$target")
    ((size >= 48)) || return 0
    for offset in 40 44; do
        value=$(od -An -tu4 --endian=big -j "$offset" -N 4 "$target" | tr -d ' ')
        value=$(printf '%08x' $(((value + 86400) % 4294967296)))
        printf '%b' "\\x${value:0:2}\\x${value:2:2}\\x${value:4:2}\\x${value:6:2}" |
            dd of="$target" bs=1 seek="$offset" conv=notrunc status=none
    done
    value=$(od -An -tu1 -j $((size - 1)) -N 1 "$target" | tr -d ' ')
    printf '%b' "\\x$(printf '%02x' $((value ^ 1)))" | dd of="$target" bs=1 seek=$((size - 1)) conv=notrunc status=none
}
generated=()
for path in "$work/db/"*; do [[ $path == */CorvelDB.pdb ]] || generated+=("${path##*/}"); done
merge_set_count=0
if ((${#merge_formats[@]} > 0)); then
    for ((set_index = 0; set_index < kMergeSets; set_index++)); do
        first=CorvelDB.pdb other=CorvelDB.pdb
        if ((${#generated[@]} > 0)); then
            ((set_index == 0)) || first=${generated[(set_index * 37) % ${#generated[@]}]}
            other=${generated[(set_index * 53 + 11) % ${#generated[@]}]}
        fi
        folder=$work/sets/merge-$set_index
        mkdir -p "$folder"
        cp "$work/db/$first" "$folder/2-$first"
        later_copy "$work/db/$first" "$folder/1-later-$first"
        case $((set_index % 3)) in
            1) cp "$work/db/$other" "$folder/3-other-$other" ;;
            2) cp "$work/db/$first" "$folder/3-copy-$first"
               head -c $(($(stat -c %s "$work/db/$first") * 2 / 3)) "$work/db/$first" >"$folder/4-cut-$first"
               cp "$work/db/$other" "$folder/5-other-$other" ;;
        esac
        merge_set_count=$((merge_set_count + 1))
    done
fi

# Sanitizer builds reserve far more address space than any limit that is useful here.
if grep -q -a AddressSanitizer "$current_cli" "$base_cli"; then memory_mb=0; fi

# The workers are new shells: the lists go to them as words.
ZONES=${kTimeZones[*]}
FORMATS=${formats[*]}
MERGE_FORMATS=${merge_formats[*]}
CSV_FORMATS=${csv_formats[*]}
FILE_FORMATS=${file_formats[*]}
EXTENSIONS=${extensions[*]}
INFO_FORMATS=${info_formats[*]}
export work base_cli current_cli memory_mb kRunSeconds ZONES FORMATS MERGE_FORMATS CSV_FORMATS FILE_FORMATS EXTENSIONS \
    INFO_FORMATS
export LC_ALL=C
umask 022

# The command lines run on database NAME, or on the merge set NAME, into the arrays `ids`
# and `lines` (arguments separated by \x1f); a command whose id ends in "to-file" writes
# the file that its last argument names into the folder out. The csv delimiter and the
# format of the export to a file change from one database to the next.
make_commands() {
    local name=$1 number format delimiter formats=() merge_formats=() csv_formats=() info_formats=() inputs=()
    local delimiters=(';' '-' '0' '5' 't' 'e' 'a' 'd' ':' '.' '+' '|' $'\t' ' ')
    read -r -a formats <<<"$FORMATS"
    read -r -a merge_formats <<<"$MERGE_FORMATS"
    read -r -a csv_formats <<<"$CSV_FORMATS"
    read -r -a info_formats <<<"$INFO_FORMATS"
    ids=() lines=()
    add_command() {
        local IFS=$'\x1f' id=$1
        shift
        ids+=("$id")
        lines+=("$*")
    }
    # FORMAT's first extension, and whether it writes only a file.
    extension_of() { local pair; for pair in $EXTENSIONS; do [[ ${pair%%=*} != "$1" ]] || echo "${pair#*=}"; done; }
    writes_file() { [[ " $FILE_FORMATS " == *" $1 "* ]]; }
    if [[ -d $work/sets/$name ]]; then
        mapfile -t inputs < <(cd "$work/sets/$name" && ls)
        for format in "${merge_formats[@]}"; do
            if writes_file "$format"; then
                add_command "merge-$format-to-file" merge --format="$format" --output="out/merged$(extension_of "$format")" \
                    "${inputs[@]}"
            else
                add_command "merge-$format" merge --format="$format" --output=- "${inputs[@]}"
            fi
        done
        return 0
    fi
    number=${name//[!0-9]/}
    number=$((10#${number:-0}))
    delimiter=${delimiters[number % ${#delimiters[@]}]}
    add_command report report "$name"
    add_command export export "$name" -
    for format in "${formats[@]}"; do
        if writes_file "$format"; then
            add_command "export-$format-to-file" export --format="$format" "$name" "out/out$(extension_of "$format")"
        else
            add_command "export-$format" export --format="$format" "$name" -
        fi
    done
    for format in "${csv_formats[@]}"; do
        add_command "$format-options" export --format="$format" --delimiter=';' --no-header --bom "$name" -
        add_command "$format-delimiter" export --format="$format" --delimiter="$delimiter" "$name" -
    done
    format=${formats[number % ${#formats[@]}]}
    add_command export-to-file export --format="$format" "$name" "out/out$(extension_of "$format")"
    add_command check check "$name"
    for format in "${info_formats[@]}"; do add_command "info-$format" info --format="$format" "$name"; done
}

# Runs TOOL with the arguments under ZONE in the current folder into OUTPUT.{out,err,status}.
run_tool() {
    local zone=$1 tool=$2 output=$3 seconds=$4
    shift 4
    local status=0
    # The shell's own line about a run that died of a signal goes nowhere: the status says it.
    { TZ=$zone timeout -k 5 "$seconds" "$tool" "$@" </dev/null >"$output.out" 2>"$output.err"; } 2>/dev/null || status=$?
    echo "$status" >"$output.status"
}

# What is in FOLDER: names and permissions.
list_folder() {
    find "$1" -mindepth 1 -printf '%M %P\n' | LC_ALL=C sort
}

# A text as the two runs can be compared: the tools' paths, the folders of the runs and the
# numbers of temporary names made alike.
normalised() {
    sed -e "s|$work/run/base|RUN|g; s|$work/run/current|RUN|g; s|$base_cli|mavrix-cli|g" \
        -e "s|$current_cli|mavrix-cli|g; s|$work|WORK|g" -E -e 's/\.([^/ ]*)\.[0-9]+\.tmp/.\1.TMP/g' "$1"
}

# Adds to the array `found` how files A and B differ, if they do; NORMALISE 1 compares
# them normalised.
compare_file() {
    local what=$1 a=$2 b=$3 normalise=${4:-0}
    if [[ ! -e $a && ! -e $b ]]; then return 0; fi
    if [[ ! -e $a ]]; then found+=("$what: only the current tool writes one"); return 0; fi
    if [[ ! -e $b ]]; then found+=("$what: only the base writes one"); return 0; fi
    if cmp -s "$a" "$b"; then return 0; fi
    if ((normalise)) && cmp -s <(normalised "$a") <(normalised "$b"); then return 0; fi
    local where
    where=$(cmp "$a" "$b" 2>&1 | head -n 1 || true)
    where=${where#*differ: }
    where=${where/#"cmp: EOF on $a after"/the base\'s ends after}
    where=${where/#"cmp: EOF on $b after"/the current one ends after}
    where=${where/#"cmp: EOF on $a which is empty"/the base\'s is empty}
    where=${where/#"cmp: EOF on $b which is empty"/the current one is empty}
    found+=("$what ($where)")
}

# Adds to the array `found` how the runs into A and B differ.
compare_runs() {
    local a=$1 b=$2 base_status current_status
    read -r base_status <"$a.status"
    read -r current_status <"$b.status"
    [[ $base_status == "$current_status" ]] || found+=("status $base_status -> $current_status")
    compare_file stdout "$a.out" "$b.out"
    compare_file stderr "$a.err" "$b.err" 1
}

# Says in `problem` what the status of a run of the current tool says of it, whatever the base did.
check_status() {
    local status
    read -r status <"$1.status"
    problem=""
    if ((status == 124 || status == 137)); then
        problem="timed out after $kRunSeconds s"
    elif ((status > 128)); then
        problem="died of signal $((status - 128))"
    fi
}

# Runs every command on database NAME with both tools under every zone; writes the
# differences to $work/differences/NAME and the troubles of the current tool to
# $work/troubles/NAME.
compare_database() {
    local name=$1 zones=() ids=() lines=() zone side tool index args found problem
    read -r -a zones <<<"$ZONES"
    make_commands "$name"
    if ((memory_mb > 0)); then ulimit -v $((memory_mb * 1024)); fi
    : >"$work/differences/$name"
    : >"$work/troubles/$name"
    for zone in "${zones[@]}"; do
        local zone_label=${zone//[^A-Za-z0-9]/-}
        for side in base current; do
            tool=$base_cli
            if [[ $side == current ]]; then tool=$current_cli; fi
            local folder=$work/run/$side/$zone_label/$name output=$work/out/$side/$zone_label/$name
            mkdir -p "$folder" "$output"
            if [[ -d $work/sets/$name ]]; then cp "$work/sets/$name/"* "$folder/"; else cp "$work/db/$name" "$folder/$name"; fi
            cd "$folder"
            for index in "${!ids[@]}"; do
                local id=${ids[index]}
                IFS=$'\x1f' read -r -a args <<<"${lines[index]}"
                local file=""
                if [[ $id == *to-file ]]; then
                    mkdir out
                    file=${args[-1]}  # the OUT of an export, or a merge's --output
                    local arg
                    for arg in "${args[@]}"; do [[ $arg != --output=* ]] || file=${arg#--output=}; done
                fi
                run_tool "$zone" "$tool" "$output/$id" "$kRunSeconds" "${args[@]}"
                if [[ -n $file ]]; then
                    list_folder out >"$output/$id.folder"
                    if [[ -e $file ]]; then mv "$file" "$output/$id.file"; fi
                    rm -rf out
                fi
                if [[ $side == current ]]; then
                    check_status "$output/$id"
                    if [[ -n $problem ]]; then
                        echo "TZ=$zone $(printf '%q' "$name"): mavrix-cli $(printf '%q ' "${args[@]}")the current" \
                            "tool $problem" >>"$work/troubles/$name"
                    fi
                fi
            done
        done
        for index in "${!ids[@]}"; do
            local id=${ids[index]} a=$work/out/base/$zone_label/$name/${ids[index]}
            local b=$work/out/current/$zone_label/$name/${ids[index]}
            found=()
            compare_runs "$a" "$b"
            if [[ $id == *to-file ]]; then
                compare_file "output file" "$a.file" "$b.file"
                compare_file "files beside it" "$a.folder" "$b.folder" 1
            fi
            if ((${#found[@]})); then
                IFS=$'\x1f' read -r -a args <<<"${lines[index]}"
                local shown joined
                shown=$(printf '%q ' "${args[@]}")
                joined=$(printf '%s; ' "${found[@]}")
                echo "TZ=$zone $(printf '%q' "$name"): mavrix-cli ${shown% }: ${joined%; }" >>"$work/differences/$name"
            fi
        done
    done
    cd "$work"
    if [[ ! -s $work/differences/$name ]]; then rm -rf "$work/run/base/"*"/$name" "$work/run/current/"*"/$name"; fi
}

# Batch exports of all the databases at once in FORMAT, under every zone: one run of each
# tool. Its differences go to $work/differences/~batch-FORMAT.
compare_batch() {
    local format=$1 name="batch-$1" zones=() zone side tool found problem
    read -r -a zones <<<"$ZONES"
    if ((memory_mb > 0)); then ulimit -v $((memory_mb * 1024)); fi
    : >"$work/differences/~$name"
    : >"$work/troubles/~$name"
    for zone in "${zones[@]}"; do
        local zone_label=${zone//[^A-Za-z0-9]/-}
        for side in base current; do
            tool=$base_cli
            if [[ $side == current ]]; then tool=$current_cli; fi
            local folder=$work/run/$side/$zone_label/$name output=$work/out/$side/$zone_label/$name
            mkdir -p "$folder" "$output"
            cd "$folder"
            run_tool "$zone" "$tool" "$output/run" $((kRunSeconds * 10)) export --format="$format" --output-dir=out \
                ../../../../db/*
            if [[ $side == current ]]; then
                check_status "$output/run"
                if [[ -n $problem ]]; then
                    echo "TZ=$zone batch export --format=$format: the current tool $problem" >>"$work/troubles/~$name"
                fi
            fi
        done
        found=()
        compare_runs "$work/out/base/$zone_label/$name/run" "$work/out/current/$zone_label/$name/run"
        local line
        line=$(diff -rq "$work/run/base/$zone_label/$name/out" "$work/run/current/$zone_label/$name/out" 2>&1 |
            sed "s|$work/run/[a-z]*/$zone_label/$name/||g" | head -n 3 | tr '\n' ' ' || true)
        [[ -z $line ]] || found+=("outputs: ${line% }")
        if ((${#found[@]})); then
            local joined
            joined=$(printf '%s; ' "${found[@]}")
            echo "TZ=$zone all databases: mavrix-cli export --format=$format --output-dir=out FILE...: ${joined%; }" \
                >>"$work/differences/~$name"
        fi
    done
    cd "$work"
}
export -f make_commands run_tool list_folder normalised compare_file compare_runs check_status compare_database \
    compare_batch

mkdir -p "$work/differences" "$work/troubles"
databases=$(cd "$work/db" && ls)
database_count=$(wc -l <<<"$databases")
make_commands CorvelDB.pdb
echo "compare-outputs: $database_count databases × ${#ids[@]} commands × ${#kTimeZones[@]} zones," \
    "$merge_set_count merge sets × ${#merge_formats[@]} formats, ${#formats[@]} batch exports;" \
    "$base_rev ($(git -C "$repo" rev-parse --short "$base_commit")) against the working tree, $jobs at once" >&2
{
    # The batches first: each is one long run.
    for format in "${formats[@]}"; do printf 'compare_batch\0%s\0' "$format"; done
    for ((set_index = 0; set_index < merge_set_count; set_index++)); do
        printf 'compare_database\0merge-%s\0' "$set_index"
    done
    while IFS= read -r name; do printf 'compare_database\0%s\0' "$name"; done <<<"$databases"
} >"$work/jobs"
# In a process group of their own, so that an interrupted comparison ends them all.
setsid xargs -0 -n 2 -P "$jobs" bash -c 'set -euo pipefail; "$@"' _ <"$work/jobs" &
workers=$!
status=0
wait "$workers" || status=$?
workers=""
((status == 0)) || die "a comparison failed (xargs status $status)"

difference_count=$(cat "$work/differences/"* | wc -l)
trouble_count=$(cat "$work/troubles/"* | wc -l)
cat "$work/differences/"*
cat "$work/troubles/"* >&2
differing=$(find "$work/differences" -type f -size +0 | wc -l)
summary="$difference_count differences"
((difference_count == 1)) && summary="1 difference"
troubles="no run of the current tool crashed or timed out"
((trouble_count == 0)) || troubles="$trouble_count runs of the current tool crashed or timed out"
echo "compare-outputs: $summary in $differing of $((database_count + merge_set_count + ${#formats[@]})) comparisons" \
    "($database_count databases, $merge_set_count merge sets, ${#formats[@]} batch exports);" \
    "$base_rev against the working tree under ${kTimeZones[*]}; $troubles"
((difference_count == 0))
