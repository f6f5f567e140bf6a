/*
 * Answers the browser's resource requests from a zip archive in memory. The request path becomes
 * an entry name, the entry is inflated into a buffer the resource owns, and the MIME type follows
 * from the name. A refused or unknown name and an entry that cannot be opened all give nothing.
 */
#include "WebResources.h"

#include <PageArchiveData.h>

std::optional<webview::WebBrowserComponent::Resource> serveWebResource (const juce::String& path)
{
    return serveWebResourceFrom (BinaryData::varnelui_zip, (std::size_t) BinaryData::varnelui_zipSize, path);
}

std::optional<webview::WebBrowserComponent::Resource> serveWebResourceFrom (const void* archiveData, std::size_t archiveSize,
                                                                           const juce::String& path)
{
    // "/app.js?v=2" becomes "app.js", so a query never affects which entry is found.
    auto name = path == "/" ? juce::String ("studio.html") : path.substring (1);
    if (name.containsChar ('?'))
        name = name.upToFirstOccurrenceOf ("?", false, false);

    if (name.contains (".."))
        return std::nullopt;

    // Built anew per request: the archive is constant and the reader is cheap next to
    // inflating the entry.
    juce::MemoryInputStream archiveStream (archiveData, archiveSize, false);
    juce::ZipFile archive (archiveStream);

    // The match is exact, including case and any folder part. The pointer belongs to archive and
    // is valid only while that lives.
    const auto* entry = [&]() -> const juce::ZipFile::ZipEntry*
    {
        for (int i = 0; i < archive.getNumEntries(); ++i)
            if (auto* e = archive.getEntry (i); e != nullptr && e->filename == name)
                return e;
        return nullptr;
    }();

    if (entry == nullptr)
        return std::nullopt;

    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (*entry));
    if (stream == nullptr)
        return std::nullopt;

    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock (bytes);

    webview::WebBrowserComponent::Resource resource;
    resource.data.resize (bytes.getSize());
    std::memcpy (resource.data.data(), bytes.getData(), bytes.getSize());
    resource.mimeType = mimeTypeForEntry (name);
    return resource;
}

juce::String mimeTypeForEntry (const juce::String& entryName)
{
    // A name without a dot is taken whole as its extension. The comparisons respect case, so
    // "app.JS" falls through to the generic type.
    const auto extension = entryName.containsChar ('.') ? entryName.fromLastOccurrenceOf (".", false, false) : entryName;

    if (extension == "js")   return "text/javascript";
    if (extension == "css")  return "text/css";
    if (extension == "html") return "text/html";
    return "application/octet-stream";
}
