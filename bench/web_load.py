#!/usr/bin/env python3
"""sundrel-web under load: 50 clients for 20 s against loopback over a
library of 1 000 runs of 10 km (ten lines), written by web_library; prints
each page's first (uncached) time, then its requests, p50/p95/max latency
and errors.

  bench/web_load.py --web build/release/tools/web/sundrel-web \\
                    --library-tool build/release/bench/web_library [--clients 50] [--seconds 20]
"""
import argparse
import concurrent.futures
import os
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(url):
    started = time.perf_counter()
    try:
        with urllib.request.urlopen(url, timeout=60) as response:
            response.read()
            status = response.status
    except urllib.error.HTTPError as error:
        status = error.code
    except OSError:
        status = 0
    return status, (time.perf_counter() - started) * 1000


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--library-tool", required=True)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--folder")
    options = parser.parse_args()
    options.web = os.path.abspath(options.web)
    options.library_tool = os.path.abspath(options.library_tool)
    folder = options.folder or tempfile.mkdtemp(prefix="sundrel-web-load-")
    library = os.path.join(folder, "runs.sqlite")
    if not os.path.exists(library):
        started = time.perf_counter()
        subprocess.run([options.library_tool, folder], check=True, capture_output=True)
        print(f"library of 1 000 runs of 10 km written in {time.perf_counter() - started:.1f} s")
    port = free_port()
    server = subprocess.Popen([options.web, "--library", library, "--listen",
                               f"127.0.0.1:{port}", "--today", "2027-02-01"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              cwd=folder)
    server.stdout.readline()
    base = f"http://127.0.0.1:{port}"
    line = urllib.parse.quote("线路10")
    pages = {
        "overview /": ["/"],
        "stretch": [f"/stretch?line={line}&from={10000 + 100 * k}&band={k % 3}"
                    for k in range(0, 100, 5)],
        "runs": [f"/runs?line={line}", f"/runs?line={line}&page=2"],
        "plan": ["/plan"],
        "plan.csv": ["/plan.csv"],
    }
    try:
        print(f"{'page':<12} first (uncached) ms")
        for name, targets in pages.items():
            status, ms = get(base + targets[0])
            print(f"{name:<12} {ms:8.1f}  ({status})")
        results = {name: [] for name in pages}
        lock = threading.Lock()
        stop = time.monotonic() + options.seconds

        def client(k):
            n = 0
            names = list(pages)
            while time.monotonic() < stop:
                name = names[(k + n) % len(names)]
                targets = pages[name]
                status, ms = get(base + targets[(k + n) % len(targets)])
                with lock:
                    results[name].append((status, ms))
                n += 1

        with concurrent.futures.ThreadPoolExecutor(options.clients) as pool:
            list(pool.map(client, range(options.clients)))
        print(f"\n{options.clients} clients for {options.seconds:.0f} s")
        print(f"{'page':<12} {'requests':>8} {'p50 ms':>8} {'p95 ms':>8} {'max ms':>8} errors")
        for name, answers in results.items():
            times = [ms for _, ms in answers]
            errors = sum(1 for status, _ in answers if status != 200)
            print(f"{name:<12} {len(answers):8d} {percentile(times, 0.5):8.1f} "
                  f"{percentile(times, 0.95):8.1f} {max(times):8.1f} {errors:6d}")
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
