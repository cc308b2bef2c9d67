#!/usr/bin/python3
"""Checks a document of timeprobe-view --json: it parses as strict JSON (no duplicate key,
no NaN), it is valid against docs/timeprobe-run.schema.json, and each run agrees with
itself and with the CSV of the same run, row for row.

json_check.py SCHEMA DOCUMENT [CSV...]: one CSV per run, in the order of the runs.
json_check.py --fields SCHEMA README: the README's table of the fields names exactly the
schema's fields of a run, each once.
Prints each problem found and exits 1, or exits 0."""
import csv
import json
import sys

import jsonschema


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key in " + repr(keys))
    return dict(pairs)


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


def check_run(run, rows, problems):
    def expect(ok, what):
        if not ok:
            problems.append(run["folder"] + ": " + what)

    passes = run["passes"]
    first = run["parameters"]["first"]
    expect([p["pass"] for p in passes] == list(range(1, len(passes) + 1)), "passes numbered 1..n")
    difference = run["check"]["first_difference"]
    if difference is None:
        expect(len(passes) >= run["passes_done"], "every pass done is listed")
    elif difference["pass"] is not None:
        expect(len(passes) < difference["pass"], "only the passes before the first difference")
    expect(run["passes_done"] <= run["passes_planned"], "no more passes done than planned")
    expect((run["state"] == "complete") == (run["passes_done"] == run["passes_planned"]
                                             and run["end"] == "complete"), "complete when all done")
    for p in passes:
        expect(p["counter"] == first + p["pass"] - 1, "counter of pass %d" % p["pass"])
        expect(p["hundredths"] == int(p["clock"][-2:]), "hundredths of pass %d" % p["pass"])
        expect((p["gap_ms"] is None) == (p["pass"] == 1), "gap of pass %d" % p["pass"])
        if p["time"] is not None:
            expect(p["time"][11:22] == p["clock"], "time of pass %d shows its clock" % p["pass"])
    times = [p["time"] for p in passes if p["time"] is not None]
    expect(times == sorted(times) or run["irregular_gaps"], "times in order")
    gaps = run["gaps"]
    if passes:
        expect(gaps["count"] + len(run["irregular_gaps"]) == len(passes) - 1, "every gap counted once")
    if gaps["count"]:
        expect(gaps["min_ms"] <= gaps["median_ms"] <= gaps["p99_ms"] <= gaps["max_ms"], "gap order")
        regular = sorted(p["gap_ms"] for p in passes[1:]
                         if p["pass"] not in {g["pass"] for g in run["irregular_gaps"]})
        expect([gaps["min_ms"], gaps["max_ms"]] == [regular[0], regular[-1]], "gap bounds")
    for g in run["irregular_gaps"]:
        expect(passes[g["pass"] - 1]["gap_ms"] == g["gap_ms"], "irregular gap %d" % g["pass"])
    marks = [(p["pass"], p["counter"], r["class"], p["hundredths"], p["clock"], r["x"], r["y"])
             for p in passes for r in p["records"]]
    for name, c in run["classes"].items():
        expect(c["marks"] == sum(1 for m in marks if m[2] == name), "marks of class " + name)
    expect(sum(c["passes"] for c in run["classes"].values()) == len(passes), "passes by class")
    expect(abs(sum(c["even_share"] for c in run["classes"].values()) - 100) < 0.3, "even shares")
    expect(run["check"]["consistent"] == (run["check"]["first_difference"] is None),
           "a difference when not consistent")
    if rows is not None:
        from_csv = [(int(r["pass"]), int(r["counter"]), r["class"].lower(), int(r["hundredths"]),
                     r["time"], int(r["mark_column"]), int(r["mark_row"])) for r in rows]
        expect(marks == from_csv, "the records are the CSV's rows:\n%s\n%s" % (marks, from_csv))


def documented_fields(readme):
    """The names in the first column of the table under "### JSON for programs"."""
    section = readme.split("### JSON for programs", 1)[1].split("\n###", 1)[0]
    names = []
    for line in section.splitlines():
        if line.startswith("| `"):
            names += [n.strip().strip("`") for n in line.split(" | ", 1)[0][2:].split(",")]
    return names


def check_fields(schema_path, readme_path):
    with open(schema_path, encoding="utf-8") as f:
        fields = list(json.load(f)["$defs"]["run"]["properties"])
    with open(readme_path, encoding="utf-8") as f:
        documented = documented_fields(f.read())
    problems = []
    if sorted(documented) != sorted(fields):
        problems.append("the README documents %s, the schema has %s" % (documented, fields))
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


def main():
    if sys.argv[1] == "--fields":
        check_fields(sys.argv[2], sys.argv[3])
    schema_path, document_path, csv_paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(document_path, "rb") as f:
        text = f.read().decode("utf-8")  # strict: a byte that is not UTF-8 fails here
    document = json.loads(text, object_pairs_hook=no_duplicates, parse_constant=refuse_constant)
    problems = [e.message for e in jsonschema.Draft202012Validator(schema).iter_errors(document)]
    runs = document["runs"] if document.get("format") == "timeprobe-runs" else [document]
    if not problems:
        for i, run in enumerate(runs):
            rows = None
            if i < len(csv_paths):
                with open(csv_paths[i], newline="", encoding="ascii") as f:
                    rows = list(csv.DictReader(f))
            check_run(run, rows, problems)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


main()
