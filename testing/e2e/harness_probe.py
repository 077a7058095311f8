"""The end-to-end harness's client of the probe (testing/probe, qvprobe.exe): one probe process
under Wine in serve mode, asked for the windows, processes, message boxes and screen of the
launcher and told to post, send, press and end.
"""
import json
import os
import queue
import subprocess
import threading
import time

from harness_checks import Failure


class Probe:
    """One qvprobe process in serve mode: a command per line, JSON lines back, "." at the end."""

    def __init__(self, env, tag="probe"):
        # Wine's messages about the probe (a crash report, say) go to a log of its own.
        self.err = open(os.path.join(env.work, "%s.log" % tag), "wb")
        self.proc = subprocess.Popen(["wine", env.probe_exe, "serve"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.err, env=env.wine_env,
                                     cwd=env.work)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\r\n"))
        self.lines.put(None)

    def __call__(self, *words, timeout=30):
        line = " ".join('"%s"' % w if (" " in str(w) or not str(w)) else str(w) for w in words)
        self.proc.stdin.write((line + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        out = []
        end = time.time() + timeout
        while True:
            try:
                got = self.lines.get(timeout=max(0.1, end - time.time()))
            except queue.Empty:
                raise Failure("the probe did not answer %r" % line)
            if got is None:
                raise Failure("the probe ended (code %s, see %s) while answering %r"
                              % (self.proc.poll(), self.err.name, line))
            if got == ".":
                break
            if got:
                out.append(json.loads(got))
        for o in out:
            if "error" in o:
                raise Failure("probe %r: %s" % (line, o["error"]))
        return out

    def one(self, *words, **kw):
        out = self(*words, **kw)
        return out[0] if out else {}

    def close(self):
        try:
            self.proc.stdin.write(b"quit\n")
            self.proc.stdin.flush()
            self.proc.wait(5)
        except Exception:
            self.proc.kill()
        self.err.close()
