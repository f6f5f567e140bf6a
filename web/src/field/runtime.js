// Which three.js the particle field draws with. Revision 185 needs WebGL 2;
// engines without it get revision 162, the last one that still draws with
// WebGL 1. Both are in the page's one module, so the choice costs no request.
import { threeR162 } from './three-r162.js';
import './three-instances.js';
import { threeR185 } from './three-r185.js';

let chosen = null;

export function probeWebGL2(doc) {
    try {
        const canvas = doc.createElement('canvas');
        const gl = canvas.getContext('webgl2', { antialias: false, powerPreference: 'low-power' });
        if (!gl) return false;
        // Hand the probe's context back at once: engines allow only a few.
        const lose = gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        return true;
    } catch {
        return false;
    }
}

// Decided once per page.
export function selectThreeRuntime(doc = document) {
    if (!chosen) chosen = probeWebGL2(doc) ? threeR185 : threeR162;
    return chosen;
}
