#!/usr/bin/env python3
"""Times tamrisk-report's result files on one folder tree as a user runs them, side by side in
one run: the plain scan (--summary), the scan saved (--save=FILE), the saved scan opened
(--open=FILE --summary) and the scan exported in ncdu's format while it runs
(--export-ncdu=FILE).

Every command is a process of its own, as a user's is. Each round runs each command once, in
rotating order, after one untimed warm-up of each. With --summary beside --save and
--export-ncdu the tool also prints the walk's own time (elapsed_ms), so each process tells its
walk apart from what follows it: the save's cost is what a saving run takes after its walk less
what a plain run takes after its walk (both end the same way, freeing the result). Peak RSS
comes from GNU time on one more run of each command, as in scan_bench.py.

Exit status: 0 when every command ran and their totals agreed, 1 otherwise, 2 on bad
arguments. See bench/README.md, "Result files through the report tool".
"""

import argparse
import os
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from scan_bench import MIB, describe_machine, parse_pairs, run_once  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
TOTALS = ("bytes", "allocated", "files", "folders", "cluster")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True, help="the folder tree to scan")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--tmpdir", default=tempfile.gettempdir())
    parser.add_argument("--tool", default=REPO / "build/release/src/tamrisk-report", type=Path)
    args = parser.parse_args()
    if not args.tool.is_file() or not Path(args.tree).is_dir():
        print("report_files_bench.py: no tamrisk-report or no tree", file=sys.stderr)
        return 2
    work = Path(tempfile.mkdtemp(prefix="tamrisk-report-files-", dir=args.tmpdir))
    saved = work / "tree.scan"
    exported = work / "tree.json"
    tool = str(args.tool)
    commands = {
        "scan": [tool, "--summary", "--quiet", args.tree],
        "save": [tool, "--summary", "--quiet", f"--save={saved}", args.tree],
        "open": [tool, "--summary", f"--open={saved}"],
        "export": [tool, "--summary", "--quiet", f"--export-ncdu={exported}", args.tree],
    }
    machine = describe_machine(args.tree, os.cpu_count())
    print(", ".join(f"{k} {v}" for k, v in machine.items()) + f"; load {os.getloadavg()[0]:.1f}")
    wall = {key: [] for key in commands}
    walk = {key: [] for key in commands}
    rss = {}
    totals = {}
    failed = False
    try:
        order = list(commands)  # the first save runs before the first open, which reads it
        for run in range(args.runs + 2):
            timed = 0 < run <= args.runs
            for key in order:
                seconds, _, peak, _, code, out, err = run_once(commands[key], run > args.runs)
                if code != 0:
                    print(f"{key} failed ({code}): {err.strip()[:300]}", file=sys.stderr)
                    return 1
                figures = parse_pairs(out)
                found = tuple(figures.get(k) for k in TOTALS)
                if totals.setdefault(key, found) != found or found != totals["scan"]:
                    print(f"TOTALS MISMATCH: {key} {found} against {totals['scan']}")
                    failed = True
                if timed:
                    wall[key].append(seconds * 1000)
                    walk[key].append(figures["elapsed_ms"])
                if peak is not None:
                    rss[key] = peak
            order = order[1:] + order[:1]
        saved_bytes = saved.stat().st_size
        exported_bytes = exported.stat().st_size
    finally:
        for f in (saved, exported):
            f.unlink(missing_ok=True)
        work.rmdir()

    def med(values):
        return statistics.median(values)

    after = {key: med([w - e for w, e in zip(wall[key], walk[key])]) for key in commands}
    folders = totals["scan"][3] + 1
    print(f"\ntree {args.tree}: {folders:,} folders, {args.runs} rounds, medians\n")
    print("| command | wall ms | walk ms | after the walk ms | peak RSS MiB |")
    print("|---|---:|---:|---:|---:|")
    for key, name in (("scan", "--summary TREE"), ("save", "--summary --save=F TREE"),
                      ("open", "--open=F --summary"),
                      ("export", "--summary --export-ncdu=F TREE")):
        walk_text = f"{med(walk[key]):.0f}" if key != "open" else f"{med(walk[key]):.0f} (read)"
        rss_text = f"{rss[key] / MIB:.1f}" if key in rss else "?"
        print(f"| `{name}` | {med(wall[key]):.0f} | {walk_text} | {after[key]:.0f} | "
              f"{rss_text} |")
    save_cost = after["save"] - after["scan"]
    print("\n| figure | value | target |")
    print("|---|---:|---:|")
    print(f"| save: after its walk, less a plain run's | {save_cost:.0f} ms | 500 ms |")
    print(f"| save: wall less the plain scan's wall | "
          f"{med(wall['save']) - med(wall['scan']):.0f} ms | |")
    print(f"| open: --open=F --summary, the whole process | {med(wall['open']):.0f} ms | 500 ms |")
    print(f"| export: its walk / the plain walk | {med(walk['export']) / med(walk['scan']):.2f} | "
          f"1.3 |")
    print(f"| export: wall / the plain scan's wall (with the file's sync) | "
          f"{med(wall['export']) / med(wall['scan']):.2f} | |")
    print(f"\nsaved scan {saved_bytes:,} bytes ({saved_bytes / folders:.1f} per folder); "
          f"ncdu export {exported_bytes:,} bytes")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
