import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { artifactPath, launchBrowser, openPage, screenPixels, settle, startServer, waitForReady } from './harness.js';

let server;
let browser;
beforeAll(async () => {
    server = await startServer();
    browser = await launchBrowser();
});
afterAll(async () => {
    await browser?.close();
    await server?.close();
});

// Graphics the engine offers: without WebGL 2 the page must fall back to
// three.js r162 on WebGL 1; without either it runs without the field.
const withoutContexts = (kinds) => `(() => {
    const refused = ${JSON.stringify(kinds)};
    for (const type of [HTMLCanvasElement, window.OffscreenCanvas].filter(Boolean)) {
        const getContext = type.prototype.getContext;
        type.prototype.getContext = function (kind, ...rest) {
            return refused.includes(kind) ? null : getContext.call(this, kind, ...rest);
        };
    }
})();`;

async function openField({ theme = 'dark', refuse = [], reducedMotion = 'no-preference', backend = {}, viewport, script = '' } = {}) {
    const opened = await openPage(browser, server.url, {
        backend: { ui: { theme }, ...backend },
        beforeLoad: withoutContexts(refuse) + script,
        reducedMotion,
        ...(viewport ? { viewport } : {}),
    });
    await waitForReady(opened.page);
    return opened;
}

// The three frames of 512 samples at 48 kHz that one editor tick gathers.
function tickFrames(level = 1, { peaks = [0.5, 0.45, 0.6, 0.55] } = {}) {
    const frame = {
        dry: [0.12, 0.07, 0.03, 0.012].map((value) => value * level),
        wet: [0.08, 0.05, 0.02, 0.008].map((value) => value * level),
        peaks: peaks.map((value) => value * level),
        duration: 512 / 48000,
        dryRms: 0.15 * level,
        wetRms: 0.1 * level,
        peak: Math.max(peaks[0], peaks[1]) * level,
        pan: 0,
        wetPan: 0,
        correlation: 0.4,
    };
    return [frame, frame, frame];
}

// Plays `ms` of audio (or silence: empty events) at the editor's 33 ms pace:
// one event per 33 ms of it, however late a busy machine fires the timer.
function play(page, ms, level = 1) {
    return page.evaluate(([events, frames]) => new Promise((resolve) => {
        let left = events;
        const timer = setInterval(() => {
            window.__fakeJuce.emitFrame(frames);
            left -= 1;
            if (left <= 0) {
                clearInterval(timer);
                resolve();
            }
        }, 33);
    }), [Math.max(1, Math.round(ms / 33)), level > 0 ? tickFrames(level) : []]);
}

// Keeps the editor sending frames (or empty events) every 33 ms until stopped.
const startPlaying = (page, level = 1) => page.evaluate((frames) => {
    clearInterval(window.__player);
    window.__player = setInterval(() => window.__fakeJuce.emitFrame(frames), 33);
}, level > 0 ? tickFrames(level) : []);
const stopPlaying = (page) => page.evaluate(() => clearInterval(window.__player));
const fieldReaches = (page, condition, argument) => page.waitForFunction(condition, argument, { timeout: 15000 });
// Until the cloud shows: enough particles born, faded in and drawn.
const cloudShows = (page) => fieldReaches(page, () => {
    const { scene } = window.__varnelStudio;
    let shown = 0;
    for (const opacity of scene.life.opacity) if (opacity > 0.05) shown += 1;
    return shown > 2000;
});

// Renders the field once and counts the canvas pixels it covers.
const litPixels = (page) => page.evaluate(() => {
    const { scene } = window.__varnelStudio;
    scene.renderer.render(scene.scene, scene.camera);
    const { width, height } = scene.canvas;
    const copy = document.createElement('canvas');
    copy.width = width;
    copy.height = height;
    const context = copy.getContext('2d');
    context.drawImage(scene.canvas, 0, 0);
    const pixels = context.getImageData(0, 0, width, height).data;
    let lit = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 8) lit += 1;
    return lit;
});

const field = (page) => page.evaluate(() => {
    const { scene } = window.__varnelStudio;
    if (!scene) return null;
    const gl = scene.renderer.getContext();
    return {
        revision: scene.revision,
        webgl2: typeof WebGL2RenderingContext !== 'undefined' && gl instanceof WebGL2RenderingContext,
        surface: scene.surface,
        count: scene.life.count,
        wetGain: scene.wetGain,
        dryGain: scene.dryGain,
        frameCount: scene.frameCount,
        hidden: scene.canvas.hidden,
    };
});

// What the meters show. Their canvases are drawn on the next animation frame,
// so the readings wait for two. In each bar's middle column: the fill's top
// and the hold line's top, in per cent of the bar (null: nothing drawn), and
// one device pixel in per cent.
const meterReadings = (page) => page.evaluate(async () => {
    for (let i = 0; i < 2; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
    const firstRow = (canvas) => {
        const pixels = canvas.getContext('2d').getImageData(canvas.width >> 1, 0, 1, canvas.height).data;
        for (let y = 0; y < canvas.height; y += 1) if (pixels[y * 4 + 3] > 127) return (y / canvas.height) * 100;
        return null;
    };
    const canvases = (name) => [0, 1, 2, 3].map((n) => document.getElementById(`${name}-${n}`));
    return {
        levels: [...document.querySelectorAll('.meter')].map((meter) => Number(meter.getAttribute('aria-valuenow'))),
        fills: canvases('meter').map(firstRow),
        holds: canvases('peak').map(firstRow),
        pixel: 100 / document.getElementById('meter-0').height,
        readouts: ['input-peak', 'output-peak'].map((id) => document.getElementById(id).textContent),
        clipped: ['input-peak', 'output-peak'].map((id) => document.getElementById(id).classList.contains('clipped')),
        status: document.getElementById('status').textContent,
    };
});

const expectWithin = (actual, expected, tolerance) => {
    expect(actual.length).toBe(expected.length);
    actual.forEach((value, n) => {
        expect(value, `bar ${n}`).not.toBe(null);
        expect(Math.abs(value - expected[n]), `bar ${n}: ${value} against ${expected[n]}`).toBeLessThanOrEqual(tolerance);
    });
};

// The largest colour difference between the drawn bars and the same bars
// drawn by the style sheet (a box with the fill's gradient, clipped from the
// top, and one with the hold line's border) in their place, on whole pixels
// where the canvases show the fill's top and the line. Left out: the bars'
// outer columns, the corners' rows and the rows next to the fill's top and the
// line, where the canvases blend a fraction of a pixel; the style sheet's boxes
// may start a fraction of one in.
async function differenceFromStyleSheet(page) {
    const clip = await page.locator('.meter-body').boundingBox();
    const drawn = await screenPixels(page, clip);
    const bars = await page.evaluate(() => {
        const body = document.querySelector('.meter-body').getBoundingClientRect();
        return [...document.querySelectorAll('.meter')].map((meter) => {
            const canvases = meter.querySelectorAll('canvas');
            const fill = canvases[0].getContext('2d').getImageData(canvases[0].width >> 1, 0, 1, canvases[0].height).data;
            let top = 0;
            while (top < canvases[0].height && fill[top * 4 + 3] < 128) top += 1;
            const line = canvases[1].getContext('2d').getImageData(canvases[1].width >> 1, 0, 1, canvases[1].height).data;
            let hold = 0;
            while (hold < canvases[1].height && line[hold * 4 + 3] < 128) hold += 1;
            for (const canvas of canvases) canvas.style.visibility = 'hidden';
            const box = (style) => {
                const element = document.createElement('div');
                element.className = 'reference-bar';
                element.style.cssText = `position: absolute; inset: 0; ${style}`;
                meter.append(element);
            };
            meter.style.overflow = 'hidden';
            box(`background: linear-gradient(to top, var(--meter-low) 0%, var(--meter-mid) 72%, var(--meter-high) 88%, var(--danger) 100%); clip-path: inset(${top}px 0 0 0)`);
            if (hold < canvases[1].height) box(`border-top: 2px solid var(--text); transform: translateY(${hold}px)`);
            const rect = meter.getBoundingClientRect();
            return { left: rect.left - body.left, right: rect.right - body.left, top: rect.top - body.top, bottom: rect.bottom - body.top, edges: [top, hold] };
        });
    });
    const reference = await screenPixels(page, clip);
    await page.evaluate(() => {
        for (const element of document.querySelectorAll('.reference-bar')) element.remove();
        for (const meter of document.querySelectorAll('.meter')) {
            meter.style.overflow = '';
            for (const canvas of meter.querySelectorAll('canvas')) canvas.style.visibility = '';
        }
    });
    let largest = 0;
    for (const bar of bars) {
        const [fillTop, lineTop] = bar.edges.map((edge) => Math.round(bar.top) + edge);
        for (let y = Math.ceil(bar.top) + 3; y < Math.floor(bar.bottom) - 3; y += 1) {
            if (Math.abs(y - fillTop) <= 1 || (y >= lineTop - 1 && y <= lineTop + 2)) continue;
            for (let x = Math.ceil(bar.left) + 1; x < Math.floor(bar.right) - 1; x += 1) {
                const i = (y * drawn.width + x) * 4;
                for (let c = 0; c < 3; c += 1) largest = Math.max(largest, Math.abs(drawn.data[i + c] - reference.data[i + c]));
            }
        }
    }
    return largest;
}

describe('meters', () => {
    it('follow the frames: levels, holds, read-outs that clip and clear, and the fall in silence', async () => {
        const { page, context, errors } = await openField();
        await page.evaluate((frames) => window.__fakeJuce.emitFrame(frames), tickFrames(1, { peaks: [0.5, 0.25, 1, 0.125] }));
        let readings = await meterReadings(page);
        expect(readings.levels).toEqual([-6, -12, 0, -18.1]);
        // Fills clipped from the top by 10, 20.1, 0 and 30.1 %; the holds on
        // the same levels, less the line's 2 px in proportion.
        const tops = [10, 20.1, 0, 30.1];
        expectWithin(readings.fills, tops, readings.pixel * 1.01);
        expectWithin(readings.holds, tops.map((top) => top * (1 - 2 * readings.pixel / 100)), readings.pixel * 1.01);
        expect(readings.readouts).toEqual(['-6.0', '0.0']);
        expect(readings.clipped).toEqual([false, true]);

        await page.click('#output-peak');
        readings = await meterReadings(page);
        expect(readings.readouts).toEqual(['-6.0', '−∞']);
        expect(readings.clipped).toEqual([false, false]);

        // The host stops: empty events, and after 80 ms the silent frames.
        await play(page, 600, 0);
        readings = await meterReadings(page);
        expect(readings.levels[0]).toBeLessThan(-20);
        expect(readings.levels[0]).toBeGreaterThan(-60);
        expect(readings.fills[0]).toBeGreaterThan(100 / 3);
        expect(readings.holds[0]).not.toBe(null);
        expect(readings.readouts[0]).toBe('-6.0');
        await page.screenshot({ path: await artifactPath('field', 'meters-falling.png'), clip: await page.locator('#meters').boundingBox() });
        expect(errors).toEqual([]);
        await context.close();
    });

    it('look as the style sheet draws them, in both themes', async () => {
        const { page, context, errors } = await openField();
        await page.evaluate(() => window.__varnelStudio.scene.setEnabled(false));
        // The first bar full, up to the gradient's last colour.
        await page.evaluate((frames) => window.__fakeJuce.emitFrame(frames), tickFrames(1, { peaks: [1, 0.7, 0.5, 0.3] }));
        let readings = await meterReadings(page);
        expect(readings.fills[0]).toBe(0);
        expect(await differenceFromStyleSheet(page)).toBeLessThanOrEqual(3);
        // A second later the levels have fallen below their holds.
        await play(page, 1100, 0);
        readings = await meterReadings(page);
        expect(readings.fills.every((top, n) => top > readings.holds[n] + 10)).toBe(true);
        expect(await differenceFromStyleSheet(page)).toBeLessThanOrEqual(3);
        await page.evaluate(() => window.__varnelStudio.setTheme('light'));
        await meterReadings(page);
        expect(await differenceFromStyleSheet(page)).toBeLessThanOrEqual(3);
        expect(errors).toEqual([]);
        await context.close();
    });

    it('and the status line say what the reverb does', async () => {
        const { page, context } = await openField();
        await play(page, 400);
        await page.waitForFunction(() => document.getElementById('status').textContent === 'Playing');
        expect(await page.evaluate(() => document.querySelector('.status-dot').classList.contains('live'))).toBe(true);
        await page.click('#bypass');
        await page.waitForFunction(() => document.getElementById('status').textContent === 'Bypass');
        await page.click('#bypass');
        await play(page, 400, 0);
        await page.waitForFunction(() => document.getElementById('status').textContent === 'Awaiting sound');
        expect(await page.evaluate(() => document.querySelector('.status-dot').classList.contains('live'))).toBe(false);
        await context.close();
    });
});

describe('the particle field', () => {
    const engines = [
        { name: 'with WebGL 2 on three.js r185', refuse: [], revision: '185', webgl2: true },
        { name: 'with WebGL 1 on three.js r162', refuse: ['webgl2'], revision: '162', webgl2: false },
    ];
    it.each(engines)('draws $name, as particles in the dark theme and as water in the light one', async ({ refuse, revision, webgl2 }) => {
        const { page, context, errors } = await openField({ refuse });
        expect(await field(page)).toMatchObject({ revision, webgl2, surface: 'dust' });
        const quiet = await litPixels(page);
        await startPlaying(page);
        await cloudShows(page);
        expect(await litPixels(page)).toBeGreaterThan(quiet + 1500);
        const stage = await page.locator('#stage').boundingBox();
        await page.screenshot({ path: await artifactPath('field', `r${revision}-dark.png`), clip: stage });

        await page.evaluate(() => window.__varnelStudio.setTheme('light'));
        expect((await field(page)).surface).toBe('water');
        const rendered = (await field(page)).frameCount;
        await fieldReaches(page, (count) => window.__varnelStudio.scene.frameCount > count + 3, rendered);
        expect(await litPixels(page)).toBeGreaterThan(20000);
        await stopPlaying(page);
        await page.screenshot({ path: await artifactPath('field', `r${revision}-light.png`), clip: stage });
        expect(errors).toEqual([]);
        await context.close();
    });

    it('is left out without WebGL: the page says so and meters and controls work on', async () => {
        const { page, context, errors } = await openField({ refuse: ['webgl2', 'webgl', 'experimental-webgl'] });
        expect(await page.evaluate(() => window.__varnelStudio.scene)).toBe(null);
        expect(await page.locator('#stage canvas').count()).toBe(0);
        expect(await page.isVisible('#notification')).toBe(true);
        expect(await page.textContent('#notification')).toBe('Unable to start the particle field. Please use a browser with graphics acceleration.');
        await play(page, 300);
        const readings = await meterReadings(page);
        expect(readings.levels[0]).toBe(-6);
        expect(readings.status).toBe('Awaiting sound');
        await page.click('#bypass');
        await settle(page);
        expect(await page.getAttribute('#bypass', 'aria-pressed')).toBe('true');
        await page.screenshot({ path: await artifactPath('field', 'no-webgl.png') });
        expect(errors).toEqual([]);
        await context.close();
    });

    it('fades the wet layer in the dry view and while bypassed, the strokes in the wet view', async () => {
        const { page, context } = await openField();
        await startPlaying(page);
        const gainsReach = async (change, wet, dry) => {
            await change();
            await fieldReaches(page, ([w, d]) => {
                const { scene } = window.__varnelStudio;
                return Math.abs(scene.wetGain - w) < 0.005 && Math.abs(scene.dryGain - d) < 0.005;
            }, [wet, dry]);
        };
        await gainsReach(() => page.click('.views label:nth-of-type(1)'), 0, 1);
        expect(await page.isVisible('#wet-legend')).toBe(false);
        await gainsReach(() => page.click('.views label:nth-of-type(2)'), 1, 0);
        expect(await page.isVisible('#input-legend')).toBe(false);
        await gainsReach(() => page.click('.views label:nth-of-type(3)'), 1, 1);
        // Bypassed, the field hears a mix of 0 at once: the cloud goes, the strokes stay.
        await gainsReach(async () => {
            await page.click('#bypass');
            expect(await page.evaluate(() => window.__varnelStudio.scene.parameters.mix)).toBe(0);
        }, 0, 1);
        await stopPlaying(page);
        await context.close();
    });

    it('stops with the visual display and starts afresh when it comes back', async () => {
        const { page, context } = await openField();
        await play(page, 300);
        expect((await field(page)).count).toBeGreaterThan(0);
        await page.click('#visual-toggle');
        const off = await field(page);
        expect(off.hidden).toBe(true);
        await play(page, 300);
        expect((await field(page)).frameCount).toBe(off.frameCount);
        await page.click('#visual-toggle');
        expect(await field(page)).toMatchObject({ hidden: false, count: 0 });
        await context.close();
    });

    it('pauses while its graphics context is lost and comes back cleared', async () => {
        const { page, context, errors } = await openField();
        await play(page, 300);
        await page.evaluate(() => {
            const { scene } = window.__varnelStudio;
            window.__loseContext = scene.renderer.getContext().getExtension('WEBGL_lose_context');
            window.__loseContext.loseContext();
        });
        await page.waitForFunction(() => !document.getElementById('notification').hidden);
        expect(await page.textContent('#notification')).toBe('Visuals paused. Restoring graphics.');
        await page.evaluate(() => window.__loseContext.restoreContext());
        await page.waitForFunction(() => document.getElementById('notification').hidden);
        expect((await field(page)).count).toBe(0);
        await startPlaying(page);
        await cloudShows(page);
        expect(await litPixels(page)).toBeGreaterThan(1500);
        await stopPlaying(page);
        expect(errors).toEqual([]);
        await context.close();
    });

    it('under reduced motion draws at most every 65 ms', async () => {
        const { page, context } = await openField({ reducedMotion: 'reduce' });
        await startPlaying(page);
        // From a drawing on, until a dozen more have been drawn: no more than
        // one per 65 ms of the time that took.
        const start = await page.evaluate(() => window.__varnelStudio.scene.frameCount);
        await fieldReaches(page, (count) => window.__varnelStudio.scene.frameCount > count, start);
        const [first, from] = await page.evaluate(() => [window.__varnelStudio.scene.frameCount, performance.now()]);
        await fieldReaches(page, (count) => window.__varnelStudio.scene.frameCount >= count + 12, first);
        const [last, to] = await page.evaluate(() => [window.__varnelStudio.scene.frameCount, performance.now()]);
        await stopPlaying(page);
        expect(last - first).toBeLessThanOrEqual(1 + (to - from) / 65);
        expect(await page.evaluate(() => window.__varnelStudio.scene.motion)).toBe(false);
        await context.close();
    });

    it('rests twice as long as a slow drawing call took, however soon its frame is taken', async () => {
        const { page, context } = await openField();
        // Every drawing call holds the page's thread 40 ms, as under software
        // OpenGL, and the compositor takes its frame at the next animation frame.
        await page.evaluate(() => {
            const { scene } = window.__varnelStudio;
            const render = scene.renderer.render.bind(scene.renderer);
            window.__drawingStarts = [];
            scene.renderer.render = (...args) => {
                const start = performance.now();
                window.__drawingStarts.push(start);
                while (performance.now() < start + 40);
                render(...args);
            };
        });
        await startPlaying(page);
        await fieldReaches(page, () => window.__drawingStarts.length > 8);
        await stopPlaying(page);
        const starts = await page.evaluate(() => window.__drawingStarts);
        // A frame took at least 40 ms from its drawing call on; the next may
        // start 80 ms after it was taken.
        const gaps = starts.slice(1).map((start, n) => start - starts[n]);
        expect(Math.min(...gaps)).toBeGreaterThanOrEqual(120);
        await context.close();
    });

    it('draws a still picture once, and again after whatever changes it', async () => {
        const { page, context } = await openField();
        await startPlaying(page, 0);
        // Still: two dozen ticks came to drawing and none drew (the ring
        // fades for a while after the last sound, so it may take a few tries).
        const becomesStill = () => page.waitForFunction(() => new Promise((resolve) => {
            const { scene } = window.__varnelStudio;
            const [drawn, paced] = [scene.frameCount, scene.paced];
            const look = () => {
                if (scene.paced < paced + 24) setTimeout(look, 16);
                else resolve(scene.frameCount === drawn && scene.drawnStill !== null);
            };
            look();
        }), null, { timeout: 15000 });
        const drawings = () => page.evaluate(() => window.__varnelStudio.scene.frameCount);
        await becomesStill();
        for (const change of [
            () => page.evaluate(() => window.__varnelStudio.setTheme('light')),
            () => page.setViewportSize({ width: 1000, height: 700 }),
            () => page.evaluate(() => window.__varnelStudio.setTheme('dark')),
        ]) {
            const before = await drawings();
            await change();
            await fieldReaches(page, (count) => window.__varnelStudio.scene.frameCount > count, before);
            await becomesStill();
        }
        const after = await drawings();
        // Sound moves the picture again.
        await startPlaying(page);
        await fieldReaches(page, (count) => window.__varnelStudio.scene.frameCount > count + 3, after);
        await stopPlaying(page);
        await context.close();
    });

    // Keeps a copy of every vertex buffer as the page hands it to WebGL (whole
    // or in parts), so a test can see what the graphics device holds.
    const bufferCopies = `(() => {
        const copies = new Map();
        window.__bufferCopies = copies;
        for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean)) {
            const bound = new WeakMap();
            const { bindBuffer, bufferData, bufferSubData } = type.prototype;
            type.prototype.bindBuffer = function (target, buffer) {
                if (target === this.ARRAY_BUFFER) bound.set(this, buffer);
                return bindBuffer.call(this, target, buffer);
            };
            type.prototype.bufferData = function (target, source, ...rest) {
                if (target === this.ARRAY_BUFFER && source && source.buffer) {
                    copies.set(source, { buffer: bound.get(this), bytes: new Uint8Array(source.buffer.slice(source.byteOffset, source.byteOffset + source.byteLength)) });
                }
                return bufferData.call(this, target, source, ...rest);
            };
            type.prototype.bufferSubData = function (target, offset, source, start = 0, length = 0) {
                const buffer = bound.get(this);
                const size = source.BYTES_PER_ELEMENT || 1;
                const count = length || (source.length - start);
                for (const copy of copies.values()) {
                    if (copy.buffer === buffer) copy.bytes.set(new Uint8Array(source.buffer, source.byteOffset + start * size, count * size), offset);
                }
                return bufferSubData.call(this, target, offset, source, start, length);
            };
        }
    })();`;

    it.each(engines)('hands the graphics device every change of the particles $name', async ({ refuse }) => {
        const { page, context } = await openField({ refuse, script: bufferCopies });
        // After every drawing each particle attribute on the device must equal
        // the field's array: positions and opacities go up whole, colours and
        // sizes only where births wrote, which wraps round the field.
        await page.evaluate(() => {
            const { scene } = window.__varnelStudio;
            const render = scene.renderer.render.bind(scene.renderer);
            window.__stale = new Set();
            window.__checked = 0;
            scene.renderer.render = (...args) => {
                render(...args);
                for (const [name, attribute] of Object.entries(scene.points.geometry.attributes)) {
                    const { array } = attribute;
                    const copy = window.__bufferCopies.get(array);
                    const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
                    if (!copy || bytes.some((byte, i) => byte !== copy.bytes[i])) window.__stale.add(name);
                }
                window.__checked += 1;
            };
        });
        const checkedAfter = (births) => fieldReaches(page, (total) => {
            const { scene } = window.__varnelStudio;
            return scene.life.bornTotal > total && window.__checked > 20;
        }, births);
        await startPlaying(page);
        const capacity = await page.evaluate(() => window.__varnelStudio.scene.life.capacity);
        await checkedAfter(2 * capacity);
        // Cleared (the display off and on again), the field starts over from slot 0.
        await page.evaluate(() => {
            const { scene } = window.__varnelStudio;
            scene.setEnabled(false);
            scene.setEnabled(true);
            window.__checked = 0;
        });
        await checkedAfter(capacity / 2);
        await stopPlaying(page);
        expect(await page.evaluate(() => [...window.__stale])).toEqual([]);
        await context.close();
    });

    it('keeps fewer particles and strokes on a narrow screen', async () => {
        const { page, context } = await openField({ viewport: { width: 600, height: 900 } });
        expect(await page.evaluate(() => {
            const { scene } = window.__varnelStudio;
            return [scene.life.capacity, scene.dry.capacity];
        })).toEqual([4500, 480]);
        await context.close();
    });
});
