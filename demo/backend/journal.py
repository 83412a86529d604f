"""A JSON-lines record of what the backend received, for tests to read back."""

import json
import threading
import time


class Journal:
    def __init__(self, path):
        self._lock = threading.Lock()
        self._start = time.monotonic()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def record(self, service, **fields):
        if self._file is None:
            return
        entry = {"t": round(time.monotonic() - self._start, 4), "service": service}
        entry.update(fields)
        line = json.dumps(entry, ensure_ascii=False, sort_keys=True)
        with self._lock:
            if self._file is not None:
                self._file.write(line + "\n")
                self._file.flush()

    def close(self):
        with self._lock:
            if self._file is not None:
                self._file.close()
                self._file = None
