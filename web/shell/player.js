// player.js -- player.html: modules opened, dropped or named by ?url= make a playlist; the one
// playing is written to the program's file system as "/module" and loaded there. The program
// publishes its state (web/web_player.h), which this page shows as it is heard: the song time,
// the pattern with the playing row, the channels' levels.
// player.html?url=URL (more than one for a playlist; ?module= as well) loads modules from the
// same site; &record=SECONDS keeps the first sound.
'use strict';

(async () => {
    const $ = id => document.getElementById(id);
    const note = $('note');
    const say = (text, isError) => { note.textContent = text; note.className = isError ? 'error' : ''; };

    await Zephyrine.isolate();
    const missing = Zephyrine.missingFeature();
    if (missing) {
        Zephyrine.explainMissing(note, missing);
        return;
    }
    const params = new URLSearchParams(location.search);
    const RATE = 48000;  // PLAYER_RATE of web_player.cpp
    const recordFrames = Math.round(Number(params.get('record') || 0) * RATE);
    const STATE = { EMPTY: 0, PLAYING: 1, PAUSED: 2, FAILED: 3, STOPPED: 4, ENDED: 5 };
    // Word offsets of WebPlayerStatus (web_player.h).
    const F = {
        STATE: 0, LOADS: 1, SEEKS: 2, ENDS: 3, DURATION: 4, PLAYED: 5, SONG_LENGTH: 6, CHANNELS: 7, FORMAT: 8,
        MOMENT_COUNT: 9, ORDER_MS: 10,
    };
    const MOMENTS_AT = F.ORDER_MS + 256;
    const MOMENT_WORDS = 5 + 16;
    const CHUNK_MS = 256 / RATE * 1000;  // what one moment covers (the pump's chunk)
    // WebPlayerPattern (web_player.h): the cells of the pattern asked for.
    const P = { WANTED: 0, PATTERN: 1, FILLS: 2, ROWS: 3, CHANNELS: 4, FOR_LOAD: 5, CELLS_BYTE: 24, CELL_CHARS: 14 };
    const MOMENTS = 64;
    const CHANNELS = 64;

    // The program prints a module's facts, its instruments' names and its message between marker lines.
    let collecting = null;
    let lines = [];
    const print = line => {
        const begin = /^--(info|names|message)-begin$/.exec(line);
        const end = /^--(info|names|message)-end$/.exec(line);
        if (begin) {
            collecting = begin[1];
            lines = [];
        } else if (end && collecting) {
            if (collecting === 'info') {
                $('info').textContent = lines.join('\n');
                failure = lines.length === 1 ? lines[0] : null;
            } else if (collecting === 'names') {
                showNames(lines);
            } else {
                showMessage(lines.join('\n'));
            }
            collecting = null;
        } else if (collecting) {
            lines.push(line);
        } else {
            console.log(line);
        }
    };
    let failure = null;

    let module;
    try {
        module = await Zephyrine.load({ print, onAbort: what => say('The player failed: ' + what, true) });
    } catch (e) {
        say('The player could not be loaded: ' + e.message, true);
        return;
    }
    module.callMain(['--player']);
    Zephyrine.prepareSound(RATE, recordFrames);

    const status = module._WebPlayerStatusOf() >> 2;
    // The word the player's loop waits on for commands (the head of the command ring).
    const commandsHead = module.HEAP32[(module._WebPageLayout() >> 2) + Zephyrine.LAYOUT.COMMANDS] >> 2;
    const patternBlock = module._WebPlayerPatternOf();
    const field = i => Atomics.load(module.HEAP32, status + i);
    window.playerState = () => field(F.STATE);

    // Sound starts at the visitor's first click or key, as browsers require.
    let soundOn = false;
    const startSound = () => {
        if (soundOn)
            return;
        soundOn = true;
        Zephyrine.resumeSound().then(() => {
            if (Zephyrine.state.sound !== 'on')
                say('No sound: ' + Zephyrine.state.sound.slice(5), true);
            else if (note.textContent.startsWith('Click'))
                say('');
            setVolume();
        });
    };
    window.addEventListener('pointerdown', startSound);
    window.addEventListener('keydown', startSound);

    const command = (kind, a, b) => {
        Zephyrine.post(Zephyrine.LAYOUT.COMMANDS, [kind, a || 0, b || 0, 0]);
        wake();
    };
    const E = Zephyrine.EVENT;

    // ---- The playlist ----
    const playlist = [];  // { name, bytes } or { name, url }
    let current = -1;
    let loadsAsked = 0;

    function showPlaylist() {
        const list = $('playlist');
        list.replaceChildren(...playlist.map((entry, i) => {
            const item = document.createElement('li');
            item.textContent = entry.name;
            item.className = i === current ? 'current' : '';
            item.onclick = () => play(i);
            return item;
        }));
        $('previousTrack').disabled = current <= 0;
        $('nextTrack').disabled = current < 0 || current >= playlist.length - 1;
    }

    async function play(index) {
        if (index < 0 || index >= playlist.length)
            return;
        current = index;
        showPlaylist();
        const entry = playlist[index];
        let bytes = entry.bytes;
        if (!bytes) {
            try {
                const response = await fetch(entry.url);
                if (!response.ok)
                    throw new Error(response.status + ' ' + response.statusText);
                bytes = new Uint8Array(await response.arrayBuffer());
            } catch (e) {
                say(entry.url + ' could not be fetched: ' + e.message, true);
                return;
            }
        }
        if (bytes.length === 0) {
            say(entry.name + ' is empty.', true);
            return;
        }
        module.FS.writeFile('/module', bytes);
        module.FS.writeFile('/module-name', entry.name);
        loadsAsked = field(F.LOADS) + 1;
        $('info').textContent = '';
        showMessage('');
        say('Loading ' + entry.name + '…');
        command(E.LOAD);
        command(E.REPEAT, Number($('repeat').value));
        document.title = entry.name + ' — Zephyrine module player';
    }

    function add(entries, playFirst) {
        const first = playlist.length;
        playlist.push(...entries);
        showPlaylist();
        if (playFirst && entries.length)
            play(first);
    }

    const fromFiles = files => Promise.all(Array.from(files).map(file =>
        file.arrayBuffer().then(b => ({ name: file.name, bytes: new Uint8Array(b) }))));

    $('file').addEventListener('change', e => {
        startSound();
        fromFiles(e.target.files).then(entries => add(entries, true));
        // The page's shortcuts work again at once.
        e.target.blur();
    });
    const drop = $('drop');
    document.addEventListener('dragover', e => { e.preventDefault(); drop.classList.add('over'); });
    document.addEventListener('dragleave', () => drop.classList.remove('over'));
    document.addEventListener('drop', e => {
        e.preventDefault();
        drop.classList.remove('over');
        startSound();
        fromFiles(e.dataTransfer.files).then(entries => add(entries, true));
    });

    // ---- The song's message and names ----
    // The IT song message, or the names where the other formats' users keep their notes.
    let names = [];
    function showMessage(text) {
        $('message').textContent = text.trimEnd();
        // Formats without a message of their own give their names, already listed.
        $('messageBox').hidden = !text.trim() || text.trim() === names.join('\n').trim();
    }

    function showNames(list) {
        names = list;
        $('names').replaceChildren(...list.map(name => {
            const item = document.createElement('li');
            item.textContent = name || '\u00a0';
            return item;
        }));
    }

    // ---- The controls ----
    const time = ms => {
        const s = Math.max(0, Math.floor(ms / 1000));
        return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
    };
    const playing = () => [STATE.PLAYING, STATE.PAUSED, STATE.STOPPED, STATE.ENDED].includes(field(F.STATE));

    function togglePlay() {
        const state = field(F.STATE);
        if (state === STATE.ENDED)
            command(E.SEEK, 0);
        else if (state === STATE.PLAYING)
            command(E.PAUSE, 1);
        else if (state === STATE.PAUSED || state === STATE.STOPPED)
            command(E.PAUSE, 0);
    }
    const seekBy = ms => command(E.SEEK, Math.max(0, heard.ms + ms));
    const orderBy = step => command(E.ORDER, step, 1);
    $('play').onclick = togglePlay;
    $('stop').onclick = () => command(E.STOP);
    $('previous').onclick = () => orderBy(-1);
    $('next').onclick = () => orderBy(1);
    $('previousTrack').onclick = () => play(current - 1);
    $('nextTrack').onclick = () => play(current + 1);
    $('repeat').onchange = e => { command(E.REPEAT, Number(e.target.value)); e.target.blur(); };
    $('order').onchange = e => { command(E.ORDER, Number(e.target.value), 0); e.target.blur(); };
    const seek = $('seek');
    let dragging = false;
    seek.addEventListener('input', () => { dragging = true; $('time').textContent = time(Number(seek.value)) + ' / ' + time(field(F.DURATION)); });
    seek.addEventListener('change', () => { dragging = false; command(E.SEEK, Number(seek.value)); });
    const volume = $('volume');
    const saved = localStorage.getItem('zephyrine-volume');
    if (saved !== null)
        volume.value = saved;
    function setVolume() {
        const v = Number(volume.value) / 100;
        if (Zephyrine.gain)
            Zephyrine.gain.gain.value = v * v;
        localStorage.setItem('zephyrine-volume', volume.value);
    }
    volume.addEventListener('input', setVolume);
    setVolume();

    // Shortcuts, wherever the focus is but in a text field; a range or list keeps its own arrows.
    window.addEventListener('keydown', e => {
        const t = e.target;
        if (e.ctrlKey || e.metaKey || e.altKey || t.isContentEditable || t.tagName === 'TEXTAREA' ||
            (t.tagName === 'INPUT' && !['file', 'button', 'range'].includes(t.type)))
            return;
        const ownArrows = (t.tagName === 'INPUT' && t.type === 'range') || t.tagName === 'SELECT';
        let done = true;
        if (e.key === ' ' && t.tagName !== 'BUTTON')
            togglePlay();
        else if (e.key === 's')
            command(E.STOP);
        else if (e.key === 'n')
            orderBy(1);
        else if (e.key === 'p')
            orderBy(-1);
        else if (e.key === 'PageDown')
            play(current + 1);
        else if (e.key === 'PageUp')
            play(current - 1);
        else if (e.key === 'r') {
            const r = $('repeat');
            r.selectedIndex = (r.selectedIndex + 1) % r.options.length;
            r.onchange({ target: r });
        } else if (ownArrows)
            done = false;
        else if (e.key === 'ArrowLeft')
            seekBy(-5000);
        else if (e.key === 'ArrowRight')
            seekBy(5000);
        else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
            volume.value = Number(volume.value) + (e.key === 'ArrowUp' ? 5 : -5);
            setVolume();
        } else
            done = false;
        if (done)
            e.preventDefault();
    });

    // ---- What is heard: the latest chunk whose sound the worklet has taken, and when the
    // next row begins to be heard (the chunks mixed ahead of the worklet tell) ----
    const heard = { loads: -1, ms: 0, order: -1, pattern: -1, row: -1, levels: new Uint8Array(CHANNELS), nextRowMs: null };
    window.playerHeard = heard;
    function follow() {
        const heap = module.HEAP32;
        const count = field(F.MOMENT_COUNT);
        const read = Zephyrine.soundCounter(Zephyrine.SOUND.READ);
        const base = status + MOMENTS_AT;
        const momentAt = k => base + ((count - k) & (MOMENTS - 1)) * MOMENT_WORDS;
        if (heard.loads !== field(F.LOADS)) {
            // A new module: nothing of it heard yet.
            Object.assign(heard, { loads: field(F.LOADS), ms: 0, order: 0, pattern: -1, row: 0 });
            heard.levels.fill(0);
        }
        heard.nextRowMs = null;
        for (let k = 1; k <= Math.min(count, MOMENTS); k++) {
            const at = momentAt(k);
            const ms = Atomics.load(heap, at);
            const sound = heap[at + 1] >>> 0;
            if (ms < 0 || ((read - sound) | 0) < 0)
                continue;
            const state = field(F.STATE);
            const after = state === STATE.PLAYING ? Math.min(CHUNK_MS, ((read - sound) | 0) * 1000 / RATE) : 0;
            heard.ms = ms + after;
            heard.order = heap[at + 2];
            heard.pattern = heap[at + 3];
            heard.row = heap[at + 4];
            heard.levels.set(module.HEAPU8.subarray((at + 5) * 4, (at + 5) * 4 + CHANNELS));
            for (let j = k - 1; j >= 1; j--) {
                const ahead = momentAt(j);
                if (heap[ahead + 4] !== heard.row || heap[ahead + 3] !== heard.pattern || heap[ahead + 2] !== heard.order) {
                    heard.nextRowMs = Math.max(0, ((heap[ahead + 1] - read) | 0) * 1000 / RATE);
                    break;
                }
            }
            return;
        }
    }

    // ---- The pattern view: the pattern drawn once into a canvas off the page (the sheet), the
    // view a copy of the window of it around the heard row, made again only when the row changes ----
    const view = $('pattern');
    const viewContext = view.getContext('2d', { alpha: false });
    const sheetCanvas = document.createElement('canvas');
    const sheetContext = sheetCanvas.getContext('2d', { alpha: false });
    const LINE = 16;
    const ROW_LABEL = 4;  // characters
    const CELL_CHARS = 15;  // "C-4 01 v64 A0F "
    const FONT = '13px monospace';
    const WINDOW_ROWS = 21;  // the view's height in rows; the playing one in the middle
    const ABOVE = Math.floor(WINDOW_ROWS / 2);  // rows shown above the playing one
    sheetContext.font = FONT;
    const CHAR = Math.ceil(sheetContext.measureText('0').width);

    // The cells' text as trackers show it ("C-5 01 v64 A06"), its four fields coloured, with
    // blank rows above and below so that every row's window is a plain copy of the sheet.
    const FIELDS = [[0, 3, '#eee'], [4, 6, '#8cf'], [7, 10, '#8f8'], [11, 14, '#fc8']];
    function drawSheet(pattern) {
        const heap = module.HEAP32;
        const block = patternBlock >> 2;
        const rows = heap[block + P.ROWS];
        const channels = heap[block + P.CHANNELS];
        const cells = module.HEAPU8.subarray(patternBlock + P.CELLS_BYTE, patternBlock + P.CELLS_BYTE + rows * channels * P.CELL_CHARS);
        const width = (ROW_LABEL + channels * CELL_CHARS) * CHAR;
        sheetCanvas.width = width;
        sheetCanvas.height = (Math.max(1, rows) + WINDOW_ROWS - 1) * LINE;
        if (view.width !== width) {
            view.width = width;
            meters.width = width;
            metersWhole = true;
            $('window').style.width = width + 'px';  // the box scrolls sideways over many channels
        }
        const c = sheetContext;
        c.fillStyle = '#0a0a0a';
        c.fillRect(0, 0, sheetCanvas.width, sheetCanvas.height);
        c.font = FONT;
        c.textBaseline = 'top';
        for (let r = 0; r < rows; r++) {
            const top = (r + ABOVE) * LINE;
            if (r % 4 === 0) {
                c.fillStyle = '#151515';
                c.fillRect(0, top, width, LINE);
            }
            c.fillStyle = '#777';
            c.fillText(String(r).padStart(3, '0'), 2, top + 2);
            for (let ch = 0; ch < channels; ch++) {
                const at = (r * channels + ch) * P.CELL_CHARS;
                const x0 = (ROW_LABEL + ch * CELL_CHARS) * CHAR;
                for (const [from, to, colour] of FIELDS) {
                    const text = String.fromCharCode(...cells.subarray(at + from, at + to));
                    c.fillStyle = /^[.\s]*$/.test(text) ? '#444' : colour;
                    c.fillText(text, x0 + from * CHAR, top + 2);
                }
            }
        }
        return { pattern, rows };
    }

    // The view moves at most this often: a fast song's rows go by two or three at a time rather
    // than each costing the browser a frame of its own (in headless Chromium about 0.4 % of a
    // core per frame a second, whatever the size of the change).
    const VIEW_MIN_MS = 200;
    let sheet = null;  // { pattern, rows, loads }
    let shownRow = -1;
    let viewAt = -Infinity;
    const viewDueIn = now => Math.max(0, viewAt + VIEW_MIN_MS - now);
    function drawPattern(now) {
        const heap = module.HEAP32;
        const block = patternBlock >> 2;
        const loads = field(F.LOADS);
        if (heard.pattern < 0)
            return false;
        if (!sheet || sheet.pattern !== heard.pattern || sheet.loads !== loads) {
            // Asked of the program, which fills the cells in within its next look.
            if (Atomics.exchange(heap, block + P.WANTED, heard.pattern) !== heard.pattern)
                Atomics.notify(heap, commandsHead);  // the player's loop fills it in at once
            if (Atomics.load(heap, block + P.PATTERN) !== heard.pattern || heap[block + P.FOR_LOAD] !== loads)
                return false;
            sheet = drawSheet(heard.pattern);
            sheet.loads = loads;
            shownRow = -1;
        }
        if (heard.row === shownRow || viewDueIn(now) > 0)
            return false;
        shownRow = heard.row;
        viewAt = now;
        const row = Math.min(Math.max(heard.row, 0), Math.max(0, sheet.rows - 1));
        viewContext.drawImage(sheetCanvas, 0, row * LINE, view.width, view.height, 0, 0, view.width, view.height);
        return true;
    }

    // ---- The channel levels: one bar each, falling off gently, drawn only while they move,
    // with the row changes when they come often enough (every frame the page changes costs the
    // browser a frame's work, however little changed), else on their own ----
    const METERS_MIN_MS = 190;  // at most about 5 times a second, with the view
    const METERS_MAX_MS = 250;  // at least 4 times a second while they move
    const meters = $('meters');
    const metersContext = meters.getContext('2d', { alpha: false });
    const shown = new Float32Array(CHANNELS);
    let metersAt = -Infinity;
    let metersMoving = true;
    let metersWhole = true;  // the canvas was cleared (resized with the pattern): every bar again
    const metersDueIn = now => metersMoving ? Math.max(0, metersAt + METERS_MAX_MS - now) : Infinity;
    // With the view when it moves, else only once they are overdue: a look that finds the row
    // not yet changed does not spend a frame on the meters alone.
    function drawMeters(now, withView) {
        if (!metersMoving || now - metersAt < (withView ? METERS_MIN_MS : METERS_MAX_MS))
            return;
        metersAt = now;
        const channels = field(F.CHANNELS);
        const paused = field(F.STATE) !== STATE.PLAYING;
        const w = CELL_CHARS * CHAR;
        if (metersWhole) {
            metersContext.fillStyle = '#0a0a0a';
            metersContext.fillRect(0, 0, meters.width, meters.height);
        }
        let moving = false;
        for (let c = 0; c < channels; c++) {
            const target = paused ? 0 : heard.levels[c] / 255;
            const v = target > shown[c] ? target : Math.max(target, shown[c] - 0.15);
            const before = Math.round(shown[c] * (meters.height - 4));
            const h = Math.round(v * (meters.height - 4));
            shown[c] = v;
            if (v > 0)
                moving = true;
            if (h === before && !metersWhole)
                continue;
            // Only this bar's column is drawn again.
            const x = (ROW_LABEL + c * CELL_CHARS) * CHAR;
            metersContext.fillStyle = '#0a0a0a';
            metersContext.fillRect(x, 0, w - 2 * CHAR, meters.height);
            metersContext.fillStyle = v > 0.9 ? '#f86' : '#4a8';
            metersContext.fillRect(x, meters.height - 2 - h, w - 2 * CHAR, h);
        }
        metersMoving = moving || !paused;
        metersWhole = false;
    }

    // ---- At each look: what changed, only ----
    let shownTime = '', shownState = -1, shownOrders = -1, shownPosition = '';
    function update() {
        const state = field(F.STATE);
        const loaded = playing();
        if (loadsAsked && field(F.LOADS) >= loadsAsked) {
            loadsAsked = 0;
            if (state === STATE.FAILED)
                say(failure || 'This file could not be played.', true);
            else
                say(Zephyrine.state.sound === 'on' ? '' : 'Click anywhere to hear it.');
        }
        if (state !== shownState) {
            shownState = state;
            metersMoving = true;
            for (const id of ['play', 'stop', 'seek', 'order', 'previous', 'next'])
                $(id).disabled = !loaded;
            $('play').textContent = state === STATE.PLAYING ? 'Pause' : 'Play';
            if (state === STATE.ENDED && current + 1 < playlist.length)
                play(current + 1);
            else if (state === STATE.ENDED)
                say('The end.');
        }
        if (!loaded) {
            if (shownPosition !== 'none')
                $('position').textContent = 'no module';
            shownPosition = 'none';
            return;
        }
        follow();
        // A hidden page only follows the song (to move on at its end); it draws on its return.
        if (document.hidden)
            return;
        const duration = field(F.DURATION);
        if (shownOrders !== field(F.LOADS) + '/' + field(F.SONG_LENGTH)) {
            shownOrders = field(F.LOADS) + '/' + field(F.SONG_LENGTH);
            const order = $('order');
            const entries = [];
            for (let i = 0; i < field(F.SONG_LENGTH); i++) {
                const ms = module.HEAP32[status + F.ORDER_MS + i];
                const option = document.createElement('option');
                option.value = i;
                option.textContent = i + (ms >= 0 ? ' · ' + time(ms) : '');
                entries.push(option);
            }
            order.replaceChildren(...entries);
        }
        if (Number(seek.max) !== Math.max(0, duration))
            seek.max = Math.max(0, duration);
        const text = time(heard.ms) + ' / ' + (duration >= 0 ? time(duration) : '∞');
        if (text !== shownTime && !dragging) {
            shownTime = text;
            $('time').textContent = text;
            seek.value = heard.ms;
        }
        // The row is the pattern view's: the text changes with the order only.
        const position = `order ${heard.order}/${field(F.SONG_LENGTH)}  pattern ${heard.pattern}` + (state === STATE.PAUSED ? '  [paused]' : state === STATE.STOPPED ? '  [stopped]' : '');
        if (position !== shownPosition) {
            shownPosition = position;
            $('position').textContent = position;
            const order = $('order');
            if (document.activeElement !== order && Number(order.value) !== heard.order && heard.order >= 0)
                order.value = heard.order;
        }
        const now = performance.now();
        drawMeters(now, drawPattern(now));
    }

    // ---- When to look: when the heard row changes, or when the meters are due and no row comes
    // first; the song time goes with them. Not at every display frame, and not at all while
    // nothing can change. ----
    const MIN_LOOK_MS = 8;
    const PLAYING_LOOK_MS = 250;   // the longest wait between two looks while playing
    const SETTLING_LOOK_MS = 100;  // after a command or a load, until the program has answered
    const SETTLING_MS = 2000;
    const HIDDEN_LOOK_MS = 1000;   // hidden: only the song's end matters
    let timer = null;
    let settlingUntil = 0;
    function look() {
        timer = null;
        update();
        if (timer !== null)
            return;  // the look woke the page itself (the next module of the playlist)
        const now = performance.now();
        let wait;
        if (document.hidden)
            wait = field(F.STATE) === STATE.PLAYING || loadsAsked ? HIDDEN_LOOK_MS : null;
        else if (field(F.STATE) === STATE.PLAYING) {
            const rowIn = heard.row !== shownRow ? viewDueIn(now)
                : heard.nextRowMs !== null ? Math.max(heard.nextRowMs, viewDueIn(now)) : PLAYING_LOOK_MS;
            wait = Math.min(rowIn, metersDueIn(now), PLAYING_LOOK_MS);
            if (!sheet || sheet.pattern !== heard.pattern)
                wait = Math.min(wait, 30);  // the cells asked for come within the program's next look
        } else if (loadsAsked || now < settlingUntil || metersMoving)
            wait = Math.min(SETTLING_LOOK_MS, metersDueIn(now));
        else
            wait = null;  // paused, stopped or empty: a command or a visit wakes the page
        if (wait !== null)
            timer = setTimeout(look, Math.max(MIN_LOOK_MS, wait));
    }
    // A command, a load, the page shown again: look now, and keep looking a while.
    function wake() {
        settlingUntil = performance.now() + SETTLING_MS;
        if (timer !== null)
            clearTimeout(timer);
        timer = setTimeout(look, 0);
    }
    document.addEventListener('visibilitychange', wake);
    wake();
    say('Open or drop modules.');

    const urls = [...params.getAll('url'), ...params.getAll('module')];
    add(urls.map(url => ({ name: decodeURIComponent(url.split('/').pop()), url })), true);
})();
