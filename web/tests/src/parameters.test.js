import { describe, expect, it } from 'vitest';
import {
    displayDecimals, formatValue, knobDefinitionByKey as rows, knobDefinitions, parameterDefaults,
    parseEntry, positionToValue, skewExponent, valueToPosition,
} from '../../src/parameters.js';

describe('parameter table', () => {
    it('has the fifteen page keys with their knob steps and defaults', () => {
        expect(knobDefinitions.map((row) => [row.key, row.step])).toEqual([
            ['decay', 0.01], ['predelay', 0.1], ['size', 0.1], ['attack', 0.1], ['early', 0.1], ['late', 0.1],
            ['bassHz', 1], ['bassMult', 0.01], ['highHz', 1], ['highDb', 0.1], ['lowCut', 1], ['highCut', 1],
            ['rate', 0.01], ['depth', 0.1], ['mix', 0.1],
        ]);
        expect(parameterDefaults.highCut).toBe(8010);
        expect(parameterDefaults.decay).toBe(3.99);
    });
});

describe('skew maps', () => {
    it.each([
        ['decay', 4], ['lowCut', 450], ['bassHz', 2500], ['highHz', 6000], ['highCut', 6000], ['rate', 2.5],
    ])('%s shows its skew centre %s at mid travel', (key, centre) => {
        expect(positionToValue(rows[key], 0.5)).toBeCloseTo(centre, 9);
        expect(valueToPosition(rows[key], centre)).toBeCloseTo(0.5, 9);
    });

    it('is linear without a skew centre', () => {
        expect(skewExponent(rows.mix)).toBe(1);
        expect(positionToValue(rows.predelay, 0.3)).toBe(75);
        expect(valueToPosition(rows.highDb, -6)).toBeCloseTo(0.75, 12);
    });

    it('clamps positions and values to the range, ends included', () => {
        for (const row of knobDefinitions) {
            expect(positionToValue(row, -1)).toBe(row.min);
            expect(positionToValue(row, 2)).toBe(row.max);
            expect(valueToPosition(row, row.min - 100)).toBe(0);
            expect(valueToPosition(row, row.max + 100)).toBe(1);
        }
    });

    it('rounds to the knob step without binary fraction dust', () => {
        expect(positionToValue(rows.decay, 0.37)).toBe(Number(positionToValue(rows.decay, 0.37).toFixed(2)));
        expect(positionToValue(rows.mix, 0.003)).toBe(0.3);
        expect(positionToValue(rows.highCut, 0.5123)).toBe(Math.round(positionToValue(rows.highCut, 0.5123)));
    });

    it('maps a value back to its own dial position', () => {
        for (const row of knobDefinitions) {
            for (const value of [row.min, row.default, row.max]) {
                expect(positionToValue(row, valueToPosition(row, value))).toBeCloseTo(value, 6);
            }
        }
    });
});

describe('value formatting', () => {
    it.each([
        ['decay', 4, 2, '4.00'], ['predelay', 20, 1, '20.0'], ['mix', 24.8, 1, '24.8'],
        ['highCut', 8010, 0, '8010'], ['bassMult', 1.5, 2, '1.50'], ['highDb', -24, 1, '-24.0'],
        ['rate', 2.53, 2, '2.53'], ['lowCut', 10, 0, '10'],
    ])('%s %s shows with %s decimals as %s', (key, value, decimals, text) => {
        expect(displayDecimals(rows[key])).toBe(decimals);
        expect(formatValue(rows[key], value)).toBe(text);
    });
});

describe('typed values', () => {
    it.each([
        ['highHz', '2k', null],
        ['highHz', '2 kHz', 2000],
        ['highHz', '2.5KHZ', 2500],
        ['highHz', '1.2 千赫', 1200],
        ['highHz', '8000 赫兹', 8000],
        ['highHz', '8000 s', null],
        ['predelay', '1.5 s', 1500],
        ['predelay', '12 ms', 12],
        ['predelay', '0.2秒', 200],
        ['decay', '250 ms', 0.25],
        ['decay', '2.5s', 2.5],
        ['decay', '2.5 毫秒', 0.0025],
        ['bassMult', '3 dB', null],
        ['bassMult', '2X', 2],
        ['bassMult', '2 ×', 2],
        ['highDb', '-6dB', -6],
        ['highDb', '-6 分贝', -6],
        ['size', '50%', 50],
        ['size', '50 ms', null],
        ['size', ' .5 ', 0.5],
        ['size', '+3', 3],
        ['size', '1.', null],
        ['size', '', null],
        ['size', 'abc', null],
    ])('%s accepts %j as %s', (key, text, expected) => {
        expect(parseEntry(rows[key], text)).toBe(expected);
    });
});
