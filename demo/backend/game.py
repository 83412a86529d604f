"""The TCP game server.

Requests (opcode without the deflate bit) and replies:
  1  echo             reply 1 with the same payload
  2  compressed echo  reply 0x8002: the payload's first two bytes, then the rest deflated
  3  burst            payload u16 count, u16 size: count frames of opcode 3 in one write, frame i
                      carrying size bytes (i + k) & 0xFF
  5  close            no reply; the server ends the connection
  9  role check       u8 platform, BSTR user id, u32 server id
                      reply u8 result: 0 found (then BSTR uuid), 1 no role, 2 bad request
  10 create role      BSTR user id, BSTR role name, u8 job, u8 sex, u8 OS type, u8 platform,
                      u32 server id
                      reply u16 result: 0 created (then BSTR uuid, BSTR role name), 1 the user
                      already has a role on that server, 2 the name is taken on that server,
                      3 the name is empty or longer than 22 bytes, 4 bad request
  11 login            BSTR uuid
                      reply 0x800B: u16 result, then a zlib stream of, for result 0, BSTR uuid,
                      BSTR role name, u8 job, u8 sex, u32 server id, BSTR greeting (empty for
                      1 unknown uuid and 2 bad request)
  12 broadcast        BSTR text (empty, missing or malformed: the demo's own line)
                      reply 12: BSTR text, the broadcast for every player (the demo asks for one
                      once it is in the game scene)
Other opcodes get no reply. Every frame received is written to the journal.

A connection that sends nothing for IDLE_SECONDS (--idle-seconds) is ended, until a role logs in on
it: the logged-in session then lasts while its peer is connected, until the peer closes it or the
backend stops (the protocol has no keep-alive for a game that only listens).
"""

import socket
import threading
import time
import uuid as uuidlib

from . import faults as faultlib
from . import wire

ECHO, ECHO_COMPRESSED, BURST, CLOSE, CHECK_ROLE, CREATE_ROLE, LOGIN, BROADCAST = 1, 2, 3, 5, 9, 10, 11, 12
DEMO_BROADCAST = "Broadcast: the demo server greets every pilot."
ROLE_NAME_LIMIT = 22
IDLE_SECONDS = 120
MERGE_WAIT = 0.5
DRAIN_SECONDS = 5
JOURNAL_PAYLOAD_LIMIT = 8192


class Roles:
    """The roles players made, per (user id, server id); shared by every connection."""

    def __init__(self, seeds=()):
        self._lock = threading.Lock()
        self._by_owner = {}
        self._by_uuid = {}
        for seed in seeds:
            self._add(dict(seed, os=0, platform=0))

    def _add(self, role):
        self._by_owner[(role["user_id"], role["server_id"])] = role
        self._by_uuid[role["uuid"]] = role

    def check(self, user_id, server_id):
        with self._lock:
            return self._by_owner.get((user_id, server_id))

    def create(self, user_id, name, job, sex, os_type, platform, server_id):
        raw = name.encode("utf-8")
        with self._lock:
            if not raw or len(raw) > ROLE_NAME_LIMIT:
                return 3, None
            if (user_id, server_id) in self._by_owner:
                return 1, None
            if any(r["server_id"] == server_id and r["name"] == name for r in self._by_uuid.values()):
                return 2, None
            role = {"user_id": user_id, "server_id": server_id, "uuid": uuidlib.uuid4().hex, "name": name,
                    "job": job, "sex": sex, "os": os_type, "platform": platform}
            self._add(role)
            return 0, role

    def find(self, uuid):
        with self._lock:
            return self._by_uuid.get(uuid)


def _text(raw):
    return raw.decode("utf-8", errors="replace")


class Handler:
    """Turns one request into its replies: a list of frame lists, each frame list one write."""

    def __init__(self, roles, server_ids):
        self.roles = roles
        self.server_ids = server_ids

    def handle(self, opcode, payload, session=None):
        """Returns (writes, close): writes is a list of [(opcode, payload), ...]. A login that succeeds
        marks `session` (an object with a `logged_in` attribute) logged in."""
        method = {
            ECHO: self._echo,
            ECHO_COMPRESSED: self._echo_compressed,
            BURST: self._burst,
            CHECK_ROLE: self._check_role,
            CREATE_ROLE: self._create_role,
            LOGIN: lambda request: self._login(request, session),
            BROADCAST: self._broadcast,
        }.get(opcode)
        if opcode == CLOSE:
            return [], True
        if method is None:
            return [], False
        return method(payload), False

    def _echo(self, payload):
        return [[(ECHO, payload)]]

    def _echo_compressed(self, payload):
        return [[wire.compressed_reply(ECHO_COMPRESSED, payload)]]

    def _burst(self, payload):
        try:
            r = wire.Reader(payload)
            count, size = r.u16(), r.u16()
        except wire.ShortMessage:
            return []
        count = min(count, 1000)
        size = min(size, wire.MAX_FRAME - wire.HEADER_SIZE)
        frames = [(BURST, bytes((i + k) & 0xFF for k in range(size))) for i in range(count)]
        return [frames] if frames else []

    def _check_role(self, payload):
        try:
            r = wire.Reader(payload)
            r.u8()
            user_id, server_id = _text(r.bstr()), r.u32()
        except wire.ShortMessage:
            return [[(CHECK_ROLE, wire.Writer().u8(2).bytes())]]
        if server_id not in self.server_ids:
            return [[(CHECK_ROLE, wire.Writer().u8(2).bytes())]]
        role = self.roles.check(user_id, server_id)
        if role is None:
            return [[(CHECK_ROLE, wire.Writer().u8(1).bytes())]]
        return [[(CHECK_ROLE, wire.Writer().u8(0).bstr(role["uuid"]).bytes())]]

    def _create_role(self, payload):
        try:
            r = wire.Reader(payload)
            user_id, name = _text(r.bstr()), _text(r.bstr())
            job, sex, os_type, platform, server_id = r.u8(), r.u8(), r.u8(), r.u8(), r.u32()
        except wire.ShortMessage:
            return [[(CREATE_ROLE, wire.Writer().u16(4).bytes())]]
        if server_id not in self.server_ids:
            return [[(CREATE_ROLE, wire.Writer().u16(4).bytes())]]
        result, role = self.roles.create(user_id, name, job, sex, os_type, platform, server_id)
        reply = wire.Writer().u16(result)
        if role is not None:
            reply.bstr(role["uuid"]).bstr(role["name"])
        return [[(CREATE_ROLE, reply.bytes())]]

    def _login(self, payload, session):
        try:
            uuid = _text(wire.Reader(payload).bstr())
        except wire.ShortMessage:
            return [[wire.compressed_reply(LOGIN, wire.Writer().u16(2).bytes())]]
        role = self.roles.find(uuid)
        if role is None:
            return [[wire.compressed_reply(LOGIN, wire.Writer().u16(1).bytes())]]
        if session is not None:
            session.logged_in = True
        body = (wire.Writer().u16(0).bstr(role["uuid"]).bstr(role["name"]).u8(role["job"]).u8(role["sex"])
                .u32(role["server_id"]).bstr("Welcome, %s." % role["name"]).bytes())
        return [[wire.compressed_reply(LOGIN, body)]]

    def _broadcast(self, payload):
        try:
            text = wire.Reader(payload).bstr() if payload else b""
        except wire.ShortMessage:
            text = b""
        return [[(BROADCAST, wire.Writer().bstr(text or DEMO_BROADCAST).bytes())]]


class _Outbox:
    """The replies of one connection on their way out, with the connection's faults applied."""

    def __init__(self, connection, plan):
        self._conn = connection
        self._plan = plan
        self._cond = threading.Condition()
        self._items = []  # (due time, bytes), in the order written
        self._replies = 0
        self._last_added = 0.0
        self._finish = False  # end the connection once everything queued is out

    def put(self, frames):
        data = b"".join(wire.encode_frame(op, payload) for op, payload in frames)
        now = time.monotonic()
        due = now + (self._plan.get("delay") or 0) / 1000.0
        with self._cond:
            self._replies += 1
            if self._replies == 1:
                op = frames[0][0] & ~wire.SERVER_COMPRESSED & 0xFFFF
                if self._plan.has("oversize"):
                    filler = bytes(k & 0xFF for k in range(wire.MAX_FRAME - wire.HEADER_SIZE))
                    self._items.append((due, wire.encode_frame(op, filler), False))
                if self._plan.has("truncated"):
                    self._items.append((due, wire.encode_frame(op, b"", length=3), False))
            cut = self._plan.has("drop") and self._replies == self._plan.get("drop")
            self._items.append((due, data, cut))
            self._last_added = now
            self._cond.notify_all()

    def finish(self):
        with self._cond:
            self._finish = True
            self._cond.notify_all()

    def wake(self):
        with self._cond:
            self._cond.notify_all()

    def _take(self):
        """Waits for the next batch to write; None when the writer should end."""
        merge = self._plan.get("merge")
        with self._cond:
            while True:
                if not self._conn.alive():
                    return None
                now = time.monotonic()
                ready = [item for item in self._items if item[0] <= now]
                wait = 0.1
                if self._items and not ready:
                    wait = min(wait, self._items[0][0] - now)
                if ready:
                    held_long_enough = now - self._last_added >= MERGE_WAIT
                    if not merge or len(ready) >= merge or held_long_enough or self._finish:
                        batch = ready if not merge else ready[:merge]
                        del self._items[:len(batch)]
                        return batch
                    wait = min(wait, MERGE_WAIT - (now - self._last_added))
                elif self._finish and not self._items:
                    return None
                self._cond.wait(max(wait, 0.001))

    def run(self):
        split = self._plan.get("split")
        while True:
            batch = self._take()
            if batch is None:
                break
            chunks = []
            cut = False
            for _, data, cut_here in batch:
                if cut_here:
                    chunks.append(data[:max(1, len(data) // 2)])
                    cut = True
                    break
                chunks.append(data)
            if self._plan.has("merge"):
                chunks = [b"".join(chunks)]
            try:
                for chunk in chunks:
                    if split is None:
                        self._conn.sock.sendall(chunk)
                        continue
                    for i in range(len(chunk)):
                        self._conn.sock.sendall(chunk[i:i + 1])
                        if self._conn.stopping():
                            break
                        time.sleep(split / 1000.0)
            except OSError:
                break
            if cut:
                self._conn.journal.record("game", event="dropped", conn=self._conn.number)
                break
        self._conn.end_output()


class _Connection:
    def __init__(self, server, sock, number):
        self.server = server
        self.sock = sock
        self.number = number
        self.journal = server.journal
        self._lock = threading.Lock()
        self._output_ended = False
        self._closed = False
        self.logged_in = False
        self.outbox = _Outbox(self, faultlib.GamePlan(server.faults, number))

    def stopping(self):
        return self.server.stop_event.is_set()

    def alive(self):
        return not self._closed and not self.stopping()

    def end_output(self):
        """No more bytes go out: the peer sees the end of the stream once it read what came."""
        with self._lock:
            if self._output_ended or self._closed:
                return
            self._output_ended = True
        try:
            self.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def close(self):
        with self._lock:
            if self._closed:
                return
            self._closed = True
        self.outbox.wake()
        try:
            self.sock.close()
        except OSError:
            pass

    def run(self):
        self.journal.record("game", event="connect", conn=self.number)
        writer = threading.Thread(target=self.outbox.run, name="game-out-%d" % self.number, daemon=True)
        writer.start()
        decoder = wire.FrameDecoder()
        self.sock.settimeout(0.25)
        last_input = time.monotonic()
        drain_until = None
        reason = "stopped"
        try:
            while not self.stopping():
                now = time.monotonic()
                if drain_until is None and self._output_ended:
                    drain_until = now + DRAIN_SECONDS
                if drain_until is not None and now > drain_until:
                    reason = "ended"
                    break
                if not self.logged_in and now - last_input > self.server.idle_seconds:
                    reason = "idle"
                    break
                try:
                    data = self.sock.recv(65536)
                except socket.timeout:
                    continue
                except OSError as e:
                    reason = "error: %s" % e
                    break
                if not data:
                    reason = "peer closed"
                    break
                last_input = now
                if drain_until is not None:
                    continue  # after the end of output, input is read and dropped
                try:
                    for wire_opcode, wire_payload in decoder.feed(data):
                        self._serve(wire_opcode, wire_payload)
                except wire.FrameError as e:
                    self.journal.record("game", event="bad frame", conn=self.number, error=str(e))
                    reason = "bad frame"
                    break
        finally:
            self.close()
            writer.join(1.0)
            self.journal.record("game", event="close", conn=self.number, reason=reason)

    def _serve(self, wire_opcode, wire_payload):
        opcode, payload = wire.open_request(wire_opcode, wire_payload)
        self.journal.record("game", event="frame", conn=self.number, wire_opcode=wire_opcode, opcode=opcode,
                            wire_size=len(wire_payload) + wire.HEADER_SIZE,
                            payload=payload[:JOURNAL_PAYLOAD_LIMIT].hex(),
                            payload_size=len(payload))
        writes, close = self.server.handler.handle(opcode, payload, self)
        for frames in writes:
            self.outbox.put(frames)
        if close:
            self.outbox.finish()


class GameServer:
    def __init__(self, host, content, faults, journal, stop_event, idle_seconds=IDLE_SECONDS):
        self.host = host
        self.idle_seconds = idle_seconds
        self.faults = faults
        self.journal = journal
        self.stop_event = stop_event
        self.handler = Handler(Roles(content.roles), {s["id"] for s in content.servers})
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._sock.bind((host, 0))
        self._sock.listen(64)
        self._sock.settimeout(0.2)
        self.port = self._sock.getsockname()[1]
        self._thread = threading.Thread(target=self._accept_loop, name="game-accept", daemon=True)
        self._count = 0

    def start(self):
        self._thread.start()

    def _accept_loop(self):
        while not self.stop_event.is_set():
            try:
                sock, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self._count += 1
            connection = _Connection(self, sock, self._count)
            threading.Thread(target=connection.run, name="game-%d" % self._count, daemon=True).start()
        self._sock.close()

    def join(self, timeout):
        if self._thread.ident is not None:
            self._thread.join(timeout)
