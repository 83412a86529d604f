"""The command line: start-up, the port file, and every way the process ends."""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
DEMO_CONTENT = os.path.join(ROOT, "demo", "server")


def command(port_file, *extra):
    return [sys.executable, "-B", "-m", "demo.backend", "--dir", DEMO_CONTENT, "--port-file", port_file] + list(extra)


def wait_for(predicate, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return False
    except OSError:
        return True


class ProcessTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kite-backend-process-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.port_file = os.path.join(self.folder, "ports.json")

    def start(self, *extra):
        process = subprocess.Popen(command(self.port_file, *extra), cwd=ROOT, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        self.addCleanup(lambda: (process.poll() is None and process.kill(), process.wait(), process.stderr.close()))
        return process

    def wait_until_ready(self, process):
        if not wait_for(lambda: os.path.exists(self.port_file) or process.poll() is not None, 60):
            self.fail("no port file after a minute")
        if not os.path.exists(self.port_file):
            self.fail("ended with %d: %s" % (process.returncode, process.stderr.read().decode()))

    def ports(self):
        with open(self.port_file) as f:
            return json.load(f)

    def test_ready_when_the_port_file_appears_and_gone_after_a_signal(self):
        process = self.start()
        self.wait_until_ready(process)
        ports = self.ports()
        self.assertEqual(ports["pid"], process.pid)
        self.assertIsNone(ports["https"])
        self.assertTrue(os.path.exists(ports["server_xml"]))
        self.assertEqual(len({ports["http"], ports["game"]}), 2)
        socket.create_connection(("127.0.0.1", ports["game"]), timeout=2).close()
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(15), 0)
        self.assertFalse(os.path.exists(self.port_file))
        self.assertTrue(os.path.exists(ports["server_xml"]))
        self.assertTrue(refused(ports["game"]) and refused(ports["http"]))

    def test_it_ends_when_its_parent_is_gone(self):
        # The shell starts the backend, waits until it is ready and leaves it behind.
        script = '%s & while [ ! -f "%s" ]; do sleep 0.05; done' % (
            " ".join("'%s'" % a for a in command(self.port_file)), self.port_file)
        subprocess.run(["sh", "-c", script], cwd=ROOT, timeout=30, check=True, stderr=subprocess.DEVNULL)
        ports = self.ports()
        self.assertTrue(wait_for(lambda: not os.path.exists(self.port_file)), "still running as an orphan")
        self.assertTrue(wait_for(lambda: refused(ports["game"])))

    def test_it_ends_after_its_lifetime(self):
        process = self.start("--lifetime", "0.5")
        self.assertEqual(process.wait(15), 0)
        self.assertFalse(os.path.exists(self.port_file))

    def test_mistakes_are_told_and_nothing_is_served(self):
        cases = [
            (["--faults", "merge,bogus"], 2, "unknown fault 'bogus'"),
            (["--login", "maybe"], 2, "invalid choice"),
            (["--dir", os.path.join(self.folder, "missing")], 1, "does not exist"),
            (["--server-xml", os.path.join(self.folder, "missing", "server.xml")], 1, "No such file"),
            (["--host", "example.com"], 2, "--host must be an IPv4 address"),
        ]
        for extra, code, message in cases:
            with self.subTest(message):
                process = self.start(*extra)
                self.assertEqual(process.wait(15), code)
                self.assertIn(message, process.stderr.read().decode())
                self.assertFalse(os.path.exists(self.port_file))

    def test_host_is_where_it_serves_and_what_server_xml_names(self):
        # Another loopback address stands in for one of this machine's own.
        process = self.start("--host", "127.0.0.2")
        self.wait_until_ready(process)
        ports = self.ports()
        self.assertEqual(ports["host"], "127.0.0.2")
        socket.create_connection(("127.0.0.2", ports["http"]), timeout=2).close()
        self.assertTrue(refused(ports["http"]), "nothing on 127.0.0.1")
        with open(ports["server_xml"]) as f:
            xml = f.read()
        self.assertIn('url="http://127.0.0.2"', xml)
        self.assertIn('<host name="game" url="127.0.0.2"', xml)
        self.assertNotIn("127.0.0.1", xml)

    def test_tls_writes_the_authority_beside_the_port_file(self):
        process = self.start("--tls")
        self.wait_until_ready(process)
        ports = self.ports()
        self.assertEqual(ports["ca_file"], os.path.join(self.folder, "ca.pem"))
        self.assertTrue(ports["platform_url"].startswith("https://127.0.0.1:%d/" % ports["https"]))
        with open(ports["ca_file"]) as f:
            self.assertIn("BEGIN CERTIFICATE", f.read())
        self.assertEqual(sorted(os.listdir(self.folder)), ["ca.pem", "journal.jsonl", "ports.json", "server.xml"])


if __name__ == "__main__":
    unittest.main()
