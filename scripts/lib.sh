# shellcheck shell=bash
# Shared by scripts/run, scripts/test and scripts/package: install what is
# missing, then configure and build by the presets of CMakePresets.json.

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
script_name="./scripts/$(basename "$0")"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# packages_in FILE...: the package names listed in the files, one a line.
packages_in() {
    grep -h -v -e '^#' -e '^[[:space:]]*$' "$@"
}

# The tests' private sound server is of the kind the machine already runs.
# pulseaudio conflicts with pipewire-audio and pipewire-alsa: installing it
# on a PipeWire desktop (Debian 12's GNOME) would take away its sound and
# the desktop's metapackages with it.
sound_server_packages() {
    if is_installed pipewire-audio || is_installed pipewire-pulse || is_installed pipewire-alsa; then
        printf '%s\n' pipewire wireplumber pipewire-pulse
    else
        echo pulseaudio
    fi
}

# install_missing_packages NAME...: installs those of the packages that are
# not installed yet. apt-get may not remove or replace any package to make
# room for them (--no-remove); where it would have to, it stops, and so does
# the script.
install_missing_packages() {
    local package missing=()
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0

    echo "$script_name: installing the Debian packages ${missing[*]}"
    if ! as_root apt-get update -q ||
       ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install --no-remove -y -q \
             --no-install-recommends "${missing[@]}"; then
        cat >&2 <<EOF

$script_name: apt-get did not install ${missing[*]}; its own message above
says why. It is never allowed to remove or replace a package of this machine
to make room, so nothing was removed. Install these packages yourself,
deciding what may go, then run $script_name again.
EOF
        exit 1
    fi
}

# configure_and_build PRESET: configures and builds by the configure and
# build presets of that name, which say the folder, the options and the
# targets. cmake and ctest look for the presets in the folder they start in.
configure_and_build() {
    (cd "$repo_root" && cmake --preset "$1" && cmake --build --preset "$1" --parallel)
}
