"""A throw-away certificate authority and server certificate for the backend's address, made at start.

Only the authority's certificate is kept (for the client to trust); its key is deleted once the
server certificate is signed, and the server's key lives in a private folder removed at exit.
"""

import os
import shutil
import ssl
import subprocess
import tempfile


class TlsError(Exception):
    pass


def _openssl(args, cwd):
    try:
        done = subprocess.run(["openssl"] + args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
    except FileNotFoundError:
        raise TlsError("the openssl command is not installed")
    except subprocess.TimeoutExpired:
        raise TlsError("openssl %s took too long" % args[0])
    if done.returncode != 0:
        raise TlsError("openssl %s failed: %s" % (args[0], done.stderr.decode(errors="replace").strip()))


class Certificates:
    def __init__(self, ca_file, host="127.0.0.1"):
        self.ca_file = ca_file
        self.host = host
        self._private = tempfile.mkdtemp(prefix="kite-backend-tls-")
        try:
            self._make()
        except Exception:
            self.remove()
            raise

    def _make(self):
        d = self._private
        curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        _openssl(["req", "-x509"] + curve + ["-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                                             "-subj", "/CN=Kite demo backend CA",
                                             "-addext", "basicConstraints=critical,CA:TRUE",
                                             "-addext", "keyUsage=critical,keyCertSign,cRLSign"], d)
        _openssl(["req"] + curve + ["-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"], d)
        with open(os.path.join(d, "server.ext"), "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n"
                    "subjectAltName=IP:%s,DNS:localhost\n" % self.host)
        _openssl(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                  "-days", "2", "-extfile", "server.ext", "-out", "server.pem"], d)
        os.remove(os.path.join(d, "ca.key"))
        tmp = self.ca_file + ".tmp"
        shutil.copyfile(os.path.join(d, "ca.pem"), tmp)
        os.replace(tmp, self.ca_file)

    def server_context(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(os.path.join(self._private, "server.pem"), os.path.join(self._private, "server.key"))
        return context

    def remove(self):
        shutil.rmtree(self._private, ignore_errors=True)
