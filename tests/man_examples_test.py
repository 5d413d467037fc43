#!/usr/bin/env python3
"""Every example of the man pages runs as printed. Each .EX block is read from the page's source
with its escapes undone:
- a block whose first line begins with "$ " is a command and the output it prints, which must
  be exactly that output;
- a block of command lines, each beginning with a command this machine has (our programs, echo,
  printf, sh, mkdir, sudo, ip, arp, jq), is run line by line in one shell, and every line must succeed;
- any other block is text the pages show (a list, a report, a form for another system). A list
  shown as net.txt is saved as that file for the examples that read it.
They run in a folder of their own, and, as root, in a network namespace with the TAP devices the
examples name (radio0), so that what changes a table changes that one alone, and with /etc
an overlay whose changes are the namespace's alone. Elsewhere the examples that need those are
skipped with a line saying so, except under CI=true, where that fails. `arp -n` prints the table the page shows, less the names: the real one holds whatever
this machine's table does.
Usage: man_examples_test.py MAN-FOLDER PROGRAM-FOLDER"""
import os, re, shutil, subprocess, sys, tempfile

RUNNABLE = {"callsign-arp", "callsign-arp-batch", "callsign-arp-lookup", "echo", "printf", "sh", "mkdir",
            "sudo", "ip", "arp", "jq"}
NEEDS_DEVICES = re.compile(r"\bradio0\b|/etc/")


def unescaped(line):
    for roff, text in ((r"\-", "-"), (r"\(aq", "'"), (r"\(dq", '"'), (r"\(co", "(C)"),
                       (r"\&", ""), (r"\e", "\\")):
        line = line.replace(roff, text)
    return line


def blocks(page):
    """Each .EX block's lines, with the source lines just before it."""
    lines = open(page, encoding="utf-8").read().split("\n")
    found, inside, before = [], None, []
    for i, line in enumerate(lines):
        if line == ".EX":
            inside, before = [], lines[max(0, i - 3):i]
        elif line == ".EE" and inside is not None:
            found.append((inside, before))
            inside = None
        elif inside is not None:
            inside.append(unescaped(line))
    return found


def first_word(line):
    return line.split()[0] if line.split() else ""


def main():
    man, programs = sys.argv[1], os.path.abspath(sys.argv[2])
    as_root = os.geteuid() == 0 and shutil.which("unshare")
    if as_root and os.environ.get("IN_NAMESPACE") != "1":
        # Again, in a network namespace of its own with the examples' devices.
        # /etc as an overlay whose changes are the namespace's alone, for the examples that
        # write there.
        layers = tempfile.mkdtemp()
        setup = ("mkdir \"$0/upper\" \"$0/work\" && mount -t overlay overlay -o "
                 "lowerdir=/etc,upperdir=\"$0/upper\",workdir=\"$0/work\" /etc && "
                 "mkdir -p /etc/callsign-arp && "
                 "ip tuntap add dev radio0 mode tap && ip link set radio0 up && exec \"$@\"")
        result = subprocess.run(["unshare", "--net", "--mount", "sh", "-c", setup, layers,
                                 sys.executable, *sys.argv],
                                env={**os.environ, "IN_NAMESPACE": "1"})
        shutil.rmtree(layers)
        sys.exit(result.returncode)
    in_namespace = os.environ.get("IN_NAMESPACE") == "1"

    work = tempfile.mkdtemp()
    # A home of the examples' own, with the folders a user has, so that no example writes into
    # this machine's.
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config", "wireshark"))
    env = {**os.environ, "PATH": programs + os.pathsep + os.environ["PATH"], "LC_ALL": "C.UTF-8",
           "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}
    failures = skipped = ran = 0
    try:
        for name in sorted(os.listdir(man)):
            if not name.endswith(".1.in"):
                continue
            examples = blocks(os.path.join(man, name))
            arp_table = None
            for lines, before in examples:
                if any("net.txt" in line for line in before) and lines:
                    with open(os.path.join(work, "net.txt"), "w") as f:
                        f.write("\n".join(lines) + "\n")
                if lines and lines[0].startswith("$ arp -n"):
                    # The table without the names that the lookup puts after it.
                    arp_table = "".join(re.sub(r"    [A-Z0-9]+(-\d+)? port \d+$", "", line) +
                                        "\n" for line in lines[1:])
            stub = ""
            if arp_table is not None:
                stub = "arp() { printf %s " + shlex_quote(arp_table) + "; }\n"
            for lines, _ in examples:
                if not lines:
                    continue
                shown = lines[0].startswith("$ ")
                commands = [lines[0][2:]] if shown else lines
                if not shown and not all(first_word(l) in RUNNABLE for l in lines):
                    continue  # text the page shows, not a command
                script = "\n".join(commands)
                if NEEDS_DEVICES.search(script) and not in_namespace:
                    if os.environ.get("CI") == "true":
                        print(f"FAILED: {name}: needs root for its devices: {script}")
                        failures += 1
                    else:
                        print(f"SKIPPED: {name}: needs root for its devices: {script}")
                        skipped += 1
                    continue
                result = subprocess.run(
                    ["bash", "-e", "-o", "pipefail", "-c",
                     "sudo() { \"$@\"; }\n" + stub + script],
                    cwd=work, env=env, capture_output=True, text=True, timeout=60)
                expected = "\n".join(lines[1:]) + "\n" if shown else None
                if result.returncode != 0 or (shown and result.stdout != expected):
                    print(f"FAILED: {name}: {script!r} exits {result.returncode}")
                    if shown and result.stdout != expected:
                        print(f"  prints {result.stdout!r}\n  shown  {expected!r}")
                    if result.stderr:
                        print("  " + result.stderr.strip().replace("\n", "\n  "))
                    failures += 1
                else:
                    print(f"ok: {name}: {script!r}")
                    ran += 1
    finally:
        shutil.rmtree(work)
    print(f"{ran} examples run as printed, {failures} failed, {skipped} skipped")
    sys.exit(1 if failures else 0)


def shlex_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


if __name__ == "__main__":
    main()
