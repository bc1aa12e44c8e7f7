#!/usr/bin/env python3
"""Times tamrisk-report against the reference walk, gdu, ncdu and du on one folder tree.

All tools run on the same tree with a warm cache: one untimed warm-up run of each, then
--runs timed rounds; a round runs every tool once, in a rotating order so that no tool always
follows the same neighbour. Each run is timed from spawn to reap, CPU time comes from wait4.
tamrisk-report's totals are checked against the reference walk's on every run.

Peak RSS cannot come from this process's wait4: Linux carries the spawning process's high-water
mark across exec, so every child would show at least this Python's own RSS. It is taken from
GNU time (Debian package time) around the warm-up run and one more run after the timed rounds;
without it, the wait4 figure is shown, marked as a floor.

Exit status: 0 when everything ran and all totals agree, 1 on a totals mismatch or a failed or
missing tamrisk-report, 2 on bad arguments or a tree that cannot be made.
See bench/README.md, "Scan".
"""

import argparse
import atexit
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
# The reference walk lives beside the project: ../shared/tools/walk-limit.
WALK_LIMIT = REPO.parent / "shared" / "tools" / "walk-limit"

# Generator options per preset. small, 100k and 1m are named after their file count: small about
# 25,000 files in 2,000 folders, 100k about 100,000 in 10,000, 1m about 1,000,000 in 100,000 (the
# tree the first targets in README.md are set for). The rest are the shapes where folders are many
# or the tree is odd: folders-N has N folders with one file each (the same shape at every size, for
# the linear-growth table), files-10m about 10,000,000 files in 1,000,000 folders, deep a tree of
# long chains 1,000 levels deep, flat-1m one folder of 1,000,000 files.
PRESETS = {
    "small": ["--folders=2000", "--files=10", "--flat=5000"],
    "100k": ["--folders=10000", "--files=9.5", "--flat=5000"],
    "1m": ["--folders=100000", "--files=9.5", "--flat=50000"],
    "folders-10k": ["--folders=10000", "--files=1", "--spread=0"],
    "folders-100k": ["--folders=100000", "--files=1", "--spread=0"],
    "folders-1m": ["--folders=1000000", "--files=1", "--spread=0"],
    "folders-10m": ["--folders=10000000", "--files=1", "--spread=0"],
    "files-10m": ["--folders=1000000", "--files=9.5", "--flat=500000"],
    "deep": ["--folders=100000", "--files=1", "--deep-share=1", "--max-depth=1000"],
    "flat-1m": ["--folders=2", "--files=0", "--flat=1000000"],
}

# The totals that must agree, as (tamrisk-report key, walk-limit key, what the report's figure
# lacks). walk-limit's summary line counts what the scan counts: every non-folder entry as a file
# (symlinks and each hard link name included), and file sizes only; its per-folder records (-o)
# add the folders' own sizes, which the summary's bytes and rounded do not. Its dirs include the
# root, while the report's folders are the sub-folders below the root, as the program shows them.
REPORT_VS_WALK = [
    ("files", "files", 0),
    ("folders", "dirs", 1),
    ("bytes", "bytes", 0),
    ("allocated", "rounded", 0),
    ("cluster", "cluster", 0),
]
# The same for the generator's own account of what it wrote.
GEN_VS_WALK = [
    ("files", "files"),
    ("folders", "dirs"),
    ("bytes", "bytes"),
    ("rounded", "rounded"),
    ("cluster", "cluster"),
]

MIB = 1024 * 1024
GNU_TIME = Path("/usr/bin/time")
RSS_TARGET_MIB = 30
RSS_TARGET_FOLDERS = 100_000


def parse_pairs(text):
    """The key=value pairs of the last line that has any; values as int when they are one."""
    for line in reversed(text.splitlines()):
        pairs = {}
        for word in line.split():
            key, sep, value = word.partition("=")
            if not sep:
                continue
            try:
                pairs[key] = int(value)
            except ValueError:
                try:
                    pairs[key] = float(value)
                except ValueError:
                    pairs[key] = value
        if pairs:
            return pairs
    return {}


class Tool:
    def __init__(self, key, label, argv, parse=False):
        self.key = key
        self.label = label
        self.argv = argv
        self.parse = parse  # whether its output holds totals to check
        self.runs = []  # (wall s, CPU s)
        self.rss = []  # peak RSS of the measured runs, bytes
        self.totals = []  # parsed output of each timed run, when parse
        self.rss_floor = False  # the RSS is this script's own high-water mark at least
        self.failure = None


def run_once(argv, measure_rss):
    """Runs argv to its end; returns (wall s, CPU s, peak RSS bytes or None, RSS is only a
    floor, exit code, stdout, stderr). With measure_rss the run goes through GNU time, which
    adds a fork and an exec to the wall time; timed runs therefore do without it."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        with tempfile.NamedTemporaryFile(mode="r") as rss_file:
            wrapped = measure_rss and GNU_TIME.is_file()
            full = [str(GNU_TIME), "-f", "%M", "-o", rss_file.name, *argv] if wrapped else argv
            start = time.perf_counter()
            proc = subprocess.Popen(full, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.perf_counter() - start
            proc.returncode = os.waitstatus_to_exitcode(status)
            rss, floor = None, False
            if wrapped:
                lines = rss_file.read().split()
                if lines and lines[-1].isdigit():
                    rss = int(lines[-1]) * 1024
            elif measure_rss:
                rss, floor = usage.ru_maxrss * 1024, True
        out.seek(0)
        err.seek(0)
        return (
            wall,
            usage.ru_utime + usage.ru_stime,
            rss,
            floor,
            proc.returncode,
            out.read().decode(errors="replace"),
            err.read().decode(errors="replace"),
        )


def run_tool(tool, timed):
    """One run of tool: timed ones add a wall and CPU time, untimed ones a peak RSS."""
    wall, cpu, rss, floor, code, out, err = run_once(tool.argv, measure_rss=not timed)
    if code != 0:
        detail = err.strip().splitlines()[:5]
        tool.failure = f"exit status {code}: " + " | ".join(detail)
        return
    if tool.parse:
        totals = parse_pairs(out)
        if not totals:
            tool.failure = "no key=value totals in its output: " + out.strip()[:200]
            return
        tool.totals.append(totals)
    if timed:
        tool.runs.append((wall, cpu))
    elif rss is not None:
        tool.rss.append(rss)
        tool.rss_floor = floor


def describe_machine(tree, cores):
    cpu = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    fstype = "?"
    try:
        fstype = subprocess.run(
            ["stat", "-f", "-c", "%T", str(tree)], capture_output=True, text=True, check=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    mem = "?"
    try:
        for line in Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal:"):
                mem = f"{int(line.split()[1]) // (1024 * 1024)} GiB"
    except (OSError, ValueError):
        pass
    return {
        "cores": cores,
        "cpu": cpu,
        "memory": mem,
        "kernel": platform.release(),
        "filesystem": fstype,
    }


def find_gen_tree(args):
    if args.gen_tree:
        return Path(args.gen_tree)
    candidates = [
        Path(args.report).resolve().parent.parent / "bench" / "tamrisk-gen-tree",
        REPO / "build" / "release" / "bench" / "tamrisk-gen-tree",
    ]
    for c in candidates:
        if c.is_file():
            return c
    return candidates[0]


def generate(args, preset):
    """Makes a tree in a fresh temporary folder; returns (tree, temp folder, generator totals)."""
    gen = find_gen_tree(args)
    if not gen.is_file():
        sys.exit(f"scan_bench: no tree generator at {gen}; build tamrisk-gen-tree or give "
                 "--gen-tree")
    base = Path(args.tmpdir).resolve()
    if base == REPO or REPO in base.parents:
        sys.exit(f"scan_bench: {base} is inside the repository; generated trees stay out of it")
    tmp = Path(tempfile.mkdtemp(prefix="tamrisk-scan-bench-", dir=base))
    tree = tmp / "tree"
    argv = [str(gen), f"--seed={args.seed}", *PRESETS[preset], str(tree)]
    print(f"generating: {' '.join(argv)}", file=sys.stderr)
    try:
        result = subprocess.run(argv, capture_output=True, text=True, errors="replace")
    except BaseException:  # an interrupt included: leave no half-written tree behind
        subprocess.run(["rm", "-rf", "--one-file-system", str(tmp)], check=False)
        raise
    if result.returncode != 0:
        shutil.rmtree(tmp, ignore_errors=True)
        sys.exit(f"scan_bench: the generator failed: {result.stderr.strip()}")
    totals = parse_pairs(result.stdout)
    print(f"generated:  {result.stdout.strip()}", file=sys.stderr)
    # Beside the tree, for a later run on it with --tree (see kept_tree_info).
    (tmp / KEPT_INFO).write_text(f"preset={preset} {result.stdout.strip()}\n")
    return tree, tmp, totals


KEPT_INFO = "generated.txt"


def kept_tree_info(tree):
    """The preset and the generator's figures of a tree that --generate --keep left, or
    (the folder's name, None) for any other tree."""
    info = tree.parent / KEPT_INFO
    if tree.name == "tree" and info.is_file():
        pairs = parse_pairs(info.read_text())
        if "preset" in pairs:
            return str(pairs["preset"]), pairs
    return tree.name, None


def summary_tools(key, name, binary, tree, cores, explicit_threads):
    """A build of tamrisk-report's summary run with all threads and with one."""
    # Without --threads the report takes one thread per core it may run on; with --cores every
    # tool is given the same count explicitly.
    many = [f"--threads={cores}"] if explicit_threads else []
    summary = [str(binary), "--summary", "--quiet"]
    return [
        Tool(f"{key}_n", f"{name} ({cores} threads)", [*summary, *many, str(tree)], parse=True),
        Tool(f"{key}_1", f"{name} --threads=1", [*summary, "--threads=1", str(tree)], parse=True),
    ]


def build_tools(args, tree, cores, explicit_threads):
    """The tools to time, and notes on those that are missing."""
    tools, notes = [], []
    report = Path(args.report)
    if report.is_file() and os.access(report, os.X_OK):
        tools += summary_tools("report", "tamrisk-report", report, tree, cores, explicit_threads)
        if args.export:
            # Either walk writing ncdu's export of every file as it goes, to a file it syncs.
            many = [f"--threads={cores}"] if explicit_threads else []
            export = [str(report), "--summary", "--quiet", f"--export-ncdu={args.export_file}"]
            tools += [
                Tool("export_n", f"tamrisk-report --export-ncdu ({cores} threads)",
                     [*export, *many, str(tree)], parse=True),
                Tool("export_1", "tamrisk-report --export-ncdu --threads=1",
                     [*export, "--threads=1", str(tree)], parse=True),
            ]
        if args.text_report:
            # The whole default path: the scan, then sorting and writing every folder's line.
            many = [f"--threads={cores}"] if explicit_threads else []
            tools.append(
                Tool(
                    "report_text",
                    f"tamrisk-report text report ({cores} thr)",
                    [str(report), "--quiet", *many, "--encoding=utf-8", str(tree)],
                )
            )
    else:
        notes.append(f"tamrisk-report: MISSING at {report} (build it or give --report)")
    if args.baseline:
        # An earlier build of the report, timed in the same rounds: a before-and-after figure.
        base = Path(args.baseline)
        if base.is_file() and os.access(base, os.X_OK):
            tools += summary_tools("base", "baseline", base, tree, cores, explicit_threads)
        else:
            notes.append(f"baseline: MISSING at {base}")
    if WALK_LIMIT.is_file():
        tools.append(
            Tool(
                "walk_n",
                f"walk-limit -t {cores} -c",
                [str(WALK_LIMIT), "-t", str(cores), "-c", str(tree)],
                parse=True,
            )
        )
        tools.append(
            Tool("walk_1", "walk-limit (1 thread)", [str(WALK_LIMIT), str(tree)], parse=True)
        )
    else:
        notes.append(f"walk-limit: missing at {WALK_LIMIT}, no reference and no totals check")
    for key, label, argv in [
        ("gdu", "gdu -n -x -p", ["gdu", "-n", "-x", "-p", str(tree)]),
        ("du", "du -s", ["du", "-s", str(tree)]),
        ("ncdu", "ncdu -x -0 -o /dev/null", ["ncdu", "-x", "-0", "-o", "/dev/null", str(tree)]),
    ]:
        exe = shutil.which(argv[0])
        if exe is None:
            notes.append(f"{argv[0]}: not installed, skipped (Debian package {argv[0]})")
            continue
        if key == "gdu" and explicit_threads:
            argv = [*argv[:1], "-m", str(cores), *argv[1:]]
            label += f" -m {cores}"
        tools.append(Tool(key, label, [exe, *argv[1:]]))
    return tools, notes


def check_totals(tools, gen_totals):
    """Every disagreement between tamrisk-report, walk-limit and the generator, as text."""
    by_key = {t.key: t for t in tools}
    problems = []
    walk = None
    for key in ("walk_1", "walk_n"):
        t = by_key.get(key)
        if t and t.totals:
            walk = t.totals[0]
            break
    if walk is None:
        return ["no walk-limit totals to check against"], None

    def compare(tool, pairs):
        # One line per key and wrong value, with how many of the tool's runs gave it.
        for mine, theirs, lacks in pairs:
            def agrees(run):
                value = run.get(mine)
                return isinstance(value, int) and value + lacks == walk.get(theirs)

            wrong = [run.get(mine) for run in tool.totals if not agrees(run)]
            for value in sorted(set(wrong), key=str):
                problems.append(
                    f"{tool.label}: {mine}={value} in {wrong.count(value)} of "
                    f"{len(tool.totals)} runs, walk-limit {theirs}={walk.get(theirs)}"
                    + (f" (expected {lacks} less)" if lacks else "")
                )

    for wkey in ("walk_1", "walk_n"):
        if wkey in by_key:
            compare(by_key[wkey], [(k, k, 0) for k in ("files", "dirs", "bytes", "rounded")])
    if gen_totals:
        for gkey, wkey in GEN_VS_WALK:
            if gen_totals.get(gkey) != walk.get(wkey):
                problems.append(
                    f"generator {gkey}={gen_totals.get(gkey)}, "
                    f"walk-limit {wkey}={walk.get(wkey)}"
                )
    for rkey in ("report_n", "report_1", "base_n", "base_1"):
        if rkey in by_key:
            compare(by_key[rkey], REPORT_VS_WALK)
    return problems, walk


def summarize(tool):
    walls = [r[0] for r in tool.runs]
    return {
        "label": tool.label,
        "argv": tool.argv,
        "runs_ms": [round(w * 1000, 1) for w in walls],
        "median_ms": round(statistics.median(walls) * 1000, 1) if walls else None,
        "min_ms": round(min(walls) * 1000, 1) if walls else None,
        "max_ms": round(max(walls) * 1000, 1) if walls else None,
        "cpu_ms_median": round(statistics.median(r[1] for r in tool.runs) * 1000, 1)
        if walls
        else None,
        "peak_rss_bytes": max(tool.rss) if tool.rss else None,
        "peak_rss_is_floor": tool.rss_floor,
        "failure": tool.failure,
    }


def ratios(stats, cores, folders):
    """The comparisons the targets are set on: (what, value, target text, met or None)."""
    out = []

    def median(key):
        s = stats.get(key)
        return s["median_ms"] if s and s["median_ms"] else None

    def add(what, num, den, target, op):
        a, b = median(num), median(den)
        if a is None or b is None:
            return
        value = a / b
        met = None if target is None else (value <= target if op == "<=" else value >= target)
        out.append(
            {
                "what": what,
                "value": round(value, 2),
                "target": None if target is None else f"{op} {target}",
                "met": met,
            }
        )

    add(f"tamrisk-report / walk-limit, {cores} threads (time)", "report_n", "walk_n", 1.5, "<=")
    add("tamrisk-report / walk-limit, 1 thread (time)", "report_1", "walk_1", 1.3, "<=")
    gdu_target = 3 if cores >= 8 else (2 if cores >= 2 else None)
    add(f"gdu / tamrisk-report {cores} threads (speed-up)", "gdu", "report_n", gdu_target, ">=")
    du_target = 8 if cores >= 8 else None
    add(f"du -s / tamrisk-report {cores} threads (speed-up)", "du", "report_n", du_target, ">=")
    add(f"ncdu / tamrisk-report {cores} threads (speed-up)", "ncdu", "report_n", None, ">=")
    add("walk-limit 1 thread / walk-limit many (its own scaling)", "walk_1", "walk_n", None, ">=")
    add("tamrisk-report 1 thread / many (its own scaling)", "report_1", "report_n", None, ">=")
    add(f"tamrisk-report / baseline, {cores} threads (time)", "report_n", "base_n", None, "<=")
    add(f"tamrisk-report --export-ncdu / without, {cores} threads (time)", "export_n",
        "report_n", 1.3, "<=")
    add("tamrisk-report --export-ncdu / without, 1 thread (time)", "export_1", "report_1", 1.3, "<=")
    add("tamrisk-report / baseline, 1 thread (time)", "report_1", "base_1", None, "<=")
    for key in ("report_n", "report_1", "base_n", "base_1"):
        s = stats.get(key)
        if not s or s["peak_rss_bytes"] is None:
            continue
        mib = s["peak_rss_bytes"] / MIB
        applies = folders is not None and folders <= RSS_TARGET_FOLDERS
        applies = applies and not s["peak_rss_is_floor"]
        out.append(
            {
                "what": f"{s['label']} peak RSS (MiB, {folders} folders)",
                "value": round(mib, 1),
                "target": f"< {RSS_TARGET_MIB} (for up to {RSS_TARGET_FOLDERS} folders)",
                "met": (mib < RSS_TARGET_MIB) if applies else None,
            }
        )
    return out


def print_text(result):
    m = result["machine"]
    print(
        f"machine: {m['cores']} cores, {m['cpu']}, {m['memory']}, Linux {m['kernel']}, "
        f"tree on {m['filesystem']}"
    )
    t = result["tree_totals"] or {}
    print(
        f"tree: {result['tree']}  files={t.get('files')} folders={t.get('dirs')} "
        f"bytes={t.get('bytes')} rounded={t.get('rounded')} cluster={t.get('cluster')}"
    )
    print(f"runs: {result['runs']} timed per tool, warm cache (1 untimed warm-up each)")
    for note in result["notes"]:
        print(f"  note: {note}")
    print()
    print(
        f"{'tool':<36}{'median ms':>11}{'min ms':>10}{'max ms':>10}{'CPU ms':>10}"
        f"{'peak RSS MiB':>14}"
    )
    for s in result["tools"].values():
        if s["failure"]:
            print(f"{s['label']:<36}  FAILED: {s['failure']}")
            continue
        rss = "?" if s["peak_rss_bytes"] is None else f"{s['peak_rss_bytes'] / MIB:.1f}"
        if s["peak_rss_is_floor"]:
            rss = ">=" + rss
        if s["median_ms"] is None:
            print(f"{s['label']:<36}{'-':>11}{'-':>10}{'-':>10}{'-':>10}{rss:>14}")
            continue
        print(
            f"{s['label']:<36}{s['median_ms']:>11.1f}{s['min_ms']:>10.1f}{s['max_ms']:>10.1f}"
            f"{s['cpu_ms_median']:>10.1f}{rss:>14}"
        )
    print()
    for r in result["ratios"]:
        verdict = "" if r["met"] is None else ("  ok" if r["met"] else "  MISSED")
        target = f"  target {r['target']}" if r["target"] else ""
        print(f"{r['what']:<62}{r['value']:>8.2f}{target}{verdict}")
    print()
    if result["mismatches"]:
        print("TOTALS MISMATCH:")
        for p in result["mismatches"]:
            print(f"  {p}")
    elif not result["totals_checked"]:
        print("totals: NOT CHECKED, there is no tamrisk-report output to check")
    else:
        print("totals: tamrisk-report agrees with walk-limit on files, folders, bytes, rounded, "
              "cluster")


def measure_tree(args, tree, gen_totals, cores, explicit_threads, empty_rss):
    """Runs every tool on one tree; returns the result of that tree."""
    tools, notes = build_tools(args, tree, cores, explicit_threads)
    skipped = set(args.skip.split(",")) if args.skip else set()
    for t in tools:
        if t.key in skipped:
            notes.append(f"{t.label}: not run (--skip)")
    tools = [t for t in tools if t.key not in skipped]
    if not GNU_TIME.is_file():
        notes.append(f"{GNU_TIME} missing (Debian package time): peak RSS is only a floor")
    untimed = set(args.untimed.split(",")) if args.untimed else set()
    for tool in tools:  # warm-up: fills the caches; measures RSS, not time
        run_tool(tool, timed=False)
    live = [t for t in tools if t.failure is None]
    timed = [t for t in live if t.key not in untimed]
    for t in live:
        if t.key in untimed:
            notes.append(f"{t.label}: not timed (--untimed), peak RSS only")
    for i in range(args.runs):
        shift = i % len(timed) if timed else 0
        for tool in timed[shift:] + timed[:shift]:
            if tool.failure is None:
                run_tool(tool, timed=True)
        print(f"round {i + 1}/{args.runs} done", file=sys.stderr)
    for tool in live:  # a second RSS sample, now that the caches are settled
        if tool.failure is None:
            run_tool(tool, timed=False)

    mismatches, walk = check_totals(tools, gen_totals)
    stats = {t.key: summarize(t) for t in tools}
    return {
        "machine": describe_machine(tree, cores),
        "tree": str(tree),
        "tree_totals": walk,
        "generator_totals": gen_totals,
        "empty_tree_rss_bytes": empty_rss["rss"],
        "empty_tree_ms": empty_rss["ms"],
        "runs": args.runs,
        "notes": notes,
        "tools": stats,
        "ratios": ratios(stats, cores, walk.get("dirs") if walk else None),
        "mismatches": mismatches,
        "totals_checked": any(t.totals for t in tools if t.key.startswith("report")),
        "report_ok": any(t.key == "report_n" for t in tools)
        and all(t.failure is None for t in tools if t.key.startswith("report")),
    }


def measure_empty(args, cores, explicit_threads):
    """Peak RSS and median time of each tamrisk-report run on an empty folder: what a scan costs
    before its first folder (the process, its threads), taken off the figures per folder."""
    rss, ms = {}, {}
    with tempfile.TemporaryDirectory(dir=args.tmpdir) as empty:
        tools, _ = build_tools(args, Path(empty), cores, explicit_threads)
        for tool in tools:
            if tool.key in ("report_n", "report_1", "base_n", "base_1"):
                for _ in range(3):
                    run_tool(tool, timed=False)
                    run_tool(tool, timed=True)
                if tool.rss:
                    rss[tool.key] = min(tool.rss)
                if tool.runs:
                    ms[tool.key] = statistics.median(r[0] for r in tool.runs) * 1000
    return {"rss": rss, "ms": ms}


def summary_rows(shapes, cores):
    """One row per tree: the figures of the issue's table, with per-folder costs."""
    rows = []
    for label, r in shapes:
        t = r["tools"]
        walk = r["tree_totals"] or {}
        folders = walk.get("dirs")
        files = walk.get("files")
        names = (r["generator_totals"] or {}).get("folder_name_bytes")

        def med(key):
            return t[key]["median_ms"] if key in t and t[key]["median_ms"] else None

        def rss(key):
            return t[key]["peak_rss_bytes"] if key in t else None

        def ratio(a, b):
            return round(a / b, 2) if a and b else None

        def per_folder(key):
            peak, empty = rss(key), r["empty_tree_rss_bytes"].get(key)
            if peak is None or empty is None or not folders:
                return None, None
            total = (peak - empty) / folders
            return round(total, 1), (round(total - names / folders, 1) if names else None)

        rn, r1 = per_folder("report_n"), per_folder("report_1")
        row = {
            "tree": label,
            "folders": folders,
            "files": files,
            "report_n_ms": med("report_n"),
            "walk_n_ms": med("walk_n"),
            "ratio_n": ratio(med("report_n"), med("walk_n")),
            "report_1_ms": med("report_1"),
            "walk_1_ms": med("walk_1"),
            "ratio_1": ratio(med("report_1"), med("walk_1")),
            "rss_n_mib": round(rss("report_n") / MIB, 1) if rss("report_n") else None,
            "rss_1_mib": round(rss("report_1") / MIB, 1) if rss("report_1") else None,
            "rss_ratio": ratio(rss("report_n"), rss("report_1")),
            "bytes_per_folder_n": rn[0],
            "bytes_per_folder_1": r1[0],
            "bytes_per_folder_1_beyond_names": r1[1],
            "ns_per_folder_n": round((med("report_n") - r["empty_tree_ms"]["report_n"]) * 1e6
                                     / folders, 1)
            if med("report_n") and folders and "report_n" in r["empty_tree_ms"]
            else None,
            "walk_ns_per_folder_n": round(med("walk_n") * 1e6 / folders, 1)
            if med("walk_n") and folders
            else None,
            "gdu_ms": med("gdu"),
            "gdu_rss_mib": round(rss("gdu") / MIB, 1) if rss("gdu") else None,
            "baseline_n_ms": med("base_n"),
            "baseline_ratio_n": ratio(med("base_n"), med("walk_n")),
            "baseline_1_ms": med("base_1"),
            "baseline_rss_n_mib": round(rss("base_n") / MIB, 1) if rss("base_n") else None,
            "baseline_rss_1_mib": round(rss("base_1") / MIB, 1) if rss("base_1") else None,
        }
        row["report_text_ms"] = med("report_text")
        row["ratio_text"] = ratio(med("report_text"), med("walk_n"))
        rows.append(row)
    return rows


def print_summary(rows, cores):
    def cell(v, fmt="{:.0f}"):
        return "-" if v is None else fmt.format(v)

    print(f"summary ({cores} threads; times are medians in ms, memory peak RSS in MiB)")
    print()
    print(
        f"| tree | folders | report {cores} thr | walk-limit {cores} thr | ratio "
        f"| report 1 thr | walk-limit 1 thr | ratio | peak RSS {cores} thr | peak RSS 1 thr "
        f"| RSS ratio | gdu |"
    )
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    for r in rows:
        gdu = "-" if r["gdu_ms"] is None else f"{r['gdu_ms']:.0f} ms, {cell(r['gdu_rss_mib'], '{:.0f}')} MiB"
        print(
            f"| {r['tree']} | {cell(r['folders'], '{:,}')} | {cell(r['report_n_ms'])} "
            f"| {cell(r['walk_n_ms'])} | {cell(r['ratio_n'], '{:.2f}')} "
            f"| {cell(r['report_1_ms'])} | {cell(r['walk_1_ms'])} | {cell(r['ratio_1'], '{:.2f}')} "
            f"| {cell(r['rss_n_mib'], '{:.1f}')} | {cell(r['rss_1_mib'], '{:.1f}')} "
            f"| {cell(r['rss_ratio'], '{:.2f}')} | {gdu} |"
        )
    if any(r["report_text_ms"] is not None for r in rows):
        print()
        print(f"| tree | full text report {cores} thr | / walk-limit {cores} thr |")
        print("|---|---:|---:|")
        for r in rows:
            print(f"| {r['tree']} | {cell(r['report_text_ms'])} | {cell(r['ratio_text'], '{:.2f}')} |")
    if any(r["baseline_n_ms"] is not None for r in rows):
        print()
        print("before (--baseline) and after, from the same rounds")
        print()
        print(
            f"| tree | before {cores} thr | after {cores} thr | before / walk-limit "
            f"| after / walk-limit | before 1 thr | after 1 thr | RSS {cores} thr before "
            f"| after | RSS 1 thr before | after |"
        )
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for r in rows:
            print(
                f"| {r['tree']} | {cell(r['baseline_n_ms'])} | {cell(r['report_n_ms'])} "
                f"| {cell(r['baseline_ratio_n'], '{:.2f}')} | {cell(r['ratio_n'], '{:.2f}')} "
                f"| {cell(r['baseline_1_ms'])} | {cell(r['report_1_ms'])} "
                f"| {cell(r['baseline_rss_n_mib'], '{:.1f}')} | {cell(r['rss_n_mib'], '{:.1f}')} "
                f"| {cell(r['baseline_rss_1_mib'], '{:.1f}')} | {cell(r['rss_1_mib'], '{:.1f}')} |"
            )
    print()
    print("per folder (time and peak RSS less those of a scan of an empty folder, divided by the "
          "folders)")
    print()
    print(
        f"| tree | folders | ns/folder {cores} thr | walk-limit ns/folder (all of its time) "
        f"| bytes/folder {cores} thr | bytes/folder 1 thr | 1 thr beyond the names |"
    )
    print("|---|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print(
            f"| {r['tree']} | {cell(r['folders'], '{:,}')} | {cell(r['ns_per_folder_n'], '{:.0f}')} "
            f"| {cell(r['walk_ns_per_folder_n'], '{:.0f}')} "
            f"| {cell(r['bytes_per_folder_n'], '{:.1f}')} | {cell(r['bytes_per_folder_1'], '{:.1f}')} "
            f"| {cell(r['bytes_per_folder_1_beyond_names'], '{:.1f}')} |"
        )
    # Linear growth is judged on one shape at several sizes: the folders-N presets.
    growth = [
        r for r in rows
        if r["tree"].startswith("folders-") and r["ns_per_folder_n"] and r["bytes_per_folder_n"]
    ]
    if len(growth) > 1:
        print()
        for what, key in [
            (f"time {cores} thr", "ns_per_folder_n"),
            (f"memory {cores} thr", "bytes_per_folder_n"),
            ("memory 1 thr", "bytes_per_folder_1"),
        ]:
            values = [r[key] for r in growth if r[key]]
            print(
                f"linear growth over {', '.join(r['tree'] for r in growth)}: {what} per folder "
                f"from {min(values):.1f} to {max(values):.1f}, spread {max(values) / min(values):.2f}"
                " (target: within 1.2)"
            )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--tree", action="append", help="an existing tree to scan (repeatable)")
    where.add_argument(
        "--generate", action="store_true", help="write each --preset's tree with tamrisk-gen-tree"
    )
    parser.add_argument(
        "--preset",
        action="append",
        choices=sorted(PRESETS),
        help="tree shape for --generate (repeatable, one tree at a time; default small)",
    )
    parser.add_argument("--seed", type=int, default=1, help="generator seed (1)")
    parser.add_argument("--tmpdir", default="/tmp", help="where --generate writes its tree (/tmp)")
    parser.add_argument("--keep", action="store_true", help="keep the generated trees and say where")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per tool (5)")
    parser.add_argument(
        "--report",
        default=str(REPO / "build" / "release" / "src" / "tamrisk-report"),
        help="the tamrisk-report binary (build/release/src/tamrisk-report)",
    )
    parser.add_argument("--gen-tree", help="the tamrisk-gen-tree binary (next to --report's build)")
    parser.add_argument(
        "--baseline",
        help="another tamrisk-report binary (an earlier build) to time in the same rounds",
    )
    parser.add_argument(
        "--cores",
        type=int,
        help="run everything on only the first N allowed cores, as on an N-core machine",
    )
    parser.add_argument(
        "--text-report",
        action="store_true",
        help="also time tamrisk-report writing its full text report (to a temporary file)",
    )
    parser.add_argument(
        "--export",
        action="store_true",
        help="also time tamrisk-report writing ncdu's export of the tree (to a temporary file)",
    )
    parser.add_argument(
        "--untimed",
        help="tools (report_1, walk_1, base_1, gdu, du, ncdu, ...) left out of the timed rounds; "
        "their peak RSS is still taken",
    )
    parser.add_argument(
        "--skip",
        help="tools (the same keys) not run at all, for a later run on a tree whose slow tools "
        "are measured already",
    )
    parser.add_argument("--json", action="store_true", help="print the results as JSON")
    args = parser.parse_args()
    args.export_file = None
    if args.export:
        fd, args.export_file = tempfile.mkstemp(
            prefix="tamrisk-scan-bench-export-", suffix=".json", dir=args.tmpdir
        )
        os.close(fd)
        atexit.register(lambda: Path(args.export_file).unlink(missing_ok=True))
    if args.runs < 1:
        parser.error("--runs must be 1 or more")
    if args.preset and not args.generate:
        parser.error("--preset goes with --generate")

    allowed = sorted(os.sched_getaffinity(0))
    explicit_threads = False
    if args.cores is not None:
        if not 1 <= args.cores <= len(allowed):
            parser.error(f"--cores must be 1 to {len(allowed)}")
        os.sched_setaffinity(0, allowed[: args.cores])  # inherited by every child
        explicit_threads = True
    cores = len(os.sched_getaffinity(0))

    if args.generate:
        shapes = [(p, None, None) for p in (args.preset or ["small"])]
    else:
        shapes = []
        for t in args.tree:
            if not Path(t).is_dir():
                sys.exit(f"scan_bench: {t} is not a folder")
            label, gen = kept_tree_info(Path(t).resolve())
            shapes.append((label, Path(t), gen))

    empty_rss = measure_empty(args, cores, explicit_threads)
    results = []
    status = 0
    for label, tree, gen_totals in shapes:
        tmp = None
        if tree is None:
            tree, tmp, gen_totals = generate(args, label)
        try:
            result = measure_tree(args, tree, gen_totals, cores, explicit_threads, empty_rss)
        finally:
            if tmp is not None:
                if args.keep:
                    print(f"kept the tree: {tree}", file=sys.stderr)
                else:
                    subprocess.run(["rm", "-rf", "--one-file-system", str(tmp)], check=False)
        result["shape"] = label
        results.append((label, result))
        if not args.json:
            print(f"== {label}")
            print_text(result)
            print()
        if result["mismatches"]:
            print(f"scan_bench: TOTALS MISMATCH on {label}, see above", file=sys.stderr)
            status = 1
        if not result["report_ok"]:
            status = 1
    rows = summary_rows(results, cores)
    if args.json:
        json.dump({"shapes": [r for _, r in results], "summary": rows}, sys.stdout, indent=2)
        print()
    else:
        print_summary(rows, cores)
    return status


if __name__ == "__main__":
    sys.exit(main())
