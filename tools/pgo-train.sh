#!/usr/bin/env bash
# The training run of the profile-guided build (make profile-build): searches, perft and
# evaluations of positions that are in neither `qev-tool bench` nor the start position's perft,
# which the optimised build is measured on, and a short console game.
# Usage: tools/pgo-train.sh BUILD_DIR   (an instrumented build)
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
tool=$build/qev-tool
[ -x "$tool" ] && [ -x "$build/qev" ] || { echo "$0: no qev and qev-tool in $build" >&2; exit 2; }

# Depth, then the FEN: openings, middlegames, promotions and endgames.
searches=(
  "6|r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
  "5|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
  "5|r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 b - - 3 10"
  "5|2rq1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P2PNP1/PBPNQPBP/R4RK1 w - - 0 12"
  "5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
  "4|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "5|n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"
  "9|8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1"
  "8|6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1"
  "7|1k6/1pp5/p7/8/8/6P1/5PKP/8 b - - 0 1"
)
perfts=(
  "4|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "4|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
  "4|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
  "5|n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"
)

for entry in "${searches[@]}"; do
  "$tool" search "${entry%%|*}" "${entry#*|}" >/dev/null
  "$tool" eval "${entry#*|}" >/dev/null
done
for entry in "${perfts[@]}"; do
  "$tool" perft "${entry%%|*}" "${entry#*|}" >/dev/null 2>&1
done
# The console driver and a few engine replies (in a scratch directory, as qev writes no files here).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'sd 5\ne2e4\ngo\nd2d4\ng1f3\nundo\nquit\n' | (cd "$scratch" && "$build/qev" >/dev/null)
