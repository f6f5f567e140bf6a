// The page's side of the native function "varnel": finds out once whether the page
// runs inside the plug-in, sends requests through the object the editor injects
// (window.__JUCE__), routes their completions and times them out.

export const requestTimeoutMs = 5000;
export const timeoutMessage = '插件连接超时，请重新打开窗口。';

const invokeEvent = '__juce__invoke';
const completeEvent = '__juce__complete';
const frameEvent = 'varnelFrame';

// Inside the plug-in the editor puts its build label under "varnel" into the
// initialisation data; a plain browser has no such object.
export function detectNativeHost(win) {
    const juce = win && win.__JUCE__;
    const data = juce && juce.initialisationData;
    return Boolean(data && data.varnel);
}

export function createNativeBridge(win, { timeoutMs = requestTimeoutMs } = {}) {
    const isNativeHost = detectNativeHost(win);
    const backend = isNativeHost ? win.__JUCE__.backend : null;
    // Requests in the order they were sent, so also in the order of their
    // deadlines. One timer watches the oldest: a drag sends a request every
    // few milliseconds, and a timer of its own for each would be set and
    // cleared as often.
    const waiting = new Map();
    let nextRequestId = 0;
    let watchdog = null;
    const now = () => (win.performance ? win.performance.now() : Date.now());

    function watch() {
        if (watchdog !== null || waiting.size === 0) return;
        const [oldest] = waiting.values();
        watchdog = win.setTimeout(expire, Math.max(0, oldest.deadline - now()));
    }

    function expire() {
        watchdog = null;
        const time = now();
        for (const [id, entry] of waiting) {
            if (entry.deadline > time) break;
            waiting.delete(id);
            entry.reject(new Error(timeoutMessage));
        }
        watch();
    }

    function complete(event) {
        if (!event || typeof event !== 'object') return;
        const entry = waiting.get(event.promiseId);
        if (!entry) return; // never issued, or already timed out
        waiting.delete(event.promiseId);
        const { result } = event;
        if (result != null && typeof result === 'object' && result.error) entry.reject(new Error(String(result.error)));
        else entry.resolve(result === undefined ? null : result);
    }

    if (isNativeHost) backend.addEventListener(completeEvent, complete);

    function invokeNative(command, payload = {}) {
        if (!isNativeHost) return Promise.resolve(null);
        return new Promise((resolve, reject) => {
            const id = nextRequestId;
            nextRequestId += 1;
            waiting.set(id, { resolve, reject, deadline: now() + timeoutMs });
            try {
                backend.emitEvent(invokeEvent, { name: 'varnel', params: [command, payload], resultId: id });
            } catch (error) {
                waiting.delete(id);
                reject(error);
                return;
            }
            watch();
        });
    }

    function onNativeFrame(listener) {
        if (isNativeHost) backend.addEventListener(frameEvent, listener);
    }

    return { isNativeHost, invokeNative, onNativeFrame };
}

// The root classes that switch the style sheet to the plug-in's fixed layout and
// its loading look until "initialize" has settled.
export function markNativeRoot(doc) {
    doc.documentElement.classList.add('native-plugin', 'native-loading');
}
