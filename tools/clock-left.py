#!/usr/bin/env python3
"""The median clock left to QEV and to its peer at given moves of a peer-match directory.

    tools/clock-left.py MATCH_DIRECTORY [MOVE ...]     (moves default to 20 40 60)

Reads every xboard debug log under the directory (tools/peer-match.sh keeps one per instance,
QEV being xboard's first engine). xboard sends each engine "time" (its own clock, in
centiseconds) before each of its moves; that value is the clock left at the number of the move
the engine then plays. Only games that reach a move count for it. Python 3 standard library only.
"""

import pathlib
import re
import statistics
import sys

# A move in coordinate notation, as xboard sends moves to an engine without "usermove".
MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbnQRBN]?$")
LINE = re.compile(r"^\d+ ([<>])(first|second)\s*: (.*)$")


def clocks(log):
    """Yields (engine, move number, centiseconds) for every move either engine played."""
    plies = 0
    pending = {}
    for raw in log.read_text(errors="replace").splitlines():
        found = LINE.match(raw)
        if not found:
            continue
        direction, engine, text = found.groups()
        text = text.strip()
        if direction == ">":
            # What xboard tells the first engine follows the game: a new game, a set-up
            # position, and every move not the engine's own.
            if engine != "first":
                if text.startswith("time "):
                    pending[engine] = int(text.split()[1])
                continue
            if text == "new":
                plies, pending = 0, {}
            elif text.startswith("setboard "):
                fields = text.split()
                side, number = fields[2], int(fields[6]) if len(fields) > 6 else 1
                plies = 2 * (number - 1) + (side == "b")
            elif text.startswith("time "):
                pending[engine] = int(text.split()[1])
            elif MOVE.match(text):
                plies += 1
        elif text.startswith("move "):
            if engine in pending:
                yield engine, plies // 2 + 1, pending.pop(engine)
            if engine == "first":
                plies += 1


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    directory = pathlib.Path(sys.argv[1])
    moves = [int(word) for word in sys.argv[2:]] or [20, 40, 60]
    found = {("first", move): [] for move in moves} | {("second", move): [] for move in moves}
    logs = sorted(directory.rglob("xboard.debug"))
    for log in logs:
        for engine, number, centiseconds in clocks(log):
            if (engine, number) in found:
                found[(engine, number)].append(centiseconds / 100)
    print(f"{len(logs)} logs in {directory}")
    print("move  games  QEV median s  peer median s")
    for move in moves:
        qev, peer = found[("first", move)], found[("second", move)]
        median = lambda values: f"{statistics.median(values):.2f}" if values else "-"
        print(f"{move:4}  {len(qev):5}  {median(qev):>12}  {median(peer):>13}")


if __name__ == "__main__":
    main()
