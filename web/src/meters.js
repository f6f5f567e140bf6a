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

// The fill's gradient, bottom to top, as in the style sheet: the custom
// property of each stop and where it sits.
const fillStops = [['--meter-low', 0], ['--meter-mid', 0.72], ['--meter-high', 0.88], ['--danger', 1]];
const holdLine = 2;

function roundedBar(context, width, height, radius) {
    const r = Math.min(radius, width / 2, height / 2);
    context.beginPath();
    context.moveTo(r, 0);
    context.arcTo(width, 0, width, height, r);
    context.arcTo(width, height, 0, height, r);
    context.arcTo(0, height, 0, 0, r);
    context.arcTo(0, 0, width, 0, r);
    context.closePath();
}

// The meters in the page: `ingestMeterFrame` takes a frame and redraws,
// `ingestQuietly` takes one without (a whole event's frames are drawn once,
// after the last), `drawMeters` writes the state into the markup (only what
// changed).
//
// Each bar's fill (`meter-N`) and hold line (`peak-N`) are canvases as large
// as the bar. A new level is then only a new picture on a canvas the compositor
// already has; clipping or moving boxes instead had the page paint and sort
// its compositor layers again on every frame.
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
    // The last value written to each slot: per meter the fill's top, the
    // level in dB and the hold line's place (or 'hidden'); two per read-out.
    const written = new Array(meterChannels * 3 + readouts.length * 2).fill(undefined);
    let lastDraw = -Infinity;
    // Whether frames were taken in since the last drawing (at the start the
    // meters have not been drawn at all).
    let stale = true;

    // Style and attribute writes cost a style pass even when nothing changed.
    const changed = (slot, value) => {
        if (written[slot] === value) return false;
        written[slot] = value;
        return true;
    };

    // The bars' sizes come from a resize observer, so drawing never makes the
    // page lay itself out; the canvases are drawn once it has reported.
    const sizes = meters.map(() => null);
    let sizesSeen = 0;
    if (win && win.ResizeObserver) {
        const observer = new win.ResizeObserver((entries) => {
            for (const entry of entries) {
                const n = meters.indexOf(entry.target);
                if (n >= 0) sizes[n] = { width: entry.contentRect.width, height: entry.contentRect.height };
            }
            sizesSeen += 1;
            paintCanvases();
        });
        meters.forEach((meter) => observer.observe(meter));
    }

    // Colours and the bar's corners come from the style sheet and change only
    // with the theme; they are read again when it changes.
    let look = null;
    function currentLook() {
        const theme = doc.documentElement.dataset.theme || '';
        if (look && look.theme === theme) return look;
        const style = win.getComputedStyle(meters[0]);
        const rgba = (name) => ['r', 'g', 'b', 'a'].map((part) => Number.parseFloat(style.getPropertyValue(`${name}-${part}`)));
        const colours = fillStops.map(([name]) => rgba(name));
        const text = rgba('--text');
        // Before the style sheet has arrived there is nothing worth keeping.
        if ([...colours.flat(), ...text].some((value) => !Number.isFinite(value))) return null;
        const css = (colour) => `rgba(${colour.join(', ')})`;
        look = {
            theme,
            stops: fillStops.map(([, at], n) => [at, css(colours[n])]),
            line: css(text),
            radius: Number.parseFloat(style.borderTopLeftRadius) || 0,
        };
        return look;
    }

    const app = doc.getElementById('app');
    const pixelRatio = () => (Number.parseFloat(app && app.style.zoom) || 1) * ((win && win.devicePixelRatio) || 1);

    // Sizes the canvas to the bar in device pixels and clears it; gives the
    // context scaled to the bar's own pixels, or null when it cannot draw yet.
    function begin(canvas, n, bar) {
        const size = sizes[n];
        const context = size && size.width > 0 && size.height > 0 && canvas.getContext ? canvas.getContext('2d') : null;
        if (!context) return null;
        const ratio = pixelRatio();
        const width = Math.max(1, Math.round(size.width * ratio));
        const height = Math.max(1, Math.round(size.height * ratio));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, width, height);
        context.setTransform(width / size.width, 0, 0, height / size.height, 0, 0);
        context.save();
        roundedBar(context, size.width, size.height, bar.radius);
        context.clip();
        return { context, width: size.width, height: size.height };
    }

    // The fill: the bar's gradient, clipped from the top by `top` per cent.
    function drawFill(n, top, bar) {
        const drawing = begin(fills[n], n, bar);
        if (!drawing) return false;
        const { context, width, height } = drawing;
        const gradient = context.createLinearGradient(0, height, 0, 0);
        for (const [at, colour] of bar.stops) gradient.addColorStop(at, colour);
        context.fillStyle = gradient;
        const y = (height * top) / 100;
        if (y < height) context.fillRect(0, y, width, height - y);
        context.restore();
        return true;
    }

    // The hold line: 2 px, down from the top by `hold` per cent of the bar
    // less the line itself, so that at −60 dB it sits on the bar's floor;
    // nothing while it is 'hidden'.
    function drawHold(n, hold, bar) {
        const drawing = begin(lines[n], n, bar);
        if (!drawing) return false;
        const { context, width, height } = drawing;
        if (hold !== 'hidden') {
            context.fillStyle = bar.line;
            context.fillRect(0, (Number(hold) / 100) * (height - holdLine), width, holdLine);
        }
        context.restore();
        return true;
    }

    // The canvases show what `drawMeters` last wrote, from the next animation
    // frame on: a canvas drawn outside one would have the page wait for the
    // graphics process at the end of that task.
    const painted = new Array(meterChannels * 2).fill(undefined);
    let paintedLook = '';
    let paintDue = false;
    const lookKeyOf = (bar) => `${bar.theme}|${pixelRatio()}|${sizesSeen}`;
    // Whether a canvas would change: what was written differs from what it
    // shows, or size, zoom or theme changed since it was painted.
    function paintPending() {
        const bar = currentLook();
        if (!bar) return false;
        if (lookKeyOf(bar) !== paintedLook) return true;
        for (let n = 0; n < meterChannels; n += 1) {
            if (written[n * 3] !== undefined && painted[n * 2] !== written[n * 3]) return true;
            if (written[n * 3 + 2] !== undefined && painted[n * 2 + 1] !== written[n * 3 + 2]) return true;
        }
        return false;
    }
    function paintCanvases() {
        paintDue = false;
        const bar = currentLook();
        if (!bar) return;
        // A new size, zoom or theme draws every canvas again.
        const lookKey = lookKeyOf(bar);
        if (lookKey !== paintedLook) {
            painted.fill(undefined);
            paintedLook = lookKey;
        }
        for (let n = 0; n < meterChannels; n += 1) {
            const top = written[n * 3];
            if (top !== undefined && painted[n * 2] !== top && drawFill(n, Number(top), bar)) painted[n * 2] = top;
            const hold = written[n * 3 + 2];
            if (hold !== undefined && painted[n * 2 + 1] !== hold && drawHold(n, hold, bar)) painted[n * 2 + 1] = hold;
        }
    }

    function drawMeters() {
        lastDraw = clock();
        stale = false;
        for (let n = 0; n < meterChannels; n += 1) {
            const slot = n * 3;
            const height = meterHeight(state.levels[n]);
            changed(slot, ((1 - height) * 100).toFixed(1));
            const db = clamp(meterDb(state.levels[n]), -60, 0).toFixed(1);
            if (changed(slot + 1, db)) meters[n].setAttribute('aria-valuenow', db);
            const hold = state.holds[n];
            changed(slot + 2, hold > 0.001 ? ((1 - meterHeight(hold)) * 100).toFixed(1) : 'hidden');
        }
        readouts.forEach((button, pair) => {
            const slot = meterChannels * 3 + pair * 2;
            const { text, clipped } = peakReadout(state.maxPeaks[pair]);
            if (changed(slot, text)) button.textContent = text;
            if (changed(slot + 1, clipped)) button.classList.toggle('clipped', clipped);
        });
        if (!paintDue && paintPending()) {
            paintDue = true;
            requestFrame();
        }
    }

    // A frame taken in quietly is drawn by the caller, after the event's last
    // one; only when that drawing has not come once the task's code has run
    // are animation frames asked for.
    let staleCheck = false;
    const checkStale = () => {
        staleCheck = false;
        if (stale) requestFrame();
    };
    function ingestQuietly(frame) {
        state.ingest(frame, clock());
        stale = true;
        if (!staleCheck) {
            staleCheck = true;
            Promise.resolve().then(checkStale);
        }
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
    // frames, at most once per 40 ms, after frames were taken in without a
    // drawing. Animation frames are asked for only while there is something
    // to draw or paint: a callback on every frame would cost the page's
    // frames time even while nothing moves.
    let frameRequested = false;
    function requestFrame() {
        if (frameRequested || !win) return;
        frameRequested = true;
        win.requestAnimationFrame(redraw);
    }
    function redraw() {
        if (stale && clock() - lastDraw >= redrawMs) drawMeters();
        if (paintDue) paintCanvases();
        frameRequested = false;
        if (stale || paintDue) requestFrame();
    }
    requestFrame();
    // A new theme, zoom or pixel ratio (a window taken to another screen)
    // paints the canvases again, frames or not.
    const restyle = () => {
        if (!paintDue && paintPending()) {
            paintDue = true;
            requestFrame();
        }
    };
    if (win && win.MutationObserver) {
        const observer = new win.MutationObserver(restyle);
        observer.observe(doc.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
        if (app) observer.observe(app, { attributes: true, attributeFilter: ['style'] });
    }
    if (win && win.addEventListener) win.addEventListener('resize', restyle);

    return { state, ingestMeterFrame, ingestQuietly, drawMeters };
}
