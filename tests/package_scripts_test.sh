#!/usr/bin/env bash
# The Debian package's maintainer scripts, run by dpkg itself: the package installed over the
# version before it (a package with no scripts, as 1.3.1 was), removed, and purged, in a mount
# namespace whose /etc, /usr, /var and /run are overlays that are its own alone, so that the
# machine's are never touched. Once with systemd absent, as in a chroot (every step succeeds
# and nothing calls systemctl), once with systemd running (/run/systemd/system there) and a
# systemctl on the PATH that writes down its calls, which must be daemon-reload, then
# try-restart of the running instances after the upgrade, their stop at removal, and the
# instances' enablement gone at purge. Needs root.
# Usage: package_scripts_test.sh PACKAGE
set -euo pipefail
package=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
# shellcheck source=tests/test_support.sh
source "$here/test_support.sh"
[ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null ||
  skip_or_fail "the maintainer scripts need root and a mount namespace to run in"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The version before: the same files, no maintainer scripts.
dpkg-deb -R "$package" "$work/before"
rm -f "$work/before/DEBIAN/postinst" "$work/before/DEBIAN/prerm" "$work/before/DEBIAN/postrm"
sed -i 's/^Version: .*/Version: 1.3.1/' "$work/before/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/before" "$work/before.deb" >/dev/null

mkdir "$work/bin"
cat >"$work/bin/systemctl" <<'FAKE'
#!/bin/sh
echo "systemctl $*" >>"$SYSTEMCTL_LOG"
FAKE
chmod +x "$work/bin/systemctl"

run_dpkg_steps() {
  local running=$1
  export WORK=$work BEFORE=$work/before.deb AFTER=$package RUNNING=$running
  export SYSTEMCTL_LOG=$work/systemctl.$running.log
  : >"$SYSTEMCTL_LOG"
  unshare --mount --propagation private sh -euc '
    for tree in etc usr var; do
      mkdir -p "$WORK/$RUNNING/$tree/upper" "$WORK/$RUNNING/$tree/work"
      mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$WORK/$RUNNING/$tree/upper,workdir=$WORK/$RUNNING/$tree/work" "/$tree"
    done
    mount -t tmpfs tmpfs /run
    [ "$RUNNING" = running ] && mkdir -p /run/systemd/system
    export PATH="$WORK/bin:$PATH"
    # Whatever the machine had of it is not the test'"'"'s.
    dpkg --purge callsign-arp >/dev/null 2>&1 || true
    rm -f /usr/sbin/policy-rc.d
    : >"$SYSTEMCTL_LOG"
    step() { echo "== $*"; echo "-- $*" >>"$SYSTEMCTL_LOG"; }
    step install 1.3.1;  dpkg -i "$BEFORE" >/dev/null
    step upgrade;        dpkg -i "$AFTER" >/dev/null
    stat -c "%U %a %n" /etc/callsign-arp
    test -f /usr/share/doc/callsign-arp/example.list && echo "the example list is in place"
    mkdir -p /etc/systemd/system/multi-user.target.wants
    ln -s /lib/systemd/system/callsign-arp@.service \
      /etc/systemd/system/multi-user.target.wants/callsign-arp@radio0.service
    enabled() {
      ls /etc/systemd/system/multi-user.target.wants/ | grep "^callsign-arp" ||
        echo "no instance enabled"
    }
    step remove;         dpkg -r callsign-arp >/dev/null
    enabled
    step purge;          dpkg -P callsign-arp >/dev/null
    enabled
    test -e /etc/callsign-arp || echo "/etc/callsign-arp is gone"
  '
  cat "$SYSTEMCTL_LOG"
}

{
  echo "#### systemd absent"
  run_dpkg_steps absent
  echo "#### systemd running"
  run_dpkg_steps running
} >"$work/got.txt" 2>&1 || { cat "$work/got.txt"; echo "dpkg failed" >&2; exit 1; }

# What dpkg says either way, then the calls of systemctl, none where systemd is absent.
steps() {
  cat <<STEPS
#### systemd $1
== install 1.3.1
== upgrade
root 755 /etc/callsign-arp
the example list is in place
== remove
callsign-arp@radio0.service
== purge
no instance enabled
/etc/callsign-arp is gone
STEPS
}
{
  steps absent
  printf -- '-- %s\n' "install 1.3.1" upgrade remove purge
  steps running
  cat <<'CALLS'
-- install 1.3.1
-- upgrade
systemctl --system daemon-reload
systemctl try-restart callsign-arp@*.service
-- remove
systemctl stop callsign-arp@*.service
systemctl --system daemon-reload
-- purge
CALLS
} >"$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/got.txt"; then
  echo "the maintainer scripts did not do what was expected" >&2
  exit 1
fi
echo "the maintainer scripts: every step as expected"
