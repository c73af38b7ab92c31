#!/usr/bin/env python3
"""Drives one kolvane-ppc session through pipes, as the README shows.

Usage: session_example.py KOLVANE_PPC PORT [SESSION OPTIONS...]
"""
import json, subprocess, sys

program, port, options = sys.argv[1], sys.argv[2], sys.argv[3:]
session = subprocess.Popen([program, "session", "--port", port, *options],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

def ask(command):
    session.stdin.write(command + "\n")
    session.stdin.flush()
    line = session.stdout.readline()  # one JSON line per answer
    if not line:  # the session ended: the port could not be opened, or was lost
        sys.exit(session.wait() or 1)
    answer = json.loads(line)
    if "status" in answer:  # a failure; a write's own "error" is its error byte
        sys.exit(f"{command}: {answer['error']} (status {answer['status']})")
    return answer

print("firmware", ask("version")["version"])
for command in ("write --code 17", "write --vout 12 --full-scale 24"):
    answer = ask(command)
    print(f"code {answer['code']}: VOUT1 {answer['vout1']} V, ack {answer['ack']}")
session.communicate("quit\n")
sys.exit(session.returncode)
