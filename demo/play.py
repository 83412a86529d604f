"""Runs kite-client on the demo bundle and says how the flow ended.

    python3 -m demo.play [--frame-lines] CLIENT [CLIENT ARGUMENTS...]

The client's standard error passes through as it is, and its standard output as it comes; with
--frame-lines the demo also prints a "demo: game frame N" line per frame (KITE_DEMO_FRAMES=1, about
60 a second). The last line
(after the screenshot's, when one was saved) says how the flow ended, one of:

    demo: reached the game scene in 9.8 s: patches 1.0.1, 1.0.2; role created; logged in; broadcast shown
    demo: stopped at <step>: <reason>

The exit status is the client's; a flow that stopped short of the game scene, or stopped there on
a failure, never exits 0 (3 when the client itself did).
"""

import os
import signal
import subprocess
import sys
import time

STOPPED_SHORT = 3

# The step the flow stands at after each line (matched at the start, or whole with "=").
STEPS = (
    ("=launcher", "the update check"),
    ("downloading version ", "the update"),
    ("up to date", "the connection to the game server"),
    ("server ", "the role check"),
    ("=no role yet", "the role creation"),
    ("=role found", "the login"),
    ("=role created", "the login"),
    ("logged in as ", "the loading screen"),
    ("=game scene", "the broadcast"),
    ("broadcast shows ", "the game scene"),
)


class Flow:
    """What the client's "demo:" lines tell of the flow."""

    def __init__(self):
        self.step = "the start"
        self.patches = []
        self.role = None
        self.logged_in = False
        self.game_at = None  # seconds after the start
        self.broadcast = False
        self.failure = None
        self.waiting = None

    def feed(self, line, seconds):
        if not line.startswith("demo: "):
            return
        text = line[len("demo: "):]
        for match, step in STEPS:
            if (text == match[1:]) if match.startswith("=") else text.startswith(match):
                self.step = step
                break
        if text.startswith("logged in as ") and self.game_at is not None:
            # Logged in again in the game, after a lost connection: the broadcast is asked anew.
            self.step = "the broadcast"
        if text.startswith("downloading version "):
            self.patches.append(text[len("downloading version "):])
        elif text in ("role created", "role found"):
            self.role = text
        elif text.startswith("logged in as "):
            self.logged_in = True
        elif text == "game scene" and self.game_at is None:
            self.game_at = seconds
        elif text.startswith("broadcast shows "):
            self.broadcast = True
        elif text.startswith("failed: "):
            self.failure = text[len("failed: "):]
        elif text in ("retrying the update", "connecting again"):
            self.failure = None
        elif text.startswith("checking for updates (attempt "):
            self.waiting = text

    def summary(self, status):
        """The summary line and the exit status for the client's exit status."""
        if self.game_at is not None and self.failure is None and status == 0:
            parts = [
                "patches " + ", ".join(self.patches) if self.patches else "no patches",
                self.role or "no role check",
                "logged in" if self.logged_in else "not logged in",
                "broadcast shown" if self.broadcast else "no broadcast yet",
            ]
            return "demo: reached the game scene in %.1f s: %s" % (self.game_at, "; ".join(parts)), 0
        if self.failure is not None:
            reason = self.failure
        elif status not in (0, STOPPED_SHORT):
            reason = "the client failed (exit status %d); its error is above" % status
        elif self.waiting is not None and self.step == "the update check":
            reason = "the run ended while " + self.waiting
        else:
            reason = "the run ended there"
        return "demo: stopped at %s: %s" % (self.step, reason), status or STOPPED_SHORT


def main(argv):
    frame_lines = False
    if argv and argv[0] == "--frame-lines":
        frame_lines = True
        argv = argv[1:]
    if not argv:
        sys.stderr.write(__doc__)
        return 2
    flow = Flow()
    start = time.monotonic()
    # Ctrl-C reaches the client too; what it printed until then still counts.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    environment = dict(os.environ)
    if frame_lines:
        environment["KITE_DEMO_FRAMES"] = "1"
    try:
        client = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True, errors="replace", env=environment,
                                  restore_signals=True, preexec_fn=lambda: signal.signal(signal.SIGINT,
                                                                                         signal.SIG_DFL))
    except OSError as error:
        print("demo: stopped at the start: the client cannot run: %s" % error, flush=True)
        return 1
    for line in client.stdout:
        line = line.rstrip("\n")
        flow.feed(line, time.monotonic() - start)
        print(line, flush=True)
    status = client.wait()
    if status < 0:
        status = 128 - status
    if "--screenshot" in argv[:-1]:
        shot = argv[argv.index("--screenshot") + 1]
        if os.path.isfile(shot):
            print("demo: last frame saved to %s" % shot, flush=True)
    line, code = flow.summary(status)
    print(line, flush=True)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
