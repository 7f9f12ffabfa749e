#!/usr/bin/env python3
"""The web build in headless Chromium, against the native build's tools.

    web_test.py --web build-web --native build --modules ../shared/modules [--minute]

Checks, each a line of its own: the deterministic frames (index.html?until=STEP) equal
showrender's PNGs pixel for pixel, and their sound equals showrender's; the live show starts on
a click, shows the title picture (equal to a deterministic frame of a nearby step) and
animates, ends on Escape; the sound its worklet received equals modplay --render of
zephyrine.mod; the player page plays a corpus module; the compressed sizes and the first-frame
time are within their limits. The same, where the page is not cross-origin isolated, for the
program without shared memory (in a frame of a page served without the headers; ?threads=0). --minute also plays the live show for a minute and reports steps
per second and sound underruns. Screenshots go to <web>/test/.
"""
import argparse
import base64
import gzip
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

FRAME_STEPS = [0, 120, 300, 1700, 2050]
PLAIN_STEP = 400                   # the deterministic frame checked on a plain host
SIZE_LIMIT = 1.5 * 1024 * 1024     # bytes, the wasm and the scripts gzip-compressed
FIRST_FRAME_DISPLAY_FRAMES = 10    # the first picture within this many display frames of the click
RECORD_SECONDS = 3
SHOW_RATE = 22050
SHOW_VOICES = 8
LIVE_LAG_STEPS = 25                # how far the drawn picture may trail the program's step
MEASURE_SECONDS = 5
PICTURES_PER_SECOND = 45           # of the show's 50 steps a second
SKIPPED_SHARE = 0.02               # presents overwritten before the page drew them, at most
WAIT = 60                          # s, the longest wait for anything (a busy machine is slow)

failures = []


def check(ok, what, detail=''):
    print(('ok    ' if ok else 'FAIL  ') + what + (f'  ({detail})' if detail else ''), flush=True)
    if not ok:
        failures.append(what)


report = check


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
    """serve.py (isolating, or not with --no-isolation), or with plain=True Python's own
    http.server, which sends no headers at all, as a plain static host does."""

    def __init__(self, web, modules, *extra, plain=False, mounts=()):
        if plain:
            self.process = subprocess.Popen(
                [sys.executable, '-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', web],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            line = self.process.stdout.readline()
            self.base = f'http://127.0.0.1:{line.split(" port ")[1].split()[0]}'
            return
        mount_args = [a for prefix, folder in mounts for a in ('--mount', f'{prefix}={folder}')]
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(web, 'serve.py'), '--port', '0', '--dir', web,
             '--mount', f'/corpus={modules}', *mount_args, *extra], stdout=subprocess.PIPE, text=True)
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


def deterministic(page, base, native, web, out, steps=FRAME_STEPS, where='', query=''):
    with tempfile.TemporaryDirectory() as folder:
        run_showrender(native, steps, max(steps), folder)
        show_sound = wav_samples(os.path.join(folder, 'show.wav'))
        music = render_music(native, web, max(steps) // 50 + 2, folder)
        for step in steps:
            page.navigate(f'{base}/index.html?until={step}{query}')
            page.wait_for(f'window.zephyrineRendered && window.zephyrineRendered.step === {step}', WAIT,
                          f'the frame of step {step}')
            pixels = base64.b64decode(page.evaluate('Zephyrine.canvasRgb()'))
            width, height, expected = read_png_rgb(os.path.join(folder, f'frame_{step:05d}.png'))
            differing = sum(1 for i in range(0, len(expected), 3) if pixels[i:i + 3] != expected[i:i + 3])
            check(len(pixels) == len(expected) and differing == 0,
                  f'frame of step {step} equals showrender --at {step}{where}',
                  f'{width}x{height}, {differing} pixels differ')
            if step == max(steps):
                sound = from_base64_int16(page.evaluate('Zephyrine.int16Base64(window.zephyrineRendered.sound)'))
                same, n, _ = compare_sound(sound, music)
                check(n > step * SHOW_RATE // 50 and same == n,
                      f'sound to step {step} equals modplay --render --profile original --mixer standard{where}',
                      f'{same}/{n} samples equal')
                _, _, r = compare_sound(sound, show_sound)
                check(r >= 0.99, f'sound to step {step} correlates with showrender --wav{where}', f'correlation {r:.5f}')
        page.screenshot(os.path.join(out, 'until.png'))


# The program's step and the canvas's picture, taken together.
GRAB = 'JSON.stringify({step: Zephyrine.module._WebShowStep(), rgb: Zephyrine.canvasRgb()})'
START_NOTE = ('typeof Zephyrine === "object" && Zephyrine.state.loadedMs !== null && '
              'document.getElementById("note").textContent.startsWith("Click")')


def matches_deterministic(native, grab):
    """Whether a live picture is the deterministic frame of its step or of one just before (the
    page draws at its display frames, a busy machine some steps behind the program); notes
    which in grab['seen'], or the nearest and by how many pixels it differs."""
    with tempfile.TemporaryDirectory() as folder:
        candidates = [s for s in range(grab['step'], grab['step'] - LIVE_LAG_STEPS - 1, -1) if s >= 0]
        run_showrender(native, candidates, grab['step'], folder)
        live_rgb = base64.b64decode(grab['rgb'])
        differing = {}
        for s in candidates:
            frame = read_png_rgb(os.path.join(folder, f'frame_{s:05d}.png'))[2]
            differing[s] = sum(1 for i in range(0, len(frame), 3) if frame[i:i + 3] != live_rgb[i:i + 3])
            if differing[s] == 0:
                break
    matched = next((s for s, n in differing.items() if n == 0), None)
    nearest = min(differing, key=differing.get)
    grab['seen'] = (f'program at step {grab["step"]}, picture of step {matched}' if matched is not None else
                    f'program at step {grab["step"]}, nearest step {nearest} with {differing[nearest]} pixels differing')
    return matched is not None


MEASURE = ('(w => JSON.stringify([w.Zephyrine.module._WebShowStep(), w.Zephyrine.state.framesDrawn, '
           'w.Zephyrine.state.distinctFrames, w.Zephyrine.state.presentsSkipped, performance.now()]))({})')


def keeps_up(page, where, frame='window'):
    """Over MEASURE_SECONDS of the animated show: the canvas draws every present, and so shows
    (nearly) every step's picture."""
    a = json.loads(page.evaluate(MEASURE.format(frame)))
    time.sleep(MEASURE_SECONDS)
    b = json.loads(page.evaluate(MEASURE.format(frame)))
    seconds = (b[4] - a[4]) / 1000
    steps, drawn, distinct, skipped = ((b[i] - a[i]) / seconds for i in range(4))
    detail = (f'{distinct:.1f} new pictures/s, {steps:.1f} steps/s, {drawn:.1f} presents drawn/s, '
              f'{skipped * seconds:.0f} presents skipped in {seconds:.1f} s')
    print(f'info  {where}: {detail}', flush=True)
    check(skipped <= SKIPPED_SHARE * max(drawn, 1), f'the canvas draws every present ({where})', detail)
    check(distinct >= PICTURES_PER_SECOND, f'the canvas shows {PICTURES_PER_SECOND}+ new pictures a second ({where})',
          detail)


def start_show(page, url):
    page.navigate(url)
    page.wait_for(START_NOTE, WAIT, 'the start note')
    page.click(400, 260)


def live(page, base, native, web, out, minute):
    start_show(page, f'{base}/index.html?record={RECORD_SECONDS}')
    page.wait_for('Zephyrine.state.firstFrameMs', WAIT, 'the first live frame')
    frames, ms = page.evaluate('[Zephyrine.state.displayFramesToFirst, Zephyrine.state.firstFrameMs - Zephyrine.state.startedMs]')
    check(frames <= FIRST_FRAME_DISPLAY_FRAMES, f'the first picture within {FIRST_FRAME_DISPLAY_FRAMES} display frames of the click',
          f'{frames} display frames, {ms:.0f} ms')
    check(page.evaluate('Zephyrine.state.sound') == 'on', 'Web Audio started on the click',
          page.evaluate('Zephyrine.state.sound'))
    isolation = page.evaluate('[Zephyrine.state.isolation, Zephyrine.state.mode].join(", ")')
    check(isolation == 'headers, threads', 'served by serve.py, the page is isolated by its headers and runs on threads',
          isolation)
    check(page.evaluate('document.activeElement.id') == 'stage', 'the stage has the focus once started')
    page.wait_for('Zephyrine.module._WebShowStep() >= 40', WAIT, 'step 40')
    page.screenshot(os.path.join(out, 'live_title.png'))
    grab = json.loads(page.evaluate(GRAB))
    check(matches_deterministic(native, grab), 'the live title picture equals a deterministic frame', grab['seen'])

    page.wait_for('Zephyrine.state.recorded', RECORD_SECONDS + WAIT, 'the recorded sound')
    underruns, late = page.evaluate('[Zephyrine.state.underruns, Zephyrine.state.lateChunks]')
    received = from_base64_int16(page.evaluate('Zephyrine.int16Base64(Zephyrine.state.recorded)'))
    with tempfile.TemporaryDirectory() as folder:
        reference = render_music(native, web, RECORD_SECONDS + 1, folder)
    same, n, r = compare_sound(received, reference)
    check(n > SHOW_RATE and same == n, 'the worklet received modplay --render --profile original --mixer standard of zephyrine.mod',
          f'{same}/{n} samples equal, correlation {r:.5f}, leading silence {first_sound(received) // 2} frames')
    check(underruns == 0 and late == 0, 'no sound chunk missed while the worklet recorded',
          f'{underruns} short quanta, {late} late chunks')

    if minute:
        s0, u0, t0 = page.evaluate('[Zephyrine.module._WebShowStep(), Zephyrine.state.underruns, performance.now()]')
        time.sleep(60)
        s1, u1, t1 = page.evaluate('[Zephyrine.module._WebShowStep(), Zephyrine.state.underruns, performance.now()]')
        seconds = (t1 - t0) / 1000
        print(f'minute: {(s1 - s0) / seconds:.2f} steps per second, {u1 - u0} underruns in {seconds:.1f} s', flush=True)
        check((s1 - s0) / seconds > 49.5, 'the live show holds 50 steps per second')

    # The title gives way to the text pages, which move from frame to frame.
    page.wait_for('Zephyrine.module._WebShowStep() >= 300', WAIT, 'step 300')
    text_page = json.loads(page.evaluate(GRAB))
    time.sleep(0.3)
    later = page.evaluate('Zephyrine.canvasRgb()')
    check(text_page['rgb'] != grab['rgb'] and later != text_page['rgb'], 'the live show animates after its title')
    check(matches_deterministic(native, text_page), 'a live text page picture equals a deterministic frame',
          text_page['seen'])
    page.screenshot(os.path.join(out, 'live_text_page.png'))
    keeps_up(page, 'serve.py')
    hidden_tab(page)

    # The show takes the keys it uses and leaves the others to the page.
    page.evaluate('window.prevented = {}; document.addEventListener("keydown", e => { window.prevented[e.key] = e.defaultPrevented; })')
    for key, code, vk in (('Tab', 'Tab', 9), ('a', 'KeyA', 65)):
        page.call('Input.dispatchKeyEvent', type='rawKeyDown', windowsVirtualKeyCode=vk, key=key, code=code)
        page.call('Input.dispatchKeyEvent', type='keyUp', windowsVirtualKeyCode=vk, key=key, code=code)
    page.evaluate('document.getElementById("stage").focus()')
    # Held as a person holds it: the show looks at the key held at its step.
    page.call('Input.dispatchKeyEvent', type='rawKeyDown', windowsVirtualKeyCode=27, key='Escape', code='Escape')
    time.sleep(0.2)
    page.call('Input.dispatchKeyEvent', type='keyUp', windowsVirtualKeyCode=27, key='Escape', code='Escape')
    ended = page.wait_for('Zephyrine.state.ended !== null && String(Zephyrine.state.ended)', WAIT, 'the end on Escape')
    check(ended == '0', 'Escape ends the show with exit code 0', f'exit code {ended}')
    page.evaluate('document.getElementById("stage").focus()')
    page.call('Input.dispatchKeyEvent', type='rawKeyDown', windowsVirtualKeyCode=32, key=' ', code='Space')
    page.call('Input.dispatchKeyEvent', type='keyUp', windowsVirtualKeyCode=32, key=' ', code='Space')
    prevented = page.evaluate('window.prevented')
    check(prevented == {'Tab': False, 'a': False, 'Escape': True, ' ': False},
          'the show takes Escape while it runs, leaves Tab and other keys to the page, and Space once it ended', json.dumps(prevented))


SYNC = ('JSON.stringify([Zephyrine.module._WebShowStep() / 50 - Zephyrine.soundCounter(Zephyrine.SOUND.READ) / 22050, '
        'Zephyrine.module._WebShowStep(), performance.now()])')


def hidden_tab(page, where=''):
    """While the tab is hidden the show goes on with its music: both advance, and on return the
    picture's step is where it was against the sound."""
    before = json.loads(page.evaluate(SYNC))
    page.evaluate('Object.defineProperty(document, "hidden", {configurable: true, get: () => true}); '
                  'document.dispatchEvent(new Event("visibilitychange"))')
    time.sleep(3)
    page.evaluate('delete document.hidden; document.dispatchEvent(new Event("visibilitychange"))')
    time.sleep(0.5)
    after = json.loads(page.evaluate(SYNC))
    steps = (after[1] - before[1]) / ((after[2] - before[2]) / 1000)
    drift = after[0] - before[0]
    check(abs(drift) < 0.25 and steps > 45, 'the show and its music go on together in a hidden tab' + where,
          f'{steps:.1f} steps/s, picture against sound moved {drift * 1000:+.0f} ms')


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
    start_show(page, f'{base}/index.html?record=2&audiorate={rate}')
    page.wait_for('Zephyrine.state.recorded', WAIT, 'the recorded sound')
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


def plain_host(browser, web, modules, native, out):
    """Served with no headers at all, the pages isolate themselves through their service worker
    and run as they do with the headers."""
    server = Server(web, modules, plain=True)
    page = browser.new_page()
    try:
        deterministic(page, server.base, native, web, out, [PLAIN_STEP], ' on a plain host')
        start_show(page, f'{server.base}/index.html')
        page.wait_for('Zephyrine.module._WebShowStep() >= 300', WAIT, 'step 300 on a plain host')
        isolation = page.evaluate('[Zephyrine.state.isolation, Zephyrine.state.mode].join(", ")')
        check(isolation == 'service worker, threads', 'on a plain host the service worker isolates the page', isolation)
        keeps_up(page, 'plain host')
        # The program on the page's thread there too, asked for.
        start_show(page, f'{server.base}/index.html?threads=0')
        page.wait_for('Zephyrine.module._WebShowStep() >= 300', WAIT, 'step 300 on a plain host, single thread')
        mode = page.evaluate('Zephyrine.state.mode')
        check(mode == 'single thread', 'on a plain host ?threads=0 runs the program on the page\'s thread', mode)
        frames, ms = page.evaluate('[Zephyrine.state.displayFramesToFirst, Zephyrine.state.firstFrameMs - Zephyrine.state.startedMs]')
        check(frames <= FIRST_FRAME_DISPLAY_FRAMES,
              f'the first picture within {FIRST_FRAME_DISPLAY_FRAMES} display frames of the click (single thread)',
              f'{frames} display frames, {ms:.0f} ms')
        keeps_up(page, 'plain host, single thread')
        hidden_tab(page, ' (plain host, single thread)')
        page.evaluate('document.getElementById("stage").focus()')
        page.call('Input.dispatchKeyEvent', type='rawKeyDown', windowsVirtualKeyCode=27, key='Escape', code='Escape')
        time.sleep(0.2)
        page.call('Input.dispatchKeyEvent', type='keyUp', windowsVirtualKeyCode=27, key='Escape', code='Escape')
        ended = page.wait_for('Zephyrine.state.ended !== null && String(Zephyrine.state.ended)', WAIT,
                              'the end on Escape, single thread')
        check(ended == '0', 'Escape ends the show with exit code 0 (plain host, single thread)', f'exit code {ended}')
    finally:
        page.close()
        server.close()


HOST_PAGE = """<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>A page of someone else's</title></head>
<body><h1>Somebody's page</h1><label>Notes <input id="typed"></label>
<div id="here"></div><p>Text after the show.</p>
<script src="/embed.js"></script>
<script>window.embedded = ZephyrineEmbed.mount(document.getElementById('here'),
    { page: 'show', width: '660px', height: '540px', params: { record: %d } });</script>
</body></html>""" % RECORD_SECONDS


def type_into(page, text):
    for ch in text:
        page.call('Input.dispatchKeyEvent', type='keyDown', key=ch, text=ch, windowsVirtualKeyCode=ord(ch.upper()))
        page.call('Input.dispatchKeyEvent', type='keyUp', key=ch, windowsVirtualKeyCode=ord(ch.upper()))


def framed_show(page, base, native, web, where, mode):
    """The show in a frame of another page: it starts on a click, keeps up, and the page's own
    text field still gets the keys typed into it, Escape and Space among them. Without shared
    memory its sound is checked too: the page posts it to the worklet."""
    show = 'document.querySelector("iframe").contentWindow.'
    page.navigate(f'{base}/host/page.html')
    page.wait_for(f'(() => {{ try {{ return {show}document.getElementById("note").textContent.startsWith("Click"); }} '
                  'catch (e) { return false; } })()', WAIT, f'the framed show\'s start note ({where})')
    page.evaluate('document.getElementById("typed").focus()')
    type_into(page, 'ab')
    box = page.evaluate('JSON.stringify(document.querySelector("iframe").getBoundingClientRect())')
    box = json.loads(box)
    page.click(box['x'] + box['width'] / 2, box['y'] + box['height'] / 2)
    page.wait_for(f'{show}Zephyrine.module._WebShowStep() >= 300', WAIT, f'step 300 ({where})')
    running_in = page.evaluate(f'{show}Zephyrine.state.mode')
    check(running_in == mode, f'the show runs on {mode} ({where})', running_in)
    label = page.evaluate(f'{show}document.getElementById("stage").getAttribute("aria-label")')
    check(label and 'Zephyrine' in label and page.evaluate(f'{show}document.getElementById("stage").tabIndex') == 0,
          f'the stage is a focusable element with a label ({where})', label)
    keeps_up(page, where, 'document.querySelector("iframe").contentWindow')
    if mode == 'single thread':
        # !!: the recording itself, returned, would hold up the page's thread, which runs the program.
        page.wait_for(f'!!{show}Zephyrine.state.recorded', WAIT, f'the recorded sound ({where})')
        underruns, late = page.evaluate(f'[{show}Zephyrine.state.underruns, {show}Zephyrine.state.lateChunks]')
        received = from_base64_int16(page.evaluate(f'{show}Zephyrine.int16Base64({show}Zephyrine.state.recorded)'))
        with tempfile.TemporaryDirectory() as folder:
            reference = render_music(native, web, RECORD_SECONDS + 1, folder)
        same, n, r = compare_sound(received, reference)
        check(n > SHOW_RATE and same == n and underruns == 0 and late == 0,
              f'the worklet received modplay --render of zephyrine.mod, no chunk missed ({where})',
              f'{same}/{n} samples equal, correlation {r:.5f}, {underruns} short quanta, {late} leaps of the pump')
    page.evaluate('document.getElementById("typed").focus()')
    page.call('Input.dispatchKeyEvent', type='rawKeyDown', windowsVirtualKeyCode=27, key='Escape', code='Escape')
    page.call('Input.dispatchKeyEvent', type='keyUp', windowsVirtualKeyCode=27, key='Escape', code='Escape')
    type_into(page, 'c d')
    time.sleep(0.5)
    typed = page.evaluate('document.getElementById("typed").value')
    running = page.evaluate(f'{show}Zephyrine.state.ended === null')
    check(typed == 'abc d' and running, f'the page around the show keeps its keys (its text field, Escape; {where})',
          f'typed {typed!r}, show running: {running}')


def embedded(browser, web, modules, native):
    """The show in a frame of an isolated page, on threads."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, 'page.html'), 'w') as f:
            f.write(HOST_PAGE)
        server = Server(web, modules, mounts=[('/host', folder)])
        page = browser.new_page()
        try:
            framed_show(page, server.base, native, web, 'in a frame', 'threads')
        finally:
            page.close()
            server.close()


def without_shared_memory(browser, web, modules, native, out):
    """Served without the isolation headers, in a frame of a page that is not isolated (where no
    service worker may isolate it either), the pages run their program on the page's thread: the
    show as in an isolated page, with its sound; and, asked for with ?threads=0, the deterministic
    frame and the player."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, 'page.html'), 'w') as f:
            f.write(HOST_PAGE)
        server = Server(web, modules, '--no-isolation', mounts=[('/host', folder)])
        page = browser.new_page()
        try:
            framed_show(page, server.base, native, web, 'in a frame of a page without isolation', 'single thread')
            deterministic(page, server.base, native, web, out, [PLAIN_STEP], ' without shared memory', '&threads=0')
            mode = page.evaluate('[Zephyrine.state.isolation, Zephyrine.state.mode].join(", ")')
            check(mode == 'none, single thread', 'index.html?threads=0 runs on the page\'s thread', mode)
            if os.path.isdir(modules):
                player(page, server.base, modules, out, '&threads=0', ' without shared memory')
        finally:
            page.close()
            server.close()


PLAYER_STATE = 'window.playerState && window.playerState()'
HEARD = 'JSON.stringify(window.playerHeard)'


def player(page, base, modules, out, query='', where=''):
    def check(ok, what, detail=''):
        report(ok, what + where, detail)
    names = sorted(n for n in os.listdir(modules) if n.lower().endswith(('.mod', '.s3m', '.xm', '.it')))
    name = next(n for n in names if n.lower().endswith('.it'))
    other = next(n for n in names if n.lower().endswith('.xm'))
    page.navigate(f'{base}/player.html?url=/corpus/{name}&record=1{query}')
    page.wait_for('Zephyrine.state.loadedMs !== null', WAIT, 'the player')
    page.click(400, 40)
    page.wait_for(f'{PLAYER_STATE} === 1', WAIT, 'the module playing')
    info = page.evaluate('document.getElementById("info").textContent')
    check(name in info and 'channels' in info.lower(), f'player.html shows the facts of {name}', info.split('\n')[0])
    names_shown = page.evaluate('document.getElementById("names").children.length')
    check(names_shown > 0, 'player.html lists the instruments', f'{names_shown} names')
    page.wait_for('Zephyrine.state.recorded', WAIT, 'the player\'s sound')
    received = from_base64_int16(page.evaluate('Zephyrine.int16Base64(Zephyrine.state.recorded)'))
    loud = sum(1 for v in received if abs(v) > 64)
    check(loud > len(received) // 20, f'player.html plays {name}', f'{loud} of {len(received)} samples above 64')
    shown = page.evaluate('document.getElementById("time").textContent')
    duration = page.evaluate('Number(document.getElementById("seek").max)')
    check(duration > 1000 and '/' in shown and not shown.endswith('0:00'), 'player.html shows the song time and its duration',
          f'{shown}, {duration} ms')

    # The pattern view follows the rows it plays.
    rows = 'JSON.stringify([window.playerHeard.row, document.getElementById("pattern").toDataURL().length])'
    a = json.loads(page.evaluate(rows))
    time.sleep(0.6)
    b = json.loads(page.evaluate(rows))
    check(a[0] != b[0] and a[1] > 2000, 'the pattern view scrolls with the playing row', f'rows {a[0]} then {b[0]}')
    page.screenshot(os.path.join(out, 'player-single-thread.png' if query else 'player.png'))

    # Seeks: by time (the seek bar) and by order.
    target = duration // 2
    seeks = page.evaluate('Atomics.load(Zephyrine.module.HEAP32, (Zephyrine.module._WebPlayerStatusOf() >> 2) + 2)')
    page.evaluate(f's = document.getElementById("seek"); s.value = {target}; s.dispatchEvent(new Event("change"))')
    settle(page, f'Math.abs(window.playerHeard.ms - {target}) < 3000', WAIT)
    heard = json.loads(page.evaluate(HEARD))
    check(abs(heard['ms'] - target) < 3000, 'the seek bar moves the song to the time chosen',
          f'asked {target} ms, heard {heard["ms"]:.0f} ms at order {heard["order"]}')
    page.evaluate('o = document.getElementById("order"); o.value = 1; o.dispatchEvent(new Event("change"))')
    settle(page, 'window.playerHeard.order === 1', WAIT)
    heard = json.loads(page.evaluate(HEARD))
    check(heard['order'] == 1, 'the order list moves the song to the order chosen', f'order {heard["order"]}, {heard["ms"]:.0f} ms')
    position = 'document.getElementById("position").textContent'
    page.evaluate('document.getElementById("next").click()')
    settle(page, f'{position}.startsWith("order 2/")', WAIT)
    check(page.evaluate(position).startswith('order 2/'), 'player.html goes to the next order', page.evaluate(position))

    # A second module, chosen in the file input; the keys still work with the input focused.
    page.set_file('#file', os.path.join(modules, other))
    info = 'document.getElementById("info").textContent'
    settle(page, f'{info}.includes({json.dumps(other)}) && {PLAYER_STATE} === 1', WAIT)
    check(other in page.evaluate(info) and page.evaluate(PLAYER_STATE) == 1,
          f'player.html opens and plays {other} from its file input', page.evaluate(position))
    page.evaluate('document.getElementById("file").focus()')
    page.call('Input.dispatchKeyEvent', type='keyDown', key=' ', code='Space', text=' ', windowsVirtualKeyCode=32)
    page.call('Input.dispatchKeyEvent', type='keyUp', key=' ', code='Space', windowsVirtualKeyCode=32)
    settle(page, f'{PLAYER_STATE} === 2 && {position}.includes("[paused]")', WAIT)
    check(page.evaluate(PLAYER_STATE) == 2, 'Space pauses with the file input focused', page.evaluate(position))
    playlist = page.evaluate('document.getElementById("playlist").children.length')
    check(playlist == 2, 'the playlist holds both modules', f'{playlist} entries')

    # The end of a song moves on to the next of the playlist.
    page.evaluate('document.getElementById("playlist").children[0].click()')
    # The seek bar's length is the new module's once the page has looked at it.
    duration_ms = 'Atomics.load(Zephyrine.module.HEAP32, (Zephyrine.module._WebPlayerStatusOf() >> 2) + 4)'
    settle(page, f'{info}.includes({json.dumps(name)}) && {PLAYER_STATE} === 1 && '
                 f'Number(document.getElementById("seek").max) === {duration_ms}', WAIT)
    end = page.evaluate('Number(document.getElementById("seek").max)') - 1500
    page.evaluate(f's = document.getElementById("seek"); s.value = {end}; s.dispatchEvent(new Event("change"))')
    settle(page, f'{info}.includes({json.dumps(other)}) && {PLAYER_STATE} === 1', WAIT)
    check(other in page.evaluate(info), 'at the end of a song the playlist plays the next', page.evaluate(position))


def player_refusals(page, base, modules, folder):
    """Files it cannot play get a sentence naming them and the reason."""
    def four_channel_mod(n):
        return n.lower().endswith('.mod') and open(os.path.join(modules, n), 'rb').read(1084)[1080:] == b'M.K.'
    source = next(n for n in sorted(os.listdir(modules)) if four_channel_mod(n))
    data = open(os.path.join(modules, source), 'rb').read()
    patterns = max(data[952:952 + 128]) + 1
    cases = [('cut_short.mod', data[:1084 + patterns * 64 * 4 * 4], 'only silence'),  # header and patterns, no samples
             ('not_a_module.mod', b'This is a letter, not music.\n' * 40, 'not a module')]
    for name, body, words in cases:
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(body)
        page.navigate(f'{base}/player.html?url=/scratch/{name}')
        note = 'document.getElementById("note").textContent'
        settle(page, f'{PLAYER_STATE} === 3 && !{note}.startsWith("Loading")', WAIT)
        note = page.evaluate(note)
        check(page.evaluate(PLAYER_STATE) == 3 and name in note and words in note, f'player.html refuses {name} and says why', note)


def sizes(web):
    """A visitor loads the scripts and one of the two programs: each set compressed under the limit."""
    scripts = ('page.js', 'show.js', 'player.js', 'sound_worklet.js', 'isolation_worker.js', 'embed.js')
    programs = {'threads': ('zephyrine.wasm', 'zephyrine.js', 'zephyrine.worker.js'),
                'single thread': ('zephyrine-st.wasm', 'zephyrine-st.js')}
    size = {}
    for name in scripts + programs['threads'] + programs['single thread']:
        size[name] = len(gzip.compress(open(os.path.join(web, name), 'rb').read(), 9))
        print(f'info  {name}: {size[name]} bytes gzip -9', flush=True)
    for mode, files in programs.items():
        total = sum(size[name] for name in scripts + files)
        check(total < SIZE_LIMIT, f'wasm and scripts under 1.5 MB compressed ({mode})', f'{total} bytes gzip -9')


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
    scratch = tempfile.mkdtemp(prefix='zephyrine-web-test-')
    server = Server(web, modules, mounts=[('/scratch', scratch)])
    browser = cdp.Browser(['--autoplay-policy=user-gesture-required'])
    try:
        page = browser.new_page()
        deterministic(page, server.base, native, web, out, FRAME_STEPS + [PLAIN_STEP])
        live(page, server.base, native, web, out, args.minute)
        resampled(page, server.base, native, web)
        plain_host(browser, web, modules, native, out)
        without_shared_memory(browser, web, modules, native, out)
        embedded(browser, web, modules, native)
        if os.path.isdir(modules):
            player(page, server.base, modules, out)
            player_refusals(page, server.base, modules, scratch)
        else:
            print(f'skip  player.html: no module corpus at {modules}')
    finally:
        browser.close()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f'{len(failures)} failed' if failures else 'all passed', flush=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
