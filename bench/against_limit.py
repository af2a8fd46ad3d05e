#!/usr/bin/python3
"""Times the whole `grivane apply` beside the limit program (bench/apply_limit.cpp) on generated
GraphML files of N nodes and 2N edges, with 1000 distinct values and with one per node, the two
alternated run by run, and prints each goal's ratio and verdict: the command within 1.5x of the
limit's wall time at each size; within 1.5x of it on two cores (both under taskset); its time per
element and peak memory per element within 1.25x from the smallest size to the largest, the
memory counted above the command's peak on a graph of one node (the libraries, the plug-ins). The
outputs of the two are compared byte for byte once per file. Medians of REPEATS runs.

usage: against_limit.py GRIVANE APPLY_LIMIT OUTDIR REPEATS SIZE...
"""
import json
import os
import statistics
import subprocess
import sys

grivane, limit, out, repeats = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sizes = [int(float(size)) for size in sys.argv[5:]]
generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_large_graph.py")
two_cores = ["taskset", "-c", "0,1"]


def timed(command):
    """Wall seconds, CPU seconds and peak KiB of one run, after the disk has taken what earlier
    runs left in the page cache."""
    subprocess.run(["sync"], check=True)
    report = os.path.join(out, "limit-time.json")
    subprocess.run(["/usr/bin/time", "-o", report, "-f",
                    '{"wall": %e, "user": %U, "system": %S, "kib": %M}'] + command, check=True,
                   stdout=subprocess.DEVNULL)
    with open(report) as file:
        fields = json.load(file)
    return fields["wall"], fields["user"] + fields["system"], fields["kib"]


def jobs(path, prefix=()):
    ours = list(prefix) + [grivane, "apply", "Tintspread", path, "--param", "metric=score",
                           "--seed", "1", "-o", os.path.join(out, "limit-ours.graphml")]
    bound = list(prefix) + [limit, path, "score", "1", os.path.join(out, "limit-bound.graphml")]
    return ours, bound


def side_by_side(path, prefix=()):
    ours, bound = jobs(path, prefix)
    runs = {"ours": [], "limit": []}
    for _ in range(repeats):
        runs["ours"].append(timed(ours))
        runs["limit"].append(timed(bound))
    return {name: tuple(statistics.median(run[k] for run in values) for k in range(3))
            for name, values in runs.items()}


def same_bytes():
    return subprocess.run(["cmp", "-s", os.path.join(out, "limit-ours.graphml"),
                           os.path.join(out, "limit-bound.graphml")]).returncode == 0


def verdict(ratio, goal):
    return "met" if ratio <= goal else "not met"


tiny = os.path.join(out, "limit-1.graphml")
subprocess.run(["/usr/bin/python3", generator, "1", tiny, "1"], check=True)
base_kib = statistics.median(timed(jobs(tiny)[0])[2] for _ in range(3))

rows = []
for distinct in ("1000", "N"):
    for nodes in sizes:
        path = os.path.join(out, "limit-%d-%s.graphml" % (nodes, distinct))
        if not os.path.exists(path):
            subprocess.run(["/usr/bin/python3", generator, str(nodes), path, str(2 * nodes),
                            distinct], check=True)
        medians = side_by_side(path)
        rows.append({"nodes": nodes, "distinct": distinct, "elements": 3 * nodes,
                     "same_bytes": same_bytes(), **medians})
        if nodes >= 10**7:
            os.remove(path)

print("Whole apply beside the limit program (medians of %d runs, wall s / CPU s / peak MiB):"
      % repeats)
for row in rows:
    ours, bound = row["ours"], row["limit"]
    ratio = ours[0] / bound[0]
    print("  N=%-9d D=%-5s ours %6.2f / %6.2f / %6.0f  limit %6.2f / %6.2f / %6.0f  "
          "wall ratio %.2f, CPU ratio %.2f (goal 1.5: %s)%s"
          % (row["nodes"], row["distinct"], ours[0], ours[1], ours[2] / 1024, bound[0], bound[1],
             bound[2] / 1024, ratio, ours[1] / max(bound[1], 0.01), verdict(ratio, 1.5),
             "" if row["same_bytes"] else "  OUTPUTS DIFFER"))

print("Scaling of the command (ns and peak bytes per element, the bytes above its peak of %.0f MiB "
      "on one node):" % (base_kib / 1024))
for distinct in ("1000", "N"):
    own = [row for row in rows if row["distinct"] == distinct]
    ns = [row["ours"][0] * 1e9 / row["elements"] for row in own]
    memory = [(row["ours"][2] - base_kib) * 1024 / row["elements"] for row in own]
    print("  D=%-5s %s  time ratio %.2f (goal 1.25: %s), memory ratio %.2f (goal 1.25: %s)"
          % (distinct, "  ".join("N=%d %.0f ns %.0f B" % (row["nodes"], t, m)
                                 for row, t, m in zip(own, ns, memory)),
             max(ns) / min(ns), verdict(max(ns) / min(ns), 1.25), max(memory) / min(memory),
             verdict(max(memory) / min(memory), 1.25)))

middle = 10**6 if 10**6 in sizes else sizes[-1]
path = os.path.join(out, "limit-%d-1000.graphml" % middle)
subprocess.run(["/usr/bin/python3", generator, str(middle), path, str(2 * middle)], check=True)
medians = side_by_side(path, two_cores)
ratio = medians["ours"][0] / medians["limit"][0]
print("On two cores (taskset -c 0,1), N=%d D=1000: ours %.2f s, limit %.2f s, ratio %.2f "
      "(goal 1.5: %s)%s" % (middle, medians["ours"][0], medians["limit"][0], ratio,
                             verdict(ratio, 1.5), "" if same_bytes() else "  OUTPUTS DIFFER"))
