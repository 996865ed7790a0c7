"""kvo-batch.exe --demo under Wine writes the same books as the Linux build's kvo-batch --demo:
every record of every table and every index file's tags and keys, today's date and the times
of day aside.

    demo_books.py --wine-run W --tool-exe T.exe --linux-tool T --windows-batch K.exe
                  --linux-batch K --work DIR"""

import argparse
import datetime
import os
import re
import shutil
import subprocess

from winrun import Programs, check, fail, windows_path

TIME_OF_DAY = re.compile(r"\b\d\d:\d\d(:\d\d)?\b")


def today_forms():
    d = datetime.date.today()
    forms = [d.strftime("%Y%m%d"), d.strftime("%d.%m.%Y")]
    return forms + [f.encode().hex() for f in forms] + [f.encode().hex().upper() for f in forms]


def normalised(text):
    for form in today_forms():
        text = text.replace(form, "<today>")
    return TIME_OF_DAY.sub("<time>", text)


def files_of(root):
    """Every file under root by its path relative to root, upper-cased (names are case-blind)."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root).upper()] = path
    return found


def table_text(progs, path):
    """A table's records; a file of another kind (a settings file named .dbf) as it stands."""
    dumped = progs.tool("dump", path, check=False)
    if dumped.returncode == 0:
        return normalised(dumped.stdout)
    with open(path, "rb") as f:
        return normalised(f.read().decode("latin-1"))


def index_text(progs, table, index, kind):
    """The tags of one index file with every key, read through its table."""
    tags = progs.tool("tags", table, "--index", index, "--kind", kind)
    out = [normalised(tags.stdout.replace(index, "<index>"))]
    for name in re.findall(r'"name":"([^"]+)"', tags.stdout.replace(" ", "")):
        keys = progs.tool("keys", table, "--tag", name, "--index", index, "--kind", kind)
        out.append(name + "\n" + normalised(keys.stdout))
    return "\n".join(out)


def table_of(index, tables):
    """The table an index file belongs to: NAMEINDX.CDX to NAME.DBF, NAME.CDX to NAME.DBF."""
    folder, name = os.path.split(index)
    stem = os.path.splitext(name)[0]
    for candidate in (stem[:-4] if stem.endswith("INDX") else None, stem):
        if candidate and os.path.join(folder, candidate + ".DBF") in tables:
            return os.path.join(folder, candidate + ".DBF")
    return None


def main():
    ap = argparse.ArgumentParser()
    for option in ("--wine-run", "--tool-exe", "--linux-tool", "--windows-batch", "--linux-batch",
                   "--work"):
        ap.add_argument(option, required=True)
    a = ap.parse_args()
    progs = Programs(a.wine_run, a.tool_exe, a.linux_tool)
    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    linux_dir, windows_dir = os.path.join(work, "linux"), os.path.join(work, "windows")
    done = subprocess.run([a.linux_batch, "--demo", linux_dir], capture_output=True, text=True)
    check(done.returncode == 0, f"the Linux demo exited {done.returncode}: {done.stderr}")
    done = progs.run_windows(a.windows_batch, "--demo", windows_path(windows_dir), check=False)
    check(done.returncode == 0, f"kvo-batch.exe --demo exited {done.returncode}: "
                                f"{done.stderr}{done.stdout[-2000:]}")

    linux, windows = (files_of(os.path.join(d, "area")) for d in (linux_dir, windows_dir))
    check(sorted(linux) == sorted(windows),
          "the two areas hold different files: only Linux " +
          str(sorted(set(linux) - set(windows))) + ", only Windows " +
          str(sorted(set(windows) - set(linux))))
    tables = [name for name in linux if name.endswith(".DBF")]
    indexes = [name for name in linux if name.endswith((".CDX", ".NSX"))]
    compared_keys = 0
    for name in sorted(tables):
        check(table_text(progs, linux[name]) == table_text(progs, windows[name]),
              f"the records of {name} differ")
    for name in sorted(indexes):
        table = table_of(name, tables)
        check(table is not None, f"no table for the index file {name}")
        kind = name[-3:].lower()
        check(index_text(progs, linux[table], linux[name], kind) ==
              index_text(progs, windows[table], windows[name], kind),
              f"the tags or keys of {name} differ")
        compared_keys += 1
    print(f"{len(tables)} tables and {compared_keys} index files alike")


if __name__ == "__main__":
    main()
