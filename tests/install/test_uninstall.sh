#!/usr/bin/env bash
# Installs into an empty prefix, adds files of "other programs" beside ours,
# runs scripts/uninstall and checks that exactly our files went.
#
#   test_uninstall.sh UNINSTALL_SCRIPT BUILD_DIR
set -euo pipefail

uninstall=$1
build_dir=$2
prefix=$(realpath "$(mktemp -d)")
trap 'rm -rf -- "$prefix"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sort)
# A fresh prefix, unlike the fixture's, cannot hold files of earlier builds.
for expected in ./bin/quorvex ./share/applications/org.quorvex.Quorvex.desktop ./share/quorvex/sounds/pinpon.wav \
                ./share/metainfo/org.quorvex.Quorvex.metainfo.xml \
                $(printf './share/icons/hicolor/%sx%s/apps/org.quorvex.Quorvex.png ' 16 16 22 22 24 24 32 32 48 48 64 64 128 128 256 256); do
    grep -qxF "$expected" <<<"$installed" || fail "the install put no $expected"
done

# Shared folders hold files of other programs too; those must survive.
mkdir -p "$prefix/share/quorvex-extras"
echo other >"$prefix/bin/other-program"
echo other >"$prefix/share/applications/other.desktop"
echo other >"$prefix/share/icons/hicolor/48x48/apps/other.png"
echo other >"$prefix/share/metainfo/org.example.Other.metainfo.xml"
echo other >"$prefix/share/quorvex-extras/kept"

manifest="$build_dir/install_manifest.txt"
manifest_before=$(cat "$manifest")

QUORVEX_BUILD_DIR="$build_dir" "$uninstall" --prefix "$prefix"

left=$(cd "$prefix" && find . \( -type f -o -type l \) | sort)
expected_left=$(printf '%s\n' ./bin/other-program ./share/applications/other.desktop \
                               ./share/icons/hicolor/48x48/apps/other.png \
                               ./share/metainfo/org.example.Other.metainfo.xml \
                               ./share/quorvex-extras/kept | sort)
if [ "$left" != "$expected_left" ]; then
    fail "after uninstalling, the prefix holds:"
    echo "$left"
    echo "expected:"
    echo "$expected_left"
fi
[ ! -e "$prefix/share/quorvex" ] || fail "share/quorvex is still there"
[ -d "$prefix/bin" ] || fail "the shared folder bin/ was removed"
[ "$(cat "$manifest")" = "$manifest_before" ] || fail "uninstalling changed $manifest"

# A second run finds nothing left to remove and still succeeds.
QUORVEX_BUILD_DIR="$build_dir" "$uninstall" --prefix "$prefix" | grep -qx "0 files removed from $prefix" \
    || fail "a second uninstall did not report 0 files removed"

exit $failed
