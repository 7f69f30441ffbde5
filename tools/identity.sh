#!/usr/bin/env bash
# Prints what qev-tool says about a fixed set of positions (legal moves, evaluations, divide counts,
# searches and the bench), with every timing removed, so two builds can be compared line by line:
#   tools/identity.sh build > new.txt && diff tests/golden/identity.txt new.txt
# A deliberate change of behaviour regenerates the golden file the same way.
# Usage: tools/identity.sh BUILD_DIR_OR_QEV_TOOL [SECTION...]   (sections: moves eval divide search bench)
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR_OR_QEV_TOOL [moves|eval|divide|search|bench]..." >&2
  exit 2
fi
tool=$1
shift
[ -d "$tool" ] && tool=$tool/qev-tool
if [ ! -x "$tool" ]; then
  echo "$0: no qev-tool at $tool" >&2
  exit 2
fi
sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=(moves eval divide search bench)

# Search depth, then the FEN. The depths keep each search to some tens of thousands of nodes, so the
# whole set stays quick under the sanitizers; the bench adds the deeper middlegame trees.
positions=(
  "5|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "3|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "5|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
  "3|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
  "4|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
  "3|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
  "4|r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
  # castling through an attacked square; both sides' castling with the rook's file open
  "5|r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq - 0 1"
  "5|r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"
  # en passant: plain, illegal for a pin along the rank, and capturing the checking pawn
  "5|rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"
  "5|8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1"
  "6|8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1"
  # promotions to every piece, with and without capture, for both sides
  "3|n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"
  # double check; pinned pieces (one may capture its pinner); discovered checks
  "5|4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1"
  "6|4k3/8/8/b7/8/2q5/3BP3/4K3 w - - 0 1"
  "4|4k3/8/8/8/4N3/8/2B5/4R1K1 w - - 0 1"
  # mated, stalemated, mate in one
  "5|rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"
  "5|7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
  "5|6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"
  # endgames
  "6|8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"
  "6|8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1"
  "6|6k1/8/8/8/8/8/1q6/K7 w - - 0 1"
)

# Runs qev-tool with the arguments, echoing the command first; a failure shows as its exit status.
run() {
  local line="\$ qev-tool" arg
  for arg in "$@"; do
    case $arg in *" "*) line+=" \"$arg\"" ;; *) line+=" $arg" ;; esac
  done
  echo "$line"
  local status=0
  "$tool" "$@" 2>/dev/null || status=$?
  [ $status -eq 0 ] || echo "[exit $status]"
}

for section in "${sections[@]}"; do
  echo "## $section"
  case $section in
    moves | eval | divide | search)
      for entry in "${positions[@]}"; do
        depth=${entry%%|*}
        fen=${entry#*|}
        case $section in
          moves) run moves "$fen" ;;
          # the knight term weighs differently in the first 20 plies
          eval) run eval "$fen"; run eval "$fen" --history 40 ;;
          divide) run divide 3 "$fen" ;;
          # thinking lines lose their time column (the third field)
          search) run search "$depth" "$fen" | awk '$1 ~ /^[0-9]+$/ { $3 = ""; sub(/  /, " ") } { print }' ;;
        esac
      done
      ;;
    bench)
      # the closing line keeps its node total and loses the time and speed
      run bench 5 | sed -E 's/^([0-9]+ nodes) [0-9]+ ms [0-9]+ nps$/\1/'
      ;;
    *)
      echo "$0: unknown section $section" >&2
      exit 2
      ;;
  esac
done
