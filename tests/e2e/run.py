"""Runs the end-to-end suite: python3 tests/e2e/run.py --binary build/kelvaro"""
import argparse
import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("pattern", nargs="?", default="test_*.py")
opts = parser.parse_args()
os.environ["KELVARO_BINARY"] = os.path.abspath(opts.binary)
if not os.environ.get("DISPLAY"):
    sys.exit("e2e: no DISPLAY; run under xvfb-run")

suite = unittest.defaultTestLoader.discover(here, pattern=opts.pattern)
result = unittest.TextTestRunner(verbosity=2).run(suite)
failed = len(result.failures) + len(result.errors)
passed = result.testsRun - failed - len(result.skipped)
print(f"e2e: {passed} passed, {failed} failed, {len(result.skipped)} skipped")
sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)
