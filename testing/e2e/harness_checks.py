"""The checks of the end-to-end harness, which every other module of it uses: a check that stops
the scenario (check, raising Failure with the actual and the expected value), a wait that polls
until something holds (wait_for), and checks that go on after one fails (Checks).
"""
import time


class Failure(Exception):
    pass


def check(cond, what, actual=None, expected=None):
    if not cond:
        msg = what
        if actual is not None or expected is not None:
            msg += "\n    actual:   %r\n    expected: %r" % (actual, expected)
        raise Failure(msg)


def wait_for(fn, timeout, what, interval=0.05):
    """Polls fn until it returns something true; returns that value, or fails after timeout."""
    end = time.time() + timeout
    last = None
    while True:
        last = fn()
        if last:
            return last
        if time.time() > end:
            raise Failure("timed out after %.1f s waiting for: %s" % (timeout, what))
        time.sleep(interval)


class Checks:
    """Checks that go on after one fails (a row of a table): each failure is kept, and done()
    fails with all of them, each with its actual and expected value."""

    def __init__(self, label):
        self.label = label
        self.failures = []

    def check(self, cond, what, actual=None, expected=None):
        if not cond:
            self.failures.append("%s\n    actual:   %r\n    expected: %r" % (what, actual, expected))
            print("  %s: FAILED %s (actual %r, expected %r)" % (self.label, what, actual, expected), flush=True)
        return bool(cond)

    def done(self):
        if self.failures:
            raise Failure("%s: %d check(s) failed:\n  %s" % (self.label, len(self.failures),
                                                              "\n  ".join(self.failures)))


def child_named(children, name, what):
    """The one accessible child of that name in the probe's "acc" list; what: the window, for the
    failure message."""
    found = [c for c in children if c["name"] == name]
    check(len(found) == 1, "%s: one child named %r" % (what, name),
          [(c["child"], c["name"]) for c in children], "one named %r" % name)
    return found[0]
