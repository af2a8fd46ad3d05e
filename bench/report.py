#!/usr/bin/python3
"""Turns the results that scripts/bench leaves in a directory into the Markdown tables of
docs/PERFORMANCE.md. usage: report.py RESULTS_DIR"""

import json
import pathlib
import statistics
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


# How much the ns per element may grow from the smallest to the largest graph and still count as
# flat: the bounds themselves grow up to 1.25 times from 1e5 to 1e7 on this machine.
FLAT = 1.25


def verdict(ratio, limit, at_least=False):
    """Whether a ratio keeps to its goal: at most `limit`, or at least it when `at_least`."""
    met = ratio >= limit if at_least else ratio <= limit
    return f"{'met' if met else 'NOT met'} {'>=' if at_least else '<='} {limit:g}"


def hostio_table(directory):
    """GraphML reading and writing beside their bounds, medians of the repetitions."""
    medians = {}
    for entry in json.loads((directory / "hostio.json").read_text())["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        name, size = entry["run_name"].split("/")[:2]
        medians[(name, int(size.split(":")[1]))] = (entry["real_time"] / 1e3,
                                                      entry["ns_per_element"])
    print("| N nodes (2N edges) | read s | pugixml parse s | read / parse | write s | "
          "plain write s | write / plain | read ns/element | write ns/element |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    sizes = sorted({n for _, n in medians})
    for n in sizes:
        read, read_ns = medians[("BM_Read", n)]
        parse, _ = medians[("BM_ParseBound", n)]
        write, write_ns = medians[("BM_Write", n)]
        plain, _ = medians[("BM_WriteBound", n)]
        print(f"| {n:,} | {read:.3f} | {parse:.3f} | **{read / parse:.2f}** "
              f"({verdict(read / parse, 1.5)}) | {write:.3f} | {plain:.3f} | "
              f"**{write / plain:.2f}** ({verdict(write / plain, 1.5)}) | {read_ns:.0f} | "
              f"{write_ns:.0f} |")
    if len(sizes) > 1:
        first, last = sizes[0], sizes[-1]
        for name, label in (("BM_Read", "reading"), ("BM_Write", "writing")):
            growth = medians[(name, last)][1] / medians[(name, first)][1]
            print(f"\nns per element of {label}, {last:,} against {first:,} nodes: "
                  f"**{growth:.2f}** times ({verdict(growth, FLAT)})")


def formats_table(directory):
    """GEXF reading beside pugixml's parse, gzip beside zcat, medians of the repetitions."""
    medians = {}
    for entry in json.loads((directory / "formats.json").read_text())["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        name, size = entry["run_name"].split("/")[:2]
        medians[(name, int(size.split(":")[1]))] = entry["real_time"] / 1e3
    print("| N nodes (2N edges) | GEXF read s | pugixml parse s | read / parse | "
          "gunzip s | zcat > /dev/null s | gunzip / zcat |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n in sorted({n for _, n in medians}):
        read, parse = medians[("BM_GexfRead", n)], medians[("BM_GexfParseBound", n)]
        gunzip, zcat = medians[("BM_Gunzip", n)], medians[("BM_ZcatBound", n)]
        print(f"| {n:,} | {read:.3f} | {parse:.3f} | **{read / parse:.2f}** "
              f"({verdict(read / parse, 2)}) | {gunzip:.3f} | {zcat:.3f} | "
              f"**{gunzip / zcat:.2f}** ({verdict(gunzip / zcat, 2)}) |")


def apply_table(directory):
    """The whole job, ours beside the peers', medians of the runs."""
    runs = {}
    for line in (directory / "apply.jsonl").read_text().splitlines():
        if line.startswith("{"):
            row = json.loads(line)
            runs.setdefault(row["tool"], []).append(row)
    median = {tool: (statistics.median(r["seconds"] for r in rows),
                     statistics.median(r["max_rss_kb"] for r in rows) / 1024, len(rows))
              for tool, rows in runs.items()}
    input_mib = json.loads((directory / "input.json").read_text())["input_bytes"] / 2**20
    host = json.loads((directory / "host.json").read_text())
    # The graph's own arrays: node and edge vectors, edge ends, the measure and the colours.
    arrays_mib = (host["nodes"] * (4 + 8 + 4) + host["edges"] * (4 + 8)) / 2**20
    print("| tool | runs | wall s (median) | peak MiB (median) | ours faster by | "
          "peak / ours |")
    print("|---|---:|---:|---:|---:|---:|")
    ours_s, ours_mib, _ = median["grivane"]
    goals = {"igraph": 10, "networkx": 50}
    for tool in ("grivane", "igraph", "networkx"):
        if tool not in median:
            continue
        seconds, mib, count = median[tool]
        faster = "—" if tool == "grivane" else (
            f"**{seconds / ours_s:.1f}** ({verdict(seconds / ours_s, goals[tool], True)})")
        print(f"| {tool} | {count} | {seconds:.2f} | {mib:.0f} | {faster} | "
              f"{mib / ours_mib:.2f} |")
    bound = 1.5 * input_mib + arrays_mib
    print(f"\nInput {input_mib:.0f} MiB, graph arrays {arrays_mib:.0f} MiB: the memory bound "
          f"1.5 × input + arrays is {bound:.0f} MiB; ours peaks at {ours_mib:.0f} MiB "
          f"(**{ours_mib / bound:.2f}** of it, {verdict(ours_mib / bound, 1)})"
          + (f"; igraph's peak is {median['igraph'][1]:.0f} MiB "
             f"({verdict(ours_mib / median['igraph'][1], 1)})" if "igraph" in median else "")
          + ".")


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
        ratio = medians[name] / sfdp
        goal = "" if name == "sfdp_svg" else f" ({verdict(ratio, 1.5)})"
        print(f"| {label} | {medians[name]:.1f} | {ratio:.2f}{goal} |")


def jsonl(path):
    return [json.loads(line) for line in path.read_text().splitlines() if line.startswith("{")]


def measures_table(directory):
    """Each measure alone, ours beside python-igraph's call on the same graph."""
    print("| measure | nodes | edges | ours s | igraph s | ours / igraph |")
    print("|---|---:|---:|---:|---:|---:|")
    for row in jsonl(directory / "measures.jsonl"):
        ratio = "—" if row["ratio"] is None else f"**{row['ratio']:.2f}**"
        print(f"| `{row['measure']}` | {row['nodes']:,} | {row['edges']:,} | {row['ours']:.2f} | "
              f"{row['igraph']:.2f} | {ratio} |")


def sampled_table(directory):
    """Betweenness from a sample of sources beside the exact values on the same graph."""
    print("| nodes | edges | sources | exact s | sampled s | Spearman with the exact ranking |")
    print("|---:|---:|---:|---:|---:|---:|")
    for row in jsonl(directory / "sampled.jsonl"):
        print(f"| {row['nodes']:,} | {row['edges']:,} | {row['sources']:,} | "
              f"{row['exact_seconds']:.2f} | {row['sampled_seconds']:.2f} | "
              f"**{row['spearman']:.3f}** ({verdict(row['spearman'], 0.95, at_least=True)}) |")


def sampled_closeness_table(directory):
    """Closeness from a sample of sources, and igraph's within a cutoff, beside the exact values."""
    print("| graph | nodes | edges | exact s | computed | s | Spearman | same of 5 quantile "
          "classes | mean move on the colour map | moved > 5% |")
    print("|---|---:|---:|---:|---|---:|---:|---:|---:|---:|")
    for row in jsonl(directory / "sampled-closeness.jsonl"):
        how = (f"{row['sources']:,} sources" if "sources" in row
               else f"igraph cutoff {row['cutoff']:g}")
        if not row["same_missing"]:
            print(f"| {row['graph']} | {row['nodes']:,} | {row['edges']:,} | "
                  f"{row['exact_seconds']:.2f} | {how} | {row['seconds']:.2f} | nodes without a "
                  f"value differ | | | |")
            continue
        print(f"| {row['graph']} | {row['nodes']:,} | {row['edges']:,} | "
              f"{row['exact_seconds']:.2f} | {how} | {row['seconds']:.2f} | "
              f"{row['spearman']:.3f} | {row['same_class']:.3f} | {row['mean_move']:.3f} | "
              f"{row['moved_over_5pct']:.3f} |")


def communities_table(directory):
    """Modularity and NMI of the communities, ours (the whole command) and python-igraph's call."""
    print("| graph | tool | method | seconds | peak MiB | communities | modularity | NMI |")
    print("|---|---|---|---:|---:|---:|---:|---:|")
    for row in jsonl(directory / "communities.jsonl"):
        print(f"| {row['graph']} | {row['tool']} | `{row['method']}` | {row['seconds']:.1f} | "
              f"{row['max_rss_kb'] / 1024:.0f} | {row['communities']:,} | "
              f"{row['modularity']:.4f} | {row.get('nmi', '—')} |")


def degree_table(directory):
    """--measure degree beside --param metric= on the same file, the whole command."""
    runs = {}
    for row in jsonl(directory / "degree.jsonl"):
        runs.setdefault(row["tool"], []).append(row)
    median = {tool: (statistics.median(r["seconds"] for r in rows),
                     statistics.median(r["max_rss_kb"] for r in rows) / 1024)
              for tool, rows in runs.items()}
    base_s, base_mib = median["metric"]
    print("| job | wall s (median) | peak MiB (median) | time / metric= | memory / metric= |")
    print("|---|---:|---:|---:|---:|")
    for tool, label in (("metric", "`--param metric=score`"), ("degree", "`--measure degree`")):
        seconds, mib = median[tool]
        print(f"| {label} | {seconds:.2f} | {mib:.0f} | **{seconds / base_s:.2f}** "
              f"({verdict(seconds / base_s, 1.2)}) | **{mib / base_mib:.2f}** "
              f"({verdict(mib / base_mib, 1.2)}) |")


def median_of(rows, key):
    return statistics.median(row[key] for row in rows)


def goals_table(directory):
    """The measures' speed goals: ours beside the peer, the ratio and whether each is met."""
    print("| goal | ours | peer | ours / peer | verdict |")
    print("|---|---:|---:|---:|---|")
    rows = [row for row in jsonl(directory / "communities.jsonl") if row["graph"] == "planted-1e6"]
    ours = [row for row in rows if row["tool"] == "grivane"]
    peers = [row for row in rows if row["tool"] == "python-igraph"]
    leiden = [row for row in peers if row["method"] == "community:leiden"]
    if ours and leiden:
        seconds, peer_seconds = median_of(ours, "seconds"), median_of(leiden, "seconds")
        modularity, nmi = min(r["modularity"] for r in ours), min(r["nmi"] for r in ours)
        best = max(r["modularity"] for r in peers)
        peer_nmi = median_of(leiden, "nmi")
        missed = [bound for bound, kept in (("<= 60 s", seconds <= 60),
                                            ("modularity >= the peers' best", modularity >= best),
                                            ("NMI >= Leiden's", nmi >= peer_nmi)) if not kept]
        print(f"| `community`, planted 1e6 nodes / 1e7 edges, whole command (median of "
              f"{len(ours)}) beside python-igraph's Leiden call | {seconds:.1f} s, modularity "
              f"{modularity:.4f}, NMI {nmi:.4f} | {peer_seconds:.1f} s, best modularity "
              f"{best:.4f}, NMI {peer_nmi:.4f} | {seconds / peer_seconds:.2f} | "
              f"{'NOT met: ' + ', '.join(missed) if missed else 'met'} (<= 60 s, modularity >= "
              f"the peers' best, NMI >= Leiden's) |")
    else:
        print("| `community`, planted 1e6 nodes / 1e7 edges | (BENCH_COMMUNITIES_1E6=1) | | | |")
    for row in jsonl(directory / "measures.jsonl"):
        if row["measure"] == "betweenness" and row["ratio"] is not None:
            print(f"| `betweenness`, {row['nodes']:,} nodes, seconds (medians of "
                  f"{len(row['ours_runs'])}, one core, taking turns) | {row['ours']:.2f} | "
                  f"{row['igraph']:.2f} | {row['ratio']:.2f} | {verdict(row['ratio'], 1.1)} |")
    for row in jsonl(directory / "instructions.jsonl"):
        print(f"| `{row['measure']}`, instructions (callgrind) | "
              f"{row['ours_instructions'] / 1e6:,.0f} M | {row['igraph_instructions'] / 1e6:,.0f} M"
              f" | {row['ratio']:.3f} | {verdict(row['ratio'], 1.1)} |")


def main():
    directory = pathlib.Path(sys.argv[1])
    results = run_results(directory)
    for title, table in (("Run against the limit", lambda: run_table(results)),
                         ("Scaling from 1e5 to 1e7", lambda: scaling_table(results)),
                         ("Against the peers", lambda: peers_table(directory, results)),
                         ("Peak memory", lambda: memory_table(directory)),
                         ("The command at scale", lambda: host_table(directory)),
                         ("GraphML reading and writing against their bounds",
                          lambda: hostio_table(directory)),
                         ("GEXF reading and gzip against their bounds",
                          lambda: formats_table(directory)),
                         ("The whole apply against the peers", lambda: apply_table(directory)),
                         ("Pictures of large graphs", lambda: picture_table(directory)),
                         ("The measures' goals", lambda: goals_table(directory)),
                         ("Measures beside igraph's calls", lambda: measures_table(directory)),
                         ("Sampled betweenness beside the exact values",
                          lambda: sampled_table(directory)),
                         ("Sampled closeness beside the exact values",
                          lambda: sampled_closeness_table(directory)),
                         ("Communities: modularity at 1e5 and 1e6 nodes",
                          lambda: communities_table(directory)),
                         ("--measure degree beside an attribute",
                          lambda: degree_table(directory))):
        print(f"\n### {title}\n")
        try:
            table()
        except FileNotFoundError as missing:
            # scripts/bench makes every file; a run of bench_run alone still gets its tables.
            print(f"(not measured: {pathlib.Path(missing.filename).name} is missing)")


if __name__ == "__main__":
    main()
