"""python3 -m demo.backend --dir DIR --port-file F [--tls] [--host ADDRESS] [--faults LIST] ...

Serves the demo's update server, platform endpoint, WebSocket echo and game server on
127.0.0.1, or the address --host names (ports chosen by the system), writes the client's
server.xml and then the port file (JSON). Runs until SIGTERM or SIGINT, until its parent process
ends, or for --lifetime seconds.
"""

import argparse
import ipaddress
import os
import signal
import sys

from . import app
from . import content as contentlib
from . import faults as faultlib
from . import game
from . import tls
from . import web


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m demo.backend", description=__doc__.split("\n\n")[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog="\n".join(m.__doc__ for m in (web, game, faultlib)))
    parser.add_argument("--dir", required=True, help="content folder (backend.json, patches/)")
    parser.add_argument("--port-file", required=True, help="where to write the ports, as JSON, once ready")
    parser.add_argument("--server-xml", help="where to write the client's server.xml (default: beside the port file)")
    parser.add_argument("--journal", help="JSON-lines record of what was received (default: beside the port file)")
    parser.add_argument("--tls", action="store_true",
                        help="also serve HTTPS with a certificate made now; its CA goes beside the port file")
    parser.add_argument("--host", default=app.HOST,
                        help="the IPv4 address of this machine to serve on (default: %(default)s)")
    parser.add_argument("--faults", action="append", default=[], help="comma-separated faults (below)")
    parser.add_argument("--login", choices=("accept", "reject"), help="answer channel logins so (default: backend.json)")
    parser.add_argument("--idle-seconds", type=float, default=game.IDLE_SECONDS,
                        help="end a game connection silent this long until a role logs in on it (default: %(default)s)")
    parser.add_argument("--lifetime", type=float, default=0, help="stop after this many seconds (0: no limit)")
    args = parser.parse_args(argv)

    if not args.idle_seconds > 0:
        parser.error("--idle-seconds must be a positive number of seconds")
    try:
        ipaddress.IPv4Address(args.host)
    except ValueError:
        parser.error("--host must be an IPv4 address, not %r" % args.host)
    try:
        faultlib.parse(args.faults)
    except faultlib.FaultError as e:
        parser.error(str(e))

    parent = os.getppid()
    try:
        backend = app.Backend(args.dir, args.port_file, args.server_xml, args.tls, args.faults, args.login,
                              args.journal, args.idle_seconds, args.host)
    except (contentlib.ContentError, tls.TlsError, OSError) as e:
        print("backend: %s" % e, file=sys.stderr)
        return 1

    stop = backend.stop_event
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, lambda *_: stop.set())
    try:
        try:
            backend.start()
        except OSError as e:
            print("backend: %s" % e, file=sys.stderr)
            return 1
        waited = 0.0
        while not stop.wait(0.2):
            waited += 0.2
            if os.getppid() != parent:
                break  # the parent is gone: nobody will stop us
            if args.lifetime and waited >= args.lifetime:
                break
    finally:
        backend.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
