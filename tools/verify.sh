#!/usr/bin/env bash
# Runs the searches and perft counts that exercise every maintained value, for the verification
# build (`make verify`), whose checks abort on the first difference from the from-scratch answer.
# Also usable on any build: tools/verify.sh build
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-verify}
tool=$build/qev-tool
[ -x "$tool" ] || { echo "$0: no qev-tool in $build" >&2; exit 2; }

failed=0

# The fixed positions' moves, evaluations, divide counts, searches and the depth-5 bench.
echo "identity: tools/identity.sh $build"
if ! tools/identity.sh "$build" | diff -u tests/golden/identity.txt - >&2; then
  echo "identity: output differs from tests/golden/identity.txt" >&2
  failed=1
fi

# Published counts: castling, en passant, pins and checks (Kiwipete, positions 3 to 5), and a
# position where both sides promote, with and without capture.
perfts=(
  "5|4865609|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "4|4085603|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "5|674624|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
  "4|422333|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
  "4|2103487|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
  "5|3605103|n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"
)
for entry in "${perfts[@]}"; do
  IFS='|' read -r depth expected fen <<<"$entry"
  got=$("$tool" perft "$depth" "$fen" 2>/dev/null) || got="exit $?"
  if [ "$got" = "$expected" ]; then
    echo "perft $depth $fen: $got"
  else
    echo "perft $depth $fen: $got, expected $expected" >&2
    failed=1
  fi
done

[ $failed -eq 0 ] && echo "verify: all counts and outputs as expected"
exit $failed
