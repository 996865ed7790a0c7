"""What the Windows end-to-end tests share: running the cross-built programs under Wine and
the Linux build's tool, naming the build machine's files as the Windows programs see them, and
reading tables through the tool."""

import json
import os
import subprocess
import sys


class Programs:
    def __init__(self, wine_run, windows_tool, linux_tool):
        self.wine_run = wine_run
        self.windows_tool = windows_tool
        self.linux_tool = linux_tool

    def start_windows(self, program, *args, **kwargs):
        """Starts a Windows program; the Popen's pid is the Wine process of that program."""
        return subprocess.Popen([self.wine_run, program, *args], **kwargs)

    def run_windows(self, program, *args, check=True):
        done = subprocess.run([self.wine_run, program, *args], capture_output=True, text=True)
        if check and done.returncode != 0:
            fail(f"{os.path.basename(program)} {' '.join(args)} exited {done.returncode}: "
                 f"{done.stderr.strip() or done.stdout.strip()}")
        return done

    def tool(self, *args, check=True):
        """The Linux build's xbase-tool on the build machine's files."""
        done = subprocess.run([self.linux_tool, *args], capture_output=True, text=True)
        if check and done.returncode != 0:
            fail(f"xbase-tool {' '.join(args)} exited {done.returncode}: {done.stderr.strip()}")
        return done

    def dump(self, table, *args):
        out = self.tool("dump", table, *args).stdout
        return [json.loads(line) for line in out.splitlines() if line.strip()]


def windows_path(path):
    """The build machine's absolute path as a Windows program under Wine names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
