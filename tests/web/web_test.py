#!/usr/bin/env python3
"""The web build in headless Chromium, against the native build's tools.

    web_test.py --web build-web --native build --modules ../shared/modules [--minute]

Checks, each a line of its own: the deterministic frames (index.html?until=STEP) equal
showrender's PNGs pixel for pixel, and their sound equals showrender's; the live show starts on
a click, shows the title picture (equal to a deterministic frame of a nearby step) and
animates, ends on Escape; the sound its worklet received equals modplay --render of
zephyrine.mod; the player page plays a corpus module; the compressed sizes and the first-frame
time are within their limits. --minute also plays the live show for a minute and reports steps
per second and sound underruns. Screenshots go to <web>/test/.
"""
import argparse
import base64
import gzip
import json
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

FRAME_STEPS = [0, 120, 300, 1700, 2050]
SIZE_LIMIT = 1.5 * 1024 * 1024     # bytes, the wasm and the scripts gzip-compressed
FIRST_FRAME_LIMIT_MS = 2000
RECORD_SECONDS = 3
SHOW_RATE = 22050
SHOW_VOICES = 8
LIVE_LAG_STEPS = 10                # how far the drawn picture may trail the program's step

failures = []


def check(ok, what, detail=''):
    print(('ok    ' if ok else 'FAIL  ') + what + (f'  ({detail})' if detail else ''), flush=True)
    if not ok:
        failures.append(what)


def read_png_rgb(path):
    """The pixels of an 8-bit RGB, non-interlaced PNG (what showrender writes)."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour == 2 and interlace == 0, f'{path}: not 8-bit RGB'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, bytes(out)


def wav_samples(path):
    """The 16-bit samples of a PCM WAV file."""
    data = open(path, 'rb').read()
    pos = 12
    while pos < len(data):
        kind, n = struct.unpack('<4sI', data[pos:pos + 8])
        if kind == b'data':
            body = data[pos + 8:pos + 8 + n]
            return list(struct.unpack(f'<{len(body) // 2}h', body))
        pos += 8 + n + (n & 1)
    return []


def from_base64_int16(text):
    raw = base64.b64decode(text)
    return list(struct.unpack(f'<{len(raw) // 2}h', raw))


def first_sound(samples):
    for i, v in enumerate(samples):
        if v:
            return i - (i % 2)
    return len(samples)


def correlation(a, b):
    n = min(len(a), len(b))
    if n == 0:
        return 0.0
    ma, mb = sum(a[:n]) / n, sum(b[:n]) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a[:n], b[:n]))
    saa = sum((x - ma) ** 2 for x in a[:n])
    sbb = sum((y - mb) ** 2 for y in b[:n])
    return sab / (saa * sbb) ** 0.5 if saa and sbb else 0.0


def compare_sound(received, reference):
    """Equal frames after the leading silence of each: (equal count, compared count, correlation)."""
    a = received[first_sound(received):]
    b = reference[first_sound(reference):]
    n = min(len(a), len(b))
    same = sum(1 for x, y in zip(a[:n], b[:n]) if x == y)
    return same, n, correlation(a[:n], b[:n])


class Server:
    def __init__(self, web, modules, *extra):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(web, 'serve.py'), '--port', '0', '--dir', web,
             '--mount', f'/corpus={modules}', *extra], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.base = line.split(' on ', 1)[1].strip().rstrip('/')

    def close(self):
        self.process.terminate()
        self.process.wait()


def run_showrender(native, steps, until, folder):
    env = dict(os.environ, XDG_RUNTIME_DIR=folder)
    subprocess.run([os.path.join(native, 'showrender'), '--frames', folder, '--at', ','.join(map(str, steps)),
                    '--until', str(until), '--wav', os.path.join(folder, 'show.wav')],
                   cwd=native, env=env, check=True, stdout=subprocess.DEVNULL)


def render_music(native, web, seconds, folder):
    # The page mixes with the standard mixer: a WebAssembly machine has no MMX.
    wav = os.path.join(folder, 'music.wav')
    subprocess.run([os.path.join(native, 'modplay'), '--render', wav, '--seconds', str(seconds),
                    '--rate', str(SHOW_RATE), '--voices', str(SHOW_VOICES), '--mixer', 'standard', '--profile', 'original',
                    os.path.join(web, 'zephyrine.mod')], check=True, stdout=subprocess.DEVNULL)
    return wav_samples(wav)


def deterministic(page, base, native, web, out):
    with tempfile.TemporaryDirectory() as folder:
        run_showrender(native, FRAME_STEPS, max(FRAME_STEPS), folder)
        show_sound = wav_samples(os.path.join(folder, 'show.wav'))
        music = render_music(native, web, max(FRAME_STEPS) // 50 + 2, folder)
        for step in FRAME_STEPS:
            page.navigate(f'{base}/index.html?until={step}')
            page.wait_for(f'window.zephyrineRendered && window.zephyrineRendered.step === {step}', 60,
                          f'the frame of step {step}')
            pixels = base64.b64decode(page.evaluate('Zephyrine.canvasRgb()'))
            width, height, expected = read_png_rgb(os.path.join(folder, f'frame_{step:05d}.png'))
            differing = sum(1 for i in range(0, len(expected), 3) if pixels[i:i + 3] != expected[i:i + 3])
            check(len(pixels) == len(expected) and differing == 0,
                  f'frame of step {step} equals showrender --at {step}',
                  f'{width}x{height}, {differing} pixels differ')
            if step == max(FRAME_STEPS):
                sound = from_base64_int16(page.evaluate('Zephyrine.int16Base64(window.zephyrineRendered.sound)'))
                same, n, _ = compare_sound(sound, music)
                check(n > step * SHOW_RATE // 50 and same == n,
                      f'sound to step {step} equals modplay --render --profile original --mixer standard', f'{same}/{n} samples equal')
                _, _, r = compare_sound(sound, show_sound)
                check(r >= 0.99, f'sound to step {step} correlates with showrender --wav', f'correlation {r:.5f}')
        page.screenshot(os.path.join(out, 'until.png'))


# The program's step and the canvas's picture, taken together.
GRAB = 'JSON.stringify({step: Zephyrine.module._WebShowStep(), rgb: Zephyrine.canvasRgb()})'


def matches_deterministic(native, grab):
    """Whether a live picture is the deterministic frame of its step or of one just before (the
    page draws at its display frames, a busy machine some steps behind the program); notes
    which in grab['seen']."""
    with tempfile.TemporaryDirectory() as folder:
        candidates = [s for s in range(grab['step'], grab['step'] - LIVE_LAG_STEPS - 1, -1) if s >= 0]
        run_showrender(native, candidates, grab['step'], folder)
        live_rgb = base64.b64decode(grab['rgb'])
        matched = next((s for s in candidates
                        if read_png_rgb(os.path.join(folder, f'frame_{s:05d}.png'))[2] == live_rgb), None)
    grab['seen'] = f'program at step {grab["step"]}, picture of step {matched}'
    return matched is not None


def live(page, base, native, web, out, minute):
    page.navigate(f'{base}/index.html?record={RECORD_SECONDS}')
    page.wait_for('Zephyrine.state.loadedMs !== null && document.getElementById("note").textContent.startsWith("Click")',
                  30, 'the start note')
    page.click(400, 260)
    first = page.wait_for('Zephyrine.state.firstFrameMs', 10, 'the first live frame')
    check(first < FIRST_FRAME_LIMIT_MS, 'first frame within 2 s of navigation', f'{first:.0f} ms')
    check(page.evaluate('Zephyrine.state.sound') == 'on', 'Web Audio started on the click',
          page.evaluate('Zephyrine.state.sound'))
    page.wait_for('Zephyrine.module._WebShowStep() >= 40', 10, 'step 40')
    page.screenshot(os.path.join(out, 'live_title.png'))
    grab = json.loads(page.evaluate(GRAB))

    check(matches_deterministic(native, grab), 'the live title picture equals a deterministic frame', grab['seen'])

    page.wait_for('Zephyrine.state.recorded', RECORD_SECONDS + 10, 'the recorded sound')
    received = from_base64_int16(page.evaluate('Zephyrine.int16Base64(Zephyrine.state.recorded)'))
    with tempfile.TemporaryDirectory() as folder:
        reference = render_music(native, web, RECORD_SECONDS + 1, folder)
    same, n, r = compare_sound(received, reference)
    check(n > SHOW_RATE and (same == n or r >= 0.99), 'the worklet received modplay --render --profile original --mixer standard of zephyrine.mod',
          f'{same}/{n} samples equal, correlation {r:.5f}, leading silence {first_sound(received) // 2} frames')

    if minute:
        s0, u0, t0 = page.evaluate('[Zephyrine.module._WebShowStep(), Zephyrine.soundCounter(Zephyrine.SOUND.UNDERRUNS), performance.now()]')
        time.sleep(60)
        s1, u1, t1 = page.evaluate('[Zephyrine.module._WebShowStep(), Zephyrine.soundCounter(Zephyrine.SOUND.UNDERRUNS), performance.now()]')
        seconds = (t1 - t0) / 1000
        print(f'minute: {(s1 - s0) / seconds:.2f} steps per second, {u1 - u0} underruns in {seconds:.1f} s', flush=True)
        check((s1 - s0) / seconds > 49.5, 'the live show holds 50 steps per second')

    # The title gives way to the text pages, which move from frame to frame.
    page.wait_for('Zephyrine.module._WebShowStep() >= 280', 10, 'step 280')
    text_page = json.loads(page.evaluate(GRAB))
    time.sleep(0.3)
    later = page.evaluate('Zephyrine.canvasRgb()')
    check(text_page['rgb'] != grab['rgb'] and later != text_page['rgb'], 'the live show animates after its title')
    check(matches_deterministic(native, text_page), 'a live text page picture equals a deterministic frame',
          text_page['seen'])
    page.screenshot(os.path.join(out, 'live_text_page.png'))

    underruns = page.evaluate('Zephyrine.soundCounter(Zephyrine.SOUND.UNDERRUNS)')
    print(f'info  underruns so far: {underruns}', flush=True)
    # Held as a person holds it: the show looks at the key held at its step.
    page.call('Input.dispatchKeyEvent', type='rawKeyDown', windowsVirtualKeyCode=27, key='Escape', code='Escape')
    time.sleep(0.2)
    page.call('Input.dispatchKeyEvent', type='keyUp', windowsVirtualKeyCode=27, key='Escape', code='Escape')
    ended = page.wait_for('Zephyrine.state.ended !== null && String(Zephyrine.state.ended)', 10, 'the end on Escape')
    check(ended == '0', 'Escape ends the show with exit code 0', f'exit code {ended}')


def settle(page, expression, seconds):
    """Waits up to seconds for expression to hold; the caller checks the outcome itself."""
    try:
        page.wait_for(expression, seconds)
    except TimeoutError:
        pass


def resampled(page, base, native, web):
    """With Web Audio at another rate than the show's, the worklet interpolates: it still takes
    the show's frames, at the show's pace."""
    rate = 48000
    page.navigate(f'{base}/index.html?record=2&audiorate={rate}')
    page.wait_for('Zephyrine.state.loadedMs !== null && document.getElementById("note").textContent.startsWith("Click")',
                  30, 'the start note')
    page.click(400, 260)
    page.wait_for('Zephyrine.state.recorded', 12, 'the recorded sound')
    context = page.evaluate('Zephyrine.state.soundRate')
    r0, t0 = page.evaluate('[Zephyrine.soundCounter(Zephyrine.SOUND.READ), performance.now()]')
    time.sleep(2)
    r1, t1 = page.evaluate('[Zephyrine.soundCounter(Zephyrine.SOUND.READ), performance.now()]')
    pace = (r1 - r0) / ((t1 - t0) / 1000)
    received = from_base64_int16(page.evaluate('Zephyrine.int16Base64(Zephyrine.state.recorded)'))
    with tempfile.TemporaryDirectory() as folder:
        same, n, _ = compare_sound(received, render_music(native, web, 3, folder))
    check(context == rate and same == n and n > SHOW_RATE and abs(pace - SHOW_RATE) < SHOW_RATE * 0.05,
          f'at {rate} Hz the worklet takes the show\'s frames at 22050 a second',
          f'context {context} Hz, {same}/{n} samples equal, {pace:.0f} frames/s')


def player(page, base, modules, out):
    name = next(n for n in sorted(os.listdir(modules)) if n.lower().endswith(('.mod', '.s3m', '.xm', '.it')))
    page.navigate(f'{base}/player.html?module=/corpus/{name}&record=1')
    page.wait_for('Zephyrine.state.loadedMs !== null', 30, 'the player')
    page.click(400, 40)
    page.wait_for('window.playerState && window.playerState() === 1', 20, 'the module playing')
    info = page.evaluate('document.getElementById("info").textContent')
    check(name in info and 'channels' in info.lower(), f'player.html shows the facts of {name}', info.split('\n')[0])
    page.wait_for('Zephyrine.state.recorded', 10, 'the player\'s sound')
    received = from_base64_int16(page.evaluate('Zephyrine.int16Base64(Zephyrine.state.recorded)'))
    loud = sum(1 for v in received if abs(v) > 64)
    check(loud > len(received) // 20, f'player.html plays {name}', f'{loud} of {len(received)} samples above 64')
    position = page.evaluate('document.getElementById("position").textContent')
    check('order' in position, 'player.html shows the position', position)
    page.screenshot(os.path.join(out, 'player.png'))

    # The controls: next order, pause; then a second module of another format, opened as a
    # visitor opens one. Each waits for its effect, then checks what the page shows.
    position = 'document.getElementById("position").textContent'
    page.evaluate('document.getElementById("next").click()')
    settle(page, f'{position}.startsWith("order 1/")', 5)
    shown = page.evaluate(position)
    check(shown.startswith('order 1/'), 'player.html goes to the next order', shown)
    page.evaluate('document.getElementById("pause").click()')
    settle(page, f'window.playerState() === 2 && {position}.includes("[paused]")', 5)
    shown = page.evaluate(position)
    check(page.evaluate('window.playerState()') == 2 and '[paused]' in shown, 'player.html pauses', shown)
    other = next(n for n in sorted(os.listdir(modules)) if n.lower().endswith('.xm'))
    page.set_file('#file', os.path.join(modules, other))
    info = 'document.getElementById("info").textContent'
    settle(page, f'{info}.includes({json.dumps(other)}) && window.playerState() === 1', 20)
    check(other in page.evaluate(info) and page.evaluate('window.playerState()') == 1,
          f'player.html opens and plays {other} from its file input', page.evaluate(position))


def not_isolated(browser, web, modules):
    """Served without the isolation headers, both pages say why they cannot run (in a tab of
    their own, which the isolated pages never share)."""
    server = Server(web, modules, '--no-isolation')
    page = browser.new_page()
    try:
        for name in ('index.html', 'player.html'):
            page.navigate(f'{server.base}/{name}')
            note = page.wait_for('document.getElementById("note").textContent.includes("shared memory") && '
                                 'document.getElementById("note").textContent', 10, f'{name}\'s note')
            check('cross-origin isolated' in note, f'{name} says it cannot run without isolation', note[:60])
    finally:
        page.close()
        server.close()


def sizes(web):
    total = 0
    for name in ('zephyrine.wasm', 'zephyrine.js', 'zephyrine.worker.js', 'page.js', 'show.js', 'player.js',
                 'sound_worklet.js'):
        total += len(gzip.compress(open(os.path.join(web, name), 'rb').read(), 9))
    check(total < SIZE_LIMIT, 'wasm and scripts under 1.5 MB compressed', f'{total} bytes gzip -9')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--web', required=True)
    parser.add_argument('--native', required=True)
    parser.add_argument('--modules', required=True)
    parser.add_argument('--minute', action='store_true')
    args = parser.parse_args()
    web, native, modules = (os.path.abspath(p) for p in (args.web, args.native, args.modules))
    out = os.path.join(web, 'test')
    os.makedirs(out, exist_ok=True)
    sizes(web)
    server = Server(web, modules)
    browser = cdp.Browser(['--autoplay-policy=user-gesture-required'])
    try:
        page = browser.new_page()
        deterministic(page, server.base, native, web, out)
        live(page, server.base, native, web, out, args.minute)
        resampled(page, server.base, native, web)
        not_isolated(browser, web, modules)
        if os.path.isdir(modules):
            player(page, server.base, modules, out)
        else:
            print(f'skip  player.html: no module corpus at {modules}')
    finally:
        browser.close()
        server.close()
    print(f'{len(failures)} failed' if failures else 'all passed', flush=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
