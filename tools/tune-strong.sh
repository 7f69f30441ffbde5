#!/usr/bin/env bash
# The strong profile's weights from nothing: fresh self-play games of both search profiles
# from the repository's openings with random plies, a few quiet positions of each game, labelled
# by Stockfish's judgement at a fixed node count, the tapered fit, and its check by play.
#
#   tools/tune-strong.sh SEED [OUT] [OPENINGS]
#
# SEED varies the games, the positions drawn and the check's games; OUT (default
# strong.weights) is written only when the check accepts H1, and the fitted set stays in
# fitted.weights, loadable, whatever the check decides. OPENINGS defaults to
# tuning/openings.pgn; any file --openings reads will do, such as ../shared/openings.pgn,
# which the shipped set was made from. The steps' files stay in the directory it prints.
# GAMES, JOBS, NODES, PULL and VERIFY (the check's most games) override the defaults below.
# Needs: make build (Release), apt-get install stockfish.
set -euo pipefail

seed=${1:?usage: tools/tune-strong.sh SEED [OUT] [OPENINGS]}
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${2:-strong.weights}")
openings=$(realpath "${3:-$here/tuning/openings.pgn}")
tool="$here/build/qev-tool"
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
games=${GAMES:-3000}   # a profile
jobs=${JOBS:-$(nproc)}
nodes=${NODES:-5000}
pull=${PULL:-0.01}
verify=${VERIFY:-2000}
[ -x "$tool" ] || { echo "tune-strong: build first (make build)" >&2; exit 2; }
[ -x "$stockfish" ] || { echo "tune-strong: needs Stockfish (apt-get install stockfish)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tune-strong.XXXXXX")
echo "tune-strong: seed $seed, files in $work" >&2
cd "$work"

step() { echo "tune-strong: $1 ($(date +%T))" >&2; }
step "self-play, $games games a profile"
for profile in designed strong; do
  "$tool" selfplay "$games" --search "$profile" --openings "$openings" --random-plies 6 --move-time 10 \
    --seed "$seed" --jobs "$jobs" -o "$profile.pgn"
done
step "quiet positions, 12 of each game at most"
"$tool" positions designed.pgn strong.pgn --per-game 12 --seed "$seed" -o positions.txt
step "labels by Stockfish at $nodes nodes"
"$tool" label positions.txt --engine "$stockfish" --nodes "$nodes" --jobs "$jobs" -o labelled.txt
step "the fit and its check by play"
status=0
"$tool" tune-strong labelled.txt -o "$out" --jobs "$jobs" --pull "$pull" --verify "$verify" --move-time 40 \
  --openings "$openings" --seed "$seed" > fitted.weights || status=$?
if [ "$status" -ne 0 ]; then
  kept=""
  [ -s fitted.weights ] && kept="; the fitted set is in $work/fitted.weights"
  echo "tune-strong: $out not written (status $status)$kept" >&2
  exit "$status"
fi
step "done: $out"
