#!/usr/bin/env bash
# Plays a short match of QEV against a Debian-packaged engine under xboard in a
# virtual display, then checks xboard's debug log for protocol errors and
# illegal moves and prints the results.
#
#   tools/xboard-match.sh [GAMES] [SECONDS] [phalanx|fairymax|qev|ENGINE] [INCREMENT]
#
# SECONDS is the time per move; with INCREMENT (seconds, decimals allowed) it is the
# whole game's clock instead, with that increment per move. The peer "qev" plays QEV
# against itself.
# Needs: apt-get install xboard xvfb xauth phalanx (or fairymax); make build.
# Debian's fairymax 5.0b now and then dies on a command it does not know (xboard
# sends it "computer"), which ends that game with "Error writing to second chess
# program"; phalanx is the steadier peer.
# Keeps everything in a fresh directory whose path it prints (QEV writes its
# xboard.txt there); the exit status is 0 only when every game ended cleanly.
set -euo pipefail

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

# -st gives both engines a fixed time per move, -tc/-inc a game clock with an increment;
# xboard alternates colours and exits at the end.
if [ -n "$increment" ]; then
  clock=(-tc "0:$(printf '%02d' "$seconds")" -inc "$increment")
else
  clock=(-st "0:$(printf '%02d' "$seconds")")
fi
# Draws by the fifty-move rule or repetition are adjudicated by xboard, so games stay short.
xvfb-run -a xboard \
  -fcp "$qev" -fd "$work/qev" \
  -scp "$peer" -sd "$work/peer" \
  -matchGames "$games" "${clock[@]}" \
  -saveGameFile "$work/games.pgn" \
  -debugMode true -nameOfDebugFile "$work/xboard.debug" -engineDebugOutput 1 \
  -popupExitMessage false -popupMoveErrors false -saveSettingsOnExit false -settingsFile "$work/xboardrc" \
  -testLegality true -testClaims true -ruleMoves 50 -repeatsToDraw 3 -adjudicateDrawMoves 200 \
  -noGUI >"$work/xboard.out" 2>&1 || true

echo "Results (QEV is the first engine, White in the odd games):"
grep -E '^\[(White|Black|Result) ' "$work/games.pgn" | cut -d'"' -f2 | paste -d'|' - - - |
  awk -F'|' '{ printf "  game %d: %s - %s  %s\n", NR, $1, $2, $3 }' || true
echo "How the games ended:"
tr '\n' ' ' <"$work/games.pgn" | grep -oE '\{[^}]*\} (1-0|0-1|1/2-1/2|\*)' | sort | uniq -c || true

status=0
# The peer's own chatter is not ours to judge. QEV answers the "rejected" replies to its
# feature list with an error, as it does for every command it does not know.
problems=$(grep -nE 'llegal|rror|[Ff]orfeit|[Ff]alse' "$work/xboard.debug" | grep -v '<second:' |
  grep -v 'Error (unknown command): rejected$' || true)
if [ -n "$problems" ]; then
  echo "$problems"
  echo "xboard-match: the debug log shows protocol errors or illegal moves" >&2
  status=1
fi
played=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"' "$work/games.pgn" || true)
if [ "$played" -ne "$games" ]; then
  echo "xboard-match: $played of $games games finished" >&2
  status=1
fi
[ $status -eq 0 ] && echo "All $games games finished without protocol errors or illegal moves."
exit $status
