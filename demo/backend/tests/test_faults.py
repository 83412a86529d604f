import socket
import unittest

from demo.backend import faults
from demo.backend.tests.support import RunningBackend


class FaultParseTest(unittest.TestCase):
    def test_names_values_and_connections(self):
        parsed = faults.parse(["split,merge=5", "drop=2@3", "oversize@1,delay", "md5=upper,patch-cut=100"])
        self.assertEqual([(f.name, f.value, f.connection) for f in parsed], [
            ("split", 2, None), ("merge", 5, None), ("drop", 2, 3), ("oversize", None, 1), ("delay", 800, None),
            ("md5", "upper", None), ("patch-cut", 100, None)])
        self.assertEqual([(f.name, f.value) for f in faults.parse(["serverlist-fail", "update-fail=3", "no-range",
                                                                   "frozen"])],
                         [("serverlist-fail", None), ("update-fail", 3), ("no-range", None), ("frozen", None)])

    def test_mistakes_are_refused(self):
        for wrong in ("bogus", "split=x", "split=-1", "oversize=3", "merge=0", "drop=0", "drop@0", "drop@x",
                     "md5", "md5=lower", "patch-cut@2", "delay=1.5", "no-range=1",
                      "frozen=1", "frozen@1"):
            with self.subTest(fault=wrong):
                with self.assertRaises(faults.FaultError):
                    faults.parse([wrong])

    def test_a_plan_holds_the_faults_of_its_connection(self):
        parsed = faults.parse(["delay=10,drop@2,split=1@1,md5=none"])
        first, second = faults.GamePlan(parsed, 1), faults.GamePlan(parsed, 2)
        self.assertEqual(first.active, {"delay": 10, "split": 1})
        self.assertEqual(second.active, {"delay": 10, "drop": 1})


class FrozenServerTest(unittest.TestCase):
    def test_requests_are_accepted_and_never_answered_until_the_backend_stops(self):
        backend = RunningBackend(faults=["frozen"])
        try:
            connections = []
            for _ in range(2):
                sock = socket.create_connection(("127.0.0.1", backend.ports["http"]), timeout=5)
                connections.append(sock)
                sock.sendall(b"GET /update/serverlist.xml HTTP/1.1\r\nHost: x\r\n\r\n")
                sock.settimeout(0.5)
                with self.assertRaises(socket.timeout):
                    sock.recv(1)
            self.assertEqual([e.get("event") for e in backend.journal() if e["service"] == "http"],
                             ["frozen", "frozen"])
        finally:
            backend.stop()
        for sock in connections:
            sock.settimeout(5)
            self.assertEqual(sock.recv(1), b"", "the backend's stop closes what it held")
            sock.close()


if __name__ == "__main__":
    unittest.main()
