#!/usr/bin/python3
"""Times `grivane apply --stream` on a generated GraphML file of N nodes and 2N edges (a thousand
distinct values) for each N given, beside the plain work on the same bytes: two reads of the file
and one write of as many bytes as the stream writes, synced, as `dd` does them. Prints the
stream's peak memory (goal: at most 256 MiB) and its time beside the plain work (goal: at most
1.5 times), with each ratio and verdict. The runs take turns, REPEATS times, medians. The files are removed afterwards; the free space is
checked first (a complete input left by an interrupted run counts as written), and a size that
does not fit is halved until it does, which is said.

usage: against_stream.py GRIVANE OUTDIR REPEATS NODES...
"""
import json
import os
import shutil
import statistics
import subprocess
import sys

grivane, out, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
sizes = [int(float(size)) for size in sys.argv[4:]]
generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_large_graph.py")
# Bytes per node of the generated file with its two edges and of its coloured output, and room
# left for others besides the two.
input_per_node = 155
output_per_node = 240
spare = 8 << 30


def source_of(nodes):
    return os.path.join(out, "stream-%d.graphml" % nodes)


def fits(nodes, free):
    """Whether the run at N fits in the free space: a complete input that an interrupted run
    left takes no more."""
    needed = nodes * output_per_node + spare
    if not os.path.exists(source_of(nodes)):
        needed += nodes * input_per_node
    return needed <= free


def timed(command):
    """Wall seconds, peak KiB and CPU seconds of one run, after the disk has taken what earlier
    runs left in the page cache."""
    subprocess.run(["sync"], check=True)
    report = os.path.join(out, "stream-time.json")
    subprocess.run(["/usr/bin/time", "-o", report, "-f",
                    '{"wall": %e, "kib": %M, "user": %U, "system": %S}'] + command,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as file:
        fields = json.load(file)
    return fields["wall"], fields["kib"], fields["user"] + fields["system"]


def measure(nodes):
    asked = nodes
    free = shutil.disk_usage(out).free
    while nodes > 1000 and not fits(nodes, free):
        nodes //= 2
    if nodes != asked:
        print("Stream: %.0f GB free on the disk: measured at N=%d, not N=%d"
              % (free / 1e9, nodes, asked))
    source = source_of(nodes)
    # Written under another name until complete, which the generator still takes for GraphML.
    partial = os.path.join(out, "stream-%d.part.graphml" % nodes)
    written = os.path.join(out, "stream-out.graphml")
    try:
        # A complete file that an interrupted run left is taken again: 1e8 nodes take minutes to
        # write.
        if not os.path.exists(source):
            subprocess.run(["/usr/bin/python3", generator, str(nodes), partial, str(2 * nodes)],
                           check=True)
            os.rename(partial, source)
        size = os.path.getsize(source)
        stream = [grivane, "apply", "Tintspread", source, "--param", "metric=score", "--seed",
                  "1", "--stream", "-o", written]
        read = ["dd", "if=" + source, "of=/dev/null", "bs=1M"]
        runs = {"stream": [], "plain": []}
        for _ in range(repeats):
            runs["stream"].append(timed(stream))
            output_size = os.path.getsize(written)
            os.remove(written)
            write = ["dd", "if=/dev/zero", "of=" + written, "bs=1M",
                     "count=%d" % ((output_size + (1 << 20) - 1) >> 20), "conv=fsync"]
            plain = [timed(read), timed(read), timed(write)]
            os.remove(written)
            runs["plain"].append((sum(run[0] for run in plain), max(run[1] for run in plain)))
        seconds = statistics.median(run[0] for run in runs["stream"])
        peak = statistics.median(run[1] for run in runs["stream"]) / 1024
        cpu = statistics.median(run[2] for run in runs["stream"])
        bound = statistics.median(run[0] for run in runs["plain"])
        ratio = seconds / bound
        print("Stream at N=%d (%d edges, %.1f GB in, %.1f GB out): peak %.0f MiB (goal 256: %s); "
              "%.1f s (%.1f s of CPU) beside %.1f s of two plain reads of the input and one plain write of the "
              "output's bytes, ratio %.2f (goal 1.5: %s); medians of %d"
              % (nodes, 2 * nodes, size / 1e9, output_size / 1e9, peak,
                 "met" if peak <= 256 else "not met", seconds, cpu, bound, ratio,
                 "met" if ratio <= 1.5 else "not met", repeats))
    finally:
        for path in (source, partial, written):
            if os.path.exists(path):
                os.remove(path)


for nodes in sizes:
    measure(nodes)
