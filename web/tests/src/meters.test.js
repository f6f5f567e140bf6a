import { describe, expect, it } from 'vitest';
import { MeterState, meterDb, meterHeight, peakReadout } from '../../src/meters.js';
import { createFrameFeed, silentFrame, stampFrames } from '../../src/frame-feed.js';
import { statusText } from '../../src/status.js';

const silent = (ms) => ({ ...silentFrame(ms / 1000) });
const withPeaks = (peaks, duration = 512 / 48000) => ({ peaks, duration, dryRms: 0.1 });

describe('meter levels and peak holds', () => {
    it('a full-scale peak falls to about 0.875 per silent frame; its hold stays 1 s, then falls', () => {
        const meters = new MeterState();
        meters.ingest(withPeaks([1, 0.5, 0.25, 0]), 0);
        expect([...meters.levels]).toEqual([1, 0.5, 0.25, 0]);
        expect([...meters.holds]).toEqual([1, 0.5, 0.25, 0]);
        const levels = [];
        for (let t = 33; t <= 1000; t += 33) {
            meters.ingest(silent(t), t);
            levels.push(meters.levels[0]);
        }
        expect(levels[0]).toBeCloseTo(0.875, 3);
        expect(levels[1]).toBeCloseTo(0.875 ** 2, 3);
        expect(meters.holds[0]).toBe(1);
        meters.ingest(silent(1001), 1001);
        expect(meters.holds[0]).toBeCloseTo(Math.exp(-1 / 30 / 0.6), 12);
        expect(meters.holds[3]).toBe(0);
    });

    it('a new peak at or above the hold restarts its second', () => {
        const meters = new MeterState();
        meters.ingest(withPeaks([0.5, 0, 0, 0]), 0);
        meters.ingest(withPeaks([0.5, 0, 0, 0]), 800);
        meters.ingest(withPeaks([0.1, 0, 0, 0]), 1500);
        expect(meters.holds[0]).toBe(0.5);
        meters.ingest(withPeaks([0.1, 0, 0, 0]), 1801);
        expect(meters.holds[0]).toBeLessThan(0.5);
    });

    it('the read-outs keep the loudest peak of each pair until cleared; bad values count as 0', () => {
        const meters = new MeterState();
        meters.ingest(withPeaks([0.2, 0.7, 1.2, 0.1]), 0);
        meters.ingest(withPeaks([Number.NaN, -3, null]), 10);
        meters.ingest({ duration: 0.01 }, 20);
        expect([...meters.maxPeaks]).toEqual([0.7, 1.2]);
        expect([...meters.levels].every(Number.isFinite)).toBe(true);
        meters.clearPeak(1);
        expect([...meters.maxPeaks]).toEqual([0.7, 0]);
    });

    const readouts = [
        [0, '−∞', false],
        [0.0000099, '−∞', false],
        [0.00001, '-100.0', false],
        [0.5, '-6.0', false],
        [0.99, '-0.1', false],
        [1, '0.0', true],
        [2, '6.0', true],
    ];
    it.each(readouts)('a maximum peak of %s reads %s (clipped: %s)', (peak, text, clipped) => {
        expect(peakReadout(peak)).toEqual({ text, clipped });
    });

    it('draw on a −60 … 0 dB scale', () => {
        expect(meterDb(0)).toBe(-120);
        expect([0, 0.001, 0.01, 0.1, 1, 4].map(meterHeight)).toEqual([0, 0, expect.closeTo(1 / 3, 12), expect.closeTo(2 / 3, 12), 1, 1]);
    });
});

describe('frame reception', () => {
    it('stamps three frames of 512 samples at 48 kHz so that the last one ends now', () => {
        const frames = stampFrames([0, 1, 2].map(() => ({ duration: 512 / 48000 })), 100);
        expect(frames.map((frame) => frame.time - 100)).toEqual([
            expect.closeTo(-0.02133, 5), expect.closeTo(-0.01067, 5), 0,
        ]);
    });

    it('feeds a silent frame with each empty event once no frames came for more than 80 ms', () => {
        let now = 10;
        const delivered = [];
        const feed = createFrameFeed({ clock: () => now, deliver: (frame) => delivered.push(frame) });
        now += 0.0625;
        feed.receive([]);
        expect(delivered).toEqual([]);
        now += 0.03125;
        feed.receive([]);
        expect(delivered).toEqual([silentFrame(10.09375)]);

        feed.receive([{ duration: 0.01, dryRms: 0.00002 }, { duration: 0.01, dryRms: 0.5 }, null]);
        expect(delivered.length).toBe(3);
        expect(delivered[2].time).toBe(10.09375);
        expect(feed.playing).toBe(true);
        feed.receive([{ duration: 0.01, dryRms: 0.00003 }]);
        expect(feed.playing).toBe(false);

        now += 0.03125;
        feed.receive('not frames');
        expect(delivered.length).toBe(4);
        now += 0.0625;
        feed.receive(undefined);
        feed.receive([]);
        expect(delivered.slice(4).map((frame) => frame.duration)).toEqual([1 / 30, 1 / 30]);
    });
});

describe('status line', () => {
    const cases = [
        [{ bypass: true, playing: true, wet: 1 }, '旁通'],
        [{ bypass: false, playing: true, wet: 0 }, '播放中'],
        [{ bypass: false, playing: false, wet: 0.00004 }, '尾音'],
        [{ bypass: false, playing: false, wet: 0.00003 }, '静候声音'],
    ];
    it.each(cases)('%o reads %s', (input, text) => {
        expect(statusText(input)).toBe(text);
    });
});
