#!/usr/bin/env python3
"""The configuration-file service against its peers on the generated files.

conf_peers.py DIR KELVIX_NAS BENCH_JSON: DIR holds the files written by
`conf_bench --generate DIR` (it is used as the appliance root); BENCH_JSON
is conf_bench's --benchmark_out. Prints Python's configparser reading each
file against our get, and `crudini --set` against `kelvix-nas conf set`,
both as processes, setting a new field in the middle section.
"""
import configparser
import json
import shutil
import subprocess
import sys
import time

SHAPES = [(64, 20), (1000, 50), (5000, 10), (16, 4000)]


def per_call(fn, minimum_runs, minimum_seconds):
    runs = 0
    start = time.perf_counter()
    while runs < minimum_runs or time.perf_counter() - start < minimum_seconds:
        fn()
        runs += 1
    return (time.perf_counter() - start) / runs


def configparser_read(path):
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    # read() skips a file it cannot open: an empty parse must not be timed.
    if not parser.read(path):
        sys.exit("configparser cannot read " + path)


def main():
    root, cli, bench_json = sys.argv[1:4]
    with open(bench_json) as f:
        ours = {b["name"]: b["real_time"] for b in json.load(f)["benchmarks"] if b.get("time_unit") == "us"}
    crudini = shutil.which("crudini")

    print(f"{'file':<10} {'configparser us':>16} {'our get us':>11} {'ratio':>7}   "
          f"{'crudini --set ms':>17} {'kelvix-nas set ms':>18} {'ratio':>7}")
    for shares, names in SHAPES:
        tag = f"{shares}x{names}"
        logical = f"/smb_{tag}.conf"
        path = root + logical
        middle = f"share{shares // 2}"
        parse = per_call(lambda: configparser_read(path), 3, 1.0) * 1e6
        get = ours.get(f"get/{tag}_median", ours.get(f"get/{tag}", 0.0))

        counter = iter(range(1_000_000))
        def ours_set():
            key = f"peer key {next(counter)}"
            subprocess.run([cli, "--root", root, "conf", "set", logical, middle, key, "v"], check=True,
                           stdout=subprocess.DEVNULL)
        def crudini_set():
            key = f"peer key {next(counter)}"
            subprocess.run([crudini, "--set", path, middle, key, "v"], check=True)
        ours_ms = per_call(ours_set, 5, 1.0) * 1e3
        theirs_ms = per_call(crudini_set, 3, 1.0) * 1e3 if crudini else float("nan")
        print(f"{tag:<10} {parse:>16.1f} {get:>11.1f} {parse / get if get else 0:>7.1f}   "
              f"{theirs_ms:>17.1f} {ours_ms:>18.1f} {theirs_ms / ours_ms:>7.1f}")
    print("target: crudini --set / kelvix-nas conf set >= 5 on 5000x10")


if __name__ == "__main__":
    main()
