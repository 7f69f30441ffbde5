#!/usr/bin/env bash
# A sequential test of this build's QEV against another engine (another QEV build, usually)
# at a clock, under xboard: tools/peer-match.sh rounds of GAMES games each, every round from the
# next openings, until the test decides or MAX games are played. Appends to WORK, so a run
# that stops resumes where it was when started again with the same arguments.
#
#   tools/sprt-match.sh PEER WORK [ELO0 ELO1] [MAX] [ROUND] [MM:SS] [INC] [INSTANCES] [OPENINGS]
#
# PEER as for peer-match.sh (for a build: a script that runs it with its arguments); defaults:
# elo 0 10, at most 2000 games, rounds of 96, 0:10 + 0.1, cores / 2 instances, the shared
# openings of ../shared/openings.pgn or tuning/openings.pgn. QEV_ARGS, QEV_NAME, PEER_NAME
# pass through. Prints the score and the test after each round; status 0 on H1, 1 on H0,
# 2 with no decision at MAX.
set -euo pipefail
peer=${1:?usage: tools/sprt-match.sh PEER WORK [ELO0 ELO1] [MAX] [ROUND] [MM:SS] [INC] [INSTANCES] [OPENINGS]}
work=${2:?usage: tools/sprt-match.sh PEER WORK [ELO0 ELO1] [MAX] [ROUND] [MM:SS] [INC] [INSTANCES] [OPENINGS]}
elo0=${3:-0} elo1=${4:-10} max=${5:-2000} round=${6:-96} clock=${7:-0:10} inc=${8:-0.1}
instances=${9:-$(( $(nproc) / 2 ))}
root=$(cd "$(dirname "$0")/.." && pwd)
openings=${10:-$root/../shared/openings.pgn}
[ -f "$openings" ] || openings=$root/tuning/openings.pgn
openings=$(realpath "$openings")
mkdir -p "$work"
work=$(realpath "$work")
count=$(grep -c '^\[Event ' "$openings")
while true; do
  played=$(cat "$work"/round-*.pgn 2>/dev/null | grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"' || true)
  if [ "$played" -gt 0 ]; then
    verdict=$("$root/build/qev-tool" score "$work"/round-*.pgn --sprt "$elo0" "$elo1" | tee "$work/score.txt" | tail -1)
    sed -n 2,3p "$work/score.txt"
    echo "$verdict"
    case $verdict in *"H1 accepted"*) exit 0 ;; *"H0 accepted"*) exit 1 ;; esac
  fi
  [ "$played" -ge "$max" ] && exit 2
  # Each round starts where the openings of the last left off.
  n=$(find "$work" -maxdepth 1 -name "round-*.pgn" | wc -l)
  start=$(( (n * round / 2) % count ))
  awk -v start="$start" '/^\[Event / { game++ } { lines[game] = lines[game] $0 "\n" }
    END { for (g = 0; g < game; g++) printf "%s", lines[(g + start) % game + 1] }' "$openings" >"$work/openings.pgn"
  out=$("$root/tools/peer-match.sh" "$peer" "$round" "$clock" "$inc" "$instances" "$work/openings.pgn" || true)
  dir=$(echo "$out" | sed -n 's/.*directory \(\/[^ ]*\)$/\1/p' | head -1)
  echo "$out" | grep -E '^games finished' || true
  [ -n "$dir" ] && [ -f "$dir/games.pgn" ] || { echo "sprt-match: the round made no games" >&2; exit 3; }
  cp "$dir/games.pgn" "$work/round-$(printf %03d "$n").pgn"
  rm -rf "$dir"
done
