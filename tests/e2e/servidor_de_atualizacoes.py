"""An HTTPS server on 127.0.0.1 for the updater's tests: a test CA and a
server certificate made with openssl in a temporary folder, and answers the
test scripts per path."""
import os
import ssl
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def fazer_certificados(pasta):
    """A CA and a certificate for 127.0.0.1 signed by it; answers
    (ca.pem, cert.pem, key.pem)."""
    ca_key, ca = os.path.join(pasta, "ca.key"), os.path.join(pasta, "ca.pem")
    key, csr, cert = (os.path.join(pasta, n) for n in ("srv.key", "srv.csr", "srv.pem"))
    ext = os.path.join(pasta, "ext.cnf")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run = lambda *a: subprocess.run(["openssl", *a], check=True, capture_output=True)  # noqa: E731
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
        "-subj", "/CN=Kelvaro test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "2",
        "-extfile", ext)
    return ca, cert, key


class Servidor:
    """answers: path -> (status, headers dict, body bytes) or a callable
    taking the handler."""

    def __init__(self, cert, key):
        self.answers = {}
        self.requests = []
        dono = self

        class H(BaseHTTPRequestHandler):
            def do_GET(self):
                dono.requests.append(self.path)
                a = dono.answers.get(self.path, (404, {}, b""))
                if callable(a):
                    return a(self)
                status, headers, body = a
                self.send_response(status)
                for k, v in headers.items():
                    self.send_header(k, v)
                if "Content-Length" not in headers and status != 204:
                    self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if body:
                    self.wfile.write(body)

            def log_message(self, *a):
                pass

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), H)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://127.0.0.1:{self.port}{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
