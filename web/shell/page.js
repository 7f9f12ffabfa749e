// page.js -- what both pages share: loading the program, the canvas, the page's events and the
// sound. On a cross-origin isolated page the program runs on a worker and shares its memory with
// this page (zephyrine.js); on any other page it runs on this page's thread, taking turns with it
// at its waits (zephyrine-st.js). Either way WebPageLayout gives the addresses of the blocks both
// sides use (src/platform/web/web_page.h), and the page reads and writes them alike; only the
// worklet, which cannot see memory that is not shared, gets the sound by messages then.
'use strict';

const Zephyrine = (() => {
    const EVENT = {
        KEY_DOWN: 1, KEY_UP: 2, MOUSE_MOVE: 3, BUTTON_DOWN: 4, BUTTON_UP: 5, WHEEL: 6,
        ACTIVATE: 7, LOAD: 20, PAUSE: 21, ORDER: 22, SEEK: 23, STOP: 24, REPEAT: 25, GAIN: 26,
    };
    const RING_SLOTS = 256;
    const EVENT_WORDS = 4;
    const LAYOUT = {
        WINDOW_EVENTS: 0, COMMANDS: 1, PICTURE_SERIAL: 2, PICTURE_SLOTS: 3, PICTURE_PUBLISHED: 4,
        PICTURE_READING: 5, PICTURE_TAKEN: 6, SOUND_RING: 7, PAGE_HIDDEN: 8, SHOW_STARTED: 9,
    };
    const LAYOUT_ENTRIES = 10;
    const SOUND = { WRITTEN: 0, READ: 1, RATE: 2, UNDERRUNS: 3, LATE: 4 };
    const SOUND_HEADER_BYTES = 20;  // the five counters before the samples
    const PICTURE_SLOT_WORDS = 3;   // pixels' address, width, height

    // What the page's own script and the tests read.
    const state = {
        isolation: null,      // 'headers' (the server sends them), 'service worker' (added by
                              // isolation_worker.js on a plain host), 'none', or null before the check
        mode: null,           // 'threads' (shared memory, the program on workers) or 'single thread'
                              // (the program on the page's thread), once loaded
        loadedMs: null,       // the program ready, ms since navigation
        startedMs: null,      // the visitor's click or key
        firstFrameMs: null,   // the first picture drawn
        displayFramesToFirst: null,  // display frames from the start to the first picture
        framesDrawn: 0,       // presents copied to the canvas
        distinctFrames: 0,    // of them, pictures unlike the one before
        presentsSkipped: 0,   // presents published but overwritten before the page copied them
        sound: null,          // 'on', 'off: reason' once tried
        soundRate: 0,         // the audio context's rate
        recorded: null,       // the worklet's first frames, 16-bit stereo
        ended: null,          // the program's exit code once it ended
        message: null,        // the last message box
        get underruns() { return soundCounter(SOUND.UNDERRUNS); },  // quanta played short
        get lateChunks() { return soundCounter(SOUND.LATE); },      // the pump's leaps, and chunks of old sound
    };

    let module = null;
    let layout = null;

    // ?threads=0 asks for the program on the page's thread even where shared memory is there.
    const threadsWanted = new URLSearchParams(location.search).get('threads') !== '0';

    // Shared memory between threads, which the browser grants only to a cross-origin isolated page.
    function sharedMemory() {
        return threadsWanted && typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated;
    }

    // Why this browser cannot run the pages, or null.
    function missingFeature() {
        if (typeof WebAssembly !== 'object')
            return 'This browser does not run WebAssembly.';
        return null;
    }

    // Says on element why the page cannot run; in a frame, with a link to the page in a tab of
    // its own, where it can isolate itself.
    function explainMissing(element, text) {
        element.textContent = text + ' ';
        element.className = 'error';
        if (window.top !== window) {
            const link = document.createElement('a');
            link.href = location.href;
            link.target = '_blank';
            link.rel = 'noopener';
            link.textContent = 'Open it in a tab of its own.';
            element.appendChild(link);
        }
    }

    // On a host that does not send the isolation headers, isolation_worker.js adds them: the
    // first visit registers it and loads the page again through it. Resolves once the page is
    // isolated or cannot be; a page being reloaded never resolves.
    function isolate() {
        if (self.crossOriginIsolated) {
            state.isolation = navigator.serviceWorker && navigator.serviceWorker.controller ? 'service worker' : 'headers';
            return Promise.resolve(true);
        }
        state.isolation = 'none';
        const tried = 'zephyrine-isolation-tried';
        if (!threadsWanted || !window.isSecureContext || !navigator.serviceWorker || window.top !== window ||
            sessionStorage.getItem(tried))
            return Promise.resolve(false);
        sessionStorage.setItem(tried, '1');
        return navigator.serviceWorker.register('isolation_worker.js').then(registration => {
            const reload = () => { location.reload(); return new Promise(() => {}); };
            if (navigator.serviceWorker.controller)
                return reload();
            const worker = registration.installing || registration.waiting || registration.active;
            return new Promise(resolve => {
                if (worker.state === 'activated')
                    resolve();
                worker.addEventListener('statechange', () => { if (worker.state === 'activated') resolve(); });
            }).then(reload);
        }, () => false);
    }

    // Loads zephyrine.js; resolves once the program can be started.
    function load(hooks) {
        sessionStorage.removeItem('zephyrine-isolation-tried');
        state.mode = sharedMemory() ? 'threads' : 'single thread';
        return new Promise((resolve, reject) => {
            const fail = what => reject(new Error(what));
            window.Module = {
                noInitialRun: true,
                print: hooks.print || (line => console.log(line)),
                printErr: line => console.warn(line),
                onRuntimeInitialized() {
                    module = window.Module;
                    const at = module._WebPageLayout() >> 2;
                    layout = Array.from(module.HEAP32.subarray(at, at + LAYOUT_ENTRIES));
                    state.loadedMs = performance.now();
                    document.addEventListener('visibilitychange', showHidden);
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
                zephyrineSound: handOver,
            };
            const script = document.createElement('script');
            script.src = state.mode === 'threads' ? 'zephyrine.js' : 'zephyrine-st.js';
            script.onerror = () => fail('zephyrine.js could not be loaded');
            document.body.appendChild(script);
        });
    }

    function word(entry) {
        return layout[entry] >> 2;
    }

    function store(entry, value) {
        Atomics.store(module.HEAP32, word(entry), value);
        Atomics.notify(module.HEAP32, word(entry));
    }

    // A hidden tab draws nothing: the show then paces itself and goes on with its music, so the
    // two are in step when the tab is shown again.
    function showHidden() {
        store(LAYOUT.PAGE_HIDDEN, document.hidden ? 1 : 0);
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
    let lastHash = 0;
    let displayFrames = 0;

    // Copies the latest published picture, if newer than the one shown. The slot is marked as
    // being read first, so the program writes its next picture into another one.
    function drawPicture() {
        const heap = module.HEAP32;
        const serial = Atomics.load(heap, word(LAYOUT.PICTURE_SERIAL));
        if (serial === lastSerial)
            return false;
        let slot;
        do {
            slot = Atomics.load(heap, word(LAYOUT.PICTURE_PUBLISHED));
            Atomics.store(heap, word(LAYOUT.PICTURE_READING), slot);
        } while (Atomics.load(heap, word(LAYOUT.PICTURE_PUBLISHED)) !== slot);
        const at = word(LAYOUT.PICTURE_SLOTS) + slot * PICTURE_SLOT_WORDS;
        const address = Atomics.load(heap, at);
        const width = Atomics.load(heap, at + 1);
        const height = Atomics.load(heap, at + 2);
        if (slot >= 0 && width > 0 && height > 0) {
            if (!image || image.width !== width || image.height !== height) {
                canvas.width = width;
                canvas.height = height;
                image = context.createImageData(width, height);
                if (fit)
                    fit();
            }
            const out = new Uint32Array(image.data.buffer);
            const pixels = module.HEAPU16.subarray(address >> 1, (address >> 1) + width * height);
            let hash = 0;
            for (let i = 0; i < out.length; i++) {
                const p = pixels[i];
                out[i] = widen[p];
                hash = (Math.imul(hash, 31) + p) | 0;
            }
            Atomics.store(heap, word(LAYOUT.PICTURE_READING), -1);
            context.putImageData(image, 0, 0);
            state.framesDrawn++;
            if (hash !== lastHash || state.distinctFrames === 0)
                state.distinctFrames++;
            lastHash = hash;
            if (lastSerial && serial - lastSerial > 1)
                state.presentsSkipped += serial - lastSerial - 1;
            if (state.firstFrameMs === null && state.startedMs !== null) {
                state.firstFrameMs = performance.now();
                state.displayFramesToFirst = displayFrames;
            }
        } else {
            Atomics.store(heap, word(LAYOUT.PICTURE_READING), -1);
        }
        lastSerial = serial;
        store(LAYOUT.PICTURE_TAKEN, serial);
        return true;
    }

    let fit = null;

    // The picture in whole-number steps of its size when the stage is larger (crisp pixels,
    // the rest black), smoothly scaled down when it is smaller.
    function fitCanvas(stage) {
        fit = () => {
            const ratio = window.devicePixelRatio || 1;
            const room = stage.getBoundingClientRect();
            const scale = Math.min(room.width * ratio / canvas.width, room.height * ratio / canvas.height);
            const step = scale >= 1 ? Math.floor(scale) : scale;
            canvas.style.width = (canvas.width * step / ratio) + 'px';
            canvas.style.height = (canvas.height * step / ratio) + 'px';
            canvas.style.imageRendering = scale >= 1 ? 'pixelated' : 'auto';
            state.scale = step;
        };
        new ResizeObserver(fit).observe(stage);
        window.addEventListener('resize', fit);
        fit();
    }

    function display(target, stage) {
        canvas = target;
        context = canvas.getContext('2d', { alpha: false });
        if (stage)
            fitCanvas(stage);
        showHidden();
        const frame = () => {
            if (state.startedMs !== null)
                displayFrames++;
            drawPicture();
            if (state.ended === null || displayFrames < 2)
                requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
    }

    // Lets the show's window open (WebOpenWindow waits for this).
    function start() {
        state.startedMs = performance.now();
        displayFrames = 0;
        store(LAYOUT.SHOW_STARTED, 1);
    }

    // The stage's keys, pointer and wheel become the program's window events, only while the
    // stage has the focus; the page keeps every other key. takes: the keys the program uses,
    // which the browser then does not act on. Returns a function that lets them all go.
    function forwardInput(stage, target, takes) {
        const controller = new AbortController();
        const options = { signal: controller.signal };
        // The character a key down types: printable ones, and the four control keys the
        // system also reports as characters.
        const CONTROL_CHARACTERS = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
        const character = e => e.key.length === 1 ? e.key.charCodeAt(0) : CONTROL_CHARACTERS[e.key] || 0;
        const keyWords = (kind, e) => [kind, e.keyCode, kind === EVENT.KEY_DOWN ? character(e) : 0, 0];
        stage.addEventListener('keydown', e => {
            if (e.ctrlKey || e.metaKey || e.altKey || !takes.has(e.key))
                return;
            post(LAYOUT.WINDOW_EVENTS, keyWords(EVENT.KEY_DOWN, e));
            e.preventDefault();
        }, options);
        stage.addEventListener('keyup', e => {
            if (takes.has(e.key))
                post(LAYOUT.WINDOW_EVENTS, keyWords(EVENT.KEY_UP, e));
        }, options);
        const at = e => {
            const r = target.getBoundingClientRect();
            return [Math.floor((e.clientX - r.left) * target.width / r.width),
                    Math.floor((e.clientY - r.top) * target.height / r.height)];
        };
        target.addEventListener('mousemove', e => post(LAYOUT.WINDOW_EVENTS, [EVENT.MOUSE_MOVE, ...at(e), 0]), options);
        target.addEventListener('mousedown', e => post(LAYOUT.WINDOW_EVENTS, [EVENT.BUTTON_DOWN, e.button, ...at(e)]), options);
        target.addEventListener('mouseup', e => post(LAYOUT.WINDOW_EVENTS, [EVENT.BUTTON_UP, e.button, ...at(e)]), options);
        target.addEventListener('contextmenu', e => e.preventDefault(), options);
        target.addEventListener('wheel', e => {
            post(LAYOUT.WINDOW_EVENTS, [EVENT.WHEEL, e.deltaY < 0 ? 1 : -1, 0, 0]);
            e.preventDefault();
        }, { passive: false, signal: controller.signal });
        return () => controller.abort();
    }

    // Without shared memory: the frames the pump has just written to the ring, at ring frame at,
    // go to the worklet by message (rate 0: the sound stopped).
    let worklet = null;
    let waiting = [];  // what came before the worklet was ready
    const RING_FRAMES = 8192;  // WEB_SOUND_RING_FRAMES
    function handOver(samples, at, frames, rate) {
        const chunk = new Int16Array(frames * 2);
        const heap = module.HEAP16;
        const base = samples >> 1;
        for (let done = 0; done < frames;) {
            const slot = (at + done) & (RING_FRAMES - 1);
            const run = Math.min(frames - done, RING_FRAMES - slot);
            chunk.set(heap.subarray(base + slot * 2, base + (slot + run) * 2), done * 2);
            done += run;
        }
        if (worklet)
            worklet.port.postMessage({ at, rate, frames: chunk }, [chunk.buffer]);
        else
            waiting.push({ at, rate, frames: chunk });
    }

    // Without shared memory the worklet tells how far it has played; the pump reads it from the ring.
    function soundPlayed(read, underruns) {
        const at = layout[LAYOUT.SOUND_RING] >> 2;
        Atomics.store(module.HEAPU32, at + SOUND.READ, read);
        Atomics.store(module.HEAPU32, at + SOUND.UNDERRUNS, underruns);
    }

    // Web Audio with the worklet playing the program's sound ring, made before the visitor's
    // gesture (suspended until then, so the worklet is ready when the show starts); resumed by
    // resumeSound inside a click or key handler. recordFrames: how many first frames the
    // worklet keeps.
    let audio = null;
    let gain = null;  // the page's volume
    let soundReady = null;
    function prepareSound(rate, recordFrames) {
        try {
            audio = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
        } catch (e) {
            audio = new AudioContext({ latencyHint: 'interactive' });  // the worklet resamples
        }
        soundReady = audio.audioWorklet.addModule('sound_worklet.js').then(() => {
            const node = new AudioWorkletNode(audio, 'zephyrine-sound',
                                              { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
            node.port.onmessage = e => {
                if (e.data.recorded)
                    state.recorded = e.data.recorded;
                if (e.data.read !== undefined)
                    soundPlayed(e.data.read, e.data.underruns);
            };
            if (state.mode === 'threads') {
                node.port.postMessage({ memory: module.HEAPU8.buffer, ring: layout[LAYOUT.SOUND_RING],
                                        samples: layout[LAYOUT.SOUND_RING] + SOUND_HEADER_BYTES, record: recordFrames || 0 });
            } else {
                node.port.postMessage({ messages: true, record: recordFrames || 0 });
                for (const message of waiting)
                    node.port.postMessage(message, [message.frames.buffer]);
                waiting = null;
                worklet = node;
            }
            gain = audio.createGain();
            node.connect(gain).connect(audio.destination);
            return node;
        });
        return soundReady;
    }

    async function resumeSound() {
        try {
            const resumed = audio.resume();
            await soundReady;
            await resumed;
            state.sound = 'on';
            state.soundRate = audio.sampleRate;
        } catch (e) {
            state.sound = 'off: ' + e.message;
        }
        return audio;
    }

    function startSound(rate, recordFrames) {
        if (!audio)
            prepareSound(rate, recordFrames);
        return resumeSound();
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
        EVENT, LAYOUT, SOUND, state, missingFeature, explainMissing, isolate, load, post, display, drawPicture, start,
        forwardInput, prepareSound, resumeSound, startSound, soundCounter, canvasRgb, int16Base64,
        get module() { return module; },
        get audio() { return audio; },
        get gain() { return gain; },
    };
})();

// For a page around this one (the same site) and the tests: the lexical name is not a property.
window.Zephyrine = Zephyrine;
