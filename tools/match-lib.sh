# Shared by tools/xboard-match.sh and tools/uci-match.sh: the xboard match itself, its
# report and the count of finished games. Source it after setting games, seconds,
# increment and work.

# Plays the match between two engine commands under xboard in a virtual display.
# -st gives both engines a fixed time per move, -tc/-inc a game clock with an increment;
# xboard alternates colours and exits at the end. Draws by the fifty-move rule or
# repetition are adjudicated by xboard, so games stay short.
play_match() { # first-command second-command [more xboard options]
  local clock
  if [ -n "$increment" ]; then
    clock=(-tc "0:$(printf '%02d' "$seconds")" -inc "$increment")
  else
    clock=(-st "0:$(printf '%02d' "$seconds")")
  fi
  xvfb-run -a xboard \
    -fcp "$1" -fd "$work/qev" \
    -scp "$2" -sd "$work/peer" \
    -matchGames "$games" "${clock[@]}" \
    -saveGameFile "$work/games.pgn" \
    -debugMode true -nameOfDebugFile "$work/xboard.debug" -engineDebugOutput 1 \
    -popupExitMessage false -popupMoveErrors false -saveSettingsOnExit false -settingsFile "$work/xboardrc" \
    -testLegality true -testClaims true -ruleMoves 50 -repeatsToDraw 3 -adjudicateDrawMoves 200 \
    "${@:3}" -noGUI >"$work/xboard.out" 2>&1 || true

  echo "Results (QEV is the first engine, White in the odd games):"
  grep -E '^\[(White|Black|Result) ' "$work/games.pgn" | cut -d'"' -f2 | paste -d'|' - - - |
    awk -F'|' '{ printf "  game %d: %s - %s  %s\n", NR, $1, $2, $3 }' || true
  echo "How the games ended:"
  tr '\n' ' ' <"$work/games.pgn" | grep -oE '\{[^}]*\} (1-0|0-1|1/2-1/2|\*)' | sort | uniq -c || true
}

# Prints a line and returns 1 unless every game of the match has a result.
all_games_finished() { # script-name
  local played
  played=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"' "$work/games.pgn" || true)
  if [ "$played" -ne "$games" ]; then
    echo "$1: $played of $games games finished" >&2
    return 1
  fi
}
