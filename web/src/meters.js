// The four level meters (input left and right, output left and right) with
// their peak holds, and the two peak read-outs that remember the loudest peak
// until clicked. They move only with the meter frames the editor sends.
import { clamp, level } from './field/field-math.js';

export const meterChannels = 4;
const levelRelease = 0.25;
const holdRelease = 0.6;
const holdMs = 1000;
const redrawMs = 40;

export function meterDb(value) {
    return 20 * Math.log10(Math.max(0.000001, value));
}

// Share of the meter's height, over its −60 … 0 dB scale.
export function meterHeight(value) {
    return clamp((meterDb(value) + 60) / 60, 0, 1);
}

export function peakReadout(maxPeak) {
    return {
        text: maxPeak < 0.00001 ? '−∞' : meterDb(maxPeak).toFixed(1),
        clipped: maxPeak >= 1,
    };
}

export class MeterState {
    constructor() {
        this.levels = new Float64Array(meterChannels);
        this.holds = new Float64Array(meterChannels);
        this.deadlines = new Float64Array(meterChannels);
        this.maxPeaks = new Float64Array(2);
    }

    // nowMs: the page clock when the frame is taken in.
    ingest(frame, nowMs) {
        const d = level(frame.duration);
        const peaks = Array.isArray(frame.peaks) ? frame.peaks : [];
        const levelFall = Math.exp(-d / levelRelease);
        const holdFall = Math.exp(-d / holdRelease);
        for (let r = 0; r < meterChannels; r += 1) {
            const p = level(peaks[r]);
            this.levels[r] = Math.max(p, this.levels[r] * levelFall);
            if (p >= this.holds[r]) {
                this.holds[r] = p;
                this.deadlines[r] = nowMs + holdMs;
            } else if (nowMs > this.deadlines[r]) {
                this.holds[r] *= holdFall;
            }
            const pair = r >> 1;
            this.maxPeaks[pair] = Math.max(this.maxPeaks[pair], p);
        }
    }

    clearPeak(pair) {
        this.maxPeaks[pair] = 0;
    }
}

// The meters in the page: `ingestMeterFrame` takes a frame and redraws,
// `ingestQuietly` takes one without (a whole event's frames are drawn once,
// after the last), `drawMeters` writes the state into the markup (only what
// changed).
export function createMeters(doc, { clock = () => performance.now(), win = doc.defaultView } = {}) {
    const state = new MeterState();
    const fills = [];
    const lines = [];
    const meters = [];
    for (let n = 0; n < meterChannels; n += 1) {
        fills.push(doc.getElementById(`meter-${n}`));
        lines.push(doc.getElementById(`peak-${n}`));
        meters.push(fills[n].parentElement);
    }
    const readouts = [doc.getElementById('input-peak'), doc.getElementById('output-peak')];
    // The last value written to each slot: four per meter, two per read-out.
    const written = new Array(meterChannels * 4 + readouts.length * 2).fill(undefined);
    let lastDraw = -Infinity;

    // Style and attribute writes cost a style pass even when nothing changed.
    const changed = (slot, value) => {
        if (written[slot] === value) return false;
        written[slot] = value;
        return true;
    };

    function drawMeters() {
        lastDraw = clock();
        for (let n = 0; n < meterChannels; n += 1) {
            const slot = n * 4;
            const height = meterHeight(state.levels[n]);
            const top = ((1 - height) * 100).toFixed(1);
            if (changed(slot, top)) fills[n].style.clipPath = `inset(${top}% 0 0 0)`;
            const db = clamp(meterDb(state.levels[n]), -60, 0).toFixed(1);
            if (changed(slot + 1, db)) meters[n].setAttribute('aria-valuenow', db);
            const hold = state.holds[n];
            const holdHeight = meterHeight(hold);
            const drop = ((1 - holdHeight) * 100).toFixed(1);
            // Down by the share of the bar above the hold, less the line's own
            // 2 px in proportion, so that it sits on the bar's floor at −60 dB.
            if (changed(slot + 2, drop)) lines[n].style.transform = `translateY(calc(${drop}% - ${(drop / 50).toFixed(3)}px))`;
            const shown = hold > 0.001;
            if (changed(slot + 3, shown)) lines[n].style.opacity = shown ? '1' : '';
        }
        readouts.forEach((button, pair) => {
            const slot = meterChannels * 4 + pair * 2;
            const { text, clipped } = peakReadout(state.maxPeaks[pair]);
            if (changed(slot, text)) button.textContent = text;
            if (changed(slot + 1, clipped)) button.classList.toggle('clipped', clipped);
        });
    }

    function ingestQuietly(frame) {
        state.ingest(frame, clock());
    }

    function ingestMeterFrame(frame) {
        ingestQuietly(frame);
        drawMeters();
    }

    readouts.forEach((button, pair) => button.addEventListener('click', () => {
        state.clearPeak(pair);
        drawMeters();
    }));

    // Besides every frame, the meters are brought up to date on animation
    // frames, at most once per 40 ms.
    function redraw() {
        if (clock() - lastDraw >= redrawMs) drawMeters();
        win.requestAnimationFrame(redraw);
    }
    win.requestAnimationFrame(redraw);

    return { state, ingestMeterFrame, ingestQuietly, drawMeters };
}
