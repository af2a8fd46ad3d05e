#!/usr/bin/python3
"""Writes a large GraphML graph for timing the grivane command: N nodes with an integer "score"
(one of DISTINCT values, 1000 by default, or a value of its own for each node with N) and EDGES
edges (N by default), edge i linking node i mod N to a random node. Deterministic. With an OUTPUT ending in .gv the same graph is written as DOT, for Graphviz;
in .gml as GML and in .net as a Pajek network (the score a vertex's x), as NetworkX writes them.

usage: make_large_graph.py N OUTPUT.graphml|OUTPUT.gv|OUTPUT.gml|OUTPUT.net [EDGES [DISTINCT]]
"""
import random
import sys

count = int(sys.argv[1])
edge_count = int(sys.argv[3]) if len(sys.argv) > 3 else count
generator = random.Random(1)
distinct = sys.argv[4] if len(sys.argv) > 4 else "1000"
if distinct == "N":
    scores = list(range(count))
    generator.shuffle(scores)
else:
    # Drawn as they are written, in the same order: a file of 1e8 nodes is never all in memory.
    scores = (generator.randrange(int(distinct)) for _ in range(count))
ends = ((i % count, generator.randrange(count)) for i in range(edge_count))
if not sys.argv[2].endswith(".graphml"):
    scores = list(scores)
    ends = list(ends)
with open(sys.argv[2], "w", encoding="utf-8") as out:
    if sys.argv[2].endswith(".gv"):
        out.write("digraph G {\n")
        out.writelines(f"n{i} [score={score}];\n" for i, score in enumerate(scores))
        out.writelines(f"n{source} -> n{target};\n" for source, target in ends)
        out.write("}\n")
        sys.exit(0)
    if sys.argv[2].endswith(".gml"):
        out.write("graph [\n  directed 1\n")
        out.writelines(f'  node [\n    id {i}\n    label "n{i}"\n    score {score}\n  ]\n'
                       for i, score in enumerate(scores))
        out.writelines(f"  edge [\n    source {source}\n    target {target}\n  ]\n"
                       for source, target in ends)
        out.write("]\n")
        sys.exit(0)
    if sys.argv[2].endswith(".net"):
        out.write(f"*vertices {count}\n")
        out.writelines(f'{i + 1} "n{i}" {score} 0.0 ellipse\n' for i, score in enumerate(scores))
        out.write("*arcs\n")
        out.writelines(f"{source + 1} {target + 1} 1.0\n" for source, target in ends)
        sys.exit(0)
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n'
              '  <key id="d0" for="node" attr.name="score" attr.type="double"/>\n'
              '  <graph edgedefault="directed">\n')
    out.writelines(f'    <node id="n{i}"><data key="d0">{score}</data></node>\n'
                   for i, score in enumerate(scores))
    out.writelines(f'    <edge source="n{source}" target="n{target}"/>\n' for source, target in ends)
    out.write('  </graph>\n</graphml>\n')
