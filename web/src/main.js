import '../styles/studio.css';
import { createNativeBridge, markNativeRoot } from './bridge.js';

const bridge = createNativeBridge(window);
if (bridge.isNativeHost) {
    markNativeRoot(document);
    bridge.invokeNative('initialize', {}).finally(() => document.documentElement.classList.remove('native-loading'));
}
