#!/usr/bin/env bash
# Builds the plug-in, installs the bundle into ~/.vst3 and renders a short demo phrase through
# the installed module with the headless test host.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$TD_ROOT/scripts/setup.sh"
cmake -S "$TD_ROOT" -B "$TD_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$TD_BUILD_DIR" --target TormelDrizzek_VST3 td-testhost

bundle="$TD_BUILD_DIR/TormelDrizzek_artefacts/Release/VST3/Tormel Drizzek.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tormel Drizzek.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Tormel Drizzek.vst3"

"$TD_BUILD_DIR/tools/td-testhost" render --bundle "$HOME/.vst3/Tormel Drizzek.vst3" --out "$TD_BUILD_DIR/demo.wav"
