#!/usr/bin/env python3
"""web/serve.py faces a network: what it serves, what it refuses and how, one row per case.

Run from CTest with the path of serve.py; every server it starts listens on 127.0.0.1 on a free
port and is stopped at the end.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVE = os.environ.get('SERVE_PY') or os.path.join(os.path.dirname(__file__), '..', '..', 'web', 'serve.py')

# (name, raw request path, expected status)
REQUESTS = [
    ('a file', '/index.html', 200),
    ('the main folder, through its index', '/', 200),
    ('a folder with an index', '/sub/', 200),
    ('a folder with an index, without the slash', '/sub', 301),
    ('a link that stays inside', '/inner_link.html', 200),
    ('a mounted file', '/corpus/song.mod', 200),
    ('a missing file', '/missing.html', 404),
    ('a folder without an index is not listed', '/nolist/', 404),
    ('a mounted folder is not listed', '/corpus/', 404),
    ('a link to a file outside', '/file_out', 404),
    ('a link to a folder outside', '/folder_out/secret.txt', 404),
    ('a link out of a mounted folder', '/corpus/out/secret.txt', 404),
    ('dot-dots stay inside', '/../outside/secret.txt', 404),
    ('dot-dots stay inside a mount', '/corpus/../../outside/secret.txt', 404),
    ('escaped dot-dots stay inside', '/%2e%2e/outside/secret.txt', 404),
    ('an escaped NUL byte', '/index.html%00', 400),
    ('an escaped NUL byte in a mount', '/corpus/%00song.mod', 400),
    ('escaped bytes that are not UTF-8', '/%ff%fe.html', 400),
    ('raw bytes that are not UTF-8', b'/\xff.html', 400),
]

# (name, arguments, expected exit code, text the error must hold)
REFUSED_ARGUMENTS = [
    ('a port past 65535', ['--port', '70000'], 2, 'not a port number'),
    ('a negative port', ['--port', '-1'], 2, 'not a port number'),
    ('a port that is no number', ['--port', 'http'], 2, 'not a port number'),
    ('a timeout of zero', ['--timeout', '0'], 2, 'out of range'),
    ('a missing folder', ['--dir', '/nonexistent/folder'], 2, 'no such folder'),
    ('a mount without a prefix', ['--mount', 'corpus=/tmp'], 2, '--mount wants /PREFIX=DIR'),
]

# (name, raw request path, expected status) on a server whose mount names no folder (a clone
# without the module corpus): it still starts and serves the rest.
WITHOUT_THE_MOUNTED_FOLDER = [
    ('a file', '/index.html', 200),
    ('the missing mount', '/corpus/song.mod', 404),
    ('the missing mount itself', '/corpus/', 404),
]


def make_tree(top):
    """The served folder, a mounted folder and, beside them, a folder that must stay unseen."""
    root, corpus, outside = (os.path.join(top, n) for n in ('root', 'corpus', 'outside'))
    for d in (root, corpus, outside, os.path.join(root, 'sub'), os.path.join(root, 'nolist')):
        os.makedirs(d)
    for path, text in ((os.path.join(root, 'index.html'), 'index'), (os.path.join(root, 'sub', 'index.html'), 'sub'),
                       (os.path.join(root, 'nolist', 'a.txt'), 'a'), (os.path.join(corpus, 'song.mod'), 'mod'),
                       (os.path.join(outside, 'secret.txt'), 'secret')):
        with open(path, 'w') as f:
            f.write(text)
    os.symlink(os.path.join(outside, 'secret.txt'), os.path.join(root, 'file_out'))
    os.symlink(outside, os.path.join(root, 'folder_out'))
    os.symlink(outside, os.path.join(corpus, 'out'))
    os.symlink(os.path.join(root, 'index.html'), os.path.join(root, 'inner_link.html'))
    return root, corpus


def request(port, path):
    """The status line's code and the body of one GET, sent as raw bytes."""
    raw = path if isinstance(path, bytes) else path.encode('ascii')
    with socket.create_connection(('127.0.0.1', port), timeout=60) as s:
        s.sendall(b'GET ' + raw + b' HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n')
        answer = b''
        while chunk := s.recv(65536):
            answer += chunk
    head, _, body = answer.partition(b'\r\n\r\n')
    return int(head.split(b' ', 2)[1]), body


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory(prefix='zephyrine_serve_')
        root, corpus = make_tree(cls.top.name)
        cls.server = subprocess.Popen(
            [sys.executable, SERVE, '--port', '0', '--dir', root, '--mount', f'/corpus={corpus}', '--timeout', '1'],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        if not line.startswith('serving '):
            cls.server.kill()
            raise RuntimeError(f'serve.py did not start: {line!r} {cls.server.stderr.read()!r}')
        cls.port = int(line.rstrip().rstrip('/').rsplit(':', 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=60)
        cls.server.stdout.close()
        cls.server.stderr.close()
        cls.top.cleanup()

    def request(self, path):
        return request(self.port, path)

    def test_requests(self):
        for name, path, status in REQUESTS:
            with self.subTest(name):
                code, body = self.request(path)
                self.assertEqual(code, status, f'{name}: {path!r}')
                self.assertNotIn(b'secret', body, name)
                self.assertNotIn(b'Directory listing', body, name)

    def test_a_silent_connection_is_closed(self):
        # The server was started with a one-second timeout; a minute is room for a busy machine.
        with socket.create_connection(('127.0.0.1', self.port), timeout=60) as s:
            start = time.monotonic()
            self.assertEqual(s.recv(1), b'')
            self.assertLess(time.monotonic() - start, 60)
        self.assertEqual(self.request('/index.html')[0], 200)

    def test_many_idle_connections_leave_room_for_a_request(self):
        idle = [socket.create_connection(('127.0.0.1', self.port), timeout=60) for _ in range(200)]
        try:
            code, body = self.request('/index.html')
            self.assertEqual((code, body), (200, b'index'))
        finally:
            for s in idle:
                s.close()

    def test_the_listen_backlog_is_not_five(self):
        # ss shows a listening socket's backlog in its Send-Q column.
        try:
            listing = subprocess.run(['ss', '-ltnH', f'sport = :{self.port}'], capture_output=True, text=True,
                                     timeout=60).stdout.split()
        except FileNotFoundError:
            self.skipTest('ss is not installed')
        self.assertGreaterEqual(int(listing[2]), 128, listing)


class MissingMount(unittest.TestCase):
    def test_a_mount_of_a_missing_folder_serves_nothing_there(self):
        with tempfile.TemporaryDirectory(prefix='zephyrine_serve_') as top:
            root, _ = make_tree(top)
            server = subprocess.Popen([sys.executable, SERVE, '--port', '0', '--dir', root, '--mount',
                                       f'/corpus={os.path.join(top, "no_such_folder")}'],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                line = server.stdout.readline()
                self.assertTrue(line.startswith('serving '), server.stderr.read() if not line else line)
                port = int(line.rstrip().rstrip('/').rsplit(':', 1)[1])
                for name, path, status in WITHOUT_THE_MOUNTED_FOLDER:
                    with self.subTest(name):
                        self.assertEqual(request(port, path)[0], status, name)
            finally:
                server.terminate()
                server.wait(timeout=60)
                server.stdout.close()
                server.stderr.close()


class Arguments(unittest.TestCase):
    def test_refused_arguments(self):
        for name, args, code, text in REFUSED_ARGUMENTS:
            with self.subTest(name):
                run = subprocess.run([sys.executable, SERVE, *args], capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, code, f'{name}: {run.stderr}')
                self.assertIn(text, run.stderr, name)
                self.assertNotIn('Traceback', run.stderr, name)

    def test_a_port_in_use_fails_saying_so(self):
        with socket.socket() as taken:
            taken.bind(('127.0.0.1', 0))
            taken.listen()
            port = taken.getsockname()[1]
            with tempfile.TemporaryDirectory(prefix='zephyrine_serve_') as folder:
                run = subprocess.run([sys.executable, SERVE, '--port', str(port), '--dir', folder],
                                     capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn(f'cannot serve on 127.0.0.1:{port}', run.stderr)
        self.assertNotIn('Traceback', run.stderr)


if __name__ == '__main__':
    unittest.main()
