#!/usr/bin/env python3
"""Loopback HTTP server for the tests.

Records every request (method, target, and the raw bytes of the request line and header
block exactly as received) and serves scripted responses. Control endpoints:

  POST /__script        JSON {"path": "/t/x?q=1", ...} sets the response for that exact target
                        (or, when "prefix": true, for every target starting with it). Keys:
                        status (200), headers ([[name, value], ...]), body (text, UTF-8),
                        body_b64, repeat (send body that many times), suffix (text after the
                        repeats), chunk (bytes per write), delay_ms, close (drop the
                        connection without answering), endless (text sent again and again
                        after the body, with no Content-Length, until the client goes away)
  GET  /__log?prefix=P  the recorded requests whose target starts with P, as
                        "<count>\\n" then per request "<length>\\n<raw bytes>"
  POST /__reset?prefix=P  forgets recorded requests and scripts under P
  GET  /__ping          "pong"

Any other request gets its script, or by default a small page titled "Quorvane Test".
A request the server refuses (a request line it cannot read) is recorded as well.
"""
import argparse
import base64
import json
import socketserver
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler

LOCK = threading.Lock()
RECORDS = []  # (target, raw bytes)
SCRIPTS = {}  # target -> dict
PREFIX_SCRIPTS = []  # (prefix, dict)
LOGFILE = None

DEFAULT_PAGE = b"<html><head><title>Quorvane Test</title></head><body>ok</body></html>"


class RecordingReader:
    """Wraps the socket file and keeps the bytes of the request line and headers."""

    def __init__(self, raw):
        self.raw = raw
        self.captured = bytearray()
        self.capturing = True

    def readline(self, limit=-1):
        line = self.raw.readline(limit)
        if self.capturing:
            self.captured += line
            if line in (b"\r\n", b"\n", b""):
                self.capturing = False
        return line

    def read(self, n=-1):
        return self.raw.read(n)

    def __getattr__(self, name):
        return getattr(self.raw, name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if LOGFILE:
            LOGFILE.write("%s\n" % (fmt % args))
            LOGFILE.flush()

    def handle_one_request(self):
        self.rfile = RecordingReader(self.rfile if not isinstance(self.rfile, RecordingReader) else self.rfile.raw)
        super().handle_one_request()

    def parse_request(self):
        ok = super().parse_request()
        if not ok:
            # Recorded with the second word of its request line as target, so a test that counts
            # the requests under a prefix sees the malformed ones too.
            words = self.raw_requestline.decode("latin-1").split(" ")
            with LOCK:
                RECORDS.append((words[1] if len(words) > 1 else "", bytes(self.rfile.captured)))
        return ok

    def _send(self, status, body, headers=(), content_type="text/html"):
        self.send_response(status)
        names = {h[0].lower() for h in headers}
        if "content-type" not in names:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _control(self, parsed):
        qs = urllib.parse.parse_qs(parsed.query)
        prefix = qs.get("prefix", [""])[0]
        if parsed.path == "/__ping":
            self._send(200, b"pong", content_type="text/plain")
        elif parsed.path == "/__log":
            with LOCK:
                recs = [raw for target, raw in RECORDS if target.startswith(prefix)]
            out = bytearray(b"%d\n" % len(recs))
            for raw in recs:
                out += b"%d\n" % len(raw) + raw
            self._send(200, bytes(out), content_type="application/octet-stream")
        elif parsed.path == "/__reset":
            with LOCK:
                RECORDS[:] = [r for r in RECORDS if not r[0].startswith(prefix)]
                for key in [k for k in SCRIPTS if k.startswith(prefix)]:
                    del SCRIPTS[key]
                PREFIX_SCRIPTS[:] = [p for p in PREFIX_SCRIPTS if not p[0].startswith(prefix)]
            self._send(200, b"ok", content_type="text/plain")
        elif parsed.path == "/__script":
            length = int(self.headers.get("Content-Length", "0"))
            spec = json.loads(self.rfile.read(length).decode("utf-8"))
            with LOCK:
                if spec.get("prefix"):
                    PREFIX_SCRIPTS.insert(0, (spec["path"], spec))
                else:
                    SCRIPTS[spec["path"]] = spec
            self._send(200, b"ok", content_type="text/plain")
        else:
            self._send(404, b"unknown control endpoint", content_type="text/plain")

    def _serve(self):
        target = self.path
        parsed = urllib.parse.urlsplit(target)
        if parsed.path.startswith("/__"):
            self._control(parsed)
            return
        with LOCK:
            RECORDS.append((target, bytes(self.rfile.captured)))
            spec = SCRIPTS.get(target)
            if spec is None:
                for prefix, s in PREFIX_SCRIPTS:
                    if target.startswith(prefix):
                        spec = s
                        break
        if spec is None:
            self._send(200, DEFAULT_PAGE)
            return
        if spec.get("delay_ms"):
            time.sleep(spec["delay_ms"] / 1000.0)
        if spec.get("close"):
            self.close_connection = True
            return
        body = base64.b64decode(spec["body_b64"]) if "body_b64" in spec else spec.get("body", "").encode("utf-8")
        if "endless" in spec:
            self._serve_endless(spec, body)
            return
        repeat = int(spec.get("repeat", 1))
        suffix = spec.get("suffix", "").encode("utf-8")
        total = len(body) * repeat + len(suffix)
        self.send_response(int(spec.get("status", 200)))
        headers = spec.get("headers", [])
        if "content-type" not in {h[0].lower() for h in headers}:
            self.send_header("Content-Type", "text/html")
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(total))
        self.end_headers()
        chunk = int(spec.get("chunk", 0))
        try:
            if repeat > 1:
                block = body * max(1, (1 << 20) // max(1, len(body)))
                per_block = len(block) // max(1, len(body))
                left = repeat
                while left > 0:
                    n = min(left, per_block)
                    self.wfile.write(block if n == per_block else body * n)
                    left -= n
            elif chunk > 0:
                for i in range(0, len(body), chunk):
                    self.wfile.write(body[i:i + chunk])
                    self.wfile.flush()
                    time.sleep(0.01)
            else:
                self.wfile.write(body)
            self.wfile.write(suffix)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def _serve_endless(self, spec, body):
        self.send_response(int(spec.get("status", 200)))
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        text = spec["endless"].encode("utf-8")
        block = text * max(1, (1 << 16) // max(1, len(text)))
        try:
            self.wfile.write(body)
            while True:
                self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_GET = _serve
    do_POST = _serve
    do_HEAD = _serve


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    global LOGFILE
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--log")
    ap.add_argument("--port-file")
    args = ap.parse_args()
    if args.log:
        LOGFILE = open(args.log, "a")
    srv = Server(("127.0.0.1", args.port), Handler)
    port = srv.server_address[1]
    if args.port_file:
        with open(args.port_file, "w") as f:
            f.write("%d\n" % port)
    print("listening on 127.0.0.1:%d" % port, flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
