#!/usr/bin/python3
"""The release build behind `make dist`: the shipped launcher, versioned, reproducible and
signed when keys are given, with its checksums and build record.

    dist.py build --source SRC --build BUILD --out OUT [--jobs N]
    dist.py sign IN OUT [--url URL]         signs a copy of IN as OUT (the SIGN_* settings)
    dist.py state SRC                       prints the version state of a source tree

`build` makes BUILD/dist-tools (skincheck for this machine), BUILD/dist (the shipped
configuration: Release, stripped, no tests) and writes to OUT:
    Quorvane-<version>.exe   the exe, signed when SIGN_* is set
    BUILDINFO.txt            version, commit, date, hosts, skin archive, toolchain
    SHA256SUMS               the two files above, in sha256sum's format

Settings come from the environment (make passes its command-line variables on):
    VERSION                  the release's version x.y.z (or x.y.z.w; else the project's default,
                             QV_VERSION in CMakeLists.txt); no file is changed for it
    SKIN_DIR                 an operator's skin folder instead of skin/
    QV_HOST_PORTAL, QV_HOST_GAMESITE, QV_HOST_FORUM, QV_HOST_GAMERES   the hosts (else the defaults)
    QV_URL_SCHEME            http (the default) or https, for every host
    SOURCE_DATE_EPOCH        the build's date (else the commit's date)
    SIGN_KEY + SIGN_CERT     PEM private key and certificate (chain) to sign with, or
    SIGN_PFX                 a PKCS#12 file holding both
    SIGN_PASS / SIGN_PASS_FILE   the password of the key or PKCS#12 file (handed to osslsigncode
                             on its standard input, never on a command line)
    SIGN_TIMESTAMP_URL       an RFC 3161 time-stamping service
    SIGN_URL                 the product URL in the signature (else <scheme>://<game site host>)
The SIGN_* settings are read and checked before anything is built, and the key, certificate and
password are tried by signing a scratch program (pe.scratch_exe); every failure of osslsigncode
is one "dist: error:" line that says what to change. They reach no child process:
CMake, the compilers, git, dpkg-query and osslsigncode get an environment without them and
without make's MAKEFLAGS, which holds make's command-line variables.

The version is VERSION, else the CMake project version; a working tree with uncommitted changes (tracked files
changed, or files that git does not ignore) adds "-dirty". Nothing in the exe depends on the time
or the folders of the build, so the same commit gives the same exe bytes anywhere.
"""
import argparse
import datetime
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The modules beside this script are imported without leaving compiled copies in the source
# tree (they would count as uncommitted changes there).
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pe  # noqa: E402

HOSTS = [("QV_HOST_PORTAL", "portal"), ("QV_HOST_GAMESITE", "game site"), ("QV_HOST_FORUM", "forum"),
         ("QV_HOST_GAMERES", "game resources")]
PRODUCT = "Quorvane"


class DistError(Exception):
    pass


class SigningFailed(DistError):
    """osslsigncode did not sign; `reason` says why and what to change, in one line."""

    def __init__(self, name, reason):
        super().__init__("osslsigncode could not sign %s: %s" % (name, reason))
        self.reason = reason


# What no child process may see. The SIGN_* settings are read once, at the start, and then taken
# out of this process's environment, so that CMake, the compilers, git and osslsigncode (and
# whatever they start) never inherit the password or the key files' names. make's own variables
# go too: MAKEFLAGS holds make's command-line variables (`make dist SIGN_PASS=...` puts the
# password there), and the inner builds get their own -j anyway. The password reaches
# osslsigncode on its standard input only.
SIGNING_PREFIX = "SIGN_"
MAKE_VARIABLES = ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES")


def withheld_from_children(name):
    return name.startswith(SIGNING_PREFIX) or name in MAKE_VARIABLES


def take_environment():
    """A copy of the environment as given (the settings are read from it); this process's own
    environment, the one every child inherits, keeps only what children may see."""
    given = dict(os.environ)
    for name in [n for n in os.environ if withheld_from_children(n)]:
        del os.environ[name]
    return given


def say(text):
    print("dist: " + text, flush=True)


def run(cmd, quiet=False, **kw):
    """Runs a command; its output goes to ours (configure steps only show their errors)."""
    res = subprocess.run(cmd, stdout=subprocess.DEVNULL if quiet else None, stdin=subprocess.DEVNULL, **kw)
    return res.returncode


def capture(cmd, cwd=None):
    try:
        res = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    except OSError:
        return None
    return res.stdout if res.returncode == 0 else None


# ---------------------------------------------------------------- version state

def source_state(src, environ):
    """(commit or None, dirty, epoch, where the epoch came from)."""
    commit = capture(["git", "-C", src, "rev-parse", "--verify", "HEAD"])
    commit = commit.strip() if commit else None
    dirty = False
    if commit:
        status = capture(["git", "-C", src, "status", "--porcelain", "--untracked-files=normal"])
        if status is None:
            raise DistError("git status failed in %s" % src)
        dirty = bool(status.strip())
    text = environ.get("SOURCE_DATE_EPOCH", "")
    if text:
        if not text.isdigit():
            raise DistError("SOURCE_DATE_EPOCH must be a number of seconds, not %r" % text)
        return commit, dirty, int(text), "SOURCE_DATE_EPOCH"
    if commit:
        when = capture(["git", "-C", src, "log", "-1", "--format=%ct", "HEAD"])
        if when and when.strip().isdigit():
            return commit, dirty, int(when.strip()), "the commit's date"
    raise DistError("%s is no git checkout: set SOURCE_DATE_EPOCH to the date of its sources" % src)


# ---------------------------------------------------------------- signing

def signing_settings(environ):
    """None when no signing is asked for; else a dict. Incomplete settings are an error."""
    key, cert, pfx = (environ.get(v, "") for v in ("SIGN_KEY", "SIGN_CERT", "SIGN_PFX"))
    password = environ.get("SIGN_PASS")
    pass_file = environ.get("SIGN_PASS_FILE", "")
    if pass_file:
        if password is not None:
            raise DistError("give SIGN_PASS or SIGN_PASS_FILE, not both")
        try:
            with open(pass_file, "rb") as f:
                password = f.read().rstrip(b"\r\n").decode("utf-8")
        except OSError as e:
            raise DistError("cannot read SIGN_PASS_FILE: %s" % e.strerror)
    if not (key or cert or pfx):
        # A password or time-stamping service alone means signing was meant: say so rather
        # than ship an unsigned exe without a word.
        given = [v for v in ("SIGN_TIMESTAMP_URL", "SIGN_URL") if environ.get(v)]
        if password is not None:
            given.append("SIGN_PASS_FILE" if pass_file else "SIGN_PASS")
        if given:
            raise DistError("%s given, but nothing to sign with: give SIGN_KEY and SIGN_CERT, or SIGN_PFX"
                            % " and ".join(given))
        return None
    if pfx and (key or cert):
        raise DistError("give SIGN_KEY and SIGN_CERT, or SIGN_PFX, not both")
    if not pfx and not (key and cert):
        raise DistError("SIGN_KEY and SIGN_CERT go together (%s is missing)" % ("SIGN_CERT" if key else "SIGN_KEY"))
    for f in (key, cert, pfx):
        if f and not os.path.isfile(f):
            raise DistError("no such file: %s" % f)
    return {"key": key, "cert": cert, "pfx": pfx, "password": password,
            "timestamp": environ.get("SIGN_TIMESTAMP_URL", ""), "url": environ.get("SIGN_URL", "")}


def sign(settings, src, dst, url):
    """Signs a copy of src as dst: Authenticode with SHA-256, the product name and URL, and an
    RFC 3161 time stamp when a service is given. The password goes through a pipe."""
    if shutil.which("osslsigncode") is None:
        raise DistError("osslsigncode is not installed (scripts/setup.sh installs it)")
    cmd = ["osslsigncode", "sign"]
    if settings["pfx"]:
        cmd += ["-pkcs12", settings["pfx"]]
    else:
        cmd += ["-certs", settings["cert"], "-key", settings["key"]]
    password = settings["password"]
    if password is not None:
        cmd += ["-readpass", "/dev/stdin"]
    cmd += ["-h", "sha256", "-n", PRODUCT, "-i", settings["url"] or url]
    if settings["timestamp"]:
        cmd += ["-ts", settings["timestamp"]]
    tmp = dst + ".signing"
    if os.path.exists(tmp):
        os.remove(tmp)
    cmd += ["-in", src, "-out", tmp]
    res = subprocess.run(cmd, input=(password or "").encode("utf-8"), capture_output=True)
    if res.returncode != 0 or not os.path.exists(tmp):
        if os.path.exists(tmp):
            os.remove(tmp)
        out = (res.stdout + res.stderr).decode("utf-8", "replace")
        if password:
            out = out.replace(password, "***")
        raise SigningFailed(os.path.basename(dst), signing_failure(out, settings))
    os.replace(tmp, dst)


def signing_failure(output, settings):
    """What osslsigncode's output means for the settings, and what to change, in one line."""
    keyfile = "SIGN_PFX (%s)" % settings["pfx"] if settings["pfx"] else "SIGN_KEY (%s)" % settings["key"]
    given = settings["password"] is not None
    if settings["key"] and "PRIVATE KEY" not in read(settings["key"]).decode("latin-1"):
        # osslsigncode asks for a password whatever the file holds; a PEM file without a private
        # key is simply the wrong file.
        return "SIGN_KEY (%s) holds no private key: give the PEM private key of the certificate" % settings["key"]
    if "Wrong password?" in output or "bad decrypt" in output or "mac verify failure" in output:
        if given:
            return ("the password does not open %s: give its right password in SIGN_PASS or SIGN_PASS_FILE"
                    % keyfile)
        return "%s is protected by a password: give it in SIGN_PASS_FILE (or SIGN_PASS)" % keyfile
    if "timestamping failed" in output or "HTTP failure" in output or "Failed to get data from" in output:
        return ("the time-stamping service SIGN_TIMESTAMP_URL=%s did not answer: check the address and the network, "
                "or leave SIGN_TIMESTAMP_URL out to sign without a time stamp" % settings["timestamp"])
    if "consistency of a private key" in output or "key values mismatch" in output:
        return ("the key SIGN_KEY (%s) does not belong to the certificate SIGN_CERT (%s): give the key and the "
                "certificate issued for it" % (settings["key"], settings["cert"]))
    if "No certificate found" in output:
        return "SIGN_CERT (%s) holds no certificate: give the PEM certificate (chain)" % settings["cert"]
    if "Failed to decode private key" in output or "Failed to read key" in output or "PKCS#12" in output:
        return "%s is not a key osslsigncode can read: give a PEM private key (SIGN_KEY) or a PKCS#12 file (SIGN_PFX)" % (
            keyfile)
    lines = [l.strip() for l in output.splitlines() if l.strip() and not l.strip().startswith(("Enter ", "Connecting"))]
    return "%s (run osslsigncode sign by hand with these settings to see all it says)" % (
        lines[0] if lines else "no message")


def try_signing(settings):
    """Signs a scratch program with the settings before anything is built: a wrong password, a
    key that does not fit its certificate or a time-stamping service out of reach shows at once,
    not after the build."""
    with tempfile.TemporaryDirectory() as tmp:
        scratch = os.path.join(tmp, "scratch.exe")
        with open(scratch, "wb") as f:
            f.write(pe.scratch_exe())
        try:
            sign(settings, scratch, os.path.join(tmp, "scratch-signed.exe"), "http://localhost")
        except SigningFailed as e:
            raise DistError("the signing settings do not work (a scratch program signed with them before the build "
                            "failed): %s" % e.reason)
    say("the signing settings work (a scratch program was signed with them%s)"
        % (" and time-stamped" if settings["timestamp"] else ""))


def signature_covers(signed, unsigned):
    """True when removing the signature from `signed` gives back `unsigned` byte for byte."""
    with tempfile.TemporaryDirectory() as tmp:
        back = os.path.join(tmp, "unsigned.exe")
        res = subprocess.run(["osslsigncode", "remove-signature", "-in", signed, "-out", back],
                             stdin=subprocess.DEVNULL, capture_output=True)
        if res.returncode != 0 or not os.path.exists(back):
            return False
        return read(back) == read(unsigned)


def signer_subject(path):
    # osslsigncode prints the signer only once it has read a CA store: the system's bundle
    # (ca-certificates, which the set-up installs). Whether the signer is trusted does not matter
    # here, only its name.
    out = subprocess.run(["osslsigncode", "verify", "-in", path], stdin=subprocess.DEVNULL,
                         capture_output=True, text=True).stdout
    m = re.search(r"Signer #0:\s*\n\s*Subject:\s*(.+)", out)
    return m.group(1).strip() if m else "unknown"


# ---------------------------------------------------------------- the build

def release_version(environ):
    """VERSION as given ("" when not given): x.y.z or x.y.z.w, each part at most 65535 (the
    version record holds 16 bits a part)."""
    text = environ.get("VERSION", "")
    if not text:
        return ""
    parts = text.split(".")
    if not (3 <= len(parts) <= 4 and all(p.isdigit() and len(p) <= 5 and int(p) <= 65535 for p in parts)):
        raise DistError("VERSION=%s is no version: write x.y.z (or x.y.z.w), numbers up to 65535, e.g. VERSION=1.2.0"
                        % text)
    return text


def warn_about_make_command_line(environ):
    """make puts its command-line variables into MAKEFLAGS: a password given there is in the
    shell's history and, while make runs, in the process list."""
    if re.search(r"(^|\s)SIGN_PASS=", environ.get("MAKEFLAGS", "")):
        say("warning: SIGN_PASS was given on make's command line, where it stays in the shell's history and shows "
            "in the process list; put it in a file named by SIGN_PASS_FILE, or export SIGN_PASS before make")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def cache_values(build):
    values = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([A-Za-z0-9_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    return values


def first_line(cmd):
    out = capture(cmd)
    return out.splitlines()[0].strip() if out else "unknown"


def toolchain(tree):
    """The programs that made the exe (the tree's toolchain.txt) and the packages of the
    libraries linked into it."""
    tools = {}
    with open(os.path.join(tree, "toolchain.txt"), encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            tools[key] = value
    rows = [("C++ compiler", first_line([tools.get("CXX", ""), "--version"])),
            ("C compiler", first_line([tools.get("C", ""), "--version"])),
            ("resource compiler", first_line([tools.get("RC", ""), "--version"])),
            ("linker", first_line([tools.get("LINKER", ""), "--version"])),
            ("cmake", first_line(["cmake", "--version"]))]
    # The libraries linked in come from these packages (runtime, C++ library, zlib).
    pkgs = capture(["dpkg-query", "-W", "-f=${Package} ${Version}\n", "g++-mingw-w64-i686-posix",
                    "gcc-mingw-w64-i686-posix", "binutils-mingw-w64-i686", "mingw-w64-i686-dev",
                    "libz-mingw-w64-dev"])
    if pkgs:
        rows.append(("packages", ", ".join(l.strip() for l in pkgs.splitlines() if l.strip())))
    return rows


def build(args, environ):
    src = os.path.abspath(args.source)
    work = os.path.abspath(args.build)
    out_dir = os.path.abspath(args.out)
    # Signing settings that are incomplete or do not work stop the run before the build, not
    # after it.
    warn_about_make_command_line(environ)
    settings = signing_settings(environ)
    version = release_version(environ)
    if settings:
        try_signing(settings)
    commit, dirty, epoch, epoch_from = source_state(src, environ)
    suffix = "-dirty" if dirty else ""
    # The children's environment: this process's, which take_environment has cleared of the
    # signing settings and of make's variables (the inner builds get their own -j).
    env = {k: v for k, v in os.environ.items() if not withheld_from_children(k)}
    env["SOURCE_DATE_EPOCH"] = str(epoch)
    jobs = str(args.jobs or os.cpu_count() or 2)

    # skincheck for this machine: the build checks the skin folder with it before packing.
    tools = os.path.join(work, "dist-tools")
    if run(["cmake", "-S", src, "-B", tools, "-DCMAKE_BUILD_TYPE=Release", "-DQV_BUILD_TESTS=OFF",
            "-DQV_WERROR=ON"], quiet=True, env=env) != 0:
        raise DistError("configuring %s failed" % tools)
    if run(["cmake", "--build", tools, "-j", jobs, "--target", "skincheck"], quiet=True, env=env) != 0:
        raise DistError("building skincheck failed")
    skincheck = os.path.join(tools, "skintools", "skincheck")

    tree = os.path.join(work, "dist")
    cmd = ["cmake", "-S", src, "-B", tree, "-DCMAKE_TOOLCHAIN_FILE=%s/cmake/toolchain-mingw32.cmake" % src,
           "-DCMAKE_BUILD_TYPE=Release", "-DQV_BUILD_TESTS=OFF", "-DQV_WERROR=ON",
           "-DQV_SKINCHECK=" + skincheck, "-DQV_VERSION_SUFFIX=" + suffix,
           "-DQV_VERSION=" + version if version else "-UQV_VERSION", "-DQV_VERSION_GIVEN_AS=VERSION"]
    # Settings not given go back to their defaults (a cache keeps what an earlier run set).
    # CMake checks every setting; a refused skin folder is named as SKIN_DIR, the name given here.
    skin = environ.get("SKIN_DIR", "")
    cmd += ["-DQV_SKIN_DIR=" + os.path.abspath(skin), "-DQV_SKIN_DIR_GIVEN_AS=SKIN_DIR"] if skin else \
        ["-UQV_SKIN_DIR", "-UQV_SKIN_DIR_GIVEN_AS"]
    for var in [v for v, _ in HOSTS] + ["QV_URL_SCHEME"]:
        cmd.append("-D%s=%s" % (var, environ[var]) if environ.get(var) else "-U" + var)
    if run(cmd, quiet=True, env=env) != 0:
        raise DistError("configuring %s failed" % tree)
    if run(["cmake", "--build", tree, "-j", jobs, "--target", "Quorvane"], env=env) != 0:
        raise DistError("the build failed (see the messages above)")

    cache = cache_values(tree)
    exe = os.path.join(tree, "app", "Quorvane.exe")
    unsigned = read(exe)
    image = pe.PeFile(unsigned)
    strings = image.version_strings()
    if version and strings.get("ProductVersion") != version + suffix:
        raise DistError("the exe's version is %r, not VERSION=%s" % (strings.get("ProductVersion"), version + suffix))
    version = strings.get("ProductVersion", "")
    name = "%s-%s.exe" % (PRODUCT, version)
    if strings.get("FileVersion") != version or strings.get("OriginalFilename") != name:
        raise DistError("the version record disagrees with itself: %r" % strings)
    archive = image.resource("ZIPRES", 129)
    built_archive = read(os.path.join(tree, "skin", "skin.zip"))
    if archive != built_archive:
        raise DistError("the exe's skin resource differs from the skin archive built")

    os.makedirs(out_dir, exist_ok=True)
    for f in os.listdir(out_dir):
        if re.match(r"^%s-.*\.exe$" % PRODUCT, f) or f in ("SHA256SUMS", "BUILDINFO.txt"):
            os.remove(os.path.join(out_dir, f))
    target = os.path.join(out_dir, name)
    if settings:
        sign(settings, exe, target, "%s://%s" % (cache["QV_URL_SCHEME"], cache["QV_HOST_GAMESITE"]))
        if not signature_covers(target, exe):
            raise DistError("removing the signature from %s does not give back the exe built" % name)
        signature = "Authenticode, SHA-256, signed by %s" % signer_subject(target)
        if settings["timestamp"]:
            signature += ", RFC 3161 time stamp from " + settings["timestamp"]
        say("signed %s (%s)" % (name, signature))
    else:
        shutil.copyfile(exe, target + ".tmp")
        os.replace(target + ".tmp", target)
        signature = "none"
        say("%s is NOT signed: give SIGN_KEY and SIGN_CERT, or SIGN_PFX (and SIGN_PASS), to sign it" % name)

    if skin:
        skin_text = "an operator's skin folder, %s" % os.path.basename(os.path.normpath(skin))
    else:
        skin_text = "the shipped skin/"
    date = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC")
    lines = ["%s %s" % (PRODUCT, version),
             "version: %s" % version,
             "file: %s" % name,
             "commit: %s" % ((commit or "unknown (not a git checkout)") +
                             (" (the working tree has uncommitted changes)" if dirty else "")),
             "date: %s (SOURCE_DATE_EPOCH=%d, %s)" % (date, epoch, epoch_from)]
    lines.append("scheme: %s (every host)" % cache["QV_URL_SCHEME"])
    for var, role in HOSTS:
        lines.append("host %s: %s" % (role, cache[var]))
    lines += ["skin: %s" % skin_text,
              "skin archive: sha256 %s, %d bytes (resource ZIPRES 129)" % (sha256(archive), len(archive)),
              "unsigned exe: sha256 %s, %d bytes" % (sha256(unsigned), len(unsigned)),
              "signature: %s" % signature]
    lines += ["%s: %s" % row for row in toolchain(tree)]
    info = ("\n".join(lines) + "\n").encode("utf-8")
    with open(os.path.join(out_dir, "BUILDINFO.txt"), "wb") as f:
        f.write(info)
    sums = "%s  %s\n%s  BUILDINFO.txt\n" % (sha256(read(target)), name, sha256(info))
    with open(os.path.join(out_dir, "SHA256SUMS"), "w") as f:
        f.write(sums)
    say("wrote %s, BUILDINFO.txt and SHA256SUMS to %s" % (name, out_dir))
    say("version %s, commit %s%s" % (version, commit or "unknown", ", uncommitted changes" if dirty else ""))
    return 0


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    b = sub.add_parser("build")
    b.add_argument("--source", required=True)
    b.add_argument("--build", required=True)
    b.add_argument("--out", required=True)
    b.add_argument("--jobs", type=int, default=0)
    s = sub.add_parser("sign")
    s.add_argument("input")
    s.add_argument("output")
    s.add_argument("--url", default="http://login.quorvane.com")
    st = sub.add_parser("state")
    st.add_argument("source")
    args = ap.parse_args(argv[1:])
    environ = take_environment()
    try:
        if args.cmd == "build":
            return build(args, environ)
        if args.cmd == "sign":
            settings = signing_settings(environ)
            if not settings:
                raise DistError("nothing to sign with: give SIGN_KEY and SIGN_CERT, or SIGN_PFX")
            sign(settings, args.input, args.output, args.url)
            return 0
        commit, dirty, epoch, epoch_from = source_state(os.path.abspath(args.source), environ)
        print("commit: %s\ndirty: %s\nepoch: %d (%s)" % (commit, "yes" if dirty else "no", epoch, epoch_from))
        return 0
    except DistError as e:
        say("error: %s" % e)
        return 1
    except pe.PeError as e:
        say("error: the exe built is not readable: %s" % e)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
