#!/usr/bin/env bash
# Builds Varnel Reverb and installs it into the user's VST3 folder (~/.vst3).
# Installs the Debian packages the build needs first (asks for sudo when not root).
set -euo pipefail
cd "$(dirname "$0")"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=$(grep -v '^\s*#' .ci/apt-packages | grep -v '^\s*$')
if [ "${VARNEL_SKIP_APT:-0}" != 1 ]; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $packages
    command -v npm >/dev/null || "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q nodejs npm
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=OFF
cmake --build build/release --target VarnelReverb_VST3

bundle=$(find build/release -type d -name 'Varnel Reverb.vst3' -path '*VST3*' | head -n 1)
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Varnel Reverb.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Varnel Reverb.vst3"
