#!/usr/bin/env python3
"""Runs the benchmark suite: Tavrin's tavrin-run against Lua 5.4 and Python 3.

Builds tavrin-run in release mode, checks that the three programs of every workload print
the same checksum, runs each program several times (alternating the languages) and prints a
Markdown table of median seconds, the ratios ours/Lua and ours/Python with their geometric
means, and peak memory. When tavrin-run cannot be built (no such target yet) it says so in
one line and tables Lua against Python, with "n/a" in the ours columns.

Times are CPU seconds (user + system) of the child process by default, which stay steady
when other work shares the machine; --wall measures elapsed time instead. Peak memory is
the program's maximum resident set size as GNU time (/usr/bin/time -f %M) reports it: the
kernel's figure for a process forked from this driver would include the driver's own pages.
"""

import argparse
import math
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH_DIR)
BUILD_DIR = os.path.join(ROOT, "build", "release")
sys.path.insert(0, os.path.join(BENCH_DIR, "compile"))
sys.dont_write_bytecode = True  # keep bench/compile free of __pycache__
import generate  # noqa: E402  (bench/compile/generate.py)
sys.path.insert(0, os.path.join(BENCH_DIR, "csv"))
import csv_table  # noqa: E402  (bench/csv/csv_table.py)
sys.path.insert(0, os.path.join(BENCH_DIR, "xlsx"))
import xlsx_workload  # noqa: E402  (bench/xlsx/xlsx_workload.py)

WORKLOADS = ["fib", "loops", "sieve", "strings", "mandelbrot", "records", "quicksort",
             "calls", "variants", "deep", "doubling"]
COMPILE = "compile"
# Workloads of the product's libraries (C++ drivers against Python only): their ratios stay out
# of the engine's geometric means.
LIBRARY_WORKLOADS = [csv_table.NAME, xlsx_workload.NAME]
LANGUAGES = ["ours", "lua", "python"]
LANGUAGE_TITLES = {"ours": "ours", "lua": "Lua", "python": "Python"}
DEFAULT_RUNS = 5
RUN_TIMEOUT_SECONDS = 300
LUA = "lua5.4"
LUAC = "luac5.4"
GNU_TIME = "/usr/bin/time"


def log(text):
    print(text, file=sys.stderr, flush=True)


# --- running one program ----------------------------------------------------------------

class Sample:
    """One finished run of one program."""

    def __init__(self, returncode, wall, cpu, peak_kb, output, errors, timed_out):
        self.returncode = returncode
        self.wall = wall
        self.cpu = cpu
        self.peak_kb = peak_kb
        self.output = output
        self.errors = errors
        self.timed_out = timed_out

    @property
    def ok(self):
        return self.returncode == 0 and not self.timed_out

    def failure_text(self):
        if self.timed_out:
            return f"timed out after {RUN_TIMEOUT_SECONDS} s"
        tail = "\n".join(self.errors.strip().splitlines()[-8:])
        return f"exit status {self.returncode}" + (f":\n{tail}" if tail else "")


def run_program(command, cwd=None):
    """Runs command to its end under GNU time. CPU time comes from the kernel's accounting
    of the finished child (wait4 counts the program that GNU time waited for), peak memory
    from GNU time."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode="r") as peak:
        start = time.perf_counter()
        proc = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", peak.name] + command,
                                stdout=out, stderr=err, stdin=subprocess.DEVNULL, cwd=cwd,
                                start_new_session=True)
        timed_out = threading.Event()

        def kill_on_timeout():
            # GNU time and the program it runs form their own process group.
            timed_out.set()
            os.killpg(proc.pid, signal.SIGKILL)

        timer = threading.Timer(RUN_TIMEOUT_SECONDS, kill_on_timeout)
        timer.start()
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return Sample(proc.returncode, wall, usage.ru_utime + usage.ru_stime,
                      peak_kilobytes(peak.read()), out.read().decode("utf-8", "replace"),
                      err.read().decode("utf-8", "replace"), timed_out.is_set())


def peak_kilobytes(time_report):
    """The last line of GNU time's report holds %M; lines before it tell of a signal."""
    lines = time_report.strip().splitlines()
    return int(lines[-1]) if lines and lines[-1].isdigit() else 0


def normalised_output(text):
    """The printed checksum: the program's output lines without trailing blanks."""
    return "\n".join(line.rstrip() for line in text.strip().splitlines())


# --- the programs -------------------------------------------------------------------------

def workload_command(language, name, tavrin_run):
    base = os.path.join(BENCH_DIR, name, name)
    if language == "ours":
        return [tavrin_run, "--show-output", base + ".kvps"]
    if language == "lua":
        return [LUA, base + ".lua"]
    return [sys.executable, base + ".py"]


def compile_command(language, sources, tavrin_run):
    if language == "ours":
        return [tavrin_run, "--compile-only", sources["kvps"]]
    if language == "lua":
        return [LUAC, "-p", sources["lua"]]
    return [sys.executable, "-m", "py_compile", sources["py"]]


class Benchmark:
    """One row of the table: a workload and the commands that run it in each language."""

    def __init__(self, name, commands, has_checksum, cwd=None):
        self.name = name
        self.commands = commands          # language -> argv
        self.has_checksum = has_checksum  # compile runs only need to succeed
        self.cwd = cwd
        self.expected = {}                # language -> output of the checking run
        self.samples = {language: [] for language in commands}
        self.failed = {}                  # language -> reason
        self.mismatch = False


def make_benchmarks(names, tavrin_run, scratch_dir, build):
    languages = [lang for lang in LANGUAGES if lang != "ours" or tavrin_run]
    benchmarks = []
    for name in names:
        if name == csv_table.NAME:
            commands = csv_table.commands(ROOT, BUILD_DIR, scratch_dir, skip_build=not build)
            benchmarks.append(Benchmark(name, commands, has_checksum=True))
        elif name == xlsx_workload.NAME:
            commands = xlsx_workload.commands(ROOT, BUILD_DIR, scratch_dir, skip_build=not build)
            benchmarks.append(Benchmark(name, commands, has_checksum=True))
        elif name == COMPILE:
            sources = generate.write_sources(scratch_dir)
            commands = {lang: compile_command(lang, sources, tavrin_run) for lang in languages}
            benchmarks.append(Benchmark(name, commands, has_checksum=False, cwd=scratch_dir))
        else:
            commands = {lang: workload_command(lang, name, tavrin_run) for lang in languages}
            benchmarks.append(Benchmark(name, commands, has_checksum=True))
    return benchmarks


# --- build ------------------------------------------------------------------------------

def find_executable(directory, name):
    for dirpath, dirnames, filenames in os.walk(directory):
        dirnames[:] = [d for d in dirnames if d != "CMakeFiles"]
        if name in filenames:
            path = os.path.join(dirpath, name)
            if os.access(path, os.X_OK):
                return path
    return None


def build_tavrin_run(skip_build):
    """Returns (path of tavrin-run or None, reason when None). Exits on a broken build."""
    if not skip_build:
        configure = ["cmake", "-S", ROOT, "-B", BUILD_DIR, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DTAVRIN_TESTS=OFF"]
        build = ["cmake", "--build", BUILD_DIR, "--target", "tavrin-run", "-j", "2"]
        log("building tavrin-run (release) ...")
        result = subprocess.run(configure, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("bench: configuring the release build failed:\n"
                     + tail_of(result.stdout + result.stderr))
        result = subprocess.run(build, capture_output=True, text=True)
        if result.returncode != 0:
            text = result.stdout + result.stderr
            if re.search(r"unknown target '?tavrin-run", text):
                return None, "the build has no target tavrin-run yet"
            sys.exit("bench: building tavrin-run failed:\n" + tail_of(text))
    path = find_executable(BUILD_DIR, "tavrin-run")
    if path is None:
        return None, f"no tavrin-run executable under {display_path(BUILD_DIR)}"
    return path, None


def display_path(path):
    inside = os.path.commonpath([path, ROOT]) == ROOT
    return os.path.relpath(path, ROOT) if inside else path


def tail_of(text, lines=20):
    return "\n".join(text.strip().splitlines()[-lines:])


# --- checking and timing ----------------------------------------------------------------

def check(benchmark, keep_as_sample):
    """Runs every language once and compares the printed checksums. Lua and Python are the
    reference: when they agree, a language that prints something else has failed; when
    they disagree, the workload itself is wrong and is not timed."""
    for language, command in benchmark.commands.items():
        log(f"checking {benchmark.name} ({LANGUAGE_TITLES[language]}) ...")
        sample = run_program(command, benchmark.cwd)
        if not sample.ok:
            benchmark.failed[language] = sample.failure_text()
            continue
        benchmark.expected[language] = normalised_output(sample.output)
        if keep_as_sample:
            benchmark.samples[language].append(sample)
    if not benchmark.has_checksum:
        return
    references = {benchmark.expected[lang] for lang in ("lua", "python")
                  if lang in benchmark.expected}
    if len(references) > 1:
        benchmark.mismatch = True
    elif "ours" in benchmark.expected:
        if not references:
            benchmark.failed["ours"] = "nothing to compare with: Lua and Python failed"
        elif benchmark.expected["ours"] not in references:
            benchmark.failed["ours"] = (f"printed {benchmark.expected['ours']!r} where the "
                                        f"others print {references.pop()!r}")


def rotated(items, by):
    by %= len(items)
    return items[by:] + items[:by]


def time_runs(benchmarks, runs):
    """Runs every program `runs` times; the language order rotates between rounds."""
    for round_no in range(runs):
        for index, benchmark in enumerate(benchmarks):
            if benchmark.mismatch:
                continue
            languages = [lang for lang in benchmark.commands if lang not in benchmark.failed]
            for language in rotated(languages, round_no + index):
                log(f"run {round_no + 1}/{runs}: {benchmark.name} "
                    f"({LANGUAGE_TITLES[language]}) ...")
                sample = run_program(benchmark.commands[language], benchmark.cwd)
                if not sample.ok:
                    benchmark.failed[language] = sample.failure_text()
                elif (benchmark.has_checksum and
                      normalised_output(sample.output) != benchmark.expected[language]):
                    benchmark.failed[language] = "printed a different checksum than before"
                else:
                    benchmark.samples[language].append(sample)


# --- the table --------------------------------------------------------------------------

class Row:
    def __init__(self, benchmark, use_wall):
        self.name = benchmark.name
        self.seconds = {}
        self.peak_mb = {}
        self.failed = set(benchmark.commands) if benchmark.mismatch else set(benchmark.failed)
        for language, samples in benchmark.samples.items():
            if samples and language not in self.failed:
                values = [s.wall if use_wall else s.cpu for s in samples]
                self.seconds[language] = statistics.median(values)
                self.peak_mb[language] = max(s.peak_kb for s in samples) / 1024.0

    def ratio(self, language):
        ours, other = self.seconds.get("ours"), self.seconds.get(language)
        if ours is None or not other:
            return None
        return ours / other


def geometric_mean(values):
    values = [v for v in values if v is not None and v > 0]
    if not values:
        return None
    return math.exp(sum(math.log(v) for v in values) / len(values))


def cell(value, fmt, failed=False):
    if failed:
        return "failed"
    return "n/a" if value is None else format(value, fmt)


def table(rows, use_wall):
    unit = "wall s" if use_wall else "CPU s"
    header = ["workload", f"ours {unit}", f"Lua {unit}", f"Python {unit}", "ours/Lua",
              "ours/Python", "ours MB", "Lua MB", "Python MB"]
    lines = ["| " + " | ".join(header) + " |",
             "|" + "|".join(["---"] + ["---:"] * (len(header) - 1)) + "|"]
    for row in rows:
        values = [row.name]
        values += [cell(row.seconds.get(lang), ".3f", lang in row.failed) for lang in LANGUAGES]
        values += [cell(row.ratio("lua"), ".2f"), cell(row.ratio("python"), ".2f")]
        values += [cell(row.peak_mb.get(lang), ".1f", lang in row.failed) for lang in LANGUAGES]
        lines.append("| " + " | ".join(values) + " |")
    engine_rows = [r for r in rows if r.name not in LIBRARY_WORKLOADS]
    means = ["geometric mean", "", "", "",
             cell(geometric_mean([r.ratio("lua") for r in engine_rows]), ".2f"),
             cell(geometric_mean([r.ratio("python") for r in engine_rows]), ".2f"), "", "", ""]
    lines.append("| " + " | ".join(means) + " |")
    return "\n".join(lines)


def report_problems(benchmarks):
    problems = 0
    for benchmark in benchmarks:
        if benchmark.mismatch:
            problems += 1
            print(f"\n{benchmark.name}: Lua and Python print different checksums")
            for language, output in benchmark.expected.items():
                print(f"  {LANGUAGE_TITLES[language]}: {output}")
        for language, reason in benchmark.failed.items():
            problems += 1
            print(f"\n{benchmark.name} ({LANGUAGE_TITLES[language]}) failed: {reason}")
    return problems


# --- machine facts ----------------------------------------------------------------------

def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def lua_version():
    result = subprocess.run([LUA, "-v"], capture_output=True, text=True)
    return (result.stdout + result.stderr).strip().split("  ")[0]


def machine_facts():
    return [f"machine: nproc {len(os.sched_getaffinity(0))}, {cpu_model()}",
            f"python: Python {platform.python_version()} ({sys.executable})",
            f"lua: {lua_version()}"]


# --- main -------------------------------------------------------------------------------

def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="Benchmarks tavrin-run against Lua 5.4 and Python 3.")
    parser.add_argument("--runs", type=int, default=DEFAULT_RUNS,
                        help="timed runs of every program (default %(default)s)")
    parser.add_argument("--only", action="append", metavar="NAME",
                        help="run only this workload (may be repeated or comma-separated); "
                             "names: " + ", ".join(WORKLOADS + [COMPILE] + LIBRARY_WORKLOADS))
    parser.add_argument("--quick", action="store_true",
                        help="run every program once: the checking run is the only sample")
    parser.add_argument("--wall", action="store_true",
                        help="measure elapsed time instead of CPU time")
    parser.add_argument("--no-build", action="store_true",
                        help="do not build; use tavrin-run from build/release if it is there")
    parser.add_argument("--no-setup", action="store_true",
                        help="do not run scripts/setup.sh and bench/setup.sh first")
    parser.add_argument("--tavrin-run", metavar="PATH",
                        help="measure this tavrin-run executable instead of building one")
    args = parser.parse_args(argv)
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    names = WORKLOADS + [COMPILE] + LIBRARY_WORKLOADS
    if args.only:
        wanted = [n.strip() for item in args.only for n in item.split(",") if n.strip()]
        unknown = [n for n in wanted if n not in names]
        if unknown:
            parser.error("unknown workload: " + ", ".join(unknown))
        names = [n for n in names if n in wanted]
    args.names = names
    return args


def run_setup(with_build_packages):
    """Installs what is missing (both scripts only check when everything is there)."""
    scripts = [os.path.join(ROOT, "scripts", "setup.sh")] if with_build_packages else []
    scripts.append(os.path.join(BENCH_DIR, "setup.sh"))
    for script in scripts:
        if subprocess.run(["bash", script]).returncode != 0:
            sys.exit(f"bench: {display_path(script)} failed")


def require_tools():
    missing = [tool for tool in (LUA, LUAC, GNU_TIME) if shutil.which(tool) is None]
    if missing:
        sys.exit(f"bench: {', '.join(missing)} not found; run bench/setup.sh first")


def main(argv):
    args = parse_arguments(argv)
    if not args.no_setup:
        run_setup(with_build_packages=not (args.no_build or args.tavrin_run))
    require_tools()
    if args.tavrin_run:
        tavrin_run, reason = os.path.abspath(args.tavrin_run), None
    else:
        tavrin_run, reason = build_tavrin_run(args.no_build)
    facts = machine_facts()
    if tavrin_run is None:
        facts.append(f"tavrin-run: not available ({reason}); the ours columns show n/a")
    else:
        facts.append(f"tavrin-run: {display_path(tavrin_run)}")
    with tempfile.TemporaryDirectory(prefix="tavrin-bench-") as scratch:
        benchmarks = make_benchmarks(args.names, tavrin_run, scratch, build=not args.no_build)
        for benchmark in benchmarks:
            check(benchmark, keep_as_sample=args.quick)
        if not args.quick:
            time_runs(benchmarks, args.runs)
    runs = 1 if args.quick else args.runs
    print("\n".join(facts))
    print(f"runs per program: {runs} ({'quick: the checking run' if args.quick else 'after one checking run'}); "
          f"times are medians of {'elapsed' if args.wall else 'CPU (user + system)'} seconds\n")
    print(table([Row(b, args.wall) for b in benchmarks], args.wall))
    problems = report_problems(benchmarks)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
