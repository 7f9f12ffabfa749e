#!/usr/bin/env python3
"""Serves the web build on 127.0.0.1 with the headers its pages need.

The pages share memory with their threads (SharedArrayBuffer), which browsers allow only to a
cross-origin isolated page: every response says Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp.

    serve.py [--port N] [--bind ADDRESS] [--dir DIR] [--mount PREFIX=DIR ...] [--no-isolation]

--dir defaults to this script's folder (build-web/ once built); --mount serves another folder
under a path prefix (the tests mount the module corpus as /corpus/); --no-isolation leaves the
two headers out, as an ordinary web server would (the pages must then say they cannot run).
"""
import argparse
import http.server
import os
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    mounts = {}
    quiet = True
    isolated = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.mod': 'application/octet-stream',
    }

    def translate_path(self, path):
        clean = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
        for prefix, folder in self.mounts.items():
            if clean.startswith(prefix + '/'):
                rest = os.path.normpath(clean[len(prefix) + 1:]).lstrip('/')
                if rest.startswith('..'):
                    return os.path.join(folder, 'missing')
                return os.path.join(folder, rest)
        return super().translate_path(path)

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


def main():
    parser = argparse.ArgumentParser(description='Serve the web build with cross-origin isolation.')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--dir', default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument('--mount', action='append', default=[], metavar='PREFIX=DIR')
    parser.add_argument('--verbose', action='store_true', help='log every request')
    parser.add_argument('--no-isolation', action='store_true', help='leave out the cross-origin isolation headers')
    args = parser.parse_args()
    for m in args.mount:
        prefix, _, folder = m.partition('=')
        if not prefix.startswith('/') or not folder:
            parser.error('--mount wants /PREFIX=DIR')
        Handler.mounts[prefix.rstrip('/')] = os.path.abspath(folder)
    Handler.quiet = not args.verbose
    Handler.isolated = not args.no_isolation
    handler = lambda *a, **k: Handler(*a, directory=args.dir, **k)
    server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    print(f'serving {args.dir} on http://{args.bind}:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
