// Each three.js build marks the window as its own on load and warns when
// another one did so first. The page carries two on purpose (one is chosen at
// run time), so the mark of the first is taken away before the second loads.
if (typeof window !== 'undefined') delete window.__THREE__;
