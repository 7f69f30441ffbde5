#!/usr/bin/env bash
# The strong profile's network from nothing: self-play data of the hand-made evaluation, a network
# trained on it, a second generation of data from that network's own games and a network trained on
# both, each checked by play against the one before; the winner is written to OUT.
#
#   tools/make-network.sh SEED [OUT] [WORK]
#
# SEED varies the games and the training. OUT (default eval/strong.nnue) is written only when a
# network's check accepts H1. WORK (default network-work, beside the working directory) keeps the
# steps' files; run again with the same SEED and WORK, the script goes on where it stopped: each
# data file is appended to from its last whole game, and a step whose file is there is not done
# again. POSITIONS (generation 1's positions, default 20000000), POSITIONS2 (generation 2's, default
# half of POSITIONS), NODES (5000), EPOCHS (10), BUCKETS (output buckets, 8), JOBS (every core),
# GAMES (the checks' most games, 2000) and MOVETIME (their milliseconds a move, 40) override the
# defaults. Needs: make build.
set -euo pipefail

seed=${1:?usage: tools/make-network.sh SEED [OUT] [WORK]}
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${2:-$here/eval/strong.nnue}")
work=$(realpath -m "${3:-network-work}")
tool="$here/build/qev-tool"
positions=${POSITIONS:-20000000}
positions2=${POSITIONS2:-$((positions / 2))}
nodes=${NODES:-5000}
epochs=${EPOCHS:-10}
buckets=${BUCKETS:-8}
jobs=${JOBS:-$(nproc)}
games=${GAMES:-2000}
movetime=${MOVETIME:-40}
[ -x "$tool" ] || { echo "make-network: build first (make build)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"
echo "make-network: seed $seed, files in $work" >&2
step() { echo "make-network: $1 ($(date +%T))" >&2; }

# Plays the check of a network (engine 1) against the one it would replace (engine 2); true on H1.
check() { # name new old
  step "check of $1 against $3: at most $games games at $movetime ms a move"
  rm -f Testing.pgn
  "$tool" test "$games" --search strong --engine1-net "$2" --engine2-net "$3" --move-time "$movetime" \
    --jobs "$jobs" --seed "$seed" --sprt 0 10 | tee "check-$1.txt" | tail -3 >&2
  mv Testing.pgn "check-$1.pgn"
  grep -q 'SPRT: H1 accepted' "check-$1.txt"
}

# Generation 1: the hand-made evaluation's games.
step "generation 1: $positions positions at $nodes nodes a move"
"$tool" datagen "$positions" -o gen1.bin --nodes "$nodes" --seed "$seed" --jobs "$jobs" --net none
[ -f net1.nnue ] || { step "training net1"; "$tool" train gen1.bin -o net1.partial.nnue --epochs "$epochs" --buckets "$buckets" --seed "$seed" --jobs "$jobs"; mv net1.partial.nnue net1.nnue; }
best=none
if check net1 net1.nnue none; then best=net1.nnue; fi
[ "$best" = none ] && { echo "make-network: net1 did not beat the hand-made evaluation; nothing written" >&2; exit 1; }

# Generation 2: net1's own games, and a network trained on both generations.
step "generation 2: $positions2 positions of net1's games"
"$tool" datagen "$positions2" -o gen2.bin --nodes "$nodes" --seed "$((seed + 1))" --jobs "$jobs" --net net1.nnue
[ -f net2.nnue ] || { step "training net2"; "$tool" train gen1.bin gen2.bin -o net2.partial.nnue --epochs "$epochs" --buckets "$buckets" --seed "$seed" --jobs "$jobs"; mv net2.partial.nnue net2.nnue; }
if check net2 net2.nnue net1.nnue; then best=net2.nnue; fi

cp "$best" "$out"
step "done: $best written to $out ($(sha256sum "$out" | cut -c1-12))"
