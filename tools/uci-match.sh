#!/usr/bin/env bash
# Plays a short match of QEV in its UCI mode against a Debian-packaged engine under
# xboard in a virtual display. polyglot turns the UCI engine into an XBoard one: it
# starts build/qev and sends "uci", which switches QEV's console to the protocol.
# Then checks xboard's debug log and polyglot's log for protocol errors and illegal
# moves and prints the results.
#
#   tools/uci-match.sh [GAMES] [SECONDS] [phalanx|fairymax|ENGINE|uci:ENGINE] [INCREMENT]
#
# SECONDS is the time per move; with INCREMENT (seconds, decimals allowed) it is the
# whole game's clock instead, with that increment per move. A peer "uci:PATH" is another
# UCI engine, also run through polyglot (uci:build/qev plays QEV against itself).
# Needs: apt-get install xboard xvfb xauth polyglot phalanx (or fairymax); make build.
# Keeps everything in a fresh directory whose path it prints; the exit status is 0
# only when every game ended cleanly.
set -euo pipefail

games=${1:-4}
seconds=${2:-1}
peer=${3:-phalanx}
increment=${4:-}
root=$(cd "$(dirname "$0")/.." && pwd)
qev=$root/build/qev
export PATH=$PATH:/usr/games

for tool in xboard xvfb-run polyglot; do
  command -v "$tool" >/dev/null || { echo "uci-match: $tool is missing (apt-get install xboard xvfb xauth polyglot)" >&2; exit 2; }
done
[ -x "$qev" ] || { echo "uci-match: $qev is missing (make build)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qev-uci-match-XXXXXX")
mkdir -p "$work/qev" "$work/peer"
echo "Match directory: $work"

# One polyglot configuration per UCI engine; polyglot logs both sides of the exchange.
adapter() { # name engine-path directory
  cat >"$work/$1.ini" <<EOF
[PolyGlot]
EngineName = $1
EngineCommand = $2
EngineDir = $3
Log = true
LogFile = $work/$1-polyglot.log
Resign = false
[Engine]
EOF
  echo "polyglot $work/$1.ini"
}

first=$(adapter qev "$qev" "$work/qev")
case "$peer" in
  uci:*)
    engine=${peer#uci:}
    [[ "$engine" = /* ]] || engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
    [ -x "$engine" ] || { echo "uci-match: $engine is missing" >&2; exit 2; }
    second=$(adapter peer "$engine" "$work/peer")
    ;;
  *)
    command -v "$peer" >/dev/null || { echo "uci-match: $peer is missing (apt-get install $peer)" >&2; exit 2; }
    second=$peer
    ;;
esac

# shellcheck source=tools/match-lib.sh
. "$root/tools/match-lib.sh"
play_match "$first" "$second"
echo "Score of QEV (wins, draws, losses):"
awk -F'"' '/^\[White /{w=$2} /^\[Black /{b=$2} /^\[Result /{
    r=$2; if (r=="1/2-1/2") d++; else if ((r=="1-0" && w=="qev") || (r=="0-1" && b=="qev")) win++; else if (r=="1-0" || r=="0-1") loss++ }
  END { printf "  +%d =%d -%d\n", win, d, loss }' "$work/games.pgn"

status=0
# The peer's own chatter is not ours to judge, unless it is QEV speaking through polyglot.
problems=$(grep -nE 'llegal|rror|[Ff]orfeit|[Ff]alse' "$work/xboard.debug" | grep -v '<second:' || true)
[[ "$peer" = uci:* ]] && problems=$(grep -nE 'llegal|rror|[Ff]orfeit|[Ff]alse' "$work/xboard.debug" || true)
# What QEV itself sent: unknown commands and rejected positions show as info strings.
engineLines=$(grep -hE 'Engine->Adapter: info string|Engine->Adapter: .*(rror|llegal)' "$work"/*-polyglot.log || true)
if [ -n "$problems" ] || [ -n "$engineLines" ]; then
  [ -n "$problems" ] && echo "$problems"
  [ -n "$engineLines" ] && echo "$engineLines"
  echo "uci-match: the logs show protocol errors or illegal moves" >&2
  status=1
fi
all_games_finished uci-match || status=1
[ $status -eq 0 ] && echo "All $games games finished without protocol errors or illegal moves."
exit $status
