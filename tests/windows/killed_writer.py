"""A Windows writer killed in the middle of a transaction (its Wine process killed with
SIGKILL) leaves files that the next opening rolls back to a transaction boundary: the table
holds the records of whole transactions only, in order, and its tag matches them.

    killed_writer.py --wine-run W --tool-exe T.exe --linux-tool T --work DIR --kind cdx|nsx"""

import argparse
import glob
import json
import os
import shutil
import signal
import time

from winrun import Programs, check, fail, windows_path

BATCH = 400
APPENDS = 40000
RECORD = 1 + 6 + 30 + 10  # deletion flag and the fields below


def records_on_disk(table, header):
    size = os.path.getsize(table)
    return max(0, (size - header) // RECORD)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--tool-exe", required=True)
    ap.add_argument("--linux-tool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--kind", choices=["cdx", "nsx"], required=True)
    a = ap.parse_args()
    progs = Programs(a.wine_run, a.tool_exe, a.linux_tool)

    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    table = os.path.join(work, "UBIT.DBF")
    with open(os.path.join(work, "fields.json"), "w") as f:
        json.dump([{"name": "CTRL", "type": "C", "len": 6},
                   {"name": "NAZI", "type": "C", "len": 30},
                   {"name": "KOLI", "type": "N", "len": 10, "dec": 0}], f)
    wtable = windows_path(table)
    progs.run_windows(a.tool_exe, "create", wtable, "--kind", a.kind, "--fields",
                      windows_path(os.path.join(work, "fields.json")))
    with open(os.path.join(work, "tag.jsonl"), "w") as f:
        f.write(json.dumps({"op": "create-tag", "index": "UBIT." + a.kind.upper(), "tag": "CTRL",
                            "key": "CTRL"}) + "\n")
    progs.run_windows(a.tool_exe, "apply", wtable, windows_path(os.path.join(work, "tag.jsonl")),
                      "--kind", a.kind)
    with open(os.path.join(work, "ops.jsonl"), "w") as f:
        for n in range(1, APPENDS + 1):
            f.write(json.dumps({"op": "append", "fields": {"CTRL": f"{n:06d}",
                                                         "NAZI": f"zapis {n}", "KOLI": n}}) + "\n")
    header = os.path.getsize(table)

    writer = progs.start_windows(a.tool_exe, "apply", wtable,
                                 windows_path(os.path.join(work, "ops.jsonl")), "--kind", a.kind,
                                 "--batch", str(BATCH), "--durable", "process",
                                 stdout=open(os.path.join(work, "writer.log"), "w"),
                                 stderr=open(os.path.join(work, "writer.log"), "a"))
    # Kill it once a few transactions are in and one is being written.
    deadline = time.time() + 300
    while time.time() < deadline and writer.poll() is None:
        # Appends reach the table at commit; the journal lies beside it while the transaction
        # writes its files.
        if records_on_disk(table, header) >= 3 * BATCH and glob.glob(os.path.join(work, "*.kvj")):
            break
        time.sleep(0.01)
    if writer.poll() is not None:
        fail(f"the writer ended (exit {writer.returncode}) before it could be killed")
    os.kill(writer.pid, signal.SIGKILL)
    writer.wait()
    before = records_on_disk(table, header)
    check(glob.glob(os.path.join(work, "*.kvj")), "no journal beside the table after the kill")
    print(f"killed with {before} records on disk, its transaction's journal beside the table")

    # The next opening, by a Windows program, rolls the open transaction back.
    progs.run_windows(a.tool_exe, "verify", wtable, "--kind", a.kind)
    check(not glob.glob(os.path.join(work, "*.kvj")), "the journal is still there after opening")
    records = progs.dump(table)
    check(len(records) % BATCH == 0 and len(records) >= 3 * BATCH,
          f"{len(records)} records after the roll-back: not a transaction boundary of {BATCH}")
    check([r["fields"]["CTRL"] for r in records] == [f"{n:06d}" for n in range(1, len(records) + 1)],
          "the records after the roll-back are not the first ones written, in order")
    verified = progs.tool("verify", table, "--kind", a.kind, check=False)
    check(verified.returncode == 0 and '"keys_match_records":true' in verified.stdout and
          '"keys_match_records":false' not in verified.stdout,
          "the tag does not match the records: " + verified.stdout + verified.stderr)
    print(f"rolled back to {len(records)} records, a transaction boundary; the tag verified")


if __name__ == "__main__":
    main()
