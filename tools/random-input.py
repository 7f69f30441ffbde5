#!/usr/bin/env python3
"""Random protocol input against a build of qev, a fresh process a round, to find crashes,
sanitizer reports and hangs.

    tools/random-input.py BINARY ROUNDS [--seed S] [--protocol uci|xboard] [--jobs J] [-- ARGS...]

Each round sends a seeded mix of the protocol's commands, with numbers at their extremes, moves
legal and not, and noise (long lines, NUL, CR, bytes that are no text), then ends the input. A
round fails when the program ends by a signal or a status other than 0, writes a sanitizer
report, or is still running after 60 s; the failing input is kept as
random-input-PROTOCOL-SEED-ROUND.txt.
Build the sanitizer binaries first: make test-asan builds build-asan/qev.
"""
import argparse, concurrent.futures, os, random, subprocess, sys, tempfile

NUMBERS = ["0", "1", "-1", "7", "100", "2147483647", "-2147483648", "9223372036854775807",
           "-9223372036854775808", "99999999999999999999", "x", "", "1.5", "+3", "0x10"]
FENS = ["startpos", "fen 8/8/8/8/8/8/8/K6k w - - 0 1", "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
        "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "fen 8/P7/8/8/8/8/8/k6K w - - 0 1", "fen k7/8/1K6/8/8/8/8/7R b - - 0 1",
        "fen 8/8/8/8/8/8/8/8 w - - 0 1", "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",
        "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "fen"]
MOVES = ["e2e4", "e7e5", "g1f3", "b8c6", "a7a8q", "a7a8n", "e1g1", "h1h8", "a8b8", "0000", "e2e5",
         "a1a1", "zz99", "e7e8", "b7b8Q"]
UCI_OPTIONS = ["Hash", "Clear Hash", "Threads", "MultiPV", "Ponder", "Move Overhead", "Weights",
               "Search", "UCI_LimitStrength", "UCI_Elo", "Nonsense", ""]
GO_WORDS = ["wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate"]


def noise(rng):
    kind = rng.randrange(5)
    if kind == 0:
        return "x" * rng.randint(200, 5000)
    if kind == 1:
        return "".join(chr(rng.randrange(1, 128)) for _ in range(rng.randint(1, 40)))
    if kind == 2:
        return "go\0depth 2"
    if kind == 3:
        return "position startpos moves " + " ".join(rng.choice(MOVES) for _ in range(rng.randint(1, 700)))
    return "\r".join(rng.choice(["isready", "stop", "ucinewgame", "ponderhit"]) for _ in range(3))


def go_line(rng):
    words = ["go"]
    for _ in range(rng.randint(0, 4)):
        word = rng.choice(GO_WORDS + ["infinite", "ponder", "searchmoves e2e4 a1a8", "bogus"])
        words.append(word)
        if word in GO_WORDS:
            # Mostly limits that end soon, so a round finishes; sometimes anything at all.
            words.append(rng.choice(NUMBERS) if rng.random() < 0.3 else str(rng.randint(1, 4 if word in ("depth", "mate") else 200)))
    # Every go but an infinite one gets a small depth, so the round ends: a large clock, move
    # time or mate search is meant to take its time.
    if len(words) > 1 and "infinite" not in words:
        words += ["depth", str(rng.randint(1, 4))]
    return " ".join(words)


def uci_round(rng):
    lines = ["uci"]
    for _ in range(rng.randint(1, 25)):
        r = rng.random()
        if r < 0.25:
            moves = " ".join(rng.choice(MOVES) for _ in range(rng.randint(0, 6)))
            lines.append(f"position {rng.choice(FENS)}" + (f" moves {moves}" if moves else ""))
        elif r < 0.45:
            lines.append(go_line(rng))
        elif r < 0.55:
            lines.append(rng.choice(["stop", "isready", "ucinewgame", "ponderhit", "debug on", "register later"]))
        elif r < 0.68:
            name = rng.choice(UCI_OPTIONS)
            value = rng.choice(NUMBERS + ["true", "false", "strong", "designed", "/nonexistent", "<empty>"])
            lines.append(f"setoption name {name} value {value}" if rng.random() < 0.8 else f"setoption name {name}")
        elif r < 0.8:
            lines.append(noise(rng))
        else:
            lines.append(rng.choice(["", " ", "\t", "uci", "quit" if rng.random() < 0.1 else "isready"]))
    return lines


def xboard_round(rng):
    lines = ["xboard", "protover 2"]
    for _ in range(rng.randint(1, 30)):
        r = rng.random()
        if r < 0.3:
            lines.append(rng.choice(MOVES))
        elif r < 0.45:
            lines.append(rng.choice(["new", "force", "go", "white", "black", "undo", "remove", "hint",
                                     "post", "nopost", "draw", "?", "analyze", ".", "exit", "random"]))
        elif r < 0.65:
            word = rng.choice(["st", "sd", "time", "otim", "level", "ping", "memory", "cores", "variant",
                               "name", "result", "setboard", "option"])
            if word == "level":
                lines.append(f"level {rng.choice(NUMBERS)} {rng.choice(NUMBERS)} {rng.choice(NUMBERS)}")
            elif word == "setboard":
                lines.append("setboard " + rng.choice(FENS).removeprefix("fen ").replace("startpos", "x"))
            elif word == "sd":
                lines.append(f"sd {rng.randint(-1, 4) if rng.random() < 0.8 else rng.choice(NUMBERS)}")
            elif word in ("st", "time"):
                # Small or no time: a large one is a long search by right.
                small = [n for n in NUMBERS if not n.isdigit() or len(n) < 3]
                lines.append(f"{word} {rng.randint(0, 20) if rng.random() < 0.8 else rng.choice(small)}")
            elif word == "memory":
                lines.append(f"memory {rng.randint(0, 64) if rng.random() < 0.8 else rng.choice(NUMBERS)}")
            elif word == "option":
                name = rng.choice(["Elo", "Limit strength", "Nonsense", ""])
                lines.append(f"option {name}={rng.choice(NUMBERS + ['1', '0', '1800'])}" if rng.random() < 0.8
                             else f"option {name}")
            else:
                lines.append(f"{word} {rng.choice(NUMBERS)}")
        elif r < 0.8:
            lines.append(noise(rng))
        else:
            lines.append(rng.choice(["", " ", "ping 1", "quit" if rng.random() < 0.1 else "ping 2"]))
    # A search with no limit set would think for its default three minutes a move.
    lines.insert(2, "sd 3")
    return lines


def run(binary, args, protocol, seed, round_number):
    rng = random.Random(seed * 1000003 + round_number)
    lines = uci_round(rng) if protocol == "uci" else xboard_round(rng)
    data = ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    # A directory of its own, so that runs side by side in one directory never share one.
    workdir = tempfile.mkdtemp(prefix=f"random-input-{protocol}-{round_number}-")
    try:
        done = subprocess.run([os.path.abspath(binary)] + args, input=data, capture_output=True, timeout=60,
                              cwd=workdir, env=env)
        failed = done.returncode != 0 or b"Sanitizer" in done.stderr or b"runtime error" in done.stderr
        reason = f"status {done.returncode}: {done.stderr.decode(errors='replace')[-2000:]}" if failed else ""
    except subprocess.TimeoutExpired:
        failed, reason = True, "still running after 60 s"
    for name in os.listdir(workdir):
        os.remove(os.path.join(workdir, name))
    os.rmdir(workdir)
    if failed:
        with open(f"random-input-{protocol}-{seed}-{round_number}.txt", "wb") as kept:
            kept.write(data)
    return round_number, failed, reason


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("rounds", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--protocol", choices=["uci", "xboard"], default="uci")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    argv = sys.argv[1:]
    program_args = argv[argv.index("--") + 1:] if "--" in argv else []
    options = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    options.args = program_args
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        runs = [pool.submit(run, options.binary, options.args, options.protocol, options.seed, n)
                for n in range(options.rounds)]
        for done, future in enumerate(concurrent.futures.as_completed(runs), 1):
            number, failed, reason = future.result()
            if failed:
                failures += 1
                print(f"round {number}: {reason}", flush=True)
            if done % 100 == 0:
                print(f"{done} rounds, {failures} failed", file=sys.stderr, flush=True)
    print(f"{options.rounds} rounds of random {options.protocol} input, seed {options.seed}: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
