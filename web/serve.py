#!/usr/bin/env python3
"""Serves the web build on 127.0.0.1 with the headers its pages need.

The pages share memory with their threads (SharedArrayBuffer), which browsers allow only to a
cross-origin isolated page: every response says Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp.

    serve.py [--port N] [--bind ADDRESS] [--dir DIR] [--mount PREFIX=DIR ...] [--no-isolation]
             [--timeout SECONDS]

--dir defaults to this script's folder (build-web/ once built); --mount serves another folder
under a path prefix (the tests mount the module corpus as /corpus/; a folder that does not exist
serves nothing); --no-isolation leaves the
two headers out, as an ordinary web server would (the pages must then say they cannot run).

Only files inside the served folders are served: a link that leads out of them, a folder
without an index.html (no listings) and a missing file answer 404; a path with a NUL byte or
that is not UTF-8 once decoded answers 400. A connection that sends nothing for --timeout
seconds (default 30) is closed.
"""
import argparse
import http.server
import os
import sys
import urllib.parse

# Connections the system queues while the server is busy accepting (the default is 5).
LISTEN_BACKLOG = 128


class BadPath(Exception):
    """A request path that names no file: a NUL byte or bytes that are not UTF-8."""


class Handler(http.server.SimpleHTTPRequestHandler):
    mounts = {}
    quiet = True
    isolated = True
    # Seconds a connection may stay silent (StreamRequestHandler sets it on the socket).
    timeout = 30
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.mod': 'application/octet-stream',
    }

    def decoded_path(self, path):
        """The request path, decoded; BadPath when it cannot name a file."""
        # A URI is ASCII without controls; anything else the client meant is unknown.
        if any(not 0x20 < ord(c) < 0x7F for c in path):
            raise BadPath()
        try:
            clean = urllib.parse.unquote(urllib.parse.urlsplit(path).path, errors='strict')
        except (UnicodeDecodeError, ValueError):
            raise BadPath() from None
        if '\0' in clean or '\ufffd' in clean:
            raise BadPath()
        return clean

    def root_of(self, path):
        """The served folder that path falls in: a mount or the main folder."""
        clean = self.decoded_path(path)
        for prefix, folder in self.mounts.items():
            if clean == prefix or clean.startswith(prefix + '/'):
                return folder
        return self.directory

    def translate_path(self, path):
        clean = self.decoded_path(path)
        for prefix, folder in self.mounts.items():
            if clean == prefix or clean.startswith(prefix + '/'):
                rest = os.path.normpath('/' + clean[len(prefix):]).lstrip('/')
                return os.path.join(folder, rest) if rest != '.' else folder
        return super().translate_path(path)

    def inside(self, path, root):
        """True when path, its links followed, lies in root."""
        real = os.path.realpath(path)
        top = os.path.realpath(root)
        return real == top or real.startswith(top.rstrip(os.sep) + os.sep)

    def send_head(self):
        try:
            path = self.translate_path(self.path)
            root = self.root_of(self.path)
        except BadPath:
            self.send_error(400, 'Bad request path')
            return None
        if not self.inside(path, root):
            self.send_error(404, 'File not found')
            return None
        if os.path.isdir(path):
            index = os.path.join(path, 'index.html')
            if not os.path.isfile(index) or not self.inside(index, root):
                # A folder is never listed.
                self.send_error(404, 'File not found')
                return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(404, 'File not found')
        return None

    def end_headers(self):
        if self.isolated:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = LISTEN_BACKLOG
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that went away or stayed silent past the timeout is no server error.
        if isinstance(sys.exc_info()[1], (TimeoutError, ConnectionError)):
            return
        super().handle_error(request, client_address)


def port_number(text):
    try:
        port = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f'{text!r} is not a port number') from None
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError(f'{port} is not a port number (0 to 65535; 0 picks a free one)')
    return port


def seconds(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f'{text!r} is not a number of seconds') from None
    if not 0 < value <= 3600:
        raise argparse.ArgumentTypeError(f'{text} seconds is out of range (more than 0, at most 3600)')
    return value


def main():
    parser = argparse.ArgumentParser(description='Serve the web build with cross-origin isolation.')
    parser.add_argument('--port', type=port_number, default=8000, help='0 picks a free port (default 8000)')
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--dir', default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument('--mount', action='append', default=[], metavar='PREFIX=DIR')
    parser.add_argument('--timeout', type=seconds, default=30, help='seconds a connection may stay silent')
    parser.add_argument('--verbose', action='store_true', help='log every request')
    parser.add_argument('--no-isolation', action='store_true', help='leave out the cross-origin isolation headers')
    args = parser.parse_args()
    if not os.path.isdir(args.dir):
        parser.error(f'--dir {args.dir}: no such folder')
    for m in args.mount:
        prefix, _, folder = m.partition('=')
        if not prefix.startswith('/') or not folder:
            parser.error('--mount wants /PREFIX=DIR')
        Handler.mounts[prefix.rstrip('/')] = os.path.abspath(folder)
    Handler.quiet = not args.verbose
    Handler.isolated = not args.no_isolation
    Handler.timeout = args.timeout
    folder = os.path.abspath(args.dir)
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    try:
        server = Server((args.bind, args.port), handler)
    except OSError as error:
        print(f'serve.py: cannot serve on {args.bind}:{args.port}: {error.strerror or error}', file=sys.stderr)
        return 1
    print(f'serving {folder} on http://{args.bind}:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
