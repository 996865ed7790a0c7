"""Two Windows programs under Wine write one shared table with its index at the same time, in
transactions, editing the same records, while a third reads it: nothing lost, nothing twice,
every tag right, no writer or reader refused because of the other's locks.

    shared_writers.py --wine-run W --tool-exe T.exe --linux-tool T --work DIR --kind cdx|nsx
                      [--peer-exe xapply.exe]

Without --peer-exe both writers are our xbase-tool.exe (apply --batch); with it, the second
writer is the independent engine's xapply.exe --shared."""

import argparse
import json
import os
import shutil
import time

from winrun import Programs, check, fail, windows_path

SEED = 10       # records in the table before the writers start
APPENDS = 600   # records each writer appends
ROUNDS = 6       # times each writer edits every seed record
BATCH = 12      # operations per transaction of our writer


def operations(who):
    """Appends of who's own keys, with edits of every seed record between them."""
    ops = []
    for n in range(1, APPENDS + 1):
        ops.append({"op": "append",
                    "fields": {"CTRL": f"{who}{n:05d}", "NAZI": f"{who} dodal {n}", "KOLI": n,
                               "KDO": who}})
        if n % (APPENDS // ROUNDS) == 0:
            for recno in range(1, SEED + 1):
                ops.append({"op": "edit", "recno": recno,
                            "fields": {"NAZI": f"{who} uredil {n}", "KOLI": n, "KDO": who}})
    return ops


def write_ops(path, ops):
    with open(path, "w", encoding="utf-8") as f:
        for op in ops:
            f.write(json.dumps(op, ensure_ascii=False) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--tool-exe", required=True)
    ap.add_argument("--linux-tool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--kind", choices=["cdx", "nsx"], required=True)
    ap.add_argument("--peer-exe")
    a = ap.parse_args()
    if a.peer_exe and not os.path.exists(a.peer_exe):
        print(f"SKIPPED: the independent engine's program is not at {a.peer_exe}")
        return
    progs = Programs(a.wine_run, a.tool_exe, a.linux_tool)

    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    table = os.path.join(work, "DELI.DBF")
    index = os.path.join(work, "DELI." + a.kind.upper())
    with open(os.path.join(work, "fields.json"), "w") as f:
        json.dump([{"name": "CTRL", "type": "C", "len": 6},
                   {"name": "NAZI", "type": "C", "len": 30},
                   {"name": "KOLI", "type": "N", "len": 10, "dec": 0},
                   {"name": "KDO", "type": "C", "len": 1}], f)
    wtable = windows_path(table)
    progs.run_windows(a.tool_exe, "create", wtable, "--kind", a.kind, "--oem", "--fields",
                      windows_path(os.path.join(work, "fields.json")))
    setup = [{"op": "create-tag", "index": os.path.basename(index), "tag": tag, "key": key}
             for tag, key in (("CTRL", "CTRL"), ("NAZI", "UPPER(NAZI)"), ("KDO", "KDO+CTRL"))]
    setup += [{"op": "append", "fields": {"CTRL": f"S{n:05d}", "NAZI": "zacetek", "KOLI": 0,
                                          "KDO": "S"}} for n in range(1, SEED + 1)]
    write_ops(os.path.join(work, "setup.jsonl"), setup)
    # The tags live in the table's structural index, which our programs open with the table
    # (the independent engine is given it).
    # Text in the DOS code page, as in the books (the independent engine needs it for NSX).
    index_args = ["--kind", a.kind, "--oem"]
    progs.run_windows(a.tool_exe, "apply", wtable, windows_path(os.path.join(work, "setup.jsonl")),
                      *index_args)

    write_ops(os.path.join(work, "a.jsonl"), operations("A"))
    write_ops(os.path.join(work, "b.jsonl"), operations("B"))
    logs = {name: open(os.path.join(work, name + ".log"), "w") for name in ("a", "b", "reader")}
    writer_a = progs.start_windows(a.tool_exe, "apply", wtable,
                                   windows_path(os.path.join(work, "a.jsonl")), *index_args,
                                   "--batch", str(BATCH), "--durable", "process",
                                   stdout=logs["a"], stderr=logs["a"])
    if a.peer_exe:
        rdd = "DBFCDX" if a.kind == "cdx" else "DBFNSX"
        writer_b = progs.start_windows(a.peer_exe, wtable, rdd,
                                       windows_path(os.path.join(work, "b.jsonl")),
                                       "--index=" + windows_path(index), "--oem", "--shared",
                                       stdout=logs["b"], stderr=logs["b"])
    else:
        writer_b = progs.start_windows(a.tool_exe, "apply", wtable,
                                       windows_path(os.path.join(work, "b.jsonl")), *index_args,
                                       "--batch", str(BATCH), "--durable", "process",
                                       stdout=logs["b"], stderr=logs["b"])
    # A reader keeps reading the table and seeking through its tag while both write.
    reads = 0
    deadline = time.time() + 600
    while (writer_a.poll() is None or writer_b.poll() is None) and time.time() < deadline:
        done = progs.run_windows(a.tool_exe, "seek", wtable, "S00003", "--tag", "CTRL",
                                 *index_args, check=False)
        check(done.returncode == 0 and '"found":true' in done.stdout.replace(" ", ""),
              f"a reader was refused while the writers held locks: {done.stdout} {done.stderr}")
        reads += 1
    for name, proc in (("ours", writer_a), ("second writer", writer_b)):
        try:
            code = proc.wait(timeout=max(1, deadline - time.time()))
        except Exception:
            proc.kill()
            fail(f"{name} did not finish in time")
        if code != 0:
            log = "a" if proc is writer_a else "b"
            fail(f"{name} exited {code}: " + open(os.path.join(work, log + ".log")).read())
    print(f"both writers done; {reads} reads while they wrote")

    # The books afterwards, read with the Linux build's tool.
    records = progs.dump(table, "--oem")
    keys = sorted(r["fields"]["CTRL"] for r in records)
    wanted = sorted([f"S{n:05d}" for n in range(1, SEED + 1)] +
                    [f"{w}{n:05d}" for w in "AB" for n in range(1, APPENDS + 1)])
    check(keys == wanted, f"records lost or doubled: {len(keys)} records, {len(wanted)} wanted")
    for r in records[:SEED]:
        f = r["fields"]
        check(f["KDO"] in ("A", "B") and f["NAZI"] == f"{f['KDO']} uredil {f['KOLI']}",
              f"a seed record holds a mixture of two writers' edits: {r}")
    verified = progs.tool("verify", table, "--kind", a.kind, "--oem", check=False)
    check(verified.returncode == 0 and '"keys_match_records":false' not in verified.stdout,
          "an index tag is wrong: " + verified.stdout + verified.stderr)
    check(verified.stdout.count('"keys_match_records":true') == 3,
          "the three tags were not all verified: " + verified.stdout)
    print(f"{len(records)} records, every tag verified")


if __name__ == "__main__":
    main()
