"""The HTTP side: update server, platform endpoint, channel login check and WebSocket echo.

  GET  /update/serverlist.xml       the server list
  GET  /update/update.xml           the version file
  GET  /patches/<archive>           a patch archive (Range requests answered with 206)
  POST /plat/<tag>                  platform messages: "echo" answers the body, other tags the
                                    reply backend.json gives them, unknown tags 404 "Not Found"
  POST /pondra/sid_callback.php     channel login check: body "str=" + base64 of a JSON object
                                    with userId, token, channel, productCode; answers
                                    {"result":"ok","userId":...} or {"result":"rejected",...}
  GET  /ws[...]                     WebSocket echo (see websocket.py)
"""

import base64
import binascii
import hashlib
import http.server
import json
import socketserver
import ssl
import threading
from urllib.parse import parse_qs, unquote, urlsplit

from . import faults as faultlib
from . import websocket

BODY_LIMIT = 1024 * 1024
LOGIN_PATH = "/pondra/sid_callback.php"
LOGIN_KEYS = ("userId", "token", "channel", "productCode")


def parse_range(header, size):
    """A Range header against a body of `size` bytes: None (send it whole), (first, last) or
    "unsatisfiable". Forms other than one bytes range are ignored, as HTTP allows."""
    if header is None:
        return None
    unit, _, ranges = header.strip().partition("=")
    if unit.strip().lower() != "bytes" or "," in ranges:
        return None
    first, dash, last = ranges.strip().partition("-")
    if not dash or (first and not first.isdigit()) or (last and not last.isdigit()) or not (first or last):
        return None
    if not first:
        suffix = int(last)
        if suffix == 0 or size == 0:
            return "unsatisfiable"
        return max(0, size - suffix), size - 1
    start = int(first)
    if last and int(last) < start:
        return None
    if start >= size:
        return "unsatisfiable"
    return start, min(int(last), size - 1) if last else size - 1


class _Pairs(list):
    """A JSON object's members in the order they came."""


class LoginCheck:
    """Decides a channel login from the request body; returns (status, reply object, journal fields)."""

    def __init__(self, accept, product_code, tokens):
        self.accept = accept
        self.product_code = product_code
        self.tokens = tokens

    def check(self, body):
        if not body.startswith(b"str="):
            return 400, {"result": "bad request", "reason": "the body is str= and base64"}, {}
        try:
            text = base64.b64decode(body[4:], validate=True).decode("utf-8")
            pairs = json.loads(text, object_pairs_hook=_Pairs)
        except (binascii.Error, ValueError):
            return 400, {"result": "bad request", "reason": "not base64 of a JSON object"}, {}
        if not isinstance(pairs, _Pairs):
            return 400, {"result": "bad request", "reason": "not a JSON object"}, {}
        fields = dict(pairs)
        if any(not isinstance(fields.get(key), str) for key in LOGIN_KEYS):
            return 400, {"result": "bad request", "reason": "userId, token, channel and productCode are texts"}, {}
        # The token is a secret: the journal keeps its digest only.
        seen = {"userId": fields["userId"], "channel": fields["channel"], "productCode": fields["productCode"],
                "token_sha256": hashlib.sha256(fields["token"].encode("utf-8")).hexdigest(),
                "keys": [key for key, _ in pairs]}
        reason = None
        if not self.accept:
            reason = "logins are refused"
        elif not fields["userId"] or not fields["token"]:
            reason = "empty user id or token"
        elif self.tokens is not None and fields["token"] not in self.tokens:
            reason = "unknown token"
        elif self.product_code is not None and fields["productCode"] != self.product_code:
            reason = "wrong product code"
        if reason:
            return 200, {"result": "rejected", "reason": reason}, dict(seen, accepted=False, reason=reason)
        return 200, {"result": "ok", "userId": fields["userId"]}, dict(seen, accepted=True)


class Site:
    """What the HTTP handlers share: content, faults, journal, counters."""

    def __init__(self, content, fault_list, journal, stop_event, game_host, login):
        self.content = content
        self.journal = journal
        self.stop_event = stop_event
        self.game_host = game_host
        self.game_port = 0
        self.login = login
        self.md5_mode = faultlib.http_setting(fault_list, "md5")[1]
        self.close_always = False
        self._fails = {}
        for name in ("serverlist-fail", "update-fail"):
            present, count = faultlib.http_setting(fault_list, name)
            if present:
                self._fails[name] = count  # None: every request
                # A kept-alive connection that dies is retried by clients: one request, one connection.
                self.close_always = True
        self.cut_present, self.cut_bytes = faultlib.http_setting(fault_list, "patch-cut")
        self.ignore_range = faultlib.http_setting(fault_list, "no-range")[0]
        self.frozen = faultlib.http_setting(fault_list, "frozen")[0]
        self._cut_done = set()
        self._lock = threading.Lock()
        self._ws_count = 0

    def should_fail(self, name):
        with self._lock:
            if name not in self._fails:
                return False
            left = self._fails[name]
            if left is None:
                return True
            if left == 0:
                return False
            self._fails[name] = left - 1
            return True

    def cut_for(self, patch):
        """Bytes to send before cutting this whole-file request, or None to send it all."""
        if not self.cut_present or not patch.data:
            return None
        with self._lock:
            if patch.name in self._cut_done:
                return None
            self._cut_done.add(patch.name)
        cut = self.cut_bytes if self.cut_bytes is not None else len(patch.data) // 2
        return min(cut, len(patch.data) - 1)

    def next_ws(self):
        with self._lock:
            self._ws_count += 1
            return self._ws_count


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KiteDemoBackend/1"
    # Unbuffered reads: nothing of a WebSocket's first frames can hide in a read buffer.
    rbufsize = 0
    timeout = 10

    @property
    def site(self):
        return self.server.site

    def log_message(self, format, *args):
        pass

    def _reply(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=(), head=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        if self.site.close_always:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if not head:
            self.wfile.write(body)
        self._record(status)

    def _record(self, status, **extra):
        self.site.journal.record("http", method=self.command, path=self.path, status=status,
                                 range=self.headers.get("Range"), tls=isinstance(self.connection, ssl.SSLSocket),
                                 **extra)

    def _drop(self, why):
        self.close_connection = True
        self._record(None, dropped=why)

    def do_HEAD(self):
        self._get(head=True)

    def do_GET(self):
        self._get(head=False)

    def _get(self, head):
        parts = urlsplit(self.path)
        path = unquote(parts.path)
        if path.startswith("/ws") and not head and self.headers.get("Upgrade", "").lower() == "websocket":
            return self._websocket(parse_qs(parts.query, keep_blank_values=True))
        site = self.site
        if path == "/update/serverlist.xml":
            if site.should_fail("serverlist-fail"):
                return self._drop("serverlist-fail")
            return self._reply(200, site.content.serverlist_xml(site.game_host, site.game_port),
                               "application/xml; charset=utf-8", head=head)
        if path == "/update/update.xml":
            if site.should_fail("update-fail"):
                return self._drop("update-fail")
            return self._reply(200, site.content.update_xml(site.md5_mode), "application/xml; charset=utf-8",
                               head=head)
        if path.startswith("/patches/"):
            patch = site.content.patch_named(path[len("/patches/"):])
            if patch is not None:
                return self._patch(patch, head)
        self._reply(404, b"Not Found", head=head)

    def _patch(self, patch, head):
        data = patch.data
        wanted = None if self.site.ignore_range else parse_range(self.headers.get("Range"), len(data))
        if wanted == "unsatisfiable":
            return self._reply(416, b"", headers=[("Content-Range", "bytes */%d" % len(data))], head=head)
        if wanted is not None:
            first, last = wanted
            return self._reply(206, data[first:last + 1], "application/zip", head=head,
                               headers=[("Content-Range", "bytes %d-%d/%d" % (first, last, len(data))),
                                        ("Accept-Ranges", "bytes")])
        cut = None if head else self.site.cut_for(patch)
        if cut is None:
            return self._reply(200, data, "application/zip", headers=[("Accept-Ranges", "bytes")], head=head)
        # Announce the whole archive, send part of it, and hang up.
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        self.wfile.write(data[:cut])
        self.close_connection = True
        self._record(200, cut=cut)

    def _read_body(self):
        if "Transfer-Encoding" in self.headers:
            self._reply(411, b"Length Required")
            return None
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if length < 0:
            self._reply(400, b"Bad Content-Length")
            return None
        if length > BODY_LIMIT:
            self.close_connection = True
            self._reply(413, b"Payload Too Large")
            return None
        body = bytearray()
        while len(body) < length:
            chunk = self.rfile.read(length - len(body))
            if not chunk:
                self.close_connection = True
                return None
            body += chunk
        return bytes(body)

    def do_POST(self):
        path = unquote(urlsplit(self.path).path)
        body = self._read_body()
        if body is None:
            return
        site = self.site
        if path == LOGIN_PATH:
            status, reply, seen = site.login.check(body)
            if seen:
                site.journal.record("login", **seen)
            return self._reply(status, json.dumps(reply, separators=(",", ":")).encode("utf-8"), "application/json")
        if path.startswith("/plat/") and len(path) > len("/plat/"):
            tag = path[len("/plat/"):]
            site.journal.record("platform", tag=tag, body=body.decode("utf-8", errors="replace"), size=len(body))
            if tag == "echo":
                return self._reply(200, body, "application/octet-stream")
            if tag in site.content.replies:
                return self._reply(200, site.content.replies[tag].encode("utf-8"))
        self._reply(404, b"Not Found")

    def _websocket(self, query):
        connection_tokens = [t.strip().lower() for t in self.headers.get("Connection", "").split(",")]
        key = self.headers.get("Sec-WebSocket-Key", "")
        if "upgrade" not in connection_tokens or not websocket.valid_key(key):
            return self._reply(400, b"Bad WebSocket handshake")
        if self.headers.get("Sec-WebSocket-Version", "") != "13":
            return self._reply(426, b"Upgrade Required", headers=[("Sec-WebSocket-Version", "13")])
        try:
            fragment = int(query.get("frag", ["0"])[0])
        except ValueError:
            fragment = 0
        protocols = [p.strip() for p in self.headers.get("Sec-WebSocket-Protocol", "").split(",") if p.strip()]
        self.send_response(101, "Switching Protocols")
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept", websocket.accept_key(key))
        if protocols:
            self.send_header("Sec-WebSocket-Protocol", protocols[0])
        self.end_headers()
        self._record(101)
        self.close_connection = True
        websocket.EchoSession(self.connection, max(fragment, 0), self.site.stop_event, self.site.journal,
                              self.site.next_ws(), empty_final="emptyfin" in query,
                              answer_close="noclose" not in query).run()


class WebServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, host, site, tls_context=None):
        self.site = site
        self.tls_context = tls_context
        super().__init__((host, 0), Handler)
        self.port = self.server_address[1]

    def server_bind(self):
        # No reverse name lookup of the address.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def finish_request(self, request, client_address):
        if self.site.frozen:
            # Accepted, then silence: nothing is read or written until the backend stops.
            self.site.journal.record("http", event="frozen")
            self.site.stop_event.wait()
            return
        if self.tls_context is None:
            return super().finish_request(request, client_address)
        request.settimeout(Handler.timeout)
        try:
            secure = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            self.site.journal.record("http", event="tls handshake failed", error=str(e))
            return
        try:
            super().finish_request(secure, client_address)
        finally:
            try:
                secure.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        # A peer that goes away mid-request is part of the job, not an error to print.
        self.site.journal.record("http", event="connection error")
