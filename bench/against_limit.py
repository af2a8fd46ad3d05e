#!/usr/bin/python3
"""Times the whole `grivane apply` beside the limit program (bench/apply_limit.cpp) on generated
GraphML files of N nodes and 2N edges, with 1000 distinct values and with one per node, and prints
each goal's ratio and verdict: the command within 1.5x of the limit's wall time at each size;
within 1.5x of it on two cores; its time per element and peak memory per element within 1.25x
from the smallest size to the largest, the memory counted above the command's peak on a graph of
one node (the libraries, the plug-ins). The outputs of the two are compared byte for byte once
per file.

Both programs run pinned to the same cores (CORES, by default the first eight this script may
use; the two-core case the first two of them), one right after the other, the order swapped from
one pair of runs to the next, so that the two runs of a pair meet about the same load. The verdict
is carried by the median over the pairs of each pair's ratio, printed with the lowest and highest;
the CPU time's ratio (user and system, of all threads) and, where the machine counts them, the
ratio of instructions (perf stat) stand beside it. With valgrind installed, callgrind's count of
instructions, which no load changes, is taken at the smallest size and on the graph of one node,
whose count is the process's start.

usage: against_limit.py GRIVANE APPLY_LIMIT OUTDIR REPEATS SIZE...
  CORES=LIST   the cores both programs run on, as taskset takes them (default: the first eight)
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

grivane, limit, out, repeats = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sizes = [int(float(size)) for size in sys.argv[5:]]
generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_large_graph.py")


def listed(text):
    """The cores of a taskset list such as 0-3,8."""
    found = []
    for span in text.split(","):
        first, _, last = span.partition("-")
        found += range(int(first), int(last or first) + 1)
    return found


chosen = listed(os.environ["CORES"]) if os.environ.get("CORES") else \
    sorted(os.sched_getaffinity(0))[:8]
cores = ",".join(str(core) for core in chosen)
two_cores = ",".join(str(core) for core in chosen[:2])


def perf_counts_instructions():
    try:
        run = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", "true"],
                             capture_output=True, text=True)
    except FileNotFoundError:
        return False
    return run.returncode == 0 and re.match(r"\d+,", run.stderr.strip()) is not None


counting = perf_counts_instructions()


def timed(command, on):
    """Wall seconds, CPU seconds, peak KiB and instructions (None where not counted) of one run on
    the cores ON, after the disk has taken what earlier runs left in the page cache."""
    subprocess.run(["sync"], check=True)
    report = os.path.join(out, "limit-time.json")
    counts = os.path.join(out, "limit-perf.csv")
    # perf outside time, so that the peak memory is the program's alone.
    prefix = ["taskset", "-c", on]
    if counting:
        prefix += ["perf", "stat", "-x,", "-e", "instructions:u", "-o", counts]
    prefix += ["/usr/bin/time", "-o", report, "-f",
               '{"wall": %e, "user": %U, "system": %S, "kib": %M}']
    subprocess.run(prefix + command, check=True, stdout=subprocess.DEVNULL)
    with open(report) as file:
        fields = json.load(file)
    instructions = None
    if counting:
        with open(counts) as file:
            found = re.search(r"^(\d+),", file.read(), re.MULTILINE)
        instructions = int(found.group(1)) if found else None
    return {"wall": fields["wall"], "cpu": fields["user"] + fields["system"],
            "kib": fields["kib"], "instructions": instructions}


def jobs(path):
    ours = [grivane, "apply", "Tintspread", path, "--param", "metric=score", "--seed", "1", "-o",
            os.path.join(out, "limit-ours.graphml")]
    bound = [limit, path, "score", "1", os.path.join(out, "limit-bound.graphml")]
    return ours, bound


def ratio_of(a, b):
    return a / max(b, 0.01)


def side_by_side(path, on):
    """Each program's medians, and the median, lowest and highest of the pairs' ratios."""
    ours, bound = jobs(path)
    runs = {"ours": [], "limit": []}
    for turn in range(repeats):
        order = [("ours", ours), ("limit", bound)]
        for name, command in order if turn % 2 == 0 else reversed(order):
            runs[name].append(timed(command, on))
    result = {}
    for name, values in runs.items():
        result[name] = {key: statistics.median(run[key] for run in values)
                        for key in ("wall", "cpu", "kib")}
        counted = [run["instructions"] for run in values if run["instructions"] is not None]
        result[name]["instructions"] = statistics.median(counted) if counted else None
    for key in ("wall", "cpu", "instructions"):
        pairs = [ratio_of(a[key], b[key]) for a, b in zip(runs["ours"], runs["limit"])
                 if a[key] is not None and b[key] is not None]
        result[key] = (statistics.median(pairs), min(pairs), max(pairs)) if pairs else None
    return result


def callgrind(command):
    """The instructions callgrind counts in a run: all threads', the dynamic linker's included."""
    with tempfile.TemporaryDirectory() as scratch:
        run = subprocess.run(["valgrind", "--tool=callgrind",
                              "--callgrind-out-file=" + os.path.join(scratch, "out")] + command,
                             check=True, capture_output=True, text=True)
    return int(re.search(r"refs:\s+([\d,]+)", run.stderr).group(1).replace(",", ""))


def same_bytes():
    return subprocess.run(["cmp", "-s", os.path.join(out, "limit-ours.graphml"),
                           os.path.join(out, "limit-bound.graphml")]).returncode == 0


def verdict(ratio, goal):
    return "met" if ratio <= goal else "not met"


def load():
    return "%.1f" % os.getloadavg()[0]


def spread(triple, label):
    if triple is None:
        return "%s n/a" % label
    return "%s %.2f (%.2f-%.2f)" % ((label,) + triple)


loads = [load()]
tiny = os.path.join(out, "limit-1.graphml")
subprocess.run(["/usr/bin/python3", generator, "1", tiny, "1"], check=True)
base_kib = statistics.median(timed(jobs(tiny)[0], cores)["kib"] for _ in range(3))

rows = []
for distinct in ("1000", "N"):
    for nodes in sizes:
        path = os.path.join(out, "limit-%d-%s.graphml" % (nodes, distinct))
        if not os.path.exists(path):
            subprocess.run(["/usr/bin/python3", generator, str(nodes), path, str(2 * nodes),
                            distinct], check=True)
        medians = side_by_side(path, cores)
        row = {"nodes": nodes, "distinct": distinct, "elements": 3 * nodes,
               "same_bytes": same_bytes(), **medians}
        if nodes == sizes[0] and subprocess.run(["which", "valgrind"], capture_output=True,
                                                text=True).returncode == 0:
            ours, bound = jobs(path)
            row["callgrind"] = (callgrind(ours), callgrind(bound))
        rows.append(row)
        if nodes >= 10**7:
            os.remove(path)
        loads.append(load())

print("Whole apply beside the limit program on cores %s (machine load %s; medians of %d runs, "
      "wall s / CPU s / peak MiB):" % (cores, "%s to %s" % (min(loads, key=float), max(loads, key=float)),
                                       repeats))
for row in rows:
    ours, bound = row["ours"], row["limit"]
    print("  N=%-9d D=%-5s ours %6.2f / %6.2f / %6.0f  limit %6.2f / %6.2f / %6.0f  "
          "%s, %s, %s (goal 1.5: %s)%s"
          % (row["nodes"], row["distinct"], ours["wall"], ours["cpu"], ours["kib"] / 1024,
             bound["wall"], bound["cpu"], bound["kib"] / 1024, spread(row["wall"], "wall ratio"),
             spread(row["cpu"], "CPU"), spread(row["instructions"], "instructions"),
             verdict(row["wall"][0], 1.5), "" if row["same_bytes"] else "  OUTPUTS DIFFER"))
print("  The verdict is the median of the pairs' wall ratios (lowest and highest in brackets); "
      "the CPU and instruction ratios are the load's least affected figures.")
if not counting:
    print("  Instructions: no hardware counters on this machine (perf stat -e instructions).")

for row in rows:
    if "callgrind" in row:
        ours, bound = row["callgrind"]
        print("  callgrind, N=%d D=%s: ours %.0f M instructions, limit %.0f M, ratio %.2f"
              % (row["nodes"], row["distinct"], ours / 1e6, bound / 1e6, ours / bound))
if any("callgrind" in row for row in rows):
    start = callgrind(jobs(tiny)[0])
    print("  callgrind, one node: ours %.0f M instructions (the process's start and the one node)"
          % (start / 1e6))

print("Scaling of the command (ns and peak bytes per element, the bytes above its peak of %.0f MiB "
      "on one node):" % (base_kib / 1024))
for distinct in ("1000", "N"):
    own = [row for row in rows if row["distinct"] == distinct]
    ns = [row["ours"]["wall"] * 1e9 / row["elements"] for row in own]
    cpu = [row["ours"]["cpu"] * 1e9 / row["elements"] for row in own]
    memory = [(row["ours"]["kib"] - base_kib) * 1024 / row["elements"] for row in own]
    print("  D=%-5s %s  time ratio %.2f (goal 1.25: %s), CPU time ratio %.2f, memory ratio %.2f "
          "(goal 1.25: %s)"
          % (distinct, "  ".join("N=%d %.0f ns (CPU %.0f ns) %.0f B" % (row["nodes"], t, c, m)
                                 for row, t, c, m in zip(own, ns, cpu, memory)),
             max(ns) / min(ns), verdict(max(ns) / min(ns), 1.25), max(cpu) / min(cpu),
             max(memory) / min(memory), verdict(max(memory) / min(memory), 1.25)))

middle = 10**6 if 10**6 in sizes else sizes[-1]
path = os.path.join(out, "limit-%d-1000.graphml" % middle)
if not os.path.exists(path):
    subprocess.run(["/usr/bin/python3", generator, str(middle), path, str(2 * middle)],
                   check=True)
medians = side_by_side(path, two_cores)
print("On two cores (taskset -c %s), N=%d D=1000: ours %.2f s, limit %.2f s, %s, %s "
      "(goal 1.5: %s)%s" % (two_cores, middle, medians["ours"]["wall"],
                            medians["limit"]["wall"], spread(medians["wall"], "wall ratio"),
                            spread(medians["cpu"], "CPU"), verdict(medians["wall"][0], 1.5),
                            "" if same_bytes() else "  OUTPUTS DIFFER"))
