"""Reads a --list --csv or --list --json output back with the standard parsers and
prints each row as its fields joined by '|', the same way for both forms."""
import csv
import json
import sys

HEADER = ["record", "name", "city", "last_visit", "balance", "inf_record", "notes"]


def rows_of_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    if rows[0] != HEADER:
        raise SystemExit("header %r" % rows[0])
    return rows[1:]


def rows_of_json(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            o = json.loads(line)
            if list(o) != HEADER:
                raise SystemExit("keys %r" % list(o))
            rows.append([str(o["record"]), o["name"], o["city"], o["last_visit"] or "",
                         "" if o["balance"] is None else str(o["balance"]),
                         str(o["inf_record"]), "; ".join(o["notes"])])
    return rows


rows = rows_of_csv(sys.argv[2]) if sys.argv[1] == "csv" else rows_of_json(sys.argv[2])
sys.stdout.reconfigure(encoding="utf-8", newline="\n")
for row in rows:
    print("|".join(row))
