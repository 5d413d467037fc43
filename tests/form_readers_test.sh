#!/usr/bin/env bash
# The forms whose readers this machine has, read by them: the OpenWrt script passes `sh -n`, and
# the uci lines of its here-document, read as uci reads its batch input (words, quotes and
# backslashes), set exactly one neighbor section a station, with the list's network, address
# and hardware address, the same after a second run; its --delete script passes `sh -n` and
# deletes those sections. The FreeBSD lines, sourced by `sh` twice after a user's own pair, give
# static_arp_pairs naming the user's pair and each station once, and each static_arp_NAME its
# "IP HW" pair; with --station, ifconfig_em0 gets "ether HW" beside the user's words, once.
# Usage: form_readers_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >net.txt <<'LIST'
N0CALL-7   2  44.131.91.2
g4xyz-12   2  44.131.16.2
N0CALL-7   3  44.131.91.3   # the same station on another port
QST        2  44.131.255.255
BBS        1  44.131.91.10
LIST
# The list as IP HW, in its order.
cat >pairs.txt <<'PAIRS'
44.131.91.2 9c:60:37:2e:5a:58
44.131.16.2 8e:68:89:8c:92:02
44.131.91.3 9c:60:36:2f:5a:58
44.131.255.255 ff:ff:ff:ff:ff:ff
44.131.91.10 84:84:74:00:00:00
PAIRS
failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

"$batch" --format=openwrt --device=radio net.txt >openwrt.sh
"$batch" --format=openwrt --device=radio --delete net.txt >openwrt-delete.sh
sh -n openwrt.sh || fail "sh refuses the OpenWrt script"
sh -n openwrt-delete.sh || fail "sh refuses the OpenWrt --delete script"
python3 - openwrt.sh openwrt-delete.sh pairs.txt radio <<'READER' || fail "uci would not read the OpenWrt script as the list"
import sys

def words(line):
    """A line of uci's batch input as uci splits it: blanks between words, '...' taken as it
    is, "..." and a bare backslash escaping the byte after it."""
    out, word, i, quote, started = [], "", 0, None, False
    while i < len(line):
        c = line[i]
        if quote == "'":
            if c == "'":
                quote = None
            else:
                word += c
        elif quote == '"':
            if c == '"':
                quote = None
            elif c == "\\" and i + 1 < len(line):
                i += 1
                word += line[i]
            else:
                word += c
        elif c in " \t":
            if started:
                out.append(word)
            word, started = "", False
        elif c in "'\"":
            quote, started = c, True
        elif c == "\\" and i + 1 < len(line):
            i += 1
            word += line[i]
            started = True
        else:
            word += c
            started = True
        i += 1
    if quote:
        raise SystemExit("an open quote: " + line)
    if started:
        out.append(word)
    return out

def body(script):
    lines = open(script).read().split("\n")
    start = lines.index("uci -q batch <<'EOF'")
    end = lines.index("EOF", start)
    return lines[start + 1:end], lines[end + 1:]

def run(config, commands):
    for line in commands:
        command = words(line)
        if command == ["commit", "network"]:
            continue
        assert command[0] == "set" and len(command) == 2, line
        path, value = command[1].split("=", 1)
        parts = path.split(".")
        assert parts[0] == "network", line
        if len(parts) == 2:
            config.setdefault(parts[1], {})[".type"] = value
        else:
            config[parts[1]][parts[2]] = value

commands, after = body(sys.argv[1])
assert commands[-1] == "commit network", commands[-1]
assert after == ["/etc/init.d/network reload", ""], after
config = {}
run(config, commands)
once = {k: dict(v) for k, v in config.items()}
run(config, commands)
assert config == once, "a second run changed the configuration"
pairs = [line.split() for line in open(sys.argv[3]) if line.strip()]
found = sorted((s["ipaddr"], s["mac"]) for s in config.values())
assert found == sorted((ip, hw) for ip, hw in pairs), found
for name, section in config.items():
    assert section[".type"] == "neighbor" and section["interface"] == sys.argv[4], section
    assert all(c.isalnum() or c == "_" for c in name), name
deleted = []
for line in open(sys.argv[2]).read().split("\n"):
    command = words(line)
    if command[:3] == ["uci", "-q", "delete"]:
        deleted.append(command[3])
assert sorted(deleted) == sorted("network." + name for name in config), deleted
print("openwrt: %d neighbor sections, each deleted by --delete" % len(config))
READER

# With --station, uci is told to make a device section with the network's device, asked of uci
# as the script runs, and the station's address, before the batch.
"$batch" --format=openwrt --device=radio --station='N0CALL-7 2' net.txt >openwrt-station.sh
sh -n openwrt-station.sh || fail "sh refuses the OpenWrt script with --station"
# shellcheck disable=SC2016
sh -c 'uci() {
         if [ "$1 $2" = "-q get" ]; then [ "$3" = network.radio.device ] && echo "br-radio"; return; fi
         printf "[%s]" "$@"; echo; cat >/dev/null
       }
       . ./openwrt-station.sh' </dev/null >uci-calls.txt 2>/dev/null || true
cat >uci-expected.txt <<'CALLS'
[set][network.callsign_arp_radio=device]
[set][network.callsign_arp_radio.name=br-radio]
[set][network.callsign_arp_radio.macaddr=9c:60:37:2e:5a:58]
[-q][batch]
CALLS
if ! diff -u uci-expected.txt uci-calls.txt; then
  fail "the OpenWrt script with --station does not make the device section"
else
  echo "openwrt --station: a device section with the network's device and the address"
fi

"$batch" --format=freebsd net.txt >rc.conf
sh -n rc.conf || fail "sh refuses the FreeBSD lines"
# After the user's own pair (a gateway's), read twice, as rc.conf and a file of rc.conf.d may
# both be: the user's pair stays, and each station's is named once.
{ echo 'static_arp_gw="44.131.1.1 00:11:22:33:44:55"'; echo 'static_arp_pairs="gw"'; } >user.conf
# shellcheck disable=SC2016
sh -c '. ./user.conf; . ./rc.conf; . ./rc.conf
       for name in $static_arp_pairs; do eval "echo \$static_arp_$name"; done' >sourced.txt
if ! { echo "44.131.1.1 00:11:22:33:44:55"; cat pairs.txt; } | diff -u - sourced.txt; then
  fail "the FreeBSD lines do not give the user's pair and the list's, each once"
else
  echo "freebsd: $(wc -l <sourced.txt) pairs named by static_arp_pairs, the user's kept"
fi
# With --station, the device's address joins what the user's ifconfig_em0 has, once.
"$batch" --format=freebsd --device=em0 --station='N0CALL-7 2' net.txt >station.conf
# shellcheck disable=SC2016
sh -c 'ifconfig_em0="inet 44.131.91.2/24"; . ./station.conf; . ./station.conf
       echo "$ifconfig_em0"' >ifconfig.txt
if [ "$(cat ifconfig.txt)" != "inet 44.131.91.2/24 ether 9c:60:37:2e:5a:58" ]; then
  fail "the FreeBSD lines give ifconfig_em0=$(cat ifconfig.txt)"
else
  echo "freebsd --station: ifconfig_em0 has the station's address beside the user's words"
fi
exit $((failures > 0))
