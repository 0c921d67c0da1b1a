#!/usr/bin/env bash
# Prints the figures of mavrix-cli against their goals, in one run of a few minutes at
# most: the read calls of one load and the bytes each command reads; the report, every
# export format and the merges as ratios against `cat` doing the same input and output
# (the sqlite ones against `sqlite3 .import` of the csv); the page's size and Chromium's
# load; the batch export of 300 small databases; the peak memory of the report and of
# the merges. Builds nothing.
# Usage: bench/ratio.sh BUILD_DIR     (a build with the benchmarks, such as build/dev)
# Each timed row takes turns between the command and its pair for several rounds, and
# prints the lowest, median and highest ratio of the rounds; the median meets the goal or
# misses it. Exit status 1 when a goal is missed.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$1
for program in mavrix-cli bench/make-bench-database bench/load_bench; do
  if [ ! -x "$build/$program" ]; then
    echo "$0: $build/$program is missing: build with the benchmarks first (make bench)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make-bench-database" "$work/CorvelDB.pdb"
mkdir "$work/backups" "$work/small"
"$build/bench/make-bench-database" --backups=20 "$work/backups"
"$build/bench/make-bench-database" --backups=1000 --records=500 "$work/small"

exec python3 - "$build" "$work" <<'PYTHON'
import glob, json, os, re, resource, shutil, statistics, subprocess, sys, time

build, work = os.path.abspath(sys.argv[1]), sys.argv[2]
cli = os.path.join(build, "mavrix-cli")
# Inputs named from the scratch folder, as a user in the folder of the backups names them:
# the merges' source column, and so their outputs, are the same on every run.
os.chdir(work)
work = ""
database = "CorvelDB.pdb"
ROUNDS = 15
MB = 1000 * 1000
missed = []

def check(name, value, limit, text):
    ok = value <= limit
    if not ok:
        missed.append(name)
    print(f"{name:<18} {text}  {'ok' if ok else 'MISSED'}", flush=True)

def files_in(folder):
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))

def seconds(command, output=os.devnull):
    """Wall time of one run of `command` with standard output sent to `output`."""
    with open(output, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(command, stdout=sink, stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start

def fresh(path):
    """A step that removes `path`, for a command that must build a new file each run."""
    def remove():
        if os.path.exists(path):
            os.remove(path)
    return remove

def rounds(tool, pair, count=ROUNDS):
    """The ratio of `tool` to `pair` in each of `count` rounds that take turns, after one
    run of each that is not counted (the page cache, an output for the pair to read). Each
    side is a list of (command, standard output, step before) whose times add up."""
    def run(side):
        total = 0.0
        for command, output, before in side:
            if before:
                before()
            total += seconds(command, output)
        return total
    run(tool), run(pair)
    times = [(run(tool), run(pair)) for _ in range(count)]
    return [mine / theirs for mine, theirs in times], times

def ratio_row(name, limit, tool, pair, against, detail=""):
    ratios, times = rounds(tool, pair)
    low, median, high = min(ratios), statistics.median(ratios), max(ratios)
    mine = statistics.median(t for t, _ in times) * 1000
    theirs = statistics.median(t for _, t in times) * 1000
    check(name, median, limit, f"{low:.2f} / {median:.2f} / {high:.2f} x {against} ({mine:.1f} ms against "
          f"{theirs:.1f} ms{detail}); goal at most {limit:g} x")

def cat_pair(inputs, outputs):
    """cat reading the inputs, then cat writing a file as large as the outputs together."""
    return [(["cat"] + list(inputs), os.devnull, None), (["cat"] + list(outputs), os.path.join(work, "copy"), None)]

def against_cat(name, limit, command, stdout, inputs, outputs):
    """`command`, its standard output sent to `stdout`, against cat of its inputs and its outputs."""
    tool = [(command, stdout, None)]
    seconds(command, stdout)  # the outputs, for their sizes
    read = sum(os.path.getsize(path) for path in inputs)
    written = sum(os.path.getsize(path) for path in outputs)
    ratio_row(name, limit, tool, cat_pair(inputs, outputs), "cat",
              f": {len(inputs)} file{'s' if len(inputs) > 1 else ''}, {read} bytes in, {written} out")

def against_import(name, limit, command, out, csv):
    """`command` building the sqlite file `out` against the sqlite3 shell importing `csv`
    into a new file, which gives every column as TEXT."""
    imported = os.path.join(work, "imported.sqlite")
    tool = [(command, os.devnull, fresh(out))]
    pair = [(["sqlite3", imported, f".import --csv {csv} records"], os.devnull, fresh(imported))]
    fresh(out)()
    seconds(command)  # the file, for its size
    ratio_row(name, limit, tool, pair, "sqlite3 .import of the csv", f", {os.path.getsize(out)} bytes")

def peak_row(name, limit_mb, command):
    """Peak resident memory of `command`, from GNU time: a small C program, so that the
    memory a forking parent such as this one brings into the child does not count."""
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    peak = int(run.stderr.strip().splitlines()[-1]) * 1024
    check(name, peak, limit_mb * MB, f"{peak / MB:.1f} MB peak; goal under {limit_mb} MB")

def guarded(name, row, *arguments):
    """A row whose command fails is missed, with the reason, and the others still run."""
    try:
        row(name, *arguments)
    except subprocess.CalledProcessError as failure:
        missed.append(name)
        print(f"{name:<18} failed with status {failure.returncode}: {' '.join(failure.cmd[:4])} ...  MISSED", flush=True)

usage = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
export_usage = subprocess.run([cli, "export", "--help"], capture_output=True, text=True).stdout
# The formats of the tool: a line each from --list-formats (name, extensions, what applies
# to it); a tool without it names them in its help, each at the start of a line.
listed = subprocess.run([cli, "--list-formats"], capture_output=True, text=True)
if listed.returncode == 0:
    formats = {line.split("\t")[0]: line.split("\t")[2].split() for line in listed.stdout.splitlines()}
else:
    known = ("legacy", "csv", "json", "ndjson", "html", "sqlite", "sql")
    formats = {name: ["file"] if name == "sqlite" else [] for name in known if f"  {name} " in usage}

# Read calls: counted by the load benchmark, which loads the same bytes.
run = subprocess.run([os.path.join(build, "bench", "load_bench"), "--benchmark_filter=BM_LoadDatabase/utc",
                      "--benchmark_min_time=0", "--benchmark_format=json"],
                     capture_output=True, text=True, check=True)
counters = json.loads(run.stdout)["benchmarks"][0]
size = os.path.getsize(database)
reads, buffer_size = int(counters["read_calls"]), int(counters["buffer_bytes"])
check("read calls", reads, size // buffer_size + 16,
      f"{reads} per load; limit {size} / {buffer_size} + 16 = {size // buffer_size + 16}")

# Bytes read: each command reads the database once, so at most 1.1 times its size (the
# header, the entry list and records 0 and 1 may be read again where they fall outside
# the first buffer). Counted by strace over every read of every descriptor but the
# standard three.
if shutil.which("strace"):
    trace = os.path.join(work, "trace")
    def bytes_read(command):
        subprocess.run(["strace", "-f", "-e", "trace=read,pread64", "-o", trace] + command,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        total = 0
        with open(trace) as lines:
            for line in lines:
                found = re.search(r"\b(?:read|pread64)\((\d+),.*\)\s+=\s+(\d+)", line)
                if found and int(found.group(1)) > 2:
                    total += int(found.group(2))
        return total
    commands = [("report", [cli, "report", database]), ("info", [cli, "info", database]),
                ("check", [cli, "check", database])]
    for name in formats:
        commands.append((name, [cli, "export", "--format=" + name, database, os.path.join(work, "read." + name)]))
    if "merge" in usage:
        commands.append(("merge", [cli, "merge", "-o", os.path.join(work, "read-merge.csv"), database]))
    for name, command in commands:
        for path in glob.glob(os.path.join(work, "read.*")):
            os.remove(path)
        read = bytes_read(command)
        check(f"{name} reads", read / size, 1.1, f"{read} bytes, {read / size:.2f} x the file; limit 1.1")

print(f"Timed rows: lowest / median / highest of {ROUNDS} rounds; the median against the goal.", flush=True)
report = os.path.join(work, "report.txt")
guarded("report", against_cat, 2.0, [cli, "report", database], report, [database], [report])
guarded("report memory", peak_row, 16, [cli, "report", database])

# Each format, to standard output sent into a file as the report's is. (An export to a
# named file adds the rename over the old one, which ext4 follows by writing the new
# file's blocks out: the price of never leaving an empty file after a crash.)
goals = {"legacy": 2.0, "csv": 2.0, "json": 2.0, "ndjson": 2.0, "sql": 2.0, "html": 2.5}
for name, limit in goals.items():
    if name in formats:
        out = os.path.join(work, "out." + name)
        guarded(name, against_cat, limit, [cli, "export", "--format=" + name, database, "-"], out, [database], [out])

if "html" in formats:
    page_file = os.path.join(work, "out.html")
    page = os.path.getsize(page_file)
    check("html size", page, 3 * MB, f"{page / MB:.2f} MB page; goal at most 3 MB")
    # Headless Chromium loading and laying out the page, its start included; beside it, the
    # same start on an empty page, taking turns.
    browser = shutil.which("chromium")
    if browser:
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start as root without it
        empty = os.path.join(work, "empty.html")
        with open(empty, "w") as text:
            text.write("<!DOCTYPE html><title>empty</title>\n")
        page_file, empty = os.path.abspath(page_file), os.path.abspath(empty)
        loads, starts = [], []
        for run in range(3):
            for path, times in ((page_file, loads), (empty, starts)):
                profile = os.path.abspath(f"profile-{run}-{len(times)}-{os.path.basename(path)}")
                times.append(seconds([browser] + flags + [f"--user-data-dir={profile}", "--dump-dom", "file://" + path]))
        check("html load", statistics.median(loads), 1.0,
              f"{min(loads):.2f} / {statistics.median(loads):.2f} / {max(loads):.2f} s in headless Chromium "
              f"(an empty page: {statistics.median(starts):.2f} s); goal under 1 s")

# The sqlite format against what a user does without it: the csv imported by the sqlite3
# shell. Both build a new file each run.
have_sqlite3 = shutil.which("sqlite3") is not None
if "sqlite" in formats and have_sqlite3:
    csv = os.path.join(work, "out.csv")
    subprocess.run([cli, "export", "--format=csv", database, csv], check=True)
    out = os.path.join(work, "out.sqlite")
    guarded("sqlite", against_import, 0.65, [cli, "export", "--format=sqlite", database, out], out, csv)

if "merge" in usage:
    backups = files_in(os.path.join(work, "backups"))
    merged = os.path.join(work, "merged.csv")
    merge = [cli, "merge", "-o", "-"] + backups
    guarded("merge 20", against_cat, 3.0, merge, merged, backups, [merged])
    guarded("merge 20 memory", peak_row, 16, merge)
    if "sqlite" in formats and have_sqlite3:
        out = os.path.join(work, "merged.sqlite")
        guarded("merge 20 sqlite", against_import, 1.0, [cli, "merge", "--format=sqlite", "-o", out] + backups,
                out, merged)

    small = files_in(os.path.join(work, "small"))
    merged = os.path.join(work, "merged-small.csv")
    merge = [cli, "merge", "-o", "-"] + small
    guarded("merge 1000", against_cat, 2.0, merge, merged, small, [merged])
    guarded("merge 1000 memory", peak_row, 32, merge)
    # Any number of backups: the merge of 1000 with far fewer open files allowed.
    few = 64
    def few_files():
        resource.setrlimit(resource.RLIMIT_NOFILE, (few, few))
    merge_status = subprocess.run(merge, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  preexec_fn=few_files).returncode
    check("merge 1000 files", merge_status, 0,
          f"status {merge_status} with at most {few} open files; goal 0, every backup merged")

# The batch export of 300 small databases into a folder, with the machine's cores.
if "--output-dir" in export_usage:
    inputs = files_in(os.path.join(work, "small"))[:300]
    folder = os.path.join(work, "batch")
    cores = os.cpu_count()
    jobs = [f"--jobs={cores}"] if "--jobs" in export_usage else []
    batch = [cli, "export", f"--output-dir={folder}"] + jobs + inputs
    seconds(batch)
    outputs = files_in(folder)
    read = sum(os.path.getsize(path) for path in inputs)
    written = sum(os.path.getsize(path) for path in outputs)
    how = f"--jobs={cores}" if jobs else f"no --jobs in this build: one core of {cores}"
    guarded("batch 300", ratio_row, 2.0, [(batch, os.devnull, None)],
            cat_pair(inputs, outputs), "cat", f": {how}, {read} bytes in, {written} out")

sys.exit(1 if missed else 0)
PYTHON
