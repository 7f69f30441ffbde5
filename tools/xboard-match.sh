#!/usr/bin/env bash
# Plays a short match of QEV against a Debian-packaged engine under xboard in a
# virtual display, then checks xboard's debug log for protocol errors and
# illegal moves and prints the results.
#
#   tools/xboard-match.sh [--fen FILE] [GAMES] [SECONDS] [phalanx|fairymax|qev|ENGINE] [INCREMENT]
#
# With --fen the games start from the positions of FILE, one FEN a line, in xboard's
# match mode from a position file (-lpf): each position is played twice, the engines
# swapping colours, and the file starts over when every position has had its pair.
# SECONDS is the time per move; with INCREMENT (seconds, decimals allowed) it is the
# whole game's clock instead, with that increment per move. The peer "qev" plays QEV
# against itself.
# QEV_ARGS passes program arguments to the first QEV, e.g. QEV_ARGS="--threads 8".
# Needs: apt-get install xboard xvfb xauth phalanx (or fairymax); make build.
# Debian's fairymax 5.0b now and then dies on a command it does not know (xboard
# sends it "computer"), which ends that game with "Error writing to second chess
# program"; phalanx is the steadier peer.
# Keeps everything in a fresh directory whose path it prints (QEV writes its
# xboard.txt there); the exit status is 0 only when every game ended cleanly.
set -euo pipefail

positions=()
if [ "${1:-}" = --fen ]; then
  [ $# -ge 2 ] && [ -r "$2" ] || { echo "xboard-match: --fen needs a readable file of FENs" >&2; exit 2; }
  count=$(grep -c '[^[:space:]]' "$2" || true)
  [ "$count" -gt 0 ] || { echo "xboard-match: $2 holds no FEN" >&2; exit 2; }
  positions=(-lpf "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")" -lpi -2 -rewindIndex "$count")
  shift 2
fi
games=${1:-4}
seconds=${2:-1}
peer=${3:-phalanx}
increment=${4:-}
root=$(cd "$(dirname "$0")/.." && pwd)
qev=$root/build/qev
[ "$peer" = qev ] && peer=$qev

for tool in xboard xvfb-run "$peer"; do
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/games/$tool" ]; then
    echo "xboard-match: $tool is missing (apt-get install xboard xvfb xauth $peer)" >&2
    exit 2
  fi
done
[ -x "$qev" ] || { echo "xboard-match: $qev is missing (make build)" >&2; exit 2; }
export PATH=$PATH:/usr/games

work=$(mktemp -d "${TMPDIR:-/tmp}/qev-match-XXXXXX")
mkdir -p "$work/qev" "$work/peer"
echo "Match directory: $work"

# shellcheck source=tools/match-lib.sh
. "$root/tools/match-lib.sh"
play_match "$qev${QEV_ARGS:+ $QEV_ARGS}" "$peer" "${positions[@]}"

status=0
# The peer's own chatter is not ours to judge.
problems=$(grep -nE 'llegal|rror|[Ff]orfeit|[Ff]alse' "$work/xboard.debug" | grep -v '<second:' || true)
if [ -n "$problems" ]; then
  echo "$problems"
  echo "xboard-match: the debug log shows protocol errors or illegal moves" >&2
  status=1
fi
all_games_finished xboard-match || status=1
[ $status -eq 0 ] && echo "All $games games finished without protocol errors or illegal moves."
exit $status
