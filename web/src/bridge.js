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
    const waiting = new Map();
    let nextRequestId = 0;

    function complete(event) {
        if (!event || typeof event !== 'object') return;
        const entry = waiting.get(event.promiseId);
        if (!entry) return; // never issued, or already timed out
        win.clearTimeout(entry.timer);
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
            const timer = win.setTimeout(() => {
                waiting.delete(id);
                reject(new Error(timeoutMessage));
            }, timeoutMs);
            waiting.set(id, { resolve, reject, timer });
            try {
                backend.emitEvent(invokeEvent, { name: 'varnel', params: [command, payload], resultId: id });
            } catch (error) {
                win.clearTimeout(timer);
                waiting.delete(id);
                reject(error);
            }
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
