"""A WebRTC media server for the tests: an HTTP relay that has a page in headless Chromium answer each offer.

Usage: webrtc_server.py PORT [--no-browser] [--certificate PEM]

What the page reports is printed. A stream named after a file of the working folder gets that file as its reply, or, if
the name ends in ".sed", the page's answer edited by that script. The stream "bare" gets plain SDP instead of JSON.
"""

import argparse
import http.server
import json
import os
import pathlib
import queue
import ssl
import subprocess
import tempfile
import threading
import urllib.parse

offers = queue.Queue()
answers = queue.Queue()
one_at_a_time = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/offer":
            self.reply(json.dumps(offers.get()))
        else:
            self.reply(pathlib.Path(__file__).with_suffix(".html").read_text())

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"])).decode()
        url = urllib.parse.urlparse(self.path)
        if url.path == "/index/api/webrtc":
            self.answer(dict(urllib.parse.parse_qsl(url.query)), body)
        elif url.path == "/answer":
            answers.put(body)
            self.reply("")
        elif url.path == "/report":
            os.write(1, (body + "\n").encode())
            self.reply("")
        else:
            self.send_error(404)

    def answer(self, query, offer):
        stream = pathlib.Path(query["stream"])
        if stream.is_file() and stream.suffix != ".sed":
            return self.reply(stream.read_text())
        with one_at_a_time:
            offers.put({**query, "sdp": offer})
            sdp = answers.get()
        if stream.is_file():
            sdp = subprocess.check_output(["sed", "-E", "-f", stream], input=sdp.encode()).decode()
        self.reply(sdp if stream.name == "bare" else json.dumps({"code": 0, "type": "answer", "sdp": sdp}))

    def reply(self, text):
        self.send_response(200)
        self.send_header("Content-Length", len(text.encode()))
        self.end_headers()
        self.wfile.write(text.encode())

    def log_message(self, *_):
        pass


def start_browser(port):
    flags = """--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
        --disable-component-update --disable-sync --no-proxy-server --disable-background-timer-throttling
        --allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns
        --use-fake-ui-for-media-stream --use-fake-device-for-media-stream""".split()
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    home = os.path.abspath(tempfile.mkdtemp(dir="."))
    subprocess.Popen(
        ["setpriv", "--pdeathsig", "KILL", "chromium", *flags, f"--user-data-dir={home}", f"http://127.0.0.1:{port}/"],
        env={**os.environ, "HOME": home, "TMPDIR": home},
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )


parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("--no-browser", action="store_true")
parser.add_argument("--certificate")
options = parser.parse_args()

server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
if options.certificate:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.certificate)
    server.socket = context.wrap_socket(server.socket, server_side=True)
if options.no_browser:
    print("ready", flush=True)
else:
    start_browser(options.port)
server.serve_forever()
