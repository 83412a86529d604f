"""The demo's fake game backend: a peer of the client, written apart from it.

Run it with `python3 -m demo.backend --help` from the repository root.
"""
