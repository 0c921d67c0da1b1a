#!/usr/bin/env bash
# Prints the load's figures against their targets, in one run: the read calls of one load,
# the peak memory of `mavrix-cli report`, and its time against cat doing the same input
# and output (and the same for `mavrix-cli export` and each of its formats where the tool
# has them). Builds nothing.
# Usage: bench/ratio.sh BUILD_DIR     (a build with the benchmarks, such as build/dev)
# Exit status 1 when a target is missed.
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
mkdir "$work/backups"
"$build/bench/make-bench-database" --backups=20 "$work/backups"

exec python3 - "$build" "$work" <<'PYTHON'
import glob, json, os, re, shutil, subprocess, sys, time

build, work = sys.argv[1], sys.argv[2]
cli = os.path.join(build, "mavrix-cli")
database = os.path.join(work, "CorvelDB.pdb")
RUNS = 15
missed = []

def check(name, value, limit, text):
    ok = value <= limit
    if not ok:
        missed.append(name)
    print(f"{name:<16} {text}  {'ok' if ok else 'MISSED'}")

def seconds(command, output):
    """Wall time of one run of `command` with standard output sent to `output`."""
    with open(output, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(command, stdout=sink, stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start

def peak_kib(command):
    """Peak resident memory of `command`, from GNU time: a small C program, so that the
    memory a forking parent such as this one brings into the child does not count."""
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    return int(run.stderr.strip().splitlines()[-1])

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
# standard three; the page reads the file twice (its first walk finds the days).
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
    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
    commands = [("report", [cli, "report", database]), ("info", [cli, "info", database]),
                ("check", [cli, "check", database])]
    for name in ("legacy", "csv", "json", "ndjson", "sql", "sqlite"):
        if f"  {name} " in help_text:
            commands.append((name, [cli, "export", "--format=" + name, database, os.path.join(work, "read." + name)]))
    if "merge" in help_text:
        commands.append(("merge", [cli, "merge", "-o", os.path.join(work, "read-merge.csv"), database]))
    for name, command in commands:
        for path in glob.glob(os.path.join(work, "read.*")):
            os.remove(path)
        read = bytes_read(command)
        check(f"{name} reads", read / size, 1.1, f"{read} bytes, {read / size:.2f} x the file; limit 1.1")
    if "  html " in help_text:
        read = bytes_read([cli, "export", "--format=html", database, os.path.join(work, "read.html")])
        print(f"{'html reads':<16} {read} bytes, {read / size:.2f} x the file (two walks)")

report = os.path.join(work, "report.txt")
kib = peak_kib([cli, "report", database])
check("report memory", kib, 16 * 1024, f"{kib / 1024:.1f} MiB peak; limit 16 MiB")

def against_cat(name, command, output_file, stdout, inputs=(database,)):
    """`command`, with its standard output sent to `stdout`, against cat reading the
    inputs plus cat writing a file as large as `output_file`, the tool's output. The runs
    take turns, so that both sides see the same load on the machine; the best run of each
    counts."""
    copy = os.path.join(work, "copy")
    tool = cat_in = cat_out = float("inf")
    for _ in range(RUNS):
        tool = min(tool, seconds(command, stdout))
        cat_in = min(cat_in, seconds(["cat"] + list(inputs), os.devnull))
        cat_out = min(cat_out, seconds(["cat", output_file], copy))
    cat = cat_in + cat_out
    ratio = tool / cat
    read = sum(os.path.getsize(path) for path in inputs)
    check(name, ratio, 4.0, f"{ratio:.2f} x cat ({tool * 1000:.1f} ms against {cat * 1000:.1f} ms: "
          f"{read} bytes in, {os.path.getsize(output_file)} out); limit 4")

against_cat("report time", [cli, "report", database], report, report)

usage = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
# The formats of the tool: a line each from --list-formats (name, extensions, what applies
# to it); a tool without it names them in its help, each at the start of a line.
listed = subprocess.run([cli, "--list-formats"], capture_output=True, text=True)
if listed.returncode == 0:
    formats = {line.split("\t")[0]: line.split("\t")[2].split() for line in listed.stdout.splitlines()}
else:
    known = ("legacy", "csv", "json", "ndjson", "html", "sqlite", "sql")
    formats = {name: ["file"] if name == "sqlite" else [] for name in known if f"  {name} " in usage}
if "export" in usage:
    csv = os.path.join(work, "out.csv")
    legacy = ["--format=legacy"] if "legacy" in formats else []  # the handheld's CSV, to a file
    against_cat("export time", [cli, "export"] + legacy + [database, csv], csv, os.devnull)
# Each format of the tool, to standard output sent into a file as the report's is, against
# cat of the input plus an output of the same size. (An export to a named file adds the
# rename over the old one, which ext4 follows by writing the new file's blocks out, some
# 10 ms for 6 MB: the price of never leaving an empty file after a crash.)
for name, words in formats.items():
    if name != "legacy" and "file" not in words:
        out = os.path.join(work, "out." + name)
        against_cat(f"{name} time", [cli, "export", "--format=" + name, database, "-"], out, out)

# The sqlite format against what a user does without it: the csv imported by the sqlite3
# shell, which gives every column as TEXT. Both build a new file each run.
if "sqlite" in formats and shutil.which("sqlite3"):
    csv = os.path.join(work, "out.csv")
    subprocess.run([cli, "export", "--format=csv", database, csv], check=True)
    out = os.path.join(work, "out.sqlite")
    imported = os.path.join(work, "imported.sqlite")
    def fresh(path, command):
        if os.path.exists(path):
            os.remove(path)
        return seconds(command, os.devnull)
    tool = sqlite = float("inf")
    for _ in range(RUNS):
        tool = min(tool, fresh(out, [cli, "export", "--format=sqlite", database, out]))
        sqlite = min(sqlite, fresh(imported, ["sqlite3", imported, f".import --csv {csv} records"]))
    ratio = tool / sqlite
    check("sqlite time", ratio, 1.0, f"{ratio:.2f} x sqlite3 .import of the csv ({tool * 1000:.1f} ms against "
          f"{sqlite * 1000:.1f} ms, {os.path.getsize(out)} bytes); limit 1")

# Twenty overlapping backups merged into one timeline, as csv to standard output.
if "merge" in usage:
    folder = os.path.join(work, "backups")
    backups = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    merged = os.path.join(work, "merged.csv")
    merge = [cli, "merge", "-o", "-"] + backups
    seconds(merge, merged)
    against_cat("merge time", merge, merged, merged, backups)
    kib = peak_kib(merge)
    check("merge memory", kib, 64 * 1024, f"{kib / 1024:.1f} MiB peak; limit 64 MiB")

if "html" in formats:
    page_file = os.path.join(work, "out.html")
    page = os.path.getsize(page_file)
    check("html size", page, 3 * 1000 * 1000, f"{page / 1e6:.2f} MB page; limit 3 MB")
    # How long headless Chromium takes to load and lay out the page, best of three.
    browser = shutil.which("chromium")
    if browser:
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start as root without it
        render = float("inf")
        for run in range(3):
            command = [browser] + flags + [f"--user-data-dir={work}/profile{run}", "--dump-dom", "file://" + page_file]
            start = time.perf_counter()
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            render = min(render, time.perf_counter() - start)
        check("html render", render, 5.0, f"{render:.2f} s in headless chromium; limit 5 s")

sys.exit(1 if missed else 0)
PYTHON
