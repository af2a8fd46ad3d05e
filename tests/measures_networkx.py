"""Checks measures the command computed against NetworkX's on the same GraphML file.

Arguments: the GraphML file, then a file of lines "measure<TAB>source<TAB>target<TAB>value", the
target empty for a node's value. Prints one line per disagreement and exits 1 when there is any.
Values must agree to 1e-9; partitions up to relabelling. Community detection depends on the order
in which nodes are visited, so a community partition must be a partition into connected parts whose
modularity, as NetworkX computes it, is at least the lowest that NetworkX's own Louvain reaches."""

import collections
import math
import sys

import networkx as nx

graph = nx.read_graphml(sys.argv[1])
values = collections.defaultdict(dict)
with open(sys.argv[2], encoding="utf-8") as lines:
    for line in lines:
        measure, source, target, value = line.rstrip("\n").split("\t")
        values[measure][(source, target) if target else source] = float(value)


def of_edge(mapping):
    """Edge values keyed both ways round, as an undirected graph may list them."""
    both = {}
    for (u, v), value in mapping.items():
        both[(u, v)] = both[(v, u)] = value
    return both


def scaled_to_highest(mapping):
    highest = max(mapping.values())
    return {key: value / highest for key, value in mapping.items()}


# NetworkX's HITS always reads the edges' "weight"; the command's is unweighted.
unweighted = nx.create_empty_copy(graph)
unweighted.add_edges_from(graph.edges())
hubs, authorities = nx.hits(unweighted, max_iter=100000, tol=1e-14)

# NetworkX's value of each measure, by the measure's name ("/edges" for its edges' values,
# "@weight" weighted by the edges' "weight").
expected = {
    "degree": dict(graph.degree()),
    "pagerank": nx.pagerank(graph, alpha=0.85, weight=None, tol=1e-15, max_iter=100000),
    "betweenness": nx.betweenness_centrality(graph, normalized=False),
    "betweenness/edges": of_edge(nx.edge_betweenness_centrality(graph, normalized=False)),
    "closeness": nx.closeness_centrality(graph),
    "coreness": nx.core_number(graph),
    "clustering": nx.clustering(graph),
    "eigenvector": scaled_to_highest(nx.eigenvector_centrality_numpy(graph)),
    "hub": scaled_to_highest(hubs),
    "authority": scaled_to_highest(authorities),
    "pagerank@weight": nx.pagerank(graph, alpha=0.85, weight="weight", tol=1e-15,
                                   max_iter=100000),
    "betweenness@weight": nx.betweenness_centrality(graph, normalized=False, weight="weight"),
    "betweenness@weight/edges": of_edge(nx.edge_betweenness_centrality(graph, normalized=False,
                                                                       weight="weight")),
    "closeness@weight": nx.closeness_centrality(graph, distance="weight"),
}
problems = []


def compare(measure, keys_wanted):
    got = values[measure.split("/")[0]]
    want = expected[measure]
    for key in keys_wanted:
        if key not in got:
            problems.append("%s: no value for %s" % (measure, key))
        elif not math.isclose(got[key], want[key], rel_tol=0, abs_tol=1e-9):
            problems.append("%s of %s: %r, NetworkX %r" % (measure, key, got[key], want[key]))


for measure in expected:
    compare(measure, graph.edges() if measure.endswith("/edges") else graph.nodes())


def partition(measure):
    groups = collections.defaultdict(set)
    for node in graph.nodes():
        groups[values[measure][node]].add(node)
    return {frozenset(group) for group in groups.values()}


components = {frozenset(c) for c in nx.connected_components(graph)}
for measure in ["component", "component:strong"]:
    if partition(measure) != components:
        problems.append("%s: not NetworkX's connected components" % measure)
for u, v in graph.edges():
    edge = values["component"].get((u, v), values["component"].get((v, u)))
    if edge != values["component"][u]:
        problems.append("component of edge %s-%s: %r, its ends' %r" % (u, v, edge,
                                                                       values["component"][u]))

louvain_lowest = min(
    nx.community.modularity(graph, nx.community.louvain_communities(graph, weight=None, seed=s),
                            weight=None) for s in range(10))
for measure in ["community", "community:leiden", "community:louvain"]:
    parts = partition(measure)
    if not nx.community.is_partition(graph, parts):
        problems.append("%s: not a partition" % measure)
        continue
    if not all(nx.is_connected(graph.subgraph(part)) for part in parts):
        problems.append("%s: a community is not connected" % measure)
    quality = nx.community.modularity(graph, parts, weight=None)
    if quality < louvain_lowest - 1e-9:
        problems.append("%s: modularity %.6f below Louvain's lowest %.6f" % (measure, quality,
                                                                           louvain_lowest))

# Weights change the communities as they change NetworkX's (on Les Miserables the unweighted
# partition's weighted modularity is some 13% below): the weighted partitions of Leiden are within
# 2% of the mean weighted modularity of NetworkX's weighted Louvain, igraph's Louvain within 2% of
# its lowest.
weighted_louvain = [
    nx.community.modularity(graph, nx.community.louvain_communities(graph, weight="weight",
                                                                    seed=s), weight="weight")
    for s in range(10)]
for measure, bound in [("community", sum(weighted_louvain) / 10),
                       ("community:leiden", sum(weighted_louvain) / 10),
                       ("community:louvain", min(weighted_louvain))]:
    weighted = nx.community.modularity(graph, partition(measure + "@weight"), weight="weight")
    if weighted < 0.98 * bound:
        problems.append("%s@weight: weighted modularity %.4f, NetworkX's weighted Louvain %.4f"
                        % (measure, weighted, bound))

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
