#!/usr/bin/python3
"""The tests' TLS loopback server, with a throwaway CA and certificates made when it starts.

    tls_server.py start DIR PORT    makes DIR/tls (the CA and the certificates, with openssl),
                                    serves in the background and returns once every port listens
    tls_server.py stop DIR          stops it (by the PID it wrote)

Each certificate is served on a port of its own, all on 127.0.0.1:
    good        PORT, a certificate for 127.0.0.1 and localhost from the test CA
    wrong-name  a certificate from the test CA for another name only (wrong.invalid)
    expired     a certificate for 127.0.0.1 from the test CA whose time ended in 2020
    unknown-ca  a certificate for 127.0.0.1 from a second CA that nobody trusts
DIR/tls/ports.txt lists "<case> <port>" per line; DIR/tls/ca.der is the test CA for the tests to
take into the prefix's Root store. Loopback certificates name 127.0.0.1 as a DNS name too: Wine
matches the host against DNS names only.

DIR/tls/server.log gets one line per event, flushed at once:
    <case> handshake ok | <case> handshake failed: <reason>     the TLS exchange's end
    <case> request <request line> | <case> closed without a request | <case> connection ended: <why>
Every request gets a small page whose title names its case and path ("TLS <case> <path>").
"""
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

CASES = ("good", "wrong-name", "expired", "unknown-ca")


def openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_ca(d, name, cn):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
            "-days", "30", "-subj", "/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=d)


def make_leaf(d, name, ca, san, expired=False):
    ext = os.path.join(d, name + ".ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=%s\n" % san)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
            "-subj", "/CN=" + name, cwd=d)
    if not expired:
        openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                "-set_serial", str(abs(hash(name)) % 1000000 + 2), "-days", "30", "-extfile", ext,
                "-out", name + ".pem", cwd=d)
        return
    # openssl x509 cannot date a certificate in the past; openssl ca can.
    db = os.path.join(d, name + "-db")
    os.makedirs(db, exist_ok=True)
    open(os.path.join(db, "index.txt"), "w").close()
    with open(os.path.join(db, "serial"), "w") as f:
        f.write("1000\n")
    conf = os.path.join(d, name + ".cnf")
    with open(conf, "w") as f:
        f.write("[ca]\ndefault_ca=test\n[test]\ndir=%s\ndatabase=$dir/index.txt\nserial=$dir/serial\n"
                "new_certs_dir=$dir\ndefault_md=sha256\npolicy=any\nunique_subject=no\n[any]\n"
                "commonName=supplied\n" % db)
    openssl("ca", "-batch", "-config", conf, "-cert", ca + ".pem", "-keyfile", ca + ".key", "-in", name + ".csr",
            "-out", name + ".pem", "-startdate", "20200101000000Z", "-enddate", "20200201000000Z",
            "-extfile", ext, "-notext", cwd=d)


def make_certificates(d):
    os.makedirs(d, exist_ok=True)
    make_ca(d, "ca", "Quorvane test CA")
    make_ca(d, "other-ca", "Untrusted test CA")
    loopback = "DNS:127.0.0.1,DNS:localhost,IP:127.0.0.1"
    make_leaf(d, "good", "ca", loopback)
    make_leaf(d, "wrong-name", "ca", "DNS:wrong.invalid")
    make_leaf(d, "expired", "ca", loopback, expired=True)
    make_leaf(d, "unknown-ca", "other-ca", loopback)
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der", cwd=d)


class Log:
    def __init__(self, path):
        self.f = open(path, "a", buffering=1, encoding="utf-8")
        self.lock = threading.Lock()

    def line(self, text):
        with self.lock:
            self.f.write(text + "\n")
            self.f.flush()


def serve_connection(case, ctx, conn, log):
    conn.settimeout(10)
    try:
        tls = ctx.wrap_socket(conn, server_side=True)
    except (ssl.SSLError, OSError) as e:
        log.line("%s handshake failed: %s" % (case, e.__class__.__name__ + " " + str(e).replace("\n", " ")))
        conn.close()
        return
    log.line("%s handshake ok" % case)
    try:
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            chunk = tls.recv(4096)
            if not chunk:
                break
            data += chunk
        if data:
            line = data.split(b"\r\n", 1)[0].decode("latin-1")
            log.line("%s request %s" % (case, line))
            parts = line.split(" ")
            path = parts[1] if len(parts) > 1 else "/"
            body = ("<html><head><title>TLS %s %s</title></head><body>ok</body></html>" % (case, path)).encode()
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\n"
                        b"Connection: close\r\n\r\n" % len(body) + body)
        else:
            log.line("%s closed without a request" % case)
    except (ssl.SSLError, OSError) as e:
        log.line("%s connection ended: %s" % (case, e.__class__.__name__))
    finally:
        try:
            tls.close()
        except OSError:
            pass


def listen(case, port, d, log):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(d, case + ".pem"), os.path.join(d, case + ".key"))
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)

    def loop():
        while True:
            conn, _ = s.accept()
            threading.Thread(target=serve_connection, args=(case, ctx, conn, log), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return s.getsockname()[1]


def run(d, port):
    log = Log(os.path.join(d, "server.log"))
    ports = {}
    for case in CASES:
        ports[case] = listen(case, port if case == "good" else 0, d, log)
    with open(os.path.join(d, "ports.txt.tmp"), "w") as f:
        for case in CASES:
            f.write("%s %d\n" % (case, ports[case]))
    os.replace(os.path.join(d, "ports.txt.tmp"), os.path.join(d, "ports.txt"))
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        time.sleep(3600)


def main(argv):
    cmd, base = argv[1], argv[2]
    d = os.path.join(base, "tls")
    pid_file = os.path.join(d, "server.pid")
    if cmd == "stop":
        try:
            pid = int(open(pid_file).read())
            os.kill(pid, signal.SIGTERM)
        except (OSError, ValueError):
            pass
        try:
            os.remove(pid_file)
        except OSError:
            pass
        return 0
    if cmd == "serve":
        run(d, int(argv[3]))
        return 0
    port = int(argv[3])
    main([argv[0], "stop", base])
    if os.path.isdir(d):
        for f in os.listdir(d):
            p = os.path.join(d, f)
            if os.path.isfile(p):
                os.remove(p)
    make_certificates(d)
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", base, str(port)],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(os.path.join(d, "server.err"), "w"),
                             start_new_session=True)
    with open(pid_file, "w") as f:
        f.write(str(child.pid))
    for _ in range(100):
        if os.path.exists(os.path.join(d, "ports.txt")):
            print("tls server: %s" % open(os.path.join(d, "ports.txt")).read().replace("\n", ", "))
            return 0
        if child.poll() is not None:
            break
        time.sleep(0.1)
    print("tls server did not start (see %s)" % os.path.join(d, "server.err"), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
