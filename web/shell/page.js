// page.js -- what both pages share: loading the program, the canvas, the page's events and the
// sound. The program runs on a worker and shares its memory with this page; WebPageLayout gives
// the addresses of the blocks both sides use (src/platform/web_page.h).
'use strict';

const Zephyrine = (() => {
    const EVENT = {
        KEY_DOWN: 1, KEY_UP: 2, MOUSE_MOVE: 3, BUTTON_DOWN: 4, BUTTON_UP: 5, WHEEL: 6,
        ACTIVATE: 7, LOAD: 20, PAUSE: 21, ORDER: 22,
    };
    const RING_SLOTS = 256;
    const EVENT_WORDS = 4;
    const LAYOUT = {
        WINDOW_EVENTS: 0, COMMANDS: 1, PICTURE_SERIAL: 2, PICTURE_PIXELS: 3, PICTURE_WIDTH: 4,
        PICTURE_HEIGHT: 5, DISPLAY_FRAMES: 6, SOUND_RING: 7,
    };
    const SOUND = { WRITTEN: 0, READ: 1, RATE: 2, UNDERRUNS: 3 };

    // What the page's own script and the tests read.
    const state = {
        loadedMs: null,       // the program ready, ms since navigation
        firstFrameMs: null,   // the first picture drawn
        framesDrawn: 0,
        sound: null,          // 'on', 'off: reason' once tried
        soundRate: 0,         // the audio context's rate
        recorded: null,       // the worklet's first frames, 16-bit stereo
        ended: null,          // the program's exit code once it ended
        message: null,        // the last message box
    };

    let module = null;
    let layout = null;

    // Why this browser cannot run the pages, or null.
    function missingFeature() {
        if (typeof WebAssembly !== 'object')
            return 'This browser does not run WebAssembly.';
        if (typeof SharedArrayBuffer !== 'function' || !self.crossOriginIsolated)
            return 'This page needs shared memory between threads (SharedArrayBuffer), which the browser ' +
                   'grants only to pages served cross-origin isolated: serve it with serve.py, or use a ' +
                   'browser that supports it.';
        return null;
    }

    // Loads zephyrine.js; resolves once the program can be started.
    function load(hooks) {
        return new Promise((resolve, reject) => {
            const fail = what => reject(new Error(what));
            window.Module = {
                noInitialRun: true,
                print: hooks.print || (line => console.log(line)),
                printErr: line => console.warn(line),
                onRuntimeInitialized() {
                    module = window.Module;
                    const at = module._WebPageLayout() >> 2;
                    layout = Array.from(module.HEAP32.subarray(at, at + 8));
                    state.loadedMs = performance.now();
                    resolve(module);
                },
                onAbort: what => { if (hooks.onAbort) hooks.onAbort(String(what)); fail(String(what)); },
                onExit: code => { state.ended = code; if (hooks.onExit) hooks.onExit(code); },
                zephyrineMessage: (caption, text) => {
                    state.message = caption + ': ' + text;
                    if (hooks.onMessage) hooks.onMessage(caption, text);
                },
                zephyrineCursor: shown => { if (hooks.onCursor) hooks.onCursor(shown !== 0); },
                zephyrineRendered: (step, address, bytes) => { if (hooks.onRendered) hooks.onRendered(step, address, bytes); },
            };
            const script = document.createElement('script');
            script.src = 'zephyrine.js';
            script.onerror = () => fail('zephyrine.js could not be loaded');
            document.body.appendChild(script);
        });
    }

    // Appends one entry to a ring the program reads; false when the ring is full.
    function post(ring, words) {
        const heap = module.HEAP32;
        const base = layout[ring] >> 2;
        const head = Atomics.load(heap, base);
        const tail = Atomics.load(heap, base + 1);
        if (head - tail >= RING_SLOTS)
            return false;
        const slot = base + 2 + (head & (RING_SLOTS - 1)) * EVENT_WORDS;
        for (let i = 0; i < EVENT_WORDS; i++)
            heap[slot + i] = words[i] | 0;
        Atomics.store(heap, base, head + 1);
        Atomics.notify(heap, base);
        return true;
    }

    // The canvas shows the program's pictures; 5-6-5 pixels widened as the library's own
    // pixel table does (the low bits zero), so a frame equals showrender's PNG of it.
    const widen = new Uint32Array(65536);
    for (let p = 0; p < 65536; p++)
        widen[p] = 0xFF000000 | ((p << 19) & 0xF80000) | ((p << 5) & 0xFC00) | ((p >> 8) & 0xF8);

    let canvas = null;
    let context = null;
    let image = null;
    let lastSerial = 0;

    function drawPicture() {
        const heap = module.HEAP32;
        const serial = Atomics.load(heap, layout[LAYOUT.PICTURE_SERIAL] >> 2);
        if (serial === lastSerial || (serial & 1))
            return false;
        const address = Atomics.load(heap, layout[LAYOUT.PICTURE_PIXELS] >> 2);
        const width = Atomics.load(heap, layout[LAYOUT.PICTURE_WIDTH] >> 2);
        const height = Atomics.load(heap, layout[LAYOUT.PICTURE_HEIGHT] >> 2);
        if (width <= 0 || height <= 0)
            return false;
        if (!image || image.width !== width || image.height !== height) {
            canvas.width = width;
            canvas.height = height;
            image = context.createImageData(width, height);
        }
        const out = new Uint32Array(image.data.buffer);
        const pixels = module.HEAPU16.subarray(address >> 1, (address >> 1) + width * height);
        for (let i = 0; i < out.length; i++)
            out[i] = widen[pixels[i]];
        // A picture written over while it was copied waits for the next display frame.
        if (Atomics.load(heap, layout[LAYOUT.PICTURE_SERIAL] >> 2) !== serial)
            return false;
        context.putImageData(image, 0, 0);
        lastSerial = serial;
        state.framesDrawn++;
        if (state.firstFrameMs === null)
            state.firstFrameMs = performance.now();
        return true;
    }

    function display(target) {
        canvas = target;
        context = canvas.getContext('2d', { alpha: false });
        const frame = () => {
            const heap = module.HEAP32;
            const counter = layout[LAYOUT.DISPLAY_FRAMES] >> 2;
            Atomics.add(heap, counter, 1);
            Atomics.notify(heap, counter);
            drawPicture();
            requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
    }

    // The canvas's keys, pointer and wheel become the program's window events.
    function forwardInput(target) {
        // The character a key down types: printable ones, and the four control keys the
        // system also reports as characters.
        const CONTROL_CHARACTERS = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
        const character = e => e.key.length === 1 ? e.key.charCodeAt(0) : CONTROL_CHARACTERS[e.key] || 0;
        const keyWords = (kind, e) => [kind, e.keyCode, kind === EVENT.KEY_DOWN ? character(e) : 0, 0];
        window.addEventListener('keydown', e => {
            if (e.ctrlKey || e.metaKey)
                return;  // the browser's own shortcuts
            post(LAYOUT.WINDOW_EVENTS, keyWords(EVENT.KEY_DOWN, e));
            e.preventDefault();
        });
        window.addEventListener('keyup', e => post(LAYOUT.WINDOW_EVENTS, keyWords(EVENT.KEY_UP, e)));
        const at = e => {
            const r = target.getBoundingClientRect();
            return [Math.floor((e.clientX - r.left) * target.width / r.width),
                    Math.floor((e.clientY - r.top) * target.height / r.height)];
        };
        target.addEventListener('mousemove', e => post(LAYOUT.WINDOW_EVENTS, [EVENT.MOUSE_MOVE, ...at(e), 0]));
        target.addEventListener('mousedown', e => post(LAYOUT.WINDOW_EVENTS, [EVENT.BUTTON_DOWN, e.button, ...at(e)]));
        target.addEventListener('mouseup', e => post(LAYOUT.WINDOW_EVENTS, [EVENT.BUTTON_UP, e.button, ...at(e)]));
        target.addEventListener('contextmenu', e => e.preventDefault());
        target.addEventListener('wheel', e => {
            post(LAYOUT.WINDOW_EVENTS, [EVENT.WHEEL, e.deltaY < 0 ? 1 : -1, 0, 0]);
            e.preventDefault();
        }, { passive: false });
        document.addEventListener('visibilitychange', () =>
            post(LAYOUT.WINDOW_EVENTS, [EVENT.ACTIVATE, document.hidden ? 0 : 1, 0, 0]));
    }

    // Starts Web Audio at rate (Hz) with the worklet playing the program's sound ring; must run
    // inside a click or key handler. recordFrames: how many first frames the worklet keeps.
    async function startSound(rate, recordFrames) {
        let audio;
        try {
            audio = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
        } catch (e) {
            audio = new AudioContext({ latencyHint: 'interactive' });  // the worklet resamples
        }
        try {
            await audio.audioWorklet.addModule('sound_worklet.js');
            const node = new AudioWorkletNode(audio, 'zephyrine-sound',
                                              { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
            node.port.onmessage = e => {
                if (e.data.recorded)
                    state.recorded = e.data.recorded;
            };
            node.port.postMessage({ memory: module.HEAPU8.buffer, ring: layout[LAYOUT.SOUND_RING], record: recordFrames || 0 });
            node.connect(audio.destination);
            await audio.resume();
            state.sound = 'on';
            state.soundRate = audio.sampleRate;
        } catch (e) {
            state.sound = 'off: ' + e.message;
        }
        return audio;
    }

    function soundCounter(field) {
        return module ? Atomics.load(module.HEAPU32, (layout[LAYOUT.SOUND_RING] >> 2) + field) : 0;
    }

    // The canvas's pixels as RGB bytes, base64 (for the tests).
    function canvasRgb() {
        const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 4)
            text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
        return btoa(text);
    }

    function int16Base64(samples) {
        const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }

    return {
        EVENT, LAYOUT, SOUND, state, missingFeature, load, post, display, drawPicture, forwardInput,
        startSound, soundCounter, canvasRgb, int16Base64,
        get module() { return module; },
    };
})();
