#!/usr/bin/python3
"""Turns the results that scripts/bench leaves in a directory into the Markdown tables of
docs/PERFORMANCE.md. usage: report.py RESULTS_DIR"""

import json
import pathlib
import sys

DISTINCT = {"0": "1", "1": "1000", "2": "N"}


def run_results(directory):
    """(name, N, distinct, edges) -> seconds per element, from the run benchmark: the median
    when it was repeated."""
    results = {}
    for entry in json.loads((directory / "run.json").read_text())["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        name, *args = entry.get("run_name", entry["name"]).split("/")
        fields = dict(arg.split(":") for arg in args)
        key = (name, int(fields["N"]), DISTINCT[fields["distinct"]], fields["edges"] == "1")
        if entry.get("run_type") == "aggregate" or key not in results:
            results[key] = entry["per_element"]
    return results


# The flat-array bound each shape is held to, and how close the run must come: hashing for few
# distinct values, sorting for one value per element.
GOALS = {"1": ("limit_hash", 1.5), "1000": ("limit_hash", 1.5), "N": ("limit_sort", 3.0)}


def shapes(results):
    return sorted({key[1:] for key in results if key[0] == "run"},
                  key=lambda shape: (shape[2], shape[0], ["1", "1000", "N"].index(shape[1])))


def run_table(results):
    print("| N | distinct | edges | run ns/element | observed | limit (hash) | limit (sort) | "
          "run / bound | goal |")
    print("|---:|---:|:---:|---:|---:|---:|---:|---:|:---|")
    for n, distinct, edges in shapes(results):
        run = results[("run", n, distinct, edges)]
        observed = results.get(("run_observed", n, distinct, edges))
        by_hash = results[("limit_hash", n, distinct, edges)]
        by_sort = results[("limit_sort", n, distinct, edges)]
        bound_name, allowed = GOALS[distinct]
        ratio = run / results[(bound_name, n, distinct, edges)]
        # The goals hold from 1e5 elements; D = N is held to its bound at 1e7.
        applies = n >= 100000 and (distinct != "N" or n >= 10000000)
        verdict = ("met" if ratio <= allowed else "NOT met") if applies else ""
        observed_text = f"{observed * 1e9:.1f}" if observed is not None else "-"
        print(f"| {n:,} | {distinct} | {'yes' if edges else 'no'} | {run * 1e9:.1f} | "
              f"{observed_text} | {by_hash * 1e9:.1f} | {by_sort * 1e9:.1f} | "
              f"{ratio:.2f} ({bound_name[6:]}) | {verdict} {'<= ' + str(allowed) if applies else ''} |")


def scaling_table(results):
    print("| distinct | edges | run 1e5 | run 1e6 | run 1e7 | run 1e7 / 1e5 | "
          "bound 1e7 / 1e5 |")
    print("|---:|:---:|---:|---:|---:|---:|---:|")
    for distinct in ("1", "1000", "N"):
        for edges in (False, True):
            runs = [results.get(("run", n, distinct, edges)) for n in (100000, 1000000, 10000000)]
            if None in runs:
                continue
            bound_name = GOALS[distinct][0]
            bound = [results[(bound_name, n, distinct, edges)] for n in (100000, 10000000)]
            print(f"| {distinct} | {'yes' if edges else 'no'} | "
                  + " | ".join(f"{r * 1e9:.1f}" for r in runs)
                  + f" | {runs[2] / runs[0]:.2f} | {bound[1] / bound[0]:.2f} |")


def peers_table(directory, results):
    peers = {}
    for line in (directory / "peers.json").read_text().splitlines():
        row = json.loads(line)
        peers[(row["peer"], row["N"], row["distinct"])] = row["ns_per_element"]
    print("| N | distinct | NetworkX ns/element | igraph ns/element | ours ns/element | "
          "speed-up over NetworkX | over igraph |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for (peer, n, distinct), nx_ns in sorted(peers.items(), key=lambda kv: (
            kv[0][1], ["1", "1000", "N"].index(kv[0][2]))):
        if peer != "networkx":
            continue
        ig_ns = peers[("igraph", n, distinct)]
        ours = results[("run", n, distinct, False)] * 1e9
        print(f"| {n:,} | {distinct} | {nx_ns:.0f} | {ig_ns:.0f} | {ours:.1f} | "
              f"{nx_ns / ours:.0f} | {ig_ns / ours:.0f} |")


def memory_table(directory):
    print("| N | distinct | inherent MB | used by the run MB | ratio | process peak (time -v) MB |")
    print("|---:|---:|---:|---:|---:|---:|")
    for distinct in ("1", "1000", "N"):
        row = json.loads((directory / f"memory-{distinct}.json").read_text())
        peak = json.loads((directory / f"memory-time-{distinct}.json").read_text())["max_rss_kb"]
        print(f"| {row['N']:,} | {distinct} | {row['inherent'] / 1e6:.0f} | "
              f"{row['used'] / 1e6:.0f} | {row['ratio']:.2f} | {peak / 1e3:.0f} |")


def host_table(directory):
    row = json.loads((directory / "host.json").read_text())
    print("| nodes | edges | read s | colour s | write s |")
    print("|---:|---:|---:|---:|---:|")
    print(f"| {row['nodes']} | {row['edges']} | {row['read']:.2f} | {row['colour']:.2f} | "
          f"{row['write']:.2f} |")


def main():
    directory = pathlib.Path(sys.argv[1])
    results = run_results(directory)
    for title, table in (("Run against the limit", lambda: run_table(results)),
                         ("Scaling from 1e5 to 1e7", lambda: scaling_table(results)),
                         ("Against the peers", lambda: peers_table(directory, results)),
                         ("Peak memory", lambda: memory_table(directory)),
                         ("The command at scale", lambda: host_table(directory))):
        print(f"\n### {title}\n")
        try:
            table()
        except FileNotFoundError as missing:
            # scripts/bench makes every file; a run of bench_run alone still gets its tables.
            print(f"(not measured: {pathlib.Path(missing.filename).name} is missing)")


if __name__ == "__main__":
    main()
