#!/usr/bin/python3
"""Tests of the release build (dist.py, make dist), one ctest case per step:

    dist_test.py STEP --source SRC --work WORK [--jobs N]

    first          copy of the source tree (a git checkout of one commit) at WORK/first/src,
                   built like `make dist` there (build/ and dist/ inside it), unsigned
    second         a second copy of the same commit at another, longer path, built at another
                   time into folders outside it, signed with a throwaway CA's certificate and an
                   RFC 3161 time stamp from a service on 127.0.0.1
    reproducible   the two exes are the same bytes; version record, build record, checksums
    signature      the signature verifies against the CA, a changed byte fails, removing it
                   gives back the unsigned exe; PKCS#12 with a password that no command line shows
    operator-skin  an operator's skin (a picture changed; without package.txt; a broken layout)
    dirty          uncommitted changes give the version suffix "-dirty"
    version        VERSION=x.y.z names the release (file name, version record) with no file changed
    children       dist.py build, signing with a password, with stand-ins for cmake, the compilers,
                   git, dpkg-query and osslsigncode that record what each child was given: no
                   signing setting in any child's environment, the password on osslsigncode's
                   standard input only (no real build: the stand-in cmake hands over the exe and
                   skin archive of an existing build tree, --exe and --skin-zip); the signing
                   settings tried on a scratch program before anything is built (a wrong password
                   stops the run before the first cmake), a bad VERSION refused before the build,
                   SIGN_PASS on make's command line warned about

The copies hold the files of the source tree that git tracks or does not ignore, as they are in
the working tree, committed with a fixed author and date: both copies are the same commit.
"""
import argparse
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

# The modules beside this script are imported without leaving compiled copies in the source
# tree (they would count as uncommitted changes there).
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pe  # noqa: E402
import testkeys  # noqa: E402

DIST = os.path.join(HERE, "dist.py")
COMMIT_ENV = {"GIT_AUTHOR_NAME": "Release Test", "GIT_AUTHOR_EMAIL": "release@test.invalid",
              "GIT_COMMITTER_NAME": "Release Test", "GIT_COMMITTER_EMAIL": "release@test.invalid",
              "GIT_AUTHOR_DATE": "@1765000000 +0000", "GIT_COMMITTER_DATE": "@1765000000 +0000"}
SIGN_VARS = ("SIGN_KEY", "SIGN_CERT", "SIGN_PFX", "SIGN_PASS", "SIGN_PASS_FILE", "SIGN_TIMESTAMP_URL",
             "SIGN_URL", "SKIN_DIR", "SOURCE_DATE_EPOCH", "VERSION", "MAKEFLAGS", "QV_HOST_PORTAL", "QV_HOST_GAMESITE",
             "QV_HOST_FORUM", "QV_HOST_GAMERES", "QV_URL_SCHEME")

failures = []


def check(cond, what, actual=None, expected=None):
    if cond:
        print("ok   " + what, flush=True)
        return True
    msg = "FAIL " + what
    if actual is not None or expected is not None:
        msg += "\n    actual:   %s\n    expected: %s" % (actual, expected)
    print(msg, flush=True)
    failures.append(what)
    return False


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(a, b):
    for i in range(min(len(a), len(b))):
        if a[i] != b[i]:
            return "first difference at offset %d (%#x), sizes %d and %d" % (i, i, len(a), len(b))
    return "sizes %d and %d" % (len(a), len(b))


class Layout:
    """Where the two copies, their builds and outputs lie."""

    def __init__(self, work):
        self.work = os.path.abspath(work)
        self.first_src = os.path.join(self.work, "first", "src")
        self.first_build = os.path.join(self.first_src, "build")
        self.first_out = os.path.join(self.first_src, "dist")
        second = os.path.join(self.work, "second-build-in-another-folder")
        self.second_src = os.path.join(second, "source-tree")
        self.second_build = os.path.join(second, "b")
        self.second_out = os.path.join(second, "out")
        self.keys = os.path.join(second, "keys")


def project_version(src):
    text = open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8").read()
    return re.search(r"project\(Quorvane VERSION ([0-9.]+)", text).group(1)


def copy_source(src, dst):
    """The working tree's files (tracked or not ignored) as one fixed commit at dst."""
    if os.path.exists(dst):
        shutil.rmtree(dst)
    os.makedirs(dst)
    names = subprocess.run(["git", "-C", src, "ls-files", "-z", "-co", "--exclude-standard"], check=True,
                           capture_output=True).stdout.decode("utf-8").split("\0")
    for name in sorted(set(n for n in names if n)):
        path = os.path.join(src, name)
        if not os.path.isfile(path):
            continue  # deleted in the working tree
        target = os.path.join(dst, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(path, target)
    env = dict(os.environ, **COMMIT_ENV)
    git = ["git", "-C", dst, "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"]
    for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "release test"]):
        subprocess.run(git + args, check=True, env=env, stdin=subprocess.DEVNULL)
    return subprocess.run(["git", "-C", dst, "rev-parse", "HEAD"], check=True, capture_output=True,
                          text=True).stdout.strip()


def dist_env(**settings):
    env = {k: v for k, v in os.environ.items() if k not in SIGN_VARS}
    env.update(settings)
    return env


def run_dist(args, src, build, out, log, **settings):
    """The copy's own dist.py build (what its make dist runs); the output is kept in `log` and
    returned."""
    cmd = ["/usr/bin/python3", os.path.join(src, "scripts", "dist", "dist.py"), "build", "--source", src, "--build", build, "--out", out,
           "--jobs", str(args.jobs)]
    res = subprocess.run(cmd, env=dist_env(**settings), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    text = res.stdout.decode("utf-8", "replace")
    with open(log, "w") as f:
        f.write(text)
    return res.returncode, text


def tail(text, n=40):
    return "\n".join(text.splitlines()[-n:])


def verify(path, ca):
    res = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, "-in", path],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return res.returncode, res.stdout + res.stderr


def remove_signature(path):
    with tempfile.TemporaryDirectory() as tmp:
        back = os.path.join(tmp, "unsigned.exe")
        subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", back], capture_output=True,
                       stdin=subprocess.DEVNULL)
        return read(back) if os.path.exists(back) else b""


# ---------------------------------------------------------------- steps

def step_first(args, lay):
    commit = copy_source(args.source, lay.first_src)
    rc, text = run_dist(args, lay.first_src, lay.first_build, lay.first_out,
                        os.path.join(lay.work, "first", "dist.log"))
    check(rc == 0, "make dist of the first copy (commit %s) succeeds" % commit[:12], "%d\n%s" % (rc, tail(text)), 0)
    check("is NOT signed" in text, "without signing settings the build says the exe is not signed",
          tail(text, 5), "... is NOT signed ...")


def step_second(args, lay):
    commit = copy_source(args.source, lay.second_src)
    # Its build folders lie outside the copy: cleared, so this build starts from nothing too.
    for d in (lay.second_build, lay.second_out):
        if os.path.exists(d):
            shutil.rmtree(d)
    keys = testkeys.make(lay.keys)
    tsa = testkeys.TimeStampService(keys)
    try:
        rc, text = run_dist(args, lay.second_src, lay.second_build, lay.second_out,
                            os.path.join(os.path.dirname(lay.second_src), "dist.log"),
                            SIGN_KEY=keys["key"], SIGN_CERT=keys["cert"], SIGN_TIMESTAMP_URL=tsa.url)
    finally:
        tsa.close()
    check(rc == 0, "make dist of the second copy (commit %s), signed, succeeds" % commit[:12],
          "%d\n%s" % (rc, tail(text)), 0)
    check("signed Quorvane-" in text, "the build says it signed the exe", tail(text, 5), "dist: signed ...")
    check(tsa.requests >= 1, "the time-stamping service was asked", tsa.requests, ">= 1")


def step_reproducible(args, lay):
    version = project_version(args.source)
    name = "Quorvane-%s.exe" % version
    a = os.path.join(lay.first_out, name)
    b_unsigned = os.path.join(lay.second_build, "dist", "app", "Quorvane.exe")
    if not check(os.path.exists(a), "the first build wrote %s" % name, sorted(os.listdir(lay.first_out)), name):
        return
    first, second = read(a), read(b_unsigned)
    check(first == second, "the same commit built in two folders at two times gives the same exe bytes",
          first_difference(first, second), "identical")
    check(remove_signature(os.path.join(lay.second_out, name)) == first,
          "the second build's signed exe without its signature is the first build's exe", "differs", "identical")

    image = pe.PeFile(first)
    rows = [("link time stamp", image.timestamp, 0),
            ("resource directory time stamp", image.resource_directory_timestamp(), 0),
            ("certificate table of the unsigned exe", image.directory(pe.IMAGE_DIRECTORY_SECURITY), (0, 0))]
    strings = image.version_strings()
    rows += [("version record: " + key, strings.get(key), want) for key, want in
             (("FileVersion", version), ("ProductVersion", version), ("OriginalFilename", name),
              ("ProductName", "Quorvane"))]
    for what, actual, expected in rows:
        check(actual == expected, what, actual, expected)

    # No folder of either build machine's layout is left in the exe.
    for path in (lay.work, lay.first_src, lay.second_src, lay.second_build, args.source):
        for form in (path.encode("utf-8"), path.encode("utf-16-le")):
            check(form not in first, "the exe holds no path %s (%s)" % (path, "UTF-16" if len(form) > len(path) else
                                                                        "UTF-8"), "found", "absent")

    infos = [read(os.path.join(d, "BUILDINFO.txt")).decode("utf-8") for d in (lay.first_out, lay.second_out)]
    strip = [re.sub(r"(?m)^signature: .*\n", "", t) for t in infos]
    check(strip[0] == strip[1], "the two build records agree apart from the signature", strip[1], strip[0])
    commit = subprocess.run(["git", "-C", lay.first_src, "rev-parse", "HEAD"], capture_output=True,
                            text=True).stdout.strip()
    for pattern, what in ((r"(?m)^version: %s$" % re.escape(version), "the version"),
                          (r"(?m)^commit: %s$" % commit, "the commit, clean"),
                          (r"(?m)^date: 2025-12-06 05:46:40 UTC \(SOURCE_DATE_EPOCH=1765000000, the commit's date\)$",
                           "the date from the commit"),
                          (r"(?m)^scheme: http \(every host\)$", "the scheme, http by default"),
                          (r"(?m)^host game site: login\.quorvane\.com$", "a host"),
                          (r"(?m)^skin archive: sha256 [0-9a-f]{64}, \d+ bytes", "the skin archive hash"),
                          (r"(?m)^C\+\+ compiler: i686-w64-mingw32-g\+\+", "the compiler version"),
                          (r"(?m)^signature: none$", "signature as none")):
        check(re.search(pattern, infos[0]), "the build record names %s" % what, infos[0], pattern)
    archive = image.resource("ZIPRES", 129)
    check(hashlib.sha256(archive).hexdigest() in infos[0], "the build record's skin hash is the exe's archive's",
          infos[0], hashlib.sha256(archive).hexdigest())
    check(re.search(r"(?m)^signature: Authenticode, SHA-256, signed by /CN=Quorvane Release Test Signer, "
                    r"RFC 3161 time stamp from http://127\.0\.0\.1:\d+/tsa$", infos[1]),
          "the signed build's record names the signer and the time stamp", infos[1], "signature: Authenticode ...")

    for out in (lay.first_out, lay.second_out):
        lines = read(os.path.join(out, "SHA256SUMS")).decode().splitlines()
        check(len(lines) == 2, "SHA256SUMS lists the exe and BUILDINFO.txt", lines, "2 lines")
        res = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=out, capture_output=True,
                             text=True)
        check(res.returncode == 0, "sha256sum --check SHA256SUMS in %s" % out, res.stdout + res.stderr, "OK")


def osslsigncode_shim(dir):
    """An osslsigncode first on PATH that records its arguments and runs the real one."""
    os.makedirs(dir, exist_ok=True)
    shim = os.path.join(dir, "osslsigncode")
    with open(shim, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/argv.log"\nexec /usr/bin/osslsigncode "$@"\n' % dir)
    os.chmod(shim, 0o755)
    return os.path.join(dir, "argv.log")


def step_signature(args, lay):
    version = project_version(args.source)
    name = "Quorvane-%s.exe" % version
    signed = os.path.join(lay.second_out, name)
    unsigned = os.path.join(lay.first_out, name)
    ca = os.path.join(lay.keys, "ca.pem")
    rc, text = verify(signed, ca)
    check(rc == 0, "osslsigncode verify against the throwaway CA", "%d\n%s" % (rc, text), 0)
    for want in ("Message digest algorithm  : SHA256", "Text description: Quorvane",
                 "URL description: http://login.quorvane.com", "Signature verification: ok",
                 "Timestamp Server Signature verification: ok"):
        check(want in text, "verify reports %r" % want, text[-1500:], want)
    rc_plain = subprocess.run(["osslsigncode", "verify", "-in", signed], capture_output=True).returncode
    check(rc_plain != 0, "without the throwaway CA the signature is not trusted", rc_plain, "non-zero")
    check(remove_signature(signed) == read(unsigned), "the signature covers exactly the unsigned exe",
          "remove-signature gives other bytes", "the unsigned exe")

    work = os.path.join(lay.work, "signature")
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    data = bytearray(read(signed))
    image = pe.PeFile(bytes(data))
    code = image.sections[0][3] + 0x100
    changed = os.path.join(work, "changed-byte.exe")
    for label, offset in (("in the code", code), ("in the skin archive", image.offset_of(
            image.directory(pe.IMAGE_DIRECTORY_RESOURCE)[0]) + 64)):
        copy = bytearray(data)
        copy[offset] ^= 0x01
        with open(changed, "wb") as f:
            f.write(copy)
        rc, text = verify(changed, ca)
        check(rc != 0 and "MISMATCH" in text, "one byte changed %s (offset %d) fails verification" % (label, offset),
              "%d\n%s" % (rc, text[-800:]), "non-zero, digest MISMATCH")

    # PKCS#12 with a password: handed over through a pipe, never on a command line or in the output.
    argv_log = osslsigncode_shim(os.path.join(work, "bin"))
    path = os.path.join(work, "bin") + os.pathsep + os.environ.get("PATH", "")
    pass_file = os.path.join(work, "pass.txt")
    with open(pass_file, "w") as f:
        f.write(testkeys.PFX_PASSWORD + "\n")
    wrong = "wrong-Pa55word-also-never-shown"
    pfx = os.path.join(lay.keys, "codesign.p12")
    closed_url = "http://127.0.0.1:%d/tsa" % closed_port()
    rows = [("PKCS#12 with SIGN_PASS", dict(SIGN_PFX=pfx, SIGN_PASS=testkeys.PFX_PASSWORD), 0, None),
            ("PKCS#12 with SIGN_PASS_FILE", dict(SIGN_PFX=pfx, SIGN_PASS_FILE=pass_file), 0, None),
            ("PKCS#12 with a wrong password", dict(SIGN_PFX=pfx, SIGN_PASS=wrong), 1, "could not sign"),
            ("a key without its certificate", dict(SIGN_KEY=os.path.join(lay.keys, "codesign.key")), 1,
             "SIGN_KEY and SIGN_CERT go together"),
            ("a time-stamping service but no key", dict(SIGN_TIMESTAMP_URL="http://127.0.0.1:9/tsa"), 1,
             "nothing to sign with"),
            ("a key and a PKCS#12 file", dict(SIGN_KEY=os.path.join(lay.keys, "codesign.key"),
                                             SIGN_CERT=os.path.join(lay.keys, "codesign.pem"), SIGN_PFX=pfx), 1,
             "not both"),
            # Each of osslsigncode's failures is one line that says what to change.
            ("PKCS#12 without its password", dict(SIGN_PFX=pfx), 1,
             "is protected by a password: give it in SIGN_PASS_FILE (or SIGN_PASS)"),
            ("a time-stamping service out of reach", dict(SIGN_PFX=pfx, SIGN_PASS=testkeys.PFX_PASSWORD,
                                                          SIGN_TIMESTAMP_URL=closed_url), 1,
             "the time-stamping service SIGN_TIMESTAMP_URL=%s did not answer" % closed_url),
            ("a key that does not fit its certificate", dict(SIGN_KEY=os.path.join(lay.keys, "codesign.key"),
                                                             SIGN_CERT=os.path.join(lay.keys, "ca.pem")), 1,
             "does not belong to the certificate SIGN_CERT"),
            ("a certificate file that holds none", dict(SIGN_KEY=os.path.join(lay.keys, "codesign.key"),
                                                        SIGN_CERT=os.path.join(lay.keys, "codesign.key")), 1,
             "holds no certificate"),
            ("the certificate given as the key", dict(SIGN_KEY=os.path.join(lay.keys, "codesign.pem"),
                                                      SIGN_CERT=os.path.join(lay.keys, "codesign.pem")), 1,
             "holds no private key")]
    for label, settings, want_rc, want_text in rows:
        out = os.path.join(work, re.sub(r"[^a-z0-9]+", "-", label.lower()) + ".exe")
        if os.path.exists(argv_log):
            os.remove(argv_log)
        res = subprocess.run(["/usr/bin/python3", DIST, "sign", unsigned, out],
                             env=dist_env(PATH=path, **settings), capture_output=True, text=True)
        output = res.stdout + res.stderr
        check(res.returncode == want_rc, "%s: exit code" % label, "%d\n%s" % (res.returncode, output), want_rc)
        if want_text:
            check(want_text in output, "%s: the message" % label, output, want_text)
            lines = output.strip().splitlines()
            check(len(lines) == 1 and lines[0].startswith("dist: error: "), "%s: one dist: line" % label, lines,
                  "one line 'dist: error: ...'")
        else:
            rc, text = verify(out, ca)
            check(rc == 0 and "Signature verification: ok" in text, "%s: the signed copy verifies" % label,
                  text[-800:], "ok")
        argv = open(argv_log).read() if os.path.exists(argv_log) else ""
        for secret, which in ((testkeys.PFX_PASSWORD, "the password"), (wrong, "the wrong password")):
            check(secret not in argv, "%s: %s is on no osslsigncode command line" % (label, which), argv, "absent")
            check(secret not in output, "%s: %s is not in the output" % (label, which), output, "absent")


def closed_port():
    """A port of 127.0.0.1 on which nothing listens (bound once and let go)."""
    import socket
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def skin_entries(package):
    names = []
    for line in open(package, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            names.append(line)
    return names


def skin_copy(shipped, dst, keep_list=True):
    """An operator's skin folder: the shipped skin's entries (and its package.txt)."""
    if os.path.exists(dst):
        shutil.rmtree(dst)
    os.makedirs(dst)
    for name in skin_entries(os.path.join(shipped, "package.txt")):
        if name.endswith("/"):
            continue
        os.makedirs(os.path.dirname(os.path.join(dst, name)), exist_ok=True)
        shutil.copyfile(os.path.join(shipped, name), os.path.join(dst, name))
    if keep_list:
        shutil.copyfile(os.path.join(shipped, "package.txt"), os.path.join(dst, "package.txt"))
    return dst


def step_operator_skin(args, lay):
    version = project_version(args.source)
    name = "Quorvane-%s.exe" % version
    shipped_dir = os.path.join(lay.first_src, "skin")
    shipped_zip = pe.PeFile(read(os.path.join(lay.first_out, name))).resource("ZIPRES", 129)
    work = os.path.join(lay.work, "skins")
    os.makedirs(work, exist_ok=True)
    skinzip = os.path.join(lay.first_src, "skintools", "skinzip.py")

    # One picture changed: a pixel of the official-site button's hover picture, same size.
    changed = skin_copy(shipped_dir, os.path.join(work, "changed"))
    from PIL import Image
    picture = os.path.join(changed, "btn_gw_hot.png")
    img = Image.open(picture).convert("RGBA")
    r, g, b, a = img.getpixel((65, 21))
    img.putpixel((65, 21), (255 - r, 255 - g, 255 - b, 255))
    img.save(picture)
    expected_zip = os.path.join(work, "changed.zip")
    subprocess.run(["/usr/bin/python3", skinzip, changed, os.path.join(changed, "package.txt"), expected_zip],
                   check=True)
    out = os.path.join(work, "out-changed")
    rc, text = run_dist(args, lay.first_src, lay.first_build, out, os.path.join(work, "changed.log"),
                        SKIN_DIR=changed)
    if check(rc == 0, "make dist SKIN_DIR=<skin with a changed picture>", "%d\n%s" % (rc, tail(text)), 0):
        archive = pe.PeFile(read(os.path.join(out, name))).resource("ZIPRES", 129)
        check(archive == read(expected_zip), "the exe's ZIPRES 129 is the archive of the operator's folder",
              first_difference(archive, read(expected_zip)), "identical")
        check(archive != shipped_zip, "and differs from the shipped archive", "identical", "different")
        new = zipfile.ZipFile(io.BytesIO(archive))
        old = zipfile.ZipFile(io.BytesIO(shipped_zip))
        differing = [n for n in old.namelist() if n in new.namelist() and old.read(n) != new.read(n)]
        check(new.namelist() == old.namelist() and differing == ["btn_gw_hot.png"],
              "only the changed picture differs, entry order kept", (new.namelist() == old.namelist(), differing),
              (True, ["btn_gw_hot.png"]))
        check(new.read("btn_gw_hot.png") == read(picture), "the entry holds the changed picture's bytes",
              "other bytes", "the file's")
        info = read(os.path.join(out, "BUILDINFO.txt")).decode()
        check("skin: an operator's skin folder, changed\n" in info, "the build record names the operator's skin",
              info, "skin: an operator's skin folder, changed")
        check("Checking the skin folder" in text and "skincheck: 5 layouts, 0 cannot be built" in text,
              "the build ran skincheck on the folder", tail(text, 30), "skincheck: 5 layouts, 0 cannot be built")

    # Without package.txt: skinpack's documented order (what the skin designer's skinpack makes).
    nolist = skin_copy(changed, os.path.join(work, "nolist"), keep_list=False)
    subprocess.run(["cmake", "--build", os.path.join(lay.first_build, "dist-tools"), "--target", "skinpack",
                    "-j", str(args.jobs)], check=True, stdout=subprocess.DEVNULL)
    skinpack_zip = os.path.join(work, "nolist-skinpack.zip")
    subprocess.run([os.path.join(lay.first_build, "dist-tools", "skintools", "skinpack"), nolist,
                    skinpack_zip], check=True)
    out = os.path.join(work, "out-nolist")
    rc, text = run_dist(args, lay.first_src, lay.first_build, out, os.path.join(work, "nolist.log"), SKIN_DIR=nolist)
    if check(rc == 0, "make dist SKIN_DIR=<skin without package.txt>", "%d\n%s" % (rc, tail(text)), 0):
        archive = pe.PeFile(read(os.path.join(out, name))).resource("ZIPRES", 129)
        check(archive == read(skinpack_zip), "the exe's archive is skinpack's archive of the folder",
              first_difference(archive, read(skinpack_zip)), "identical")
        names = zipfile.ZipFile(io.BytesIO(archive)).namelist()
        layouts = sorted(n for n in names if n.endswith(".xml"))
        check(names[:len(layouts)] == layouts and names[len(layouts)] == "bk.png",
              "layouts first in name order, then the pictures", names[:6], layouts + ["bk.png", "..."])

    # A layout that cannot be built stops the build with skincheck's located message.
    broken = skin_copy(shipped_dir, os.path.join(work, "broken"))
    login = os.path.join(broken, "login.xml")
    text_xml = open(login, encoding="utf-8", newline="").read()
    check('bktrans="true"' in text_xml, "the shipped login.xml has bktrans=\"true\" to break", None, None)
    text_xml = text_xml.replace('bktrans="true"', "bktrans='true'")
    with open(login, "w", encoding="utf-8", newline="") as f:
        f.write(text_xml)
    line = text_xml[:text_xml.index("bktrans='")].count("\n") + 1
    skincheck = os.path.join(lay.first_build, "dist-tools", "skintools", "skincheck")
    own = subprocess.run([skincheck, broken], capture_output=True, text=True).stdout
    errors = [l for l in own.splitlines() if ": error: " in l]
    check(len(errors) == 1 and re.match(r"^login\.xml:%d:\d+: error: .*\[single-quote\]$" % line, errors[0]),
          "skincheck locates the broken attribute", own, "login.xml:%d:<col>: error: ... [single-quote]" % line)
    out = os.path.join(work, "out-broken")
    rc, text = run_dist(args, lay.first_src, lay.first_build, out, os.path.join(work, "broken.log"), SKIN_DIR=broken)
    check(rc != 0, "make dist SKIN_DIR=<skin with a broken layout> fails", rc, "non-zero")
    for e in errors:
        check(e in text.splitlines(), "the build shows skincheck's message", tail(text, 30), e)
    check(not os.path.exists(out) or not any(f.endswith(".exe") for f in os.listdir(out)),
          "no exe is written", os.listdir(out) if os.path.exists(out) else [], [])


def step_dirty(args, lay):
    version = project_version(args.source)
    src = lay.first_src

    def state():
        res = subprocess.run(["/usr/bin/python3", DIST, "state", src], capture_output=True, text=True,
                             env=dist_env())
        m = re.search(r"(?m)^dirty: (yes|no)$", res.stdout)
        return m.group(1) if m else res.stdout + res.stderr

    readme = os.path.join(src, "README.md")
    rows = [("a clean checkout", lambda: None, lambda: None, "no"),
            ("a file in the ignored build/", lambda: open(os.path.join(src, "build", "scratch.txt"), "w").close(),
             lambda: os.remove(os.path.join(src, "build", "scratch.txt")), "no"),
            ("a new file git does not ignore", lambda: open(os.path.join(src, "notes.txt"), "w").close(),
             lambda: os.remove(os.path.join(src, "notes.txt")), "yes"),
            ("a tracked file changed", lambda: open(readme, "a").write("\nA local note.\n"),
             lambda: subprocess.run(["git", "-C", src, "checkout", "-q", "README.md"], check=True), "yes")]
    for label, make, undo, want in rows:
        make()
        try:
            got = state()
        finally:
            undo()
        check(got == want, "working tree with %s: uncommitted changes" % label, got, want)

    # The suffix reaches the file name and the version record.
    open(readme, "a").write("\nA local note.\n")
    try:
        out = os.path.join(lay.work, "out-dirty")
        rc, text = run_dist(args, src, lay.first_build, out, os.path.join(lay.work, "dirty.log"))
    finally:
        subprocess.run(["git", "-C", src, "checkout", "-q", "README.md"], check=True)
    dirty_version = version + "-dirty"
    name = "Quorvane-%s.exe" % dirty_version
    if check(rc == 0 and os.path.exists(os.path.join(out, name)), "make dist of a changed tree writes %s" % name,
             "%d %s\n%s" % (rc, os.listdir(out) if os.path.exists(out) else [], tail(text, 10)), name):
        strings = pe.PeFile(read(os.path.join(out, name))).version_strings()
        for key, want in (("FileVersion", dirty_version), ("ProductVersion", dirty_version),
                          ("OriginalFilename", name)):
            check(strings.get(key) == want, "version record: %s" % key, strings.get(key), want)
        info = read(os.path.join(out, "BUILDINFO.txt")).decode()
        check("(the working tree has uncommitted changes)" in info, "the build record says so", info,
              "commit: ... (the working tree has uncommitted changes)")
        # This tree was built with an operator's skin before (dist.operator-skin): a run without
        # SKIN_DIR packs the shipped skin again.
        archive = pe.PeFile(read(os.path.join(out, name))).resource("ZIPRES", 129)
        shipped = pe.PeFile(read(os.path.join(lay.first_out, "Quorvane-%s.exe" % version))).resource("ZIPRES", 129)
        check(archive == shipped and "skin: the shipped skin/\n" in info,
              "without SKIN_DIR the shipped skin is packed, whatever an earlier run of the tree had",
              first_difference(archive, shipped), "the shipped archive")


# A stand-in first on PATH: records its name, arguments, environment and standard input as one
# JSON line, then runs the real program (REAL) with the same standard input, or does what the
# stand-in cmake or compiler does (FAKE).
STAND_IN = r"""#!/usr/bin/python3
import json, os, shutil, subprocess, sys
NAME, REAL, LOG, EXE, SKIN_ZIP = %r, %r, %r, %r, %r
data = sys.stdin.buffer.read() if not sys.stdin.isatty() else b""
with open(LOG, "a") as f:
    f.write(json.dumps({"name": NAME, "argv": sys.argv[1:], "env": dict(os.environ),
                        "stdin": data.decode("utf-8", "replace")}) + "\n")
args = sys.argv[1:]
if REAL:
    sys.exit(subprocess.run([REAL] + args, input=data).returncode)
if "--version" in args:
    print("%%s (the release test's stand-in)" %% NAME)
    sys.exit(0)
if NAME != "cmake":
    sys.exit(0)
if "-B" in args:
    tree = args[args.index("-B") + 1]
    os.makedirs(tree, exist_ok=True)
    if any(a.startswith("-DCMAKE_TOOLCHAIN_FILE=") for a in args):
        values = {"QV_HOST_PORTAL": "www.quorvane.com", "QV_HOST_GAMESITE": "login.quorvane.com",
                  "QV_HOST_FORUM": "bbs.quorvane.com", "QV_HOST_GAMERES": "res.quorvane.com", "QV_URL_SCHEME": "http"}
        for a in args:
            var, _, value = a[2:].partition("=")
            if a.startswith("-D") and var in values:
                values[var] = value
        with open(os.path.join(tree, "CMakeCache.txt"), "w") as f:
            for var, value in values.items():
                f.write("%%s:STRING=%%s\n" %% (var, value))
        here = os.path.dirname(os.path.abspath(sys.argv[0]))
        with open(os.path.join(tree, "toolchain.txt"), "w") as f:
            for key in ("CXX", "C", "RC", "LINKER"):
                f.write("%%s=%%s\n" %% (key, os.path.join(here, "compiler-" + key.lower())))
elif args[:1] == ["--build"] and args[-1] == "Quorvane":
    tree = args[1]
    for src, dst in ((EXE, os.path.join(tree, "app", "Quorvane.exe")),
                     (SKIN_ZIP, os.path.join(tree, "skin", "skin.zip"))):
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(src, dst)
"""


def stand_ins(dir, log, exe, skin_zip):
    os.makedirs(dir, exist_ok=True)
    programs = [("cmake", None), ("compiler-cxx", None), ("compiler-c", None), ("compiler-rc", None),
                ("compiler-linker", None)]
    programs += [(p, shutil.which(p)) for p in ("git", "dpkg-query", "osslsigncode")]
    for name, real in programs:
        path = os.path.join(dir, name)
        with open(path, "w") as f:
            f.write(STAND_IN % (name, real, log, exe, skin_zip))
        os.chmod(path, 0o755)
    return [name for name, _ in programs]


def step_children(args, lay):
    work = os.path.join(lay.work, "children")
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    log = os.path.join(work, "children.jsonl")
    names = stand_ins(os.path.join(work, "bin"), log, args.exe, args.skin_zip)
    keys = testkeys.make(os.path.join(work, "keys"))
    password = testkeys.PFX_PASSWORD
    # As `make dist SIGN_PASS=...` starts dist.py: the password also in make's MAKEFLAGS.
    settings = dict(SIGN_PFX=keys["pfx"], SIGN_PASS=password, QV_URL_SCHEME="https",
                    MAKEFLAGS=" -- SIGN_PASS=" + password, MAKELEVEL="1", SOURCE_DATE_EPOCH="1765000000",
                    PATH=os.path.join(work, "bin") + os.pathsep + os.environ.get("PATH", ""))
    out = os.path.join(work, "out")
    res = subprocess.run(["/usr/bin/python3", DIST, "build", "--source", args.source, "--build",
                          os.path.join(work, "build"), "--out", out, "--jobs", "1"],
                         env=dist_env(**settings), stdin=subprocess.DEVNULL, capture_output=True, text=True)
    output = res.stdout + res.stderr
    check(res.returncode == 0 and "dist: signed Quorvane-" in output,
          "dist.py build with the stand-ins signs the exe", "%d\n%s" % (res.returncode, tail(output)), 0)

    calls = [json.loads(line) for line in open(log)] if os.path.exists(log) else []
    # An https build: the scheme reaches CMake, the build record and the signature's product URL.
    configured = [c["argv"] for c in calls if c["name"] == "cmake" and "-DCMAKE_TOOLCHAIN_FILE" in " ".join(c["argv"])]
    check(configured and "-DQV_URL_SCHEME=https" in configured[0], "CMake is given QV_URL_SCHEME=https",
          configured, "-DQV_URL_SCHEME=https")
    info = read(os.path.join(out, "BUILDINFO.txt")).decode() if os.path.exists(os.path.join(out, "BUILDINFO.txt")) else ""
    check("\nscheme: https (every host)\n" in info, "the build record names the scheme https", info,
          "scheme: https (every host)")
    signs = [c["argv"] for c in calls if c["name"] == "osslsigncode" and c["argv"][:1] == ["sign"]]
    urls = [a[a.index("-i") + 1] for a in signs if "-i" in a[:-1]]
    # The first signing is the scratch program's, before the build; the exe's signature is the last.
    check(urls[-1:] == ["https://login.quorvane.com"], "the signature's product URL is https://<game site host>",
          urls[-1:], ["https://login.quorvane.com"])
    seen = sorted(set(c["name"] for c in calls))
    check(seen == sorted(names), "every stand-in was started", seen, sorted(names))
    withheld = set(settings) - {"PATH", "SOURCE_DATE_EPOCH", "QV_URL_SCHEME"}
    settings_seen, password_seen, on_command_line, stdin_seen = [], [], [], []
    for c in calls:
        what = "%s %s" % (c["name"], c["argv"][0] if c["argv"] else "")
        given = sorted(k for k in c["env"] if k.startswith("SIGN_") or k in withheld)
        if given:
            settings_seen.append((what, given))
        holding = sorted(k for k, v in c["env"].items() if password in v)
        if holding:
            password_seen.append((what, holding))
        if password in " ".join(c["argv"]):
            on_command_line.append(what)
        signing = c["name"] == "osslsigncode" and c["argv"][:1] == ["sign"]
        if c["stdin"] != (password if signing else ""):
            stdin_seen.append((what, c["stdin"]))
    check(not settings_seen, "no child's environment holds a signing setting or make's variables (%d children)"
          % len(calls), settings_seen, [])
    check(not password_seen, "no child's environment holds the password", password_seen, [])
    check(not on_command_line, "no child's command line holds the password", on_command_line, [])
    check(not stdin_seen, "the password is on osslsigncode sign's standard input, nothing on the others'",
          stdin_seen, [])
    signs = [c["argv"] for c in calls if c["name"] == "osslsigncode" and c["argv"][:1] == ["sign"]]
    check(len(signs) == 2 and all(a[a.index("-readpass") + 1:][:1] == ["/dev/stdin"] for a in signs),
          "osslsigncode signed twice (a scratch program before the build, then the exe), each time reading the "
          "password from its standard input", signs, "two calls with -readpass /dev/stdin")
    first_cmake = next((i for i, c in enumerate(calls) if c["name"] == "cmake"), len(calls))
    first_sign = next((i for i, c in enumerate(calls) if c["name"] == "osslsigncode" and c["argv"][:1] == ["sign"]),
                      len(calls))
    check(first_sign < first_cmake, "the settings are tried before the first cmake", (first_sign, first_cmake),
          "signing first")
    warning = [l for l in output.splitlines() if l.startswith("dist: warning: SIGN_PASS was given on make's command")]
    check(len(warning) == 1 and password not in output, "SIGN_PASS in make's MAKEFLAGS is warned about, without "
          "the password", tail(output, 10), "dist: warning: SIGN_PASS was given on make's command line ...")

    # What stops the run before anything is built: a wrong password (found by signing the scratch
    # program), a VERSION that is no version. No cmake runs.
    rows = [("a wrong password", dict(SIGN_PFX=keys["pfx"], SIGN_PASS="wrong-Pa55word"),
             "the password does not open SIGN_PFX"),
            ("a VERSION that is no version", dict(VERSION="1.2"), "VERSION=1.2 is no version: write x.y.z"),
            ("a version part beyond 16 bits", dict(VERSION="1.70000.0"), "VERSION=1.70000.0 is no version")]
    for label, extra, want in rows:
        if os.path.exists(log):
            os.remove(log)
        env = dict(PATH=settings["PATH"], SOURCE_DATE_EPOCH="1765000000", **extra)
        res = subprocess.run(["/usr/bin/python3", DIST, "build", "--source", args.source, "--build",
                              os.path.join(work, "build"), "--out", out, "--jobs", "1"],
                             env=dist_env(**env), stdin=subprocess.DEVNULL, capture_output=True, text=True)
        output = res.stdout + res.stderr
        errors = [l for l in output.splitlines() if l.startswith("dist: error: ")]
        check(res.returncode == 1 and len(errors) == 1 and want in errors[0], "%s: one dist: error line" % label,
              "%d\n%s" % (res.returncode, tail(output)), want)
        calls = [json.loads(line) for line in open(log)] if os.path.exists(log) else []
        check(not [c for c in calls if c["name"] == "cmake"], "%s: nothing is built" % label,
              [c["argv"][:3] for c in calls if c["name"] == "cmake"], [])


def step_version(args, lay):
    """VERSION=x.y.z names the release without a file of the tree changed."""
    version = "2.3.4"
    out = os.path.join(lay.work, "out-version")
    rc, text = run_dist(args, lay.first_src, lay.first_build, out, os.path.join(lay.work, "version.log"),
                        VERSION=version)
    name = "Quorvane-%s.exe" % version
    if check(rc == 0 and os.path.exists(os.path.join(out, name)), "make dist VERSION=%s writes %s" % (version, name),
             "%d %s\n%s" % (rc, os.listdir(out) if os.path.exists(out) else [], tail(text, 10)), name):
        strings = pe.PeFile(read(os.path.join(out, name))).version_strings()
        for key, want in (("FileVersion", version), ("ProductVersion", version), ("OriginalFilename", name)):
            check(strings.get(key) == want, "version record: %s" % key, strings.get(key), want)
        info = read(os.path.join(out, "BUILDINFO.txt")).decode()
        check("version: %s\n" % version in info and "uncommitted" not in info,
              "the build record names the version, and the tree stayed as committed", info, "version: " + version)
    # The next run without VERSION is the project's version again.
    rc, text = run_dist(args, lay.first_src, lay.first_build, out, os.path.join(lay.work, "version-back.log"))
    default = "Quorvane-%s.exe" % project_version(args.source)
    check(rc == 0 and os.path.exists(os.path.join(out, default)), "without VERSION the project's version: %s"
          % default, "%d %s" % (rc, os.listdir(out) if os.path.exists(out) else []), default)


STEPS = {"first": step_first, "second": step_second, "reproducible": step_reproducible,
         "signature": step_signature, "operator-skin": step_operator_skin, "dirty": step_dirty,
         "version": step_version, "children": step_children}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("step", choices=sorted(STEPS))
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--exe", help="children: an exe built (with its skin archive) for the stand-in cmake")
    ap.add_argument("--skin-zip")
    args = ap.parse_args()
    args.source = os.path.abspath(args.source)
    # The release builds run at a lower priority than other work on the machine.
    os.nice(10)
    STEPS[args.step](args, Layout(args.work))
    if failures:
        print("%d check(s) failed: %s" % (len(failures), "; ".join(failures)))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
