#!/usr/bin/env bash
# Runs the race script of every course (tests/input/<course>_race.txt) and the
# rescue scripts (tests/input/rescue_*.txt) in the Release build, each on an
# empty memory card, and reports per run: the exit status, the lines of the
# log that name a missing file, the finishes, and whether the game period
# ended (the post-race screens were reached). A developer's check after a
# change to the courses, the computer racers or the screens before a race;
# CI does not run it (a run takes one to three minutes).
#
#   scripts/course_runs.sh [-b BUILD] [-o DIR] [-j JOBS] [NAME...]
#
# NAME is a script's name without .txt (lake_race, rescue_jungle, ...); the
# default is all eleven. Each script's comment gives the frames to run
# (--frames N) and, where it names them, the frames to take pictures of
# (--screenshot A,B,C); the pictures go to DIR/NAME/, the log to
# DIR/NAME.log (DIR: a new folder under /tmp unless given, printed at the
# end). -b: the build folder (default
# build-rel), -j: runs at once (default 3). Exits 1 when a run fails: a
# status other than 0, a missing-file line, a race whose human did not
# finish, or a run that never reached the post-race screens.
set -uo pipefail
cd "$(dirname "$0")/.."

build=build-rel
out=""
jobs=3
while getopts "b:o:j:h" opt; do
  case $opt in
    b) build=$OPTARG ;;
    o) out=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  names=(lake_race swamp_race canyon_race jungle_race arctic_race hawaii_race atlantis_race city_race
         rescue_jungle rescue_arctic rescue_canyon)
fi
riptyd=$build/src/app/riptyd
if [[ ! -x $riptyd ]]; then
  echo "course_runs.sh: no $riptyd: build Release first (cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build $build)" >&2
  exit 2
fi
[[ -n $out ]] || out=$(mktemp -d /tmp/course_runs.XXXXXX)
mkdir -p "$out"

# What names a missing file in the log.
missing='does not exist|needs the file|could not be loaded|missing'

# One run: NAME. Writes DIR/NAME.log (the game's diagnostics) and
# DIR/NAME.status (its exit status).
run_one() {
  local name=$1 script=tests/input/$1.txt
  local dir=$out/$name
  mkdir -p "$dir"
  if [[ ! -f $script ]]; then
    echo "no script $script" > "$dir.log"
    echo 2 > "$dir.status"
    return
  fi
  # The comment's run: the first --frames and --screenshot it names.
  local frames shots
  frames=$(grep '^#' "$script" | grep -o -- '--frames [0-9]*' | head -1 | awk '{print $2}')
  shots=$(grep '^#' "$script" | grep -o -- '--screenshot [0-9,]*' | head -1 | awk '{print $2}')
  if [[ -z $frames ]]; then
    echo "the script's comment names no --frames" > "$dir.log"
    echo 2 > "$dir.status"
    return
  fi
  local card
  card=$(mktemp -d "$out/card.XXXXXX")
  local args=(--headless --no-movies --log --input "$script" --frames "$frames" --memcard "$card")
  [[ -n $shots ]] && args+=(--screenshot "$shots" --screenshot-dir "$dir")
  "$riptyd" "${args[@]}" > /dev/null 2> "$dir.log"
  echo $? > "$dir.status"
  rm -rf "$card"
}

# At most $jobs runs at once.
for name in "${names[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done
  run_one "$name" &
done
wait

failed=0
printf '%-15s %-6s %-8s %-9s %-7s %s\n' run status missing finishes human ended
for name in "${names[@]}"; do
  log=$out/$name.log
  status=$(cat "$out/$name.status" 2>/dev/null || echo "?")
  nmissing=$(grep -c -i -E "$missing" "$log" 2>/dev/null)
  nfinish=$(grep -c '^finish: player ' "$log" 2>/dev/null)
  human=-
  if [[ $name != rescue_* ]]; then
    human=no
    grep -q '^finish: player 0 ' "$log" && human=yes
  fi
  ended=no
  grep -q 'feAppState = cPostGameState' "$log" && ended=yes
  printf '%-15s %-6s %-8s %-9s %-7s %s\n' "$name" "$status" "$nmissing" "$nfinish" "$human" "$ended"
  if [[ $status != 0 || $nmissing != 0 || $human == no || $ended == no ]]; then
    failed=1
    grep -i -E "$missing" "$log" | sort | uniq -c | sed 's/^/    /' | head -20
  fi
done
echo "logs and pictures: $out"
exit $failed
