#!/usr/bin/python3
"""Instructions of one measure, ours beside python-igraph's call on the same graph, as callgrind
counts them: a count the machine's load leaves alone where it moves times by a fifth. Ours is
counted inside the command's computation alone (measure_call from computeMeasure in: igraph's
graph built, the call, the values stored); python-igraph's is a run that reads the graph and calls
it less a run that only reads it. Prints one JSON object.

usage: instruction_counts.py MEASURE_CALL INPUT.graphml MEASURE
"""
import json
import os
import re
import subprocess
import sys
import tempfile

measure_call, path, measure = sys.argv[1:4]
# python-igraph's calls of the measures whose cost is igraph's alone, as measure_peers.py makes
# them.
PEER = """
import sys
import igraph
graph = igraph.Graph.Read_GraphML(sys.argv[1])
directed = graph.is_directed()
calls = {"betweenness": lambda: graph.betweenness(directed=directed),
         "closeness": lambda: graph.closeness(mode="out" if directed else "all")}
if len(sys.argv) > 2:
    calls[sys.argv[2]]()
"""


def counted(command, collected):
    """The instructions callgrind counted: those collected inside the toggled function, or all."""
    with tempfile.TemporaryDirectory() as scratch:
        run = subprocess.run(["valgrind", "--tool=callgrind",
                              "--callgrind-out-file=" + os.path.join(scratch, "out")] + command,
                             check=True, capture_output=True, text=True,
                             env=dict(os.environ, PYTHONHASHSEED="0"))
    pattern = r"Collected : (\d+)" if collected else r"refs:\s+([\d,]+)"
    return int(re.search(pattern, run.stderr).group(1).replace(",", ""))


ours = counted(["--toggle-collect=grvhost::computeMeasure*", measure_call, path, measure, "nodes",
                "exact"], True)
peer = [sys.executable, "-c", PEER, path]
igraph = counted(peer + [measure], False) - counted(peer, False)
print(json.dumps({"measure": measure, "ours_instructions": ours, "igraph_instructions": igraph,
                  "ratio": round(ours / igraph, 3)}))
