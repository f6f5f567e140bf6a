// Small stand-ins for platform features that older WebKit builds lack. Each one
// is installed only where the engine has no own version.
import ResizeObserverPolyfill from 'resize-observer-polyfill';

function define(target, name, value) {
    if (target && !(name in target)) {
        Object.defineProperty(target, name, { value, writable: true, configurable: true });
    }
}

function randomHex(cryptoObject) {
    const bytes = new Uint8Array(16);
    if (cryptoObject && cryptoObject.getRandomValues) cryptoObject.getRandomValues(bytes);
    else for (let i = 0; i < 16; i += 1) bytes[i] = Math.floor(Math.random() * 256);
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function installPolyfills(win) {
    define(Object, 'hasOwn', (object, key) => Object.prototype.hasOwnProperty.call(Object(object), key));

    if (win.crypto) {
        define(win.crypto, 'randomUUID', () => {
            const hex = randomHex(win.crypto);
            return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
        });
    }

    function replaceChildren(...nodes) {
        while (this.lastChild) this.removeChild(this.lastChild);
        if (nodes.length) this.append(...nodes);
    }
    if (win.Element) define(win.Element.prototype, 'replaceChildren', replaceChildren);
    if (win.DocumentFragment) define(win.DocumentFragment.prototype, 'replaceChildren', replaceChildren);

    define(Array.prototype, 'at', function at(index) {
        const length = this.length;
        let position = Math.trunc(index) || 0;
        if (position < 0) position += length;
        return position < 0 || position >= length ? undefined : this[position];
    });

    define(win, 'structuredClone', (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value))));

    define(win, 'queueMicrotask', (callback) => {
        Promise.resolve().then(callback).catch((error) => win.setTimeout(() => { throw error; }, 0));
    });

    define(win, 'ResizeObserver', ResizeObserverPolyfill);
}
