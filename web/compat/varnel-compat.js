// The compatibility layer. Runs as a classic script while the document head is
// parsed, before the page's module and before the body exists.
import { installPolyfills } from './polyfills.js';
import { registerDialogs, watchForDialogs } from './dialogs.js';
import { installStartupErrorScreen } from './startup-error.js';
import { installFlexGapFallback } from './flex-gap.js';

installPolyfills(window);
registerDialogs(document);
watchForDialogs(document);
installStartupErrorScreen(window);
window.__varnelCompatibility = { target: 'safari13', installed: true };

if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => installFlexGapFallback(window), { once: true });
} else {
    installFlexGapFallback(window);
}
