// sound_worklet.js -- plays the program's sound ring (16-bit stereo frames in shared memory, filled
// by the web sound sink's pump thread) on Web Audio's rendering thread. Without shared memory the
// page posts each chunk the pump wrote into a ring of the worklet's own, and the worklet posts back
// how far it has played.
'use strict';

const RING_FRAMES = 8192;  // WEB_SOUND_RING_FRAMES
const WRITTEN = 0, READ = 1, RATE = 2, UNDERRUNS = 3, COUNTERS = 5;
const REPORT_QUANTA = 4;  // without shared memory, render quanta between two reports of the play position

class ZephyrineSound extends AudioWorkletProcessor {
    constructor() {
        super();
        this.counters = null;
        this.samples = null;
        this.playing = false;   // the first frames have arrived: a short ring from now on is an underrun
        this.position = 0;      // fraction of a ring frame, when the rates differ
        this.record = null;     // the first frames taken, kept for the page
        this.recorded = 0;
        this.messages = false;  // the ring is the worklet's own, filled by the page's messages
        this.quanta = 0;
        this.port.onmessage = e => {
            const d = e.data;
            if (d.frames) {
                this.take(d);
                return;
            }
            this.messages = !!d.messages;
            if (this.messages) {
                this.counters = new Uint32Array(COUNTERS);
                this.samples = new Int16Array(RING_FRAMES * 2);
            } else {
                this.counters = new Uint32Array(d.memory, d.ring, COUNTERS);
                this.samples = new Int16Array(d.memory, d.samples, RING_FRAMES * 2);
            }
            if (d.record > 0)
                this.record = new Int16Array(d.record * 2);
        };
    }

    // A chunk the pump wrote at ring frame at; a sound that starts again starts the ring there.
    take(d) {
        const c = this.counters;
        if (!c[RATE] || !d.rate) {
            c[READ] = d.at;
            c[WRITTEN] = d.at;
        }
        c[RATE] = d.rate;
        const frames = d.frames.length / 2;
        for (let i = 0; i < frames; i++) {
            const slot = ((d.at + i) & (RING_FRAMES - 1)) * 2;
            this.samples[slot] = d.frames[2 * i];
            this.samples[slot + 1] = d.frames[2 * i + 1];
        }
        c[WRITTEN] = (d.at + frames) >>> 0;
    }

    process(inputs, outputs) {
        const out = outputs[0];
        const left = out[0];
        const right = out[1] || out[0];
        const n = left.length;
        if (!this.counters)
            return true;
        const rate = Atomics.load(this.counters, RATE);
        const read = Atomics.load(this.counters, READ);
        let available = (Atomics.load(this.counters, WRITTEN) - read) >>> 0;
        if (!rate || available > RING_FRAMES) {
            this.playing = false;
            return true;
        }
        if (!this.playing && available === 0)
            return true;
        this.playing = true;
        const s = this.samples;
        let taken = 0;
        let short = false;
        if (rate === sampleRate) {
            taken = Math.min(n, available);
            for (let i = 0; i < taken; i++) {
                const slot = ((read + i) & (RING_FRAMES - 1)) * 2;
                left[i] = s[slot] / 32768;
                right[i] = s[slot + 1] / 32768;
            }
            short = taken < n;
        } else {
            // Linear interpolation between ring frames.
            const step = rate / sampleRate;
            let p = this.position;
            for (let i = 0; i < n; i++) {
                const k = Math.floor(p);
                if (k + 1 >= available) {
                    short = true;
                    break;
                }
                const a = ((read + k) & (RING_FRAMES - 1)) * 2;
                const b = ((read + k + 1) & (RING_FRAMES - 1)) * 2;
                const t = p - k;
                left[i] = (s[a] + (s[b] - s[a]) * t) / 32768;
                right[i] = (s[a + 1] + (s[b + 1] - s[a + 1]) * t) / 32768;
                p += step;
            }
            taken = Math.floor(p);
            this.position = p - taken;
        }
        if (this.record && this.recorded < this.record.length) {
            for (let i = 0; i < taken && this.recorded < this.record.length; i++) {
                const slot = ((read + i) & (RING_FRAMES - 1)) * 2;
                this.record[this.recorded++] = s[slot];
                this.record[this.recorded++] = s[slot + 1];
            }
            if (this.recorded >= this.record.length)
                this.port.postMessage({ recorded: this.record });
        }
        Atomics.store(this.counters, READ, (read + taken) >>> 0);
        if (short)
            Atomics.add(this.counters, UNDERRUNS, 1);
        if (this.messages && ++this.quanta % REPORT_QUANTA === 0)
            this.port.postMessage({ read: this.counters[READ], underruns: this.counters[UNDERRUNS] });
        return true;
    }
}

registerProcessor('zephyrine-sound', ZephyrineSound);
