"""Throwaway signing material for the release tests, made with openssl: a CA, a code-signing
certificate it issued (PEM key and certificate, and the same as a PKCS#12 file with a password),
a time-stamping certificate, and a small RFC 3161 time-stamping service on 127.0.0.1."""
import http.server
import os
import subprocess
import tempfile
import threading

PFX_PASSWORD = "pfx-Pa55word-never-shown"

_CONFIG = """
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[codesign]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsacert]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa]
default_tsa = tsa_section
[tsa_section]
dir = {dir}
serial = $dir/tsa-serial
signer_cert = $dir/tsa.pem
signer_key = $dir/tsa.key
certs = $dir/ca.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def _openssl(*args, cwd):
    res = subprocess.run(["openssl"] + list(args), cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL)
    if res.returncode != 0:
        raise RuntimeError("openssl %s failed:\n%s" % (args[0], res.stderr.decode(errors="replace")))


def make(dir):
    """Writes ca.pem, codesign.key, codesign.pem, codesign.p12 (PFX_PASSWORD), tsa.key, tsa.pem."""
    os.makedirs(dir, exist_ok=True)
    cnf = os.path.join(dir, "openssl.cnf")
    with open(cnf, "w") as f:
        f.write(_CONFIG.format(dir=dir))
    with open(os.path.join(dir, "tsa-serial"), "w") as f:
        f.write("01\n")
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "3",
             "-subj", "/CN=Quorvane Release Test CA", "-config", cnf, "-extensions", "ca", cwd=dir)
    for name, cn in (("codesign", "Quorvane Release Test Signer"), ("tsa", "Quorvane Release Test TSA")):
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                 "-subj", "/CN=" + cn, "-config", cnf, cwd=dir)
        _openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", name + ".pem", "-days", "3", "-extfile", cnf,
                 "-extensions", "codesign" if name == "codesign" else "tsacert", cwd=dir)
    _openssl("pkcs12", "-export", "-inkey", "codesign.key", "-in", "codesign.pem", "-certfile", "ca.pem",
             "-out", "codesign.p12", "-passout", "pass:" + PFX_PASSWORD, cwd=dir)
    return {k: os.path.join(dir, v) for k, v in (("ca", "ca.pem"), ("key", "codesign.key"),
                                                  ("cert", "codesign.pem"), ("pfx", "codesign.p12"),
                                                  ("config", "openssl.cnf"))}


class TimeStampService:
    """RFC 3161 over HTTP on 127.0.0.1: each POSTed query is answered by `openssl ts -reply`."""

    def __init__(self, keys):
        config = keys["config"]
        self.requests = 0
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                with tempfile.TemporaryDirectory() as tmp:
                    query = os.path.join(tmp, "query.tsq")
                    reply = os.path.join(tmp, "reply.tsr")
                    with open(query, "wb") as f:
                        f.write(body)
                    res = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query,
                                          "-out", reply], capture_output=True, stdin=subprocess.DEVNULL)
                    data = open(reply, "rb").read() if res.returncode == 0 and os.path.exists(reply) else b""
                service.requests += 1
                self.send_response(200 if data else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/tsa" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
