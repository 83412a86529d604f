"""The backend as one object: content, servers, the port file and the client's server.xml."""

import json
import os
import threading

from . import content as contentlib
from . import faults as faultlib
from . import game
from . import journal as journallib
from . import tls
from . import web

HOST = "127.0.0.1"  # the default: nothing but this machine reaches it


def _write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


class Backend:
    def __init__(self, content_dir, port_file, server_xml=None, use_tls=False, fault_lists=(), login=None,
                 journal_path=None, idle_seconds=game.IDLE_SECONDS, host=HOST):
        """Binds every server (nothing is served before start()) to the IPv4 address host. login:
        None (as backend.json says), "accept" or "reject". idle_seconds: how long a game connection
        that has not logged in may stay silent."""
        self.host = host
        self.stop_event = threading.Event()
        self.port_file = os.path.abspath(port_file)
        folder = os.path.dirname(self.port_file)
        self.server_xml_path = os.path.abspath(server_xml) if server_xml else os.path.join(folder, "server.xml")
        self.journal_path = os.path.abspath(journal_path) if journal_path else os.path.join(folder, "journal.jsonl")
        self.ca_file = os.path.join(folder, "ca.pem") if use_tls else None

        self.content = contentlib.Content(content_dir)
        self.faults = faultlib.parse(fault_lists)
        self.journal = journallib.Journal(self.journal_path)
        accept = self.content.login_accept if login is None else login == "accept"
        check = web.LoginCheck(accept, self.content.product_code, self.content.login_tokens)
        self.site = web.Site(self.content, self.faults, self.journal, self.stop_event, host, check)

        self._certificates = None
        self._servers = []
        self._serving = []
        try:
            self.game = game.GameServer(host, self.content, self.faults, self.journal, self.stop_event,
                                        idle_seconds)
            self.site.game_port = self.game.port
            self.http = web.WebServer(host, self.site)
            self._servers.append(self.http)
            self.https = None
            if use_tls:
                self._certificates = tls.Certificates(self.ca_file, host)
                self.https = web.WebServer(host, self.site, self._certificates.server_context())
                self._servers.append(self.https)
        except BaseException:
            self.close()
            raise

    def ports(self):
        scheme_port = self.https.port if self.https else self.http.port
        scheme = "https" if self.https else "http"
        return {
            "pid": os.getpid(),
            "host": self.host,
            "http": self.http.port,
            "https": self.https.port if self.https else None,
            "game": self.game.port,
            "ca_file": self.ca_file,
            "server_xml": self.server_xml_path,
            "journal": self.journal_path,
            "platform_url": "%s://%s:%d/plat/" % (scheme, self.host, scheme_port),
            "login_url": "%s://%s:%d%s" % (scheme, self.host, scheme_port, web.LOGIN_PATH),
            "websocket_url": "ws://%s:%d/ws" % (self.host, self.http.port),
        }

    def start(self):
        """Serves, then writes server.xml and, last, the port file that says it is ready."""
        self.game.start()
        for server in self._servers:
            thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True,
                                      name="http-%d" % server.port)
            thread.start()
            self._serving.append(server)
        scheme, port = ("https", self.https.port) if self.https else ("http", self.http.port)
        _write_atomically(self.server_xml_path, contentlib.server_xml(scheme, self.host, port, self.game.port))
        _write_atomically(self.port_file, (json.dumps(self.ports(), indent=2) + "\n").encode("utf-8"))

    def stop(self):
        self.stop_event.set()
        # Only a server whose loop runs can be shut down (shutdown() waits for the loop to end).
        for server in self._serving:
            server.shutdown()
        self._serving = []
        self.game.join(2.0)
        self.close()

    def close(self):
        self.stop_event.set()
        for server in self._servers:
            server.server_close()
        self._servers = []
        if self._certificates:
            self._certificates.remove()
            self._certificates = None
        try:
            os.remove(self.port_file)
        except OSError:
            pass
        self.journal.close()
