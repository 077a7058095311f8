"""The end-to-end harness's control of the loopback test server (testing/testserver) that the
test build's hosts all name: a response scripted for a path, the requests seen, a reset.
"""
import json
import urllib.request


class Server:
    def __init__(self, env):
        self.base = "http://127.0.0.1:%d" % env.port

    def _req(self, method, target, body=None):
        req = urllib.request.Request(self.base + target, data=body, method=method)
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.read()

    def reset(self, prefix):
        self._req("POST", "/__reset?prefix=" + urllib.request.quote(prefix, safe=""))

    def script(self, path, **fields):
        fields["path"] = path
        self._req("POST", "/__script", json.dumps(fields).encode("utf-8"))

    def log(self, prefix):
        data = self._req("GET", "/__log?prefix=" + urllib.request.quote(prefix, safe=""))
        nl = data.index(b"\n")
        count = int(data[:nl])
        pos = nl + 1
        out = []
        for _ in range(count):
            nl = data.index(b"\n", pos)
            n = int(data[pos:nl])
            out.append(data[nl + 1:nl + 1 + n].decode("latin-1"))
            pos = nl + 1 + n
        return out
