#!/usr/bin/env bash
# Installing and uninstalling as root and as the build folder's owner, in
# either order, from one build folder: every step must work, and root's
# steps must leave nothing in the build folder that its owner cannot
# rewrite. Runs as root, playing the owner as "nobody"; skipped otherwise.
#
#   test_root_and_user.sh CMAKE GENERATOR SOURCE_DIR PROGRAM
#
# The owner's build folder is a copy of SOURCE_DIR configured afresh by
# that user, with PROGRAM (the one the build under test made) copied in
# rather than compiled again: installing reads the build folder's install
# scripts, which are what is tested here, beside the copy's
# scripts/uninstall.
set -euo pipefail

cmake=$1
generator=$2
source_dir=$3
program=$4

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root, to install as root and then act as another user"
    exit 77
fi

user=nobody
uid=$(id -u "$user")
gid=$(id -g "$user")
as_user() {
    setpriv --reuid="$uid" --regid="$gid" --clear-groups env HOME="$work/home" "$@"
}

work=$(realpath "$(mktemp -d)")
trap 'rm -rf -- "$work"' EXIT
chmod 755 "$work"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The sources may lie where the user cannot read them (a clone in /root),
# so the user gets a copy, as if they had cloned it.
mkdir "$work/src" "$work/home" "$work/build" "$work/user-prefix"
tar -C "$source_dir" --exclude=./.git --exclude=./build --exclude='./build-*' \
    --exclude=__pycache__ -cf - . | tar -C "$work/src" -xf -
chown -R "$uid:$gid" "$work/src" "$work/home" "$work/build" "$work/user-prefix"
uninstall="$work/src/scripts/uninstall"
build="$work/build"
if ! as_user "$cmake" -S "$work/src" -B "$build" -G "$generator" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    echo "FAIL: the user could not configure a build folder"
    exit 1
fi
install -o "$uid" -g "$gid" -m 755 "$program" "$build/quorvex"

root_prefix="$work/root-prefix"
user_prefix="$work/user-prefix/p"
mkdir -m 755 "$root_prefix"

# step WHO ACTION: WHO is root or user, ACTION install or uninstall; checks
# that the step succeeded, that the prefix holds the program or none of its
# files, and that the build folder is still wholly the user's.
step() {
    local who=$1 action=$2 prefix run=() log left
    if [ "$who" = root ]; then prefix=$root_prefix; else prefix=$user_prefix; run=(as_user); fi
    log="$work/step.log"
    if [ "$action" = install ]; then
        "${run[@]}" "$cmake" --install "$build" --prefix "$prefix" >"$log" 2>&1 || {
            fail "$order: installing as $who into $prefix failed:"; cat "$log"; return 0; }
        [ -x "$prefix/bin/quorvex" ] && [ -f "$prefix/share/applications/org.quorvex.Quorvex.desktop" ] ||
            fail "$order: installing as $who put no program or menu entry under $prefix"
    else
        "${run[@]}" env QUORVEX_BUILD_DIR="$build" "$uninstall" --prefix "$prefix" >"$log" 2>&1 || {
            fail "$order: uninstalling as $who from $prefix failed:"; cat "$log"; return 0; }
        left=$(find "$prefix" \( -type f -o -type l \) 2>/dev/null)
        [ -z "$left" ] || fail "$order: uninstalling as $who left under $prefix: $left"
    fi
    left=$(find "$build" \! -uid "$uid" -printf '%u %p\n')
    [ -z "$left" ] || fail "$order: after $action as $who the build folder holds what the user does not own: $left"
}

for order in "root first" "user first"; do
    rm -f -- "$build/install_manifest.txt"
    if [ "$order" = "root first" ]; then
        step root install
        step user install
        step user uninstall
        step root uninstall
    else
        step user install
        step root install
        step root uninstall
        step user uninstall
    fi
done

# A manifest left root's by the `sudo cmake --install` of an older build
# must not stop the owner's uninstall, and must be there as it was after.
order="manifest of an older root install"
rm -f -- "$build/install_manifest.txt"
step user install
manifest="$build/install_manifest.txt"
chown 0:0 "$manifest"
manifest_before=$(cat "$manifest")
if as_user env QUORVEX_BUILD_DIR="$build" "$uninstall" --prefix "$user_prefix" >"$work/step.log" 2>&1; then
    left=$(find "$user_prefix" \( -type f -o -type l \) 2>/dev/null)
    [ -z "$left" ] || fail "$order: uninstalling as user left under $user_prefix: $left"
else
    fail "$order: uninstalling as user failed:"
    cat "$work/step.log"
fi
[ "$(stat -c %u "$manifest" 2>/dev/null)" = 0 ] && [ "$(cat "$manifest")" = "$manifest_before" ] ||
    fail "$order: uninstalling did not leave $manifest as it was"

exit $failed
