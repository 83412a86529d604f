"""Helpers of the backend's own tests."""

import json
import os
import shutil
import tempfile


class ContentFolder:
    """A content folder in a temporary place, removed with cleanup()."""

    def __init__(self, settings=None, files=None):
        self.path = tempfile.mkdtemp(prefix="kite-backend-test-")
        if settings is not None:
            self.write("backend.json", json.dumps(settings))
        for name, data in (files or {}).items():
            self.write(name, data)

    def write(self, relative, data):
        full = os.path.join(self.path, relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
        return full

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


class RunningBackend:
    """A backend served from this process, on a content folder of its own."""

    def __init__(self, settings=None, files=None, faults=(), tls=False, login=None, idle_seconds=None):
        from demo.backend import app, game
        self.content = ContentFolder(settings, files)
        self.run_folder = tempfile.mkdtemp(prefix="kite-backend-run-")
        self.backend = app.Backend(self.content.path, os.path.join(self.run_folder, "ports.json"), use_tls=tls,
                                   fault_lists=list(faults), login=login,
                                   idle_seconds=idle_seconds or game.IDLE_SECONDS)
        self.backend.start()
        with open(os.path.join(self.run_folder, "ports.json")) as f:
            self.ports = json.load(f)

    def journal(self):
        with open(self.ports["journal"], encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def stop(self):
        self.backend.stop()
        self.content.cleanup()
        shutil.rmtree(self.run_folder, ignore_errors=True)
