#pragma once

#include "webview/WebBrowserComponent.h"

#include <PageArchiveData.h>

#include <cstddef>
#include <optional>

/** The page's file for a request path under the browser's resource root, read from the
    archive compiled into the module; nothing for a path that names no archive entry. */
std::optional<webview::WebBrowserComponent::Resource> serveWebResource (const juce::String& path);

/** The same lookup in any archive held in memory (not copied). "/" names "studio.html";
    otherwise the first character is dropped and a query is cut off; a name holding
    ".." is refused before the archive is searched. */
std::optional<webview::WebBrowserComponent::Resource> serveWebResourceFrom (const void* archiveData, std::size_t archiveSize,
                                                                           const juce::String& path);

/** The MIME type for an entry name, from the text after its last ".". */
juce::String mimeTypeForEntry (const juce::String& entryName);
