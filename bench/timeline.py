#!/usr/bin/env python3
"""Where the main thread of a recorded command spends each tenth of a second.

    perf record -F 4000 -o apply.perf build-bench/bin/grivane apply ...
    python3 bench/timeline.py apply.perf [--step 0.1] [--top 3]

Reads `perf script` of the process's first thread and prints, per time step, the number of
samples and the functions that took most of them: a profile that keeps the order of the stages,
which a flat profile of the whole run loses.
"""
import argparse
import collections
import re
import subprocess
import sys


def short(symbol):
    """A function's name without its namespace's anonymity, template arguments or parameters."""
    name = symbol.replace("(anonymous namespace)::", "")
    while True:
        shorter = re.sub(r"<[^<>]*>", "", name)
        if shorter == name:
            break
        name = shorter
    return name.split("(")[0] or "[unknown]"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data")
    parser.add_argument("--step", type=float, default=0.1)
    parser.add_argument("--top", type=int, default=3)
    args = parser.parse_args()

    script = subprocess.run(
        ["perf", "script", "-i", args.data, "-F", "tid,time,ip,sym", "-G"],
        capture_output=True, text=True, check=True).stdout
    main_thread = None
    start = None
    steps = collections.defaultdict(collections.Counter)
    for line in script.splitlines():
        fields = line.split(None, 3)
        if len(fields) < 3 or not fields[1].endswith(":"):
            continue
        tid, moment = fields[0], float(fields[1].rstrip(":"))
        if main_thread is None:
            main_thread = tid
        if tid != main_thread:
            continue
        if start is None:
            start = moment
        symbol = fields[3].strip() if len(fields) > 3 else "[unknown]"
        steps[int((moment - start) / args.step)][short(symbol)] += 1
    if not steps:
        sys.exit(f"{args.data}: no samples of the main thread")
    for step in range(max(steps) + 1):
        counts = steps.get(step, collections.Counter())
        shares = ", ".join(f"{name} {count}" for name, count in counts.most_common(args.top))
        print(f"{step * args.step:5.1f} s  {sum(counts.values()):5d}  {shares}")


if __name__ == "__main__":
    main()
