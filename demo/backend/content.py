"""What the backend serves, read from its content folder.

The folder may hold:
  backend.json        settings, all optional:
                        "servers": [{"id", "name", "hot", "running", "url", "port", "dir"}]
                            the server list; url and port default to this backend's game server
                        "version": the version the version file announces
                        "platform": {"replies": {tag: reply text}}
                        "login": {"accept": true|false, "product_code": text, "tokens": [text]}
                            with product_code or tokens, logins must match them
                        "roles": [{"user_id", "server_id", "uuid", "name", "job", "sex"}]
                            roles the game server knows from the start
  patches/<version>/  a folder whose files make the patch archive of that version
  patches/<version>.zip
                      an archive served as it is
The version file lists every patch in version order; the announced version is "version" from
backend.json, else the highest patch version, else "1.0.0".
"""

import hashlib
import io
import json
import os
import re
import zipfile
from xml.sax.saxutils import quoteattr

VERSION_NAME = re.compile(r"^\d+(\.\d+){0,2}$")
# Fixed entry times keep an archive, and so its digest, the same from one start to the next.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)

DEFAULT_SERVERS = [{"id": 1, "name": "Kite demo", "hot": 1, "running": True}]
DEFAULT_REPLIES = {"notice": '{"title":"Kite demo","text":"Welcome to the demo server."}', "ping": "pong"}


class ContentError(Exception):
    pass


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def build_archive(folder):
    """A zip of the folder's files, paths relative to it, each folder entry before what it holds."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            relative = os.path.relpath(root, folder)
            if relative != ".":
                entry = zipfile.ZipInfo(relative.replace(os.sep, "/") + "/", ZIP_TIME)
                entry.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(entry, b"")
            for name in sorted(files):
                path = os.path.join(root, name)
                entry = zipfile.ZipInfo(os.path.relpath(path, folder).replace(os.sep, "/"), ZIP_TIME)
                entry.external_attr = 0o100644 << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(entry, f.read())
    return out.getvalue()


class Patch:
    def __init__(self, version, data):
        self.version = version
        self.name = "patch-%s.zip" % version
        self.data = data
        self.md5 = hashlib.md5(data).hexdigest()


def _load_settings(folder):
    path = os.path.join(folder, "backend.json")
    if not os.path.exists(path):
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            settings = json.load(f)
    except (OSError, ValueError) as e:
        raise ContentError("cannot read %s: %s" % (path, e))
    if not isinstance(settings, dict):
        raise ContentError("%s must hold a JSON object" % path)
    return settings


def _expect(value, kind, what):
    if not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
        raise ContentError("%s must be %s" % (what, {int: "a whole number", str: "a text", bool: "true or false",
                                                     dict: "an object", list: "a list"}[kind]))
    return value


class Content:
    def __init__(self, folder):
        if not os.path.isdir(folder):
            raise ContentError("content folder %s does not exist" % folder)
        self.folder = folder
        settings = _load_settings(folder)

        self.servers = []
        for i, server in enumerate(_expect(settings.get("servers", DEFAULT_SERVERS), list, "servers")):
            what = "servers[%d]" % i
            _expect(server, dict, what)
            self.servers.append({
                "id": _expect(server.get("id", 0), int, what + ".id"),
                "name": _expect(server.get("name", ""), str, what + ".name"),
                "hot": _expect(server.get("hot", 0), int, what + ".hot"),
                "running": _expect(server.get("running", True), bool, what + ".running"),
                # Missing address fields point at this backend's game server.
                "url": server.get("url"),
                "port": server.get("port"),
                "dir": server.get("dir", "/"),
            })

        self.patches = self._load_patches(os.path.join(folder, "patches"))
        if "version" in settings:
            self.version = _expect(settings["version"], str, "version")
        elif self.patches:
            self.version = self.patches[-1].version
        else:
            self.version = "1.0.0"

        platform = _expect(settings.get("platform", {}), dict, "platform")
        self.replies = dict(_expect(platform.get("replies", DEFAULT_REPLIES), dict, "platform.replies"))
        for tag, reply in self.replies.items():
            _expect(reply, str, "platform.replies.%s" % tag)

        login = _expect(settings.get("login", {}), dict, "login")
        self.login_accept = _expect(login.get("accept", True), bool, "login.accept")
        self.product_code = login.get("product_code")
        if self.product_code is not None:
            _expect(self.product_code, str, "login.product_code")
        self.login_tokens = login.get("tokens")
        if self.login_tokens is not None:
            for token in _expect(self.login_tokens, list, "login.tokens"):
                _expect(token, str, "login.tokens[]")

        self.roles = []
        for i, role in enumerate(_expect(settings.get("roles", []), list, "roles")):
            what = "roles[%d]" % i
            _expect(role, dict, what)
            self.roles.append({
                "user_id": _expect(role.get("user_id", ""), str, what + ".user_id"),
                "server_id": _expect(role.get("server_id", 0), int, what + ".server_id"),
                "uuid": _expect(role.get("uuid", ""), str, what + ".uuid"),
                "name": _expect(role.get("name", ""), str, what + ".name"),
                "job": _expect(role.get("job", 0), int, what + ".job"),
                "sex": _expect(role.get("sex", 0), int, what + ".sex"),
            })

    @staticmethod
    def _load_patches(folder):
        if not os.path.isdir(folder):
            return []
        patches = {}
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isdir(path) and VERSION_NAME.match(name):
                version, data = name, build_archive(path)
            elif os.path.isfile(path) and name.endswith(".zip") and VERSION_NAME.match(name[:-4]):
                version = name[:-4]
                with open(path, "rb") as f:
                    data = f.read()
            else:
                continue
            if version in patches:
                raise ContentError("patch %s is given twice" % version)
            patches[version] = Patch(version, data)
        return [patches[v] for v in sorted(patches, key=version_key)]

    def patch_named(self, name):
        for patch in self.patches:
            if patch.name == name:
                return patch
        return None

    def serverlist_xml(self, game_host, game_port):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<list>"]
        for s in self.servers:
            url = s["url"] if s["url"] is not None else game_host
            port = s["port"] if s["port"] is not None else game_port
            lines.append("  <host id=%s hot=%s running=%s name=%s url=%s port=%s dir=%s/>" % (
                quoteattr(str(s["id"])), quoteattr(str(s["hot"])), quoteattr("true" if s["running"] else "false"),
                quoteattr(s["name"]), quoteattr(str(url)), quoteattr(str(port)), quoteattr(str(s["dir"]))))
        lines.append("</list>")
        return ("\n".join(lines) + "\n").encode("utf-8")

    def update_xml(self, md5_mode=None):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<update ver=%s>" % quoteattr(self.version)]
        for patch in self.patches:
            digest = patch.md5
            if md5_mode == "wrong":
                # Same form, another value: the last digit moved on by one.
                digest = digest[:-1] + "0123456789abcdef"[(int(digest[-1], 16) + 1) % 16]
            elif md5_mode == "upper":
                digest = digest.upper()
            md5 = "" if md5_mode == "none" else " md5=%s" % quoteattr(digest)
            lines.append("  <vision name=%s patch=%s%s/>" % (quoteattr(patch.version), quoteattr(patch.name), md5))
        lines.append("</update>")
        return ("\n".join(lines) + "\n").encode("utf-8")


def server_xml(scheme, host, http_port, game_port):
    """The client's server.xml for a backend listening on these ports."""
    base = "%s://%s" % (scheme, host)

    def element(tag, name, url, port, folder):
        return "  <%s name=%s url=%s port=%s dir=%s/>" % (tag, quoteattr(name), quoteattr(url), quoteattr(str(port)),
                                                         quoteattr(folder))

    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<server>",
        element("host", "game", host, game_port, ""),
        element("svrlist", "serverlist", base, http_port, "/update/"),
        element("assets", "patches", base, http_port, "/patches/"),
        element("vision", "versions", base, http_port, "/update/"),
        # The platform's url is taken whole, tags are appended to it.
        element("plat", "platform", "%s:%d/plat/" % (base, http_port), http_port, "/"),
        "</server>",
    ]
    return ("\n".join(lines) + "\n").encode("utf-8")
