"""Prints each table reader's time beside its library's parse of the same text, and the ratio."""
import json
import sys

results = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r["real_time"] for r in results
          if r.get("aggregate_name") == "median"}
# The JSON goal is against simdjson's parse with a parser made for it: a run reads one file with a
# parser of its own, as the reader does, and both fault in their buffers. A parser kept from one
# parse to the next is simdjson's best case in a loop, which no run has; it is printed beside.
for reader, library, goal in (("CsvRead", "CsvLibcsvScan", "goal 2"),
                              ("CsvReadTextIds", "CsvLibcsvScanTextIds", "goal 2"),
                              ("JsonRead", "JsonSimdjsonParseOnce", "goal 2"),
                              ("JsonReadTextIds", "JsonSimdjsonParseOnceTextIds", "goal 2"),
                              ("JsonRead", "JsonSimdjsonParse", "parser kept"),
                              ("JsonReadTextIds", "JsonSimdjsonParseTextIds", "parser kept")):
    if reader in median and library in median:
        print(f"{reader}: {median[reader]:.0f} ms, {library}: {median[library]:.0f} ms, "
              f"ratio {median[reader] / median[library]:.2f} ({goal})")
