#!/usr/bin/env bash
# Runs Ardour's headless VST3 scanner, a host independent of ours, on the built
# bundle and checks what it reports.
set -euo pipefail

bundle=$(realpath "$1")
scanner=${ARDOUR_VST3_SCANNER:-$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n 1)}
[ -x "$scanner" ] || { echo "ardour-vst3-scanner not found (Debian package ardour)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bundle" "$work/"

report=$(HOME="$work/home" LD_LIBRARY_PATH="$(dirname "$scanner")" \
         "$scanner" -f -v "$work/$(basename "$bundle")" 2>&1)
echo "$report"

info=$(grep -o '<VST3Info [^>]*>' <<<"$report" || true)
[ -n "$info" ] || { echo "FAIL: the scanner reported no plug-in"; exit 1; }

fail=0
for expected in 'name="Varnel Reverb"' 'vendor="Varnel Audio"' 'category="Fx|Reverb"' 'version="1.0.4"' \
                'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="0"' 'n_midi_outputs="0"'; do
    if ! grep -qF "$expected" <<<"$info"; then
        echo "FAIL: expected $expected"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "ardour-vst3-scanner: all checks passed"
exit $fail
