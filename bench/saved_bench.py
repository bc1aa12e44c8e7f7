#!/usr/bin/env python3
"""Times the result files on one folder tree, side by side in one run: saving the scan and
opening it again, reading ncdu's JSON export of the tree against ncdu's and gdu's own reading
of it (their time to the first screen, under tmux), and comparing two results.

Each measurement is a process of its own (tamrisk-bench-saved, one command a process), so that
the open and the import start as a user's do, in a fresh process, and their peak RSS is theirs.
Peak RSS comes from GNU time, as in scan_bench.py. ncdu's and gdu's time to the first screen is
taken from their start until the screen tmux holds shows their browser's "Total disk usage"
line, polled every 10 ms.

Exit status: 0 when everything ran, 1 when a step failed, 2 on bad arguments.
See bench/README.md, "Result files".
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from scan_bench import MIB, describe_machine, parse_pairs, run_once  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
MARKER = "Total disk usage"


def bench_tool(args, *command, rss=False):
    """One tamrisk-bench-saved command: its key=value figures, and its peak RSS when asked."""
    wall, cpu, peak, floor, code, out, err = run_once([str(args.bench), *command], rss)
    if code != 0:
        raise RuntimeError(f"tamrisk-bench-saved {command[0]} failed: {err.strip()[:300]}")
    figures = parse_pairs(out)
    figures["wall_ms"] = wall * 1000
    figures["cpu_ms"] = cpu * 1000
    if peak is not None:
        figures["rss"] = peak
        figures["rss_floor"] = floor
    return figures


def first_screen(argv):
    """Seconds from the start of argv under tmux until its browser shows, and its peak RSS
    then (bytes; None when it cannot be read)."""
    # A server of its own each time: one just killed may still hold the last one's socket.
    first_screen.runs = getattr(first_screen, "runs", 0) + 1
    socket = f"tamrisk-saved-bench-{os.getpid()}-{first_screen.runs}"
    start = time.perf_counter()
    subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "160", "-y", "48",
                    "exec " + " ".join(argv)], check=True)
    try:
        pid = subprocess.run(["tmux", "-L", socket, "list-panes", "-F", "#{pane_pid}"],
                             capture_output=True, text=True).stdout.split()[0]
        deadline = start + 300
        while time.perf_counter() < deadline:
            screen = subprocess.run(["tmux", "-L", socket, "capture-pane", "-p"],
                                    capture_output=True, text=True).stdout
            if MARKER in screen:
                elapsed = time.perf_counter() - start
                return elapsed, peak_rss(Path(f"/proc/{pid}/status"))
            time.sleep(0.01)
        raise RuntimeError(f"{argv[0]} showed no browser within 300 s")
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)


def peak_rss(status):
    try:
        for line in status.read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    except (OSError, ValueError, IndexError):
        pass
    return None


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True, help="the folder tree to scan")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--tmpdir", default=tempfile.gettempdir())
    parser.add_argument("--bench", default=REPO / "build/release/bench/tamrisk-bench-saved",
                        type=Path)
    parser.add_argument("--export", type=Path,
                        help="ncdu's export of the tree (made with ncdu -o when missing)")
    args = parser.parse_args()
    if not args.bench.is_file() or not Path(args.tree).is_dir():
        print("saved_bench.py: no tamrisk-bench-saved or no tree", file=sys.stderr)
        return 2
    work = Path(tempfile.mkdtemp(prefix="tamrisk-saved-bench-", dir=args.tmpdir))
    saved = work / "tree.tamrisk"
    export = args.export or work / "export.json"
    machine = describe_machine(args.tree, os.cpu_count())
    print(", ".join(f"{k} {v}" for k, v in machine.items()) + f"; load {os.getloadavg()[0]:.1f}")
    try:
        scan = bench_tool(args, "scan", args.tree)  # warms the cache
        scan = bench_tool(args, "scan", args.tree, rss=True)
        save = bench_tool(args, "save", args.tree, str(saved), f"--runs={args.runs}")
        opens = [bench_tool(args, "open", str(saved)) for _ in range(args.runs)]
        open_rss = bench_tool(args, "open", str(saved), rss=True)["rss"]
        compare = bench_tool(args, "compare", str(saved), str(saved), f"--runs={args.runs}")
        have_ncdu = shutil.which("ncdu") is not None
        have_gdu = shutil.which("gdu") is not None
        if not export.exists():
            if not have_ncdu:
                raise RuntimeError("no export given and no ncdu to make one")
            start = time.perf_counter()
            subprocess.run(["ncdu", "-0", "-x", "-o", str(export), args.tree], check=True)
            print(f"ncdu -o wrote {export.stat().st_size / MIB:.1f} MiB in "
                  f"{time.perf_counter() - start:.1f} s")
        rounds = {"ours": [], "ncdu": [], "gdu": []}
        rss = {}
        imported = None
        for run in range(args.runs):
            imported = bench_tool(args, "open", str(export), rss=run == 0)
            if run == 0:
                rss["ours"] = imported["rss"]
            rounds["ours"].append(imported["read_ms"] + imported["adopt_ms"])
            for tool, have in (("ncdu", have_ncdu), ("gdu", have_gdu)):
                if have:
                    seconds, peak = first_screen([tool, "-f", str(export)])
                    rounds[tool].append(1000 * seconds)
                    rss[tool] = peak
    except (RuntimeError, subprocess.CalledProcessError) as e:
        print(f"saved_bench.py: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

    folders = save["folders"]
    print(f"\ntree {args.tree}: {folders:,} folders, {args.runs} runs, medians\n")
    print("| step | ms | target | peak RSS MiB |")
    print("|---|---:|---:|---:|")
    print(f"| scan (tamrisk-bench-saved scan) | {scan['scan_ms']:.0f} | | "
          f"{scan['rss'] / MIB:.1f} |")
    print(f"| save to a file | {save['save_ms']:.0f} | 500 | |")
    read = median([o["read_ms"] for o in opens])
    adopt = median([o["adopt_ms"] for o in opens])
    sort = median([o["sort_ms"] for o in opens])
    print(f"| open: read | {read:.0f} | | |")
    print(f"| open: read and handed to the document | {read + adopt:.0f} | 500 | "
          f"{open_rss / MIB:.1f} |")
    print(f"| open: then sorted by size, as shown | {read + adopt + sort:.0f} | | |")
    print(f"| compare with itself | {compare['compare_ms']:.0f} | 500 | |")
    print(f"| order by growth after it | {compare['growth_sort_ms']:.0f} | 100 | |")
    print(f"\nfile {save['file_bytes']:,} bytes; names {save['name_bytes']:,} bytes, "
          f"{save['names_compressed']:,} compressed alone; beyond the names "
          f"{save['beyond_names_per_folder']:.2f} bytes per folder (target 20)")
    print(f"\nncdu export {export.name}: read to the document, against the others' first screen")
    print("| reader | median ms | min ms | peak RSS MiB | ours faster by |")
    print("|---|---:|---:|---:|---:|")
    ours = median(rounds["ours"])
    for tool in ("ours", "ncdu", "gdu"):
        if rounds[tool]:
            m = median(rounds[tool])
            rss_text = f"{rss[tool] / MIB:.1f}" if rss.get(tool) else "?"
            print(f"| {tool} | {m:.0f} | {min(rounds[tool]):.0f} | {rss_text} | "
                  f"{m / ours:.2f} |")
    print(f"\nthe scan's own result: {scan['result_bytes'] / MIB:.1f} MiB; the import's: "
          f"{imported['result_bytes'] / MIB:.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
