#!/usr/bin/env bash
# A match of QEV against a peer engine under xboard, several xboard instances at once, each
# opening played twice with the colours swapped, then the score and a check of every debug log.
#
#   tools/peer-match.sh PEER GAMES [MINUTES:SECONDS] [INCREMENT] [INSTANCES] [OPENINGS]
#
# PEER is a Debian engine: glaurung, toga2, ethereal-chess, stockfish (UCI, through polyglot)
# or phalanx, fairymax, hoichess, sjeng, gnuchess (XBoard), or "qev" for QEV itself (QEV_ARGS2 its
# arguments). GAMES (even) are shared out among INSTANCES xboard instances (default: cores / 2),
# each taking the next openings of OPENINGS (default tuning/openings.pgn; ../shared/openings.pgn
# is the peers' usual set), at MINUTES:SECONDS (default 0:10) plus INCREMENT seconds (default 0.1).
# QEV_ARGS passes QEV's program arguments (default "--search strong"); PEER_OPTIONS "Name=Value;..."
# sets UCI options (each peer gets one thread: Threads=1, or Toga II's "Number of Threads=1").
# QEV_NAME and PEER_NAME name the players in the games' tags (default: the names the engines
# give), so two builds of QEV can be told apart. No engine ponders (each game is one busy thread)
# unless PONDER=true.
# Prints the match directory, QEV's score by qev-tool score, how the games ended and the counts
# of illegal moves, false claims, forfeits and losses on time. Status 0 when none of those.
# Needs: apt-get install xboard xvfb xauth polyglot and the peer; make build.
set -euo pipefail

peer=${1:?usage: tools/peer-match.sh PEER GAMES [MM:SS] [INCREMENT] [INSTANCES] [OPENINGS]}
games=${2:?usage: tools/peer-match.sh PEER GAMES [MM:SS] [INCREMENT] [INSTANCES] [OPENINGS]}
clock=${3:-0:10}
increment=${4:-0.1}
instances=${5:-$(( $(nproc) / 2 ))}
root=$(cd "$(dirname "$0")/.." && pwd)
openings=$(realpath "${6:-$root/tuning/openings.pgn}")
qev=$root/build/qev
tool=$root/build/qev-tool
export PATH=$PATH:/usr/games
[ $((games % 2)) -eq 0 ] || { echo "peer-match: GAMES must be even (each opening twice)" >&2; exit 2; }
[ -x "$qev" ] && [ -x "$tool" ] || { echo "peer-match: make build first" >&2; exit 2; }
for need in xboard xvfb-run polyglot; do
  command -v "$need" >/dev/null || { echo "peer-match: $need is missing (apt-get install xboard xvfb xauth polyglot)" >&2; exit 2; }
done

uci=false
threads="Threads=1"
case $peer in
  glaurung|stockfish|ethereal-chess) uci=true ;;
  toga2) uci=true; threads="Number of Threads=1" ;;
  qev) peer="$qev${QEV_ARGS2:+ $QEV_ARGS2}" ;;
esac
command -v "${peer%% *}" >/dev/null || [ -x "${peer%% *}" ] || { echo "peer-match: $peer is missing" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qev-peers-XXXXXX")
echo "peer-match: $games games of QEV (${QEV_ARGS:---search strong}) against $peer at $clock + $increment s," \
     "$instances at once, openings $openings; directory $work"

# The openings, one file an instance: instance i takes pairs i, i + instances, ... in turn.
count=$(grep -c '^\[Event ' "$openings")
pairs=$((games / 2))
[ "$instances" -gt "$pairs" ] && instances=$pairs
for ((i = 0; i < instances; i++)); do
  mkdir -p "$work/$i/qev" "$work/$i/peer"
  awk -v want="$i" -v every="$instances" -v total="$count" -v pairs="$pairs" '
    /^\[Event / { game++ } { lines[game] = lines[game] $0 "\n" }
    END { for (p = want; p < pairs; p += every) printf "%s\n", lines[p % total + 1] }' "$openings" >"$work/$i/openings.pgn"
done

# A UCI peer runs under polyglot, which takes its options from the file; xboard is given no
# egtpath, which polyglot would pass on as a Syzygy path, and Ethereal exits on one.
peer_command() { # directory
  if ! $uci; then
    echo "$peer"
    return
  fi
  {
    printf '[PolyGlot]\nEngineName = %s\nEngineCommand = %s\nEngineDir = %s\nLog = true\nLogFile = %s\nResign = false\n[Engine]\n' \
      "$peer" "$(command -v "$peer" || echo "/usr/games/$peer")" "$1/peer" "$1/polyglot.log"
    IFS=';' read -ra pairs <<<"$threads${PEER_OPTIONS:+;$PEER_OPTIONS}"
    for pair in "${pairs[@]}"; do printf '%s = %s\n' "${pair%%=*}" "${pair#*=}"; done
  } >"$1/peer.ini"
  echo "polyglot $1/peer.ini"
}

run_instance() { # index games
  local dir=$work/$1
  xvfb-run -a xboard \
    -fcp "$qev ${QEV_ARGS:---search strong}" -fd "$dir/qev" \
    -scp "$(peer_command "$dir")" -sd "$dir/peer" -egtFormats "" \
    ${QEV_NAME:+-fn "$QEV_NAME"} ${PEER_NAME:+-sn "$PEER_NAME"} \
    -matchGames "$2" -tc "$clock" -inc "$increment" \
    -lgf "$dir/openings.pgn" -lgi -2 \
    -saveGameFile "$dir/games.pgn" \
    -debugMode true -nameOfDebugFile "$dir/xboard.debug" -engineDebugOutput 1 \
    -popupExitMessage false -popupMoveErrors false -saveSettingsOnExit false -settingsFile "$dir/xboardrc" \
    -testLegality true -testClaims true -ruleMoves 50 -repeatsToDraw 3 -adjudicateDrawMoves 200 \
    -ponderNextMove "${PONDER:-false}" -noGUI >"$dir/xboard.out" 2>&1 || true
}

for ((i = 0; i < instances; i++)); do
  share=$(( (pairs / instances + (i < pairs % instances ? 1 : 0)) * 2 ))
  run_instance "$i" "$share" &
done
wait
cat "$work"/*/games.pgn >"$work/games.pgn"

"$tool" score "$work/games.pgn"
echo "How the games ended:"
tr '\n' ' ' <"$work/games.pgn" | grep -oE '\{[^}]*\} (1-0|0-1|1/2-1/2|\*)' | sed 's/{\(.*\)} .*/\1/' |
  sed -E 's/^(.* )?(mates|checkmate|Checkmate).*/checkmate/I' | sort | uniq -c | sort -rn || true
played=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"' "$work/games.pgn" || true)
illegal=$(cat "$work"/*/xboard.debug | grep -v '<second:' | grep -c 'llegal move' || true)
false=$(grep -ciE 'false (draw|win|mate)|False' "$work/games.pgn" || true)
forfeit=$(grep -ci 'forfeit' "$work/games.pgn" || true)
time=$(grep -ciE 'loses on time|wins on time' "$work/games.pgn" || true)
echo "games finished: $played of $games; illegal moves: $illegal; false claims: $false; forfeits: $forfeit; losses on time: $time"
[ "$played" -eq "$games" ] && [ "$illegal" -eq 0 ] && [ "$false" -eq 0 ] && [ "$forfeit" -eq 0 ] && [ "$time" -eq 0 ]
