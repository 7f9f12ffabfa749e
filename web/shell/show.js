// show.js -- index.html: the show, started by a click or a key on its stage (browsers start sound
// only then); index.html?until=STEP shows the frame of that step on the headless clock instead.
'use strict';

const SHOW_RATE = 22050;  // Hz, the show's mixing rate
// The keys the show reads; every other key stays the page's (Tab, the browser's own keys).
const SHOW_KEYS = new Set([' ', 'Escape', 'Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);

(async () => {
    const note = document.getElementById('note');
    const overlay = document.getElementById('overlay');
    const status = document.getElementById('status');
    const screen = document.getElementById('screen');
    const stage = document.getElementById('stage');
    const say = (text, isError) => {
        note.textContent = text;
        note.className = isError ? 'error' : '';
        overlay.classList.remove('hidden');
    };
    document.getElementById('fullscreen').onclick = () => {
        stage.requestFullscreen().catch(() => {});
        stage.focus();
    };

    await Zephyrine.isolate();
    const missing = Zephyrine.missingFeature();
    if (missing) {
        Zephyrine.explainMissing(note, missing);
        overlay.classList.remove('hidden');
        return;
    }
    const params = new URLSearchParams(location.search);
    const untilText = params.get('until');
    const until = untilText === null ? null : Number(untilText);
    if (until !== null && !(Number.isInteger(until) && until >= 0)) {
        say('?until= wants a step number (0 or more).', true);
        return;
    }

    let release = () => {};
    let module;
    try {
        module = await Zephyrine.load({
            onExit: code => {
                if (until !== null)
                    return;
                // The page has its keys back, and its window if the show filled the screen.
                release();
                if (document.fullscreenElement)
                    document.exitFullscreen().catch(() => {});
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

    Zephyrine.display(screen, stage);
    if (until !== null) {
        overlay.classList.add('hidden');
        status.textContent = 'Rendering step ' + until + '…';
        module.callMain(['--until', String(until)]);
        return;
    }

    // Everything that can be made before the visitor's gesture is: the sound's worklet, and the
    // program up to its window, which opens on the click.
    // ?record=SECONDS keeps the first sound the worklet takes; ?audiorate=HZ asks Web Audio for
    // another rate than the show's, as a browser that refuses 22050 Hz would give.
    const recordSeconds = Number(params.get('record') || 0);
    const audioRate = Number(params.get('audiorate') || SHOW_RATE);
    Zephyrine.prepareSound(audioRate, Math.round(recordSeconds * SHOW_RATE));
    module.callMain([]);
    say('Click or press a key to start the show. Space moves on from the current part, Escape ends the show.');
    let started = false;
    const start = e => {
        if (started || (e.type === 'keydown' && (e.ctrlKey || e.metaKey || e.altKey || e.key === 'Tab')))
            return;
        started = true;
        e.preventDefault();
        overlay.classList.add('hidden');
        status.textContent = 'Zephyrine';
        stage.focus();
        release = Zephyrine.forwardInput(stage, screen, SHOW_KEYS);
        Zephyrine.start();
        Zephyrine.resumeSound().then(() => {
            if (Zephyrine.state.sound !== 'on')
                status.textContent = 'Zephyrine (no sound: ' + Zephyrine.state.sound.slice(5) + ')';
        });
    };
    overlay.addEventListener('click', start);
    stage.addEventListener('keydown', start);
    if (window.top === window)
        stage.focus();
})();
