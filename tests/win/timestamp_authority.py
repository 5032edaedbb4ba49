#!/usr/bin/env python3
"""An RFC 3161 time-stamp authority on 127.0.0.1 for the signing test: each request posted to it
is answered by `openssl ts -reply`, signed with the authority's certificate and key. Prints its
port on a line of its own, then serves until it is ended.

Usage: timestamp_authority.py FOLDER (holding the authority's tsa.pem and tsa.key)"""

import http.server
import subprocess
import sys
from pathlib import Path

folder = Path(sys.argv[1])
(folder / "serial").write_text("01\n")
(folder / "ts.cnf").write_text(f"""[tsa]
default_tsa = authority
[authority]
serial = {folder / "serial"}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
ess_cert_id_alg = sha256
""")


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = folder / "query.tsq"
        query.write_bytes(self.rfile.read(int(self.headers["Content-Length"])))
        reply = subprocess.run(
            ["openssl", "ts", "-reply", "-config", str(folder / "ts.cnf"), "-queryfile", str(query),
             "-signer", str(folder / "tsa.pem"), "-inkey", str(folder / "tsa.key"), "-chain", str(folder / "tsa.pem")],
            capture_output=True, timeout=30)
        self.send_response(200 if reply.returncode == 0 else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)

    def log_message(self, *_):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
print(server.server_address[1], flush=True)
server.serve_forever()
