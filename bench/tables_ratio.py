"""Prints each table reader's time beside its library's parse of the same text, and the ratio."""
import json
import sys

results = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r["real_time"] for r in results
          if r.get("aggregate_name") == "median"}
for reader, library in (("CsvRead", "CsvLibcsvScan"), ("JsonRead", "JsonSimdjsonParse"),
                        ("CsvReadTextIds", "CsvLibcsvScanTextIds"),
                        ("JsonReadTextIds", "JsonSimdjsonParseTextIds"),
                        # simdjson's parse with a parser made for it, as a run makes one.
                        ("JsonRead", "JsonSimdjsonParseOnce"),
                        ("JsonReadTextIds", "JsonSimdjsonParseOnceTextIds")):
    if reader in median and library in median:
        print(f"{reader}: {median[reader]:.0f} ms, {library}: {median[library]:.0f} ms, "
              f"ratio {median[reader] / median[library]:.2f} (goal 2)")
