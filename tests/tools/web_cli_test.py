#!/usr/bin/env python3
"""sundrel-web over a library of two lines, as a person sees it in Debian's
chromium: the coloured strips, a stretch's chart with its limit, the runs
with their reports, the plan and its CSV; the refusals of what it must not
serve; credentials beyond this machine; 50 clients at once; PostgreSQL."""
import concurrent.futures
import glob
import hashlib
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import base64

from tool_test_support import TOOLS, main, run, workbook_sheets

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
TODAY = "2026-05-11"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fill_season(folder):
    """京沪线 growing towards its limit over three runs, 京广线 failing now."""
    season = os.path.join(folder, "season")
    for month, amplitude in (("01", "0.0030"), ("03", "0.0045"), ("05", "0.0068")):
        run(TOOLS["synth"], "--length", "250", "--start", "1000", "--roughness", "0",
            "--left", "60:" + amplitude, "--line", "京沪线", "--time",
            f"2026{month}10223000", season)
    run(TOOLS["synth"], "--length", "300", "--start", "5000", "--roughness", "0",
        "--right", "60:0.03", "--line", "京广线", "--time", "20260420223000", season)
    return season


class WebServer:
    """A sundrel-web started on a free port; stopped with stop()."""

    def __init__(self, *args, cwd, host="127.0.0.1"):
        self.port = free_port()
        self.host = host
        self.log = open(os.path.join(cwd, f"web-{self.port}.log"), "w")
        self.process = subprocess.Popen(
            [TOOLS["web"], "--listen", f"{host}:{self.port}", "--today", TODAY, *args],
            cwd=cwd, stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if "http://" not in line:
            self.stop()
            raise AssertionError(f"sundrel-web did not start: {line!r}")

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        self.log.close()


def fetch(url, headers=None):
    """(status, headers, body bytes) of a GET."""
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=60) as response:
            return response.status, dict(response.headers), response.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()


def raw(port, data, wait=10.0, trickle=None):
    """The answer to bytes sent as they are (b"" when the server closed)."""
    with socket.create_connection(("127.0.0.1", port), timeout=wait) as s:
        try:
            if trickle:
                for byte in data:
                    s.sendall(bytes([byte]))
                    time.sleep(trickle)
            else:
                s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        answer = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except (ConnectionResetError, socket.timeout):
            pass
        return answer


def status_of(answer):
    match = re.match(rb"HTTP/1\.1 (\d{3}) ", answer)
    return int(match.group(1)) if match else None


class Chromium:
    """Debian's chromium, headless, with a profile of its own."""

    def __init__(self, folder):
        self.profile = os.path.join(folder, "chromium-profile")

    def run(self, *args):
        return subprocess.run(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--disable-extensions", "--user-data-dir=" + self.profile,
             "--virtual-time-budget=3000", *args],
            capture_output=True, text=True, timeout=120)

    def dom(self, url):
        result = self.run("--dump-dom", url)
        return result.stdout

    def screenshot(self, url, path, size):
        self.run("--screenshot=" + path, "--window-size=" + size, "--hide-scrollbars", url)
        return path


@unittest.skipUnless(CHROMIUM, "chromium is not installed")
class WebOverSqlite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.path = cls.folder.name
        cls.library = os.path.join(cls.path, "runs.sqlite")
        run(TOOLS["report"], "--store", "--library", cls.library, fill_season(cls.path))
        with open(cls.library, "rb") as f:
            cls.library_digest = hashlib.sha256(f.read()).hexdigest()
        cls.library_mtime = os.stat(cls.library).st_mtime_ns
        cls.server = WebServer("--library", cls.library, cwd=cls.path)
        cls.chromium = Chromium(cls.path)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        # Read only: the library's bytes and time are as they were.
        with open(cls.library, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        unchanged = digest == cls.library_digest and \
            os.stat(cls.library).st_mtime_ns == cls.library_mtime
        cls.folder.cleanup()
        assert unchanged, "the web view wrote into the library"

    def test_the_overview_shows_both_lines_coloured(self):
        dom = self.chromium.dom(self.server.url("/"))
        self.assertIn("线路总览", dom)
        for line in ("京沪线", "京广线"):
            self.assertIn(f"<h2>{line}</h2>", dom)
        # 京广线's right rail fails in 30-100 mm; 京沪线's left is due soon.
        self.assertRegex(dom, r'data-rail="right" data-band="0">(<a [^>]*></a>)*'
                              r'<a class="c fail"')
        self.assertRegex(dom, r'data-rail="left" data-band="0">(<a [^>]*></a>)*'
                              r'<a class="c soon"')
        self.assertIn('class="c pass"', dom)
        self.assertIn("K1", dom)
        self.assertIn("K5", dom)
        # A click on a stretch opens it: the link leads to a page that works.
        link = re.search(r'<a class="c fail" href="([^"]+)"', dom).group(1)
        status, _, body = fetch(self.server.url(link.replace("&amp;", "&")))
        self.assertEqual(status, 200)
        self.assertIn("区段".encode(), body)

    def test_a_stretch_shows_its_chart_with_the_limit_and_forecast(self):
        line = urllib.parse.quote("京沪线")
        dom = self.chromium.dom(self.server.url(f"/stretch?line={line}&from=1000&band=0"))
        self.assertIn("<svg", dom)
        self.assertIn("验收限值", dom)
        self.assertIn("最大窗口值", dom)
        self.assertIn('data-limit-mm="0.02"', dom)
        self.assertIn("年增长", dom)
        self.assertIn("预计", dom)
        runs = re.findall(r'href="/runs/(\d+)/report.pdf"', dom)
        self.assertGreaterEqual(len(set(runs)), 3)

    def test_the_runs_page_and_a_pdf_made_on_request(self):
        line = urllib.parse.quote("京沪线")
        dom = self.chromium.dom(self.server.url(f"/runs?line={line}"))
        self.assertIn("共 3 次运行", dom)
        pdfs = re.findall(r'href="(/runs/\d+/report\.pdf)"', dom)
        self.assertEqual(len(pdfs), 3)
        status, headers, body = fetch(self.server.url(pdfs[0]))
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/pdf")
        self.assertEqual(body[:4], b"%PDF")
        xlsx = re.search(r'href="(/runs/\d+/report\.xlsx)"', dom).group(1)
        status, _, body = fetch(self.server.url(xlsx))
        self.assertEqual(status, 200)
        self.assertEqual(body[:2], b"PK")

    def test_the_plan_and_its_csv(self):
        dom = self.chromium.dom(self.server.url("/plan"))
        self.assertIn("打磨计划", dom)
        self.assertIn("京广线", dom)
        self.assertIn("已超限", dom)
        self.assertIn('href="/plan.csv"', dom)
        status, headers, body = fetch(self.server.url("/plan.csv"))
        self.assertEqual(status, 200)
        self.assertIn("attachment", headers["Content-Disposition"])
        rows = body.decode("utf-8-sig").splitlines()
        self.assertTrue(rows[0].startswith("序号,线路,起点,终点"))
        self.assertEqual(len(rows), 3)
        # The workbook the program and sundrel-plan write.
        self.assertIn('href="/plan.xlsx"', dom)
        status, headers, body = fetch(self.server.url("/plan.xlsx"))
        self.assertEqual(status, 200)
        book = os.path.join(self.path, "plan.xlsx")
        with open(book, "wb") as f:
            f.write(body)
        sheets = workbook_sheets(book)
        self.assertEqual(list(sheets), ["打磨计划", "线路合计"])
        self.assertEqual(sheets["打磨计划"]["B3"][0], "京广线")

    def test_screenshots_on_a_laptop_and_a_phone(self):
        keep = os.environ.get("SUNDREL_WEB_SCREENSHOTS", self.path)
        line = urllib.parse.quote("京沪线")
        for name, path in (("overview", "/"), ("stretch", f"/stretch?line={line}&from=1000"),
                           ("plan", "/plan")):
            for size in ("1366,768", "390,844"):
                png = os.path.join(keep, f"{name}-{size.replace(',', 'x')}.png")
                self.chromium.screenshot(self.server.url(path), png, size)
                with open(png, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", png)
                self.assertGreater(os.path.getsize(png), 5000, png)

    def test_traversal_oversize_and_malformed_requests_are_refused(self):
        port = self.server.port
        cases = [
            (b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404),
            (b"GET /runs/1/..%2f..%2fetc%2fpasswd HTTP/1.1\r\n\r\n", 404),
            (b"GET /..\\..\\etc\\passwd HTTP/1.1\r\n\r\n", 404),
            (b"GET / HTTP/1.1\r\nX-Big: " + b"a" * 20000 + b"\r\n\r\n", 431),
            (b"GET / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + b"a" * 5000, 413),
            (b"POST /plan HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405),
            (b"HELLO\r\n\r\n", 400),
            (b"GET / HTTP/9.9\r\n\r\n", 505),
        ]
        for data, status in cases:
            answer = raw(port, data)
            self.assertEqual(status_of(answer), status, data[:60])
            self.assertNotIn(self.path.encode(), answer)
        # Bad parameters: a plain Chinese page, nothing of the server.
        for target in ("/stretch?line=%E4%BA%AC%E6%B2%AA%E7%BA%BF&from=inf",
                       "/stretch?line=nosuch&from=0", "/runs?line=x%27%3B--",
                       "/runs/1e3/report.pdf", "/stretch?line=%E4%BA%AC%E6%B2%AA%E7%BA%BF"
                       "&from=1000&band=9"):
            status, _, body = fetch(self.server.url(target))
            self.assertEqual(status, 400, target)
            text = body.decode()
            self.assertIn("请求有误", text)
            self.assertNotIn("runs.sqlite", text)
            self.assertNotIn(self.path, text)

    def test_a_client_that_trickles_is_cut_off(self):
        started = time.monotonic()
        answer = raw(self.server.port, b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X: y\r\n" * 40,
                     wait=20, trickle=0.25)
        self.assertLess(time.monotonic() - started, 15)
        self.assertIn(status_of(answer), (408, None))
        # Meanwhile and after, others are served.
        self.assertEqual(fetch(self.server.url("/plan"))[0], 200)

    def test_fifty_clients_at_once_for_twenty_seconds(self):
        line = urllib.parse.quote("京沪线")
        pages = ["/", f"/stretch?line={line}&from=1000&band=0", f"/runs?line={line}",
                 "/plan", "/plan.csv"]
        stop = time.monotonic() + 20
        answers = {}
        lock = threading.Lock()

        def client(k):
            done = 0
            while time.monotonic() < stop:
                page = pages[(k + done) % len(pages)]
                status = fetch(self.server.url(page))[0]
                with lock:
                    answers.setdefault(page, []).append(status)
                done += 1

        with concurrent.futures.ThreadPoolExecutor(50) as pool:
            list(pool.map(client, range(50)))
        for page in pages:
            statuses = answers.get(page, [])
            self.assertGreater(len(statuses), 0, page)
            self.assertEqual(set(statuses), {200}, page)


@unittest.skipUnless(CHROMIUM, "chromium is not installed")
class WebCredentials(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.path = cls.folder.name
        cls.library = os.path.join(cls.path, "runs.sqlite")
        season = os.path.join(cls.path, "one")
        run(TOOLS["synth"], "--length", "200", "--start", "1000", "--line", "京沪线",
            "--time", "20260110223000", season)
        run(TOOLS["report"], "--store", "--library", cls.library, season)
        cls.users = os.path.join(cls.path, "users")
        added = subprocess.run([TOOLS["web"], "--add-user", "depot", "--users", cls.users],
                               input="correct horse\n", capture_output=True, text=True)
        assert added.returncode == 0, added.stderr

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_beyond_loopback_only_with_users(self):
        result = subprocess.run([TOOLS["web"], "--library", self.library, "--listen",
                                 f"0.0.0.0:{free_port()}"], capture_output=True, text=True,
                                timeout=30, cwd=self.path)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--users", result.stderr)
        empty = os.path.join(self.path, "empty-users")
        open(empty, "w").close()
        result = subprocess.run([TOOLS["web"], "--library", self.library, "--listen",
                                 f"0.0.0.0:{free_port()}", "--users", empty],
                                capture_output=True, text=True, timeout=30, cwd=self.path)
        self.assertEqual(result.returncode, 2)
        server = WebServer("--library", self.library, "--users", self.users, cwd=self.path,
                           host="0.0.0.0")
        try:
            status, headers, _ = fetch(server.url("/"))
            self.assertEqual(status, 401)
            self.assertIn("Basic", headers["WWW-Authenticate"])
            wrong = "Basic " + base64.b64encode(b"depot:wrong horse").decode()
            self.assertEqual(fetch(server.url("/"), {"Authorization": wrong})[0], 401)
            good = "Basic " + base64.b64encode(b"depot:correct horse").decode()
            status, _, body = fetch(server.url("/"), {"Authorization": good})
            self.assertEqual(status, 200)
            self.assertIn("京沪线".encode(), body)
        finally:
            server.stop()

    def test_the_password_never_goes_on_the_command_line(self):
        result = subprocess.run([TOOLS["web"], "--add-user", "x", "--users", self.users,
                                 "--password", "secret"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        with open(self.users) as f:
            self.assertNotIn("correct horse", f.read())


def postgres_binaries():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    return os.path.dirname(found[-1]) if found else None


@unittest.skipUnless(CHROMIUM and postgres_binaries(), "chromium or PostgreSQL missing")
class WebOverPostgres(unittest.TestCase):
    """A cluster of the test's own, as the C++ tests start one."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="sundrel-web-pg-")
        bin_ = postgres_binaries()
        cls.as_postgres = os.geteuid() == 0
        if cls.as_postgres:
            shutil.chown(cls.folder, "postgres", "postgres")
        cls.bin = bin_
        cls.port = free_port()
        data = os.path.join(cls.folder, "data")
        cls.pg("initdb", "-N", "-D", data, "-U", "sundrel", "--auth=trust", "-E", "UTF8",
               "--locale=C.UTF-8")
        cls.pg("pg_ctl", "-D", data, "-l", os.path.join(cls.folder, "log"), "-w", "-o",
               f"-p {cls.port} -k {cls.folder} -c listen_addresses=127.0.0.1 -c fsync=off",
               "start")
        cls.pg("createdb", "-h", "127.0.0.1", "-p", str(cls.port), "-U", "sundrel", "runs")
        cls.url = f"postgresql://sundrel@127.0.0.1:{cls.port}/runs"
        cls.work = tempfile.TemporaryDirectory()
        season = os.path.join(cls.work.name, "pg")
        run(TOOLS["synth"], "--length", "200", "--start", "3000", "--line", "沪昆线",
            "--time", "20260210223000", season)
        run(TOOLS["report"], "--store", "--library", cls.url, season)

    @classmethod
    def pg(cls, tool, *args):
        command = [os.path.join(cls.bin, tool), *args]
        if cls.as_postgres:
            command = ["runuser", "-u", "postgres", "--"] + command
        subprocess.run(command, check=True, capture_output=True, cwd="/tmp")

    @classmethod
    def tearDownClass(cls):
        cls.pg("pg_ctl", "-D", os.path.join(cls.folder, "data"), "-m", "immediate", "-w", "stop")
        shutil.rmtree(cls.folder, ignore_errors=True)
        cls.work.cleanup()

    def test_the_overview_over_postgresql(self):
        server = WebServer("--library", self.url, cwd=self.work.name)
        try:
            dom = Chromium(self.work.name).dom(server.url("/"))
            self.assertIn("<h2>沪昆线</h2>", dom)
            self.assertIn('class="c ', dom)
            status, _, body = fetch(server.url("/plan.csv"))
            self.assertEqual(status, 200)
        finally:
            server.stop()


if __name__ == "__main__":
    main("web", "report", "synth")
