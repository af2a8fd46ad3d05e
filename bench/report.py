#!/usr/bin/python3
"""Turns the results that scripts/bench leaves in a directory into the Markdown tables of
docs/PERFORMANCE.md. usage: report.py RESULTS_DIR"""

import json
import pathlib
import sys

DISTINCT = {"0": "1", "1": "1000", "2": "N"}


def run_results(directory):
    """(name, N, distinct, edges) -> seconds per element, from the run benchmark."""
    results = {}
    for entry in json.loads((directory / "run.json").read_text())["benchmarks"]:
        name, *args = entry["name"].split("/")
        fields = dict(arg.split(":") for arg in args)
        key = (name, int(fields["N"]), DISTINCT[fields["distinct"]], fields["edges"] == "1")
        results[key] = entry["per_element"]
    return results


def run_table(results):
    print("| N | distinct | edges | run ns/element | limit (hash) | limit (sort) | run / limit |")
    print("|---:|---:|:---:|---:|---:|---:|---:|")
    for (name, n, distinct, edges), seconds in sorted(results.items(), key=lambda kv: (
            kv[0][3], kv[0][1], ["1", "1000", "N"].index(kv[0][2]))):
        if name != "run":
            continue
        by_hash = results[("limit_hash", n, distinct, edges)]
        by_sort = results[("limit_sort", n, distinct, edges)]
        print(f"| {n:,} | {distinct} | {'yes' if edges else 'no'} | {seconds * 1e9:.1f} | "
              f"{by_hash * 1e9:.1f} | {by_sort * 1e9:.1f} | {seconds / min(by_hash, by_sort):.2f} |")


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


def picture_table(directory):
    medians = {}
    for entry in json.loads((directory / "picture.json").read_text())["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"].split("/")[0]] = entry["real_time"]
    sfdp = medians["sfdp_svg"]
    print("| picture of 100,000 nodes | seconds (median) | / sfdp -Tsvg |")
    print("|:---|---:|---:|")
    for name, label in (("sfdp_svg", "Graphviz `sfdp -Tsvg`, its defaults"),
                        ("grivane_svg", "`grivane apply ... -o x.svg`"),
                        ("grivane_png", "`grivane apply ... -o x.png`")):
        print(f"| {label} | {medians[name]:.1f} | {medians[name] / sfdp:.2f} |")


def main():
    directory = pathlib.Path(sys.argv[1])
    results = run_results(directory)
    for title, table in (("Run against the limit", lambda: run_table(results)),
                         ("Against the peers", lambda: peers_table(directory, results)),
                         ("Peak memory", lambda: memory_table(directory)),
                         ("The command at scale", lambda: host_table(directory)),
                         ("Pictures of large graphs", lambda: picture_table(directory))):
        print(f"\n### {title}\n")
        table()


if __name__ == "__main__":
    main()
