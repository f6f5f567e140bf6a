// Builds the page into the six files the plug-in carries in its archive:
// studio.html, the classic compatibility script and its two style sheets, and
// the one hashed module script with its one hashed style sheet.
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { defineConfig, build } from 'vite';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));

// Engines the page has to run in: WebView2 on Windows and WebKitGTK here, and the
// older WebKit the compatibility layer is written for.
const target = ['safari13', 'chrome87', 'firefox78'];

async function buildCompatibilityScript() {
    const output = await build({
        configFile: false,
        logLevel: 'warn',
        build: {
            write: false,
            target,
            minify: true,
            lib: {
                entry: here('./compat/varnel-compat.js'),
                formats: ['iife'],
                name: 'varnelCompat',
                fileName: () => 'varnel-compat.js',
            },
        },
    });
    const chunks = (Array.isArray(output) ? output : [output]).flatMap((result) => result.output);
    const chunk = chunks.find((item) => item.type === 'chunk');
    if (!chunk) throw new Error('the compatibility script was not built');
    return chunk.code;
}

function pageFiles() {
    return {
        name: 'varnel-page-files',
        enforce: 'post',
        async generateBundle(_options, bundle) {
            const entry = Object.values(bundle).find((item) => item.type === 'chunk' && item.isEntry);
            const styles = Object.values(bundle).filter((item) => item.type === 'asset' && item.fileName.endsWith('.css'));
            if (!entry || styles.length !== 1 || Object.keys(bundle).length !== 2) {
                throw new Error(`the page must build into one module and one style sheet, got: ${Object.keys(bundle).join(', ')}`);
            }
            const documentText = (await readFile(here('./studio.html'), 'utf8'))
                .replace('./assets/studio.js', `./${entry.fileName}`)
                .replace('./assets/studio.css', `./${styles[0].fileName}`);
            this.emitFile({ type: 'asset', fileName: 'studio.html', source: documentText });
            this.emitFile({ type: 'asset', fileName: 'varnel-compat.js', source: await buildCompatibilityScript() });
            this.emitFile({ type: 'asset', fileName: 'varnel-compat.css', source: await readFile(here('./compat/varnel-compat.css'), 'utf8') });
            this.emitFile({
                type: 'asset',
                fileName: 'varnel-dialog-base.css',
                source: await readFile(here('./node_modules/dialog-polyfill/dist/dialog-polyfill.css'), 'utf8'),
            });
        },
    };
}

export default defineConfig({
    base: './',
    publicDir: false,
    plugins: [pageFiles()],
    build: {
        target,
        cssTarget: target,
        outDir: 'dist',
        emptyOutDir: true,
        modulePreload: false,
        cssCodeSplit: false,
        assetsInlineLimit: 0,
        reportCompressedSize: false,
        chunkSizeWarningLimit: 4096,
        rolldownOptions: {
            input: here('./src/main.js'),
            output: {
                entryFileNames: 'assets/studio-[hash].js',
                assetFileNames: 'assets/studio-[hash][extname]',
                codeSplitting: false,
            },
        },
    },
    test: {
        include: ['tests/**/*.test.js'],
        testTimeout: 60000,
        hookTimeout: 60000,
    },
});
