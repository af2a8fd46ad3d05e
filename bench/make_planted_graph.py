#!/usr/bin/python3
"""Writes a planted-partition graph for timing community detection: N nodes in blocks of BLOCK
nodes, EDGES edges, each edge inside one block but for a share MIXING of them, which join two
nodes drawn from the whole graph. Deterministic. Writes OUTPUT.graphml (the block of each node as
the attribute "block"), and beside it OUTPUT.edges (one "source target" line per edge) and
OUTPUT.blocks (one block per line, by node) for the peers, which read those faster.

usage: make_planted_graph.py N EDGES OUTPUT [BLOCK [MIXING]]
"""
import random
import sys

count, edge_count, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
block = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
mixing = float(sys.argv[5]) if len(sys.argv) > 5 else 0.3
generator = random.Random(1)
draw = generator.randrange
ends = []
for _ in range(edge_count):
    if generator.random() < mixing:
        ends.append((draw(count), draw(count)))
    else:
        start = draw(count) // block * block
        size = min(block, count - start)
        ends.append((start + draw(size), start + draw(size)))
with open(output + ".graphml", "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n'
              '  <key id="d0" for="node" attr.name="block" attr.type="int"/>\n'
              '  <graph edgedefault="undirected">\n')
    out.writelines(f'    <node id="n{i}"><data key="d0">{i // block}</data></node>\n'
                   for i in range(count))
    out.writelines(f'    <edge source="n{s}" target="n{t}"/>\n' for s, t in ends)
    out.write('  </graph>\n</graphml>\n')
with open(output + ".edges", "w", encoding="utf-8") as out:
    out.writelines(f"{s} {t}\n" for s, t in ends)
with open(output + ".blocks", "w", encoding="utf-8") as out:
    out.writelines(f"{i // block}\n" for i in range(count))
