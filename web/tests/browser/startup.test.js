import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, openPage, requests, startServer } from './harness.js';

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

describe('start-up', () => {
    it('sends "initialize" first inside the plug-in', async () => {
        const { page, context, errors } = await openPage(browser, server.url);
        await page.waitForFunction(() => window.__fakeJuce.log.length > 0);
        const sent = await requests(page);
        expect(sent[0]).toEqual({ name: 'initialize', payload: {} });
        expect(errors).toEqual([]);
        await context.close();
    });
});
