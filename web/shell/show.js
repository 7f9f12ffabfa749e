// show.js -- index.html: the show, started by a click or a key (browsers start sound only then);
// index.html?until=STEP shows the frame of that step on the headless clock instead.
'use strict';

const SHOW_RATE = 22050;  // Hz, the show's mixing rate

(async () => {
    const note = document.getElementById('note');
    const overlay = document.getElementById('overlay');
    const status = document.getElementById('status');
    const screen = document.getElementById('screen');
    const say = (text, isError) => {
        note.textContent = text;
        note.className = isError ? 'error' : '';
        overlay.classList.remove('hidden');
    };
    document.getElementById('fullscreen').onclick = () => document.getElementById('stage').requestFullscreen().catch(() => {});

    const missing = Zephyrine.missingFeature();
    if (missing) {
        say(missing, true);
        return;
    }
    const params = new URLSearchParams(location.search);
    const untilText = params.get('until');
    const until = untilText === null ? null : Number(untilText);
    if (until !== null && !(Number.isInteger(until) && until >= 0)) {
        say('?until= wants a step number (0 or more).', true);
        return;
    }

    let module;
    try {
        module = await Zephyrine.load({
            onExit: code => {
                if (until !== null)
                    return;
                status.textContent = code === 0 ? 'The show has ended.' : 'The show stopped (exit code ' + code + ').';
                // A fatal error's own message stays on screen above the ending.
                const message = Zephyrine.state.message ? Zephyrine.state.message + '. ' : '';
                say(message + status.textContent + ' Reload the page to see it again.', code !== 0);
            },
            onAbort: what => say('The show failed: ' + what, true),
            onMessage: (caption, text) => say(caption + ': ' + text, true),
            onCursor: shown => { screen.style.cursor = shown ? 'default' : 'none'; },
            onRendered: (step, address, bytes) => {
                Zephyrine.drawPicture();
                window.zephyrineRendered = {
                    step,
                    sound: module.HEAP16.slice(address >> 1, (address + bytes) >> 1),
                };
                status.textContent = 'Step ' + step + ' on the headless clock.';
            },
        });
    } catch (e) {
        say('The show could not be loaded: ' + e.message, true);
        return;
    }
    // The music; without it the show plays silently, as the program does.
    try {
        const response = await fetch('zephyrine.mod');
        if (response.ok)
            module.FS.writeFile('/zephyrine.mod', new Uint8Array(await response.arrayBuffer()));
    } catch (e) {
        console.warn('zephyrine.mod: ' + e.message);
    }

    Zephyrine.display(screen);
    if (until !== null) {
        overlay.classList.add('hidden');
        status.textContent = 'Rendering step ' + until + '…';
        module.callMain(['--until', String(until)]);
        return;
    }

    say('Click or press a key to start the show. Space moves on from the current part, Escape ends the show.');
    let started = false;
    const start = async e => {
        if (started)
            return;
        started = true;
        if (e)
            e.preventDefault();
        overlay.classList.add('hidden');
        status.textContent = 'Zephyrine';
        // ?record=SECONDS keeps the first sound the worklet takes; ?audiorate=HZ asks Web Audio for
        // another rate than the show's, as a browser that refuses 22050 Hz would give.
        const recordSeconds = Number(params.get('record') || 0);
        const audioRate = Number(params.get('audiorate') || SHOW_RATE);
        await Zephyrine.startSound(audioRate, Math.round(recordSeconds * SHOW_RATE));
        if (Zephyrine.state.sound !== 'on')
            status.textContent = 'Zephyrine (no sound: ' + Zephyrine.state.sound.slice(5) + ')';
        Zephyrine.forwardInput(screen);
        Zephyrine.state.startedMs = performance.now();
        module.callMain([]);
    };
    overlay.addEventListener('click', start);
    window.addEventListener('keydown', start, { once: true });
})();
