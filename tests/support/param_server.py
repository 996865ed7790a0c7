#!/usr/bin/env python3
"""Serves one folder over HTTPS (trusted certificate), HTTPS (untrusted certificate) and plain
HTTP on 127.0.0.1, for the download tests' connection parameters.

usage: param_server.py ROOT GOOD_PORT GOOD_CERT GOOD_KEY BAD_PORT BAD_CERT BAD_KEY HTTP_PORT
Runs until terminated.
"""
import functools
import http.server
import ssl
import sys
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(port, root, cert=None, key=None):
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return thread


def main():
    root, good_port, good_cert, good_key, bad_port, bad_cert, bad_key, http_port = sys.argv[1:9]
    threads = [
        serve(int(good_port), root, good_cert, good_key),
        serve(int(bad_port), root, bad_cert, bad_key),
        serve(int(http_port), root),
    ]
    for t in threads:
        t.join()


if __name__ == "__main__":
    main()
