#!/usr/bin/python3
"""Community detection by the command beside python-igraph's on the same graph: for each method,
the command's time and memory, and the modularity (and, for a planted graph, the NMI with its
blocks) of the communities it wrote, then python-igraph's multilevel (Louvain) and Leiden
(modularity, two passes) on the graph read from the edge list. Prints one JSON object per line.

usage: communities.py GRIVANE GRAPH NAME   (GRAPH.graphml and GRAPH.edges, GRAPH.blocks if planted)
BENCH_COMMUNITY_ROUNDS=N runs the command and the peers N times in turn (default 1), so that a
median of each can be taken under a changing load.
"""
import json
import os
import re
import resource
import subprocess
import sys
import time

import igraph

grivane, graph, name = sys.argv[1:4]
edges = igraph.Graph.Read_Edgelist(graph + ".edges", directed=False)
blocks = None
if os.path.exists(graph + ".blocks"):
    with open(graph + ".blocks", encoding="utf-8") as lines:
        blocks = [int(line) for line in lines]
if edges.vcount() < len(blocks or []):
    edges.add_vertices(len(blocks) - edges.vcount())


def quality(membership):
    row = {"modularity": round(edges.modularity(membership), 4),
           "communities": max(membership) + 1}
    if blocks is not None:
        row["nmi"] = round(igraph.compare_communities(membership, blocks, method="nmi"), 4)
    return row


def written_membership(path, count):
    """The communities the command wrote, from the nodes of its GraphML."""
    membership = [0] * count
    key = node = None
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if key is None and 'attr.name="viewMetric"' in line:
                key = '<data key="' + re.search(r'id="(\w+)"', line).group(1) + '">'
            elif "<edge" in line:
                break
            elif "<node " in line:
                node = int(re.search(r'<node id="n(\d+)"', line).group(1))
            if key is not None and key in line:
                membership[node] = int(float(line.split(key)[1].split("<")[0]))
    return membership


peers = {"louvain": lambda: edges.community_multilevel(),
         "leiden": lambda: edges.community_leiden(objective_function="modularity",
                                                  n_iterations=2)}


def command_rows():
    """The whole command for each method, timed, and the quality of the communities it wrote."""
    methods = os.environ.get("BENCH_COMMUNITY_METHODS", "community:leiden community:louvain")
    for method in methods.split():
        output = graph + "-" + method.replace(":", "-") + ".graphml"
        timing = graph + ".time"
        subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", timing, grivane, "apply", "Palette",
                        graph + ".graphml", "--measure", method, "--seed", "1", "-o", output],
                       check=True, stderr=subprocess.DEVNULL)
        with open(timing, encoding="utf-8") as result:
            seconds, kilobytes = result.read().split()[-2:]
        row = {"graph": name, "tool": "grivane", "method": method, "seconds": float(seconds),
               "max_rss_kb": int(kilobytes)}
        row.update(quality(written_membership(output, edges.vcount())))
        os.remove(output)
        print(json.dumps(row), flush=True)


def peer_rows():
    """python-igraph's calls alone on the graph read from the edge list."""
    for method, call in peers.items():
        if method == "louvain" and os.environ.get("BENCH_PEER_LOUVAIN", "1") == "0":
            continue
        start = time.perf_counter()
        membership = call().membership
        row = {"graph": name, "tool": "python-igraph", "method": "community:" + method,
               "seconds": round(time.perf_counter() - start, 2),
               "max_rss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}
        row.update(quality(membership))
        print(json.dumps(row), flush=True)


for _ in range(int(os.environ.get("BENCH_COMMUNITY_ROUNDS", "1"))):
    command_rows()
    peer_rows()
