#!/usr/bin/env bash
# The ip and ip-batch forms really run: in a network namespace of its own with TAP devices, the
# batch tool's output run twice (by `sh` for ip, by `ip -batch` for ip-batch) puts exactly the
# list's entries, PERMANENT, into the kernel's neighbour table, as `ip -j -N neigh show` reads
# it back; the --delete output empties it again, and ip-batch's runs twice too. Each form on radio0 and on a
# device whose name the form must quote (a shell's special characters; a quote, which
# ip -batch reads as the start of a quoted word). With --station, the ip and ip-batch forms, and
# the networkd form read by systemd-networkd in the namespace, give a TAP device its station's
# address and then the other stations' entries; the ethers form, with its comments, is read by
# net-tools' arp -f. Needs root (unshare --net); elsewhere it says
# so and is skipped, except under CI=true, where it fails.
# Usage: neighbour_table_test.sh BATCH-PROGRAM
set -euo pipefail
batch=$1

# shellcheck source=tests/test_support.sh
source "$(dirname "$0")/test_support.sh"
require_network_namespace

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >net.txt <<'LIST'
# Our net on radio port 2
N0CALL-7   2  44.131.91.2
g4xyz-12   2  44.131.16.2   # lower case is fine
QST        2  44.131.255.255
K1A-15    16  10.0.0.1
BBS        1  44.131.91.10
LIST
cat >expected.txt <<'TABLE'
10.0.0.1 96:62:2f:03:03:03 PERMANENT
44.131.16.2 8e:68:89:8c:92:02 PERMANENT
44.131.255.255 ff:ff:ff:ff:ff:ff PERMANENT
44.131.91.10 84:84:74:00:00:00 PERMANENT
44.131.91.2 9c:60:37:2e:5a:58 PERMANENT
TABLE

# Each entry of `ip -j neigh show` as "IP LLADDR STATE...", sorted.
entries() {
  python3 -c '
import json, sys
for entry in json.load(sys.stdin):
    print(entry["dst"], entry.get("lladdr", "-"), " ".join(entry.get("state", [])))
' | sort
}

failures=0
# check FORM DEVICE DELETIONS READER...: the form's output for DEVICE, run twice by READER,
# adds the list; its --delete output, run DELETIONS times, removes it. (ip neigh del fails
# where there is no entry: the ip form's --delete runs once.)
check() {
  local form=$1 device=$2 deletions=$3
  shift 3
  "$batch" --format="$form" --device="$device" net.txt >add.out
  "$batch" --format="$form" --device="$device" --delete net.txt >delete.out
  DEVICE=$device DELETIONS=$deletions run_in_namespaces '
    ip tuntap add dev "$DEVICE" mode tap
    ip link set "$DEVICE" up
    "$@" add.out
    "$@" add.out
    ip -j -N neigh show dev "$DEVICE" >added.json
    for _ in $(seq "$DELETIONS"); do "$@" delete.out; done
    ip -j -N neigh show dev "$DEVICE" >deleted.json
  ' bash "$@" || { echo "$form on $device: the output did not run twice" >&2; return 1; }
  entries <added.json >added.txt
  if ! diff -u expected.txt added.txt; then
    echo "$form on $device: the table does not hold exactly the list's entries" >&2
    return 1
  fi
  entries <deleted.json >deleted.txt
  if [ -s deleted.txt ]; then
    echo "$form on $device: the --delete output left entries:" >&2
    cat deleted.txt >&2
    return 1
  fi
  echo "$form on $device: $(wc -l <added.txt) entries added as PERMANENT and deleted again"
}
# check_station FORM READER...: with --station, the form's output run by READER on a TAP device
# with an address of its own gives the device the station's address, then every other
# station's entry: the address comes first, as its change flushes the table.
check_station() {
  local form=$1
  shift
  "$batch" --format="$form" --device=radio0 --station='g4xyz-12 2' net.txt >station.out
  run_in_namespaces '
    ip tuntap add dev radio0 mode tap
    ip link set radio0 up address 02:56:ad:f2:40:33
    "$@" station.out
    ip -j -N link show dev radio0 >link.json
    ip -j -N neigh show dev radio0 >added.json
  ' bash "$@" || { echo "$form --station: the output did not run" >&2; return 1; }
  station_checked "$form --station"
}

# station_checked WHAT: link.json has G4XYZ-12's address, added.json every other entry.
station_checked() {
  local address
  address=$(python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["address"])' <link.json)
  entries <added.json >added.txt
  if [ "$address" != 8e:68:89:8c:92:02 ] || ! grep -v ' 8e:68:89:8c:92:02 ' expected.txt |
     diff -u - added.txt; then
    echo "$1: the device is $address, with the entries above" >&2
    return 1
  fi
  echo "$1: the device has its station's address, and $(wc -l <added.txt) entries"
}

# The networkd form with --station, read by systemd-networkd itself in the namespace: a .network
# file for the device and the form as its drop-in. Where /sys is read-only, networkd takes no
# udev to be running, as in a container.
check_networkd() {
  "$batch" --format=networkd --station='g4xyz-12 2' net.txt >stations.conf
  run_in_namespaces '
    mount -t sysfs -o ro sysfs /sys
    mount -t tmpfs run /run/systemd 2>/dev/null || { mkdir -p /run/systemd; mount -t tmpfs run /run/systemd; }
    mount -t tmpfs network /etc/systemd/network
    printf "[Match]\nName=radio0\n[Network]\nConfigureWithoutCarrier=yes\n" \
      >/etc/systemd/network/radio0.network
    mkdir /etc/systemd/network/radio0.network.d
    cp stations.conf /etc/systemd/network/radio0.network.d/
    ip tuntap add dev radio0 mode tap
    ip link set radio0 address 02:56:ad:f2:40:33
    /lib/systemd/systemd-networkd >networkd.log 2>&1 &
    configured() { [ "$(ip neigh show dev radio0 nud permanent | wc -l)" -ge 4 ]; }
    until_true "networkd to configure radio0" configured || { cat networkd.log; exit 1; }
    ip -j -N link show dev radio0 >link.json
    ip -j -N neigh show dev radio0 >added.json
  ' || { echo "networkd --station: networkd did not configure the link" >&2; return 1; }
  station_checked "networkd --station, read by systemd-networkd"
}

# The ethers form, with a comment naming each station, read by net-tools' arp -f.
check_ethers() {
  "$batch" --format=ethers net.txt >ethers.out
  run_in_namespaces '
    ip tuntap add dev radio0 mode tap
    ip link set radio0 up
    arp -i radio0 -f ethers.out
    ip -j -N neigh show dev radio0 >added.json
  ' || { echo "ethers: arp -f refused the lines" >&2; return 1; }
  entries <added.json >added.txt
  diff -u expected.txt added.txt || { echo "ethers: arp -f did not add the list" >&2; return 1; }
  echo "ethers, read by arp -f: $(wc -l <added.txt) entries added as PERMANENT"
}

check_ethers || failures=$((failures + 1))
check_station ip sh || failures=$((failures + 1))
check_station ip-batch ip -batch || failures=$((failures + 1))
check_networkd || failures=$((failures + 1))
check ip radio0 1 sh || failures=$((failures + 1))
check ip 'r;a$(x)'"'" 1 sh || failures=$((failures + 1))
check ip-batch radio0 2 ip -batch || failures=$((failures + 1))
check ip-batch '"y' 2 ip -batch || failures=$((failures + 1))
check ip-batch "'y" 2 ip -batch || failures=$((failures + 1))
exit $((failures > 0))
