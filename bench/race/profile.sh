#!/bin/bash
# A LAKE race profiled with perf: the program (riptyd of BUILD, a Release
# build) replays an input script (tests/input/lake_race.txt unless SCRIPT is
# given) headless on one pinned core with one GS thread; perf samples the
# stretch from about field FROM to field TO (it starts after the time a run
# to FROM takes) and the samples are summed by where their function belongs.
# The two-player race: SCRIPT tests/input/lake_race_2p.txt, FROM 2120, TO 2720.
#   bench/race/profile.sh BUILD [FROM TO CORE [SCRIPT]]
set -euo pipefail
build=${1:?build folder (Release)}; from=${2:-1700}; to=${3:-2300}; core=${4:-6}
src=$(cd "$(dirname "$0")/../.." && pwd)
script=${5:-$src/tests/input/lake_race.txt}
riptyd=$build/src/app/riptyd
run() {  # fields, then extra arguments before the program
  local n=$1; shift
  local home; home=$(mktemp -d)
  XDG_DATA_HOME=$home KYR_GS_THREADS=1 "$@" taskset -c "$core" "$riptyd" --headless --no-movies \
    --input "$script" --frames "$n" > /dev/null 2>&1
  rm -rf "$home"
}
start=$(date +%s%N); run "$from"; delay=$(( ($(date +%s%N) - start) / 1000000 ))
data=$(mktemp)
run "$to" perf record -q -e cpu-clock -F 4000 -D "$delay" -o "$data"
perf report -i "$data" --no-children --sort sym --stdio 2>/dev/null | grep '%' | grep -v '^#' |
awk '{
  p = $1; sub("%", "", p); $1 = ""; $2 = ""; s = $0
  if (s ~ /FoldCrc|crc32/) g = "checksum"
  else if (s ~ /ReadLine|RenderLines|RenderPicture/) g = "GS read-out"
  else if (s ~ /Host::\(anonymous namespace\)::(FastSpan|FastRows|Span)|Host::.*DrawRows/) g = "GS spans"
  else if (s ~ /Host::Gif::|Gs::Kick|Gs::WriteRegister|Gs::WritePacked|Gs::WriteImage|TransferPixels/) g = "GIF decode, GS registers and vertices"
  else if (s ~ /Host::Gs|GsMemory|GsSwizzle|GsTexture|GsPick|GsLod|UniformLod|ToAttr|Host::\(anonymous/) g = "GS set-up (primitives, state, textures, page marks)"
  else if (s ~ /Host::Vif|Host::Dma/) g = "DMA and VIF"
  else if (s ~ /Vu1::|Host::Vu::|OndelEngine::\(anonymous namespace\)|OndelVU0/) g = "VU programs (models, skins, particles, water)"
  else if (s ~ /SndDriver|Mix(Mono|Stereo)|Reverb/) g = "sound mixing"
  else if (s ~ /SndEngine|Audio|Sound/) g = "game audio"
  else if (s ~ /WaterCraft|CraftSpray|Collision|RigidBody|AACollision/) g = "craft physics"
  else if (s ~ /OndelEngine|Gridlet|Wave/) g = "water simulation"
  else if (s ~ /ZAI::|AI::/) g = "AI"
  else if (s ~ /PlayerFE|Hud|Ux|fw::/) g = "HUD and UI"
  else if (s ~ /RenderContext|ZScene|VifDmaConstructor|Packet|AddModel|Display|Render/) g = "display-list building"
  else if (s ~ /\[k\]/) g = "kernel"
  else g = "other game code and libraries"
  t[g] += p
} END { for (g in t) printf "%6.2f%%  %s\n", t[g], g }' | sort -rn
rm -f "$data"
