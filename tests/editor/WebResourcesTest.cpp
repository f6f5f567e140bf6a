/*
 * Checks the page files embedded in the binary and the functions that serve them. The built page
 * in the dist folder is the reference: the archive must hold the same files, and each one must be
 * served with the same text and the right type. Further tests feed serveWebResource good and bad
 * paths, give serveWebResourceFrom unusable archives, and try mimeTypeForEntry on its own.
 */
#include <WebResources.h>

#include <gtest/gtest.h>

namespace
{
    juce::String text (const webview::WebBrowserComponent::Resource& r)
    {
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (r.data.data()), (int) r.data.size());
    }

    // Set by the build. The folder has to match the embedded archive, so a page rebuilt without
    // rebuilding this program makes the comparisons fail.
    const juce::File dist { VARNEL_PAGE_DIST };

    // The names contain a part that changes with the build, so they are searched for. The script
    // comes before the stylesheet, which is the order expected in the archive.
    juce::StringArray hashedNames()
    {
        juce::StringArray names;
        for (const auto* extension : { "js", "css" })
            for (const auto& f : dist.getChildFile ("assets").findChildFiles (juce::File::findFiles, false, juce::String ("studio-*.") + extension))
                names.add ("assets/" + f.getFileName());
        return names;
    }
}

TEST (WebResources, TheArchiveHoldsTheSixFilesDeflatedInTheirOrder)
{
    const auto hashed = hashedNames();
    // Exactly one script and one stylesheet; a leftover from an earlier page build in assets would
    // make it three and stop the test here.
    ASSERT_EQ (hashed.size(), 2);

    // The stream does not copy the data and the zip reader only refers to the stream, so the
    // stream must be declared first and outlive the reader.
    juce::MemoryInputStream archive (BinaryData::varnelui_zip, (size_t) BinaryData::varnelui_zipSize, false);
    juce::ZipFile zip (archive);
    const juce::StringArray expected { hashed[0], hashed[1], "varnel-compat.css", "varnel-compat.js",
                                       "varnel-dialog-base.css", "studio.html" };
    ASSERT_EQ (zip.getNumEntries(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (zip.getEntry (i)->filename, expected[i]);
        EXPECT_FALSE (zip.getEntry (i)->isSymbolicLink);
    }

    // Method 8 (deflate) in every local header.
    const auto* bytes = static_cast<const unsigned char*> (static_cast<const void*> (BinaryData::varnelui_zip));
    int localHeaders = 0;
    // A local header starts with PK 3 4 and holds its method at offsets 8 and 9, low byte first: 8
    // and 0 give 8. The bound keeps both reads inside the data. The central directory uses another
    // signature and is not counted.
    for (int i = 0; i + 10 < BinaryData::varnelui_zipSize; ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4)
        {
            ++localHeaders;
            EXPECT_EQ (bytes[i + 8] | (bytes[i + 9] << 8), 8);
        }
    EXPECT_EQ (localHeaders, 6);
}

TEST (WebResources, EveryEntryIsServedWithItsTypeAndItsBytes)
{
    juce::StringArray names (hashedNames());
    names.addArray ({ "varnel-compat.css", "varnel-compat.js", "varnel-dialog-base.css", "studio.html" });

    for (const auto& name : names)
    {
        const auto resource = serveWebResource ("/" + name);
        ASSERT_TRUE (resource.has_value()) << name;
        EXPECT_EQ (text (*resource), dist.getChildFile (name).loadFileAsString()) << name;
        EXPECT_EQ (resource->mimeType, name.endsWith (".js") ? "text/javascript" : name.endsWith (".css") ? "text/css" : "text/html");
    }
}

TEST (WebResources, PathsMapOntoEntriesOrOntoNothing)
{
    const auto document = dist.getChildFile ("studio.html").loadFileAsString();
    struct Row { const char* path; const char* serves; };
    // A null in the second column means that nothing is served. "//studio.html" loses one slash
    // and still asks for "/studio.html", which is no entry. Names are matched with their case, and
    // ".." is refused even inside a name.
    const Row rows[] {
        { "/", "studio.html" },
        { "/studio.html", "studio.html" },
        { "xstudio.html", "studio.html" },           // only the first character is dropped
        { "/varnel-compat.js?v=2", "varnel-compat.js" },
        { "/varnel-compat.js?x=../..", "varnel-compat.js" }, // the query is cut before the check
        { "", nullptr },
        { "/Studio.html", nullptr },
        { "/assets/", nullptr },
        { "/assets", nullptr },
        { "/../studio.html", nullptr },
        { "/assets/../studio.html", nullptr },
        { "/stu..dio.html", nullptr },
        { "/..%2Fstudio.html", nullptr },
        { "/assets%2Fvarnel-compat.js", nullptr },
        { "//studio.html", nullptr },
        { "/etc/passwd", nullptr },
        { "/missing.js", nullptr },
    };

    for (const auto& row : rows)
    {
        const auto resource = serveWebResource (row.path);
        if (row.serves == nullptr)
        {
            EXPECT_FALSE (resource.has_value()) << row.path;
            continue;
        }
        ASSERT_TRUE (resource.has_value()) << row.path;
        EXPECT_EQ (text (*resource), dist.getChildFile (row.serves).loadFileAsString()) << row.path;
    }

    // The type follows the file served, since the path "/" has no extension.
    EXPECT_EQ (serveWebResource ("/")->mimeType, "text/html");
    EXPECT_EQ (text (*serveWebResource ("/")), document);
}

TEST (WebResources, AnEmptyOrBrokenArchiveServesNothing)
{
    EXPECT_FALSE (serveWebResourceFrom (nullptr, 0, "/").has_value());
    // Begins with the signature of a zip end record, so a reader that only looks for the signature
    // would accept it.
    const char garbage[] = "PK\x05\x06 not really an archive";
    EXPECT_FALSE (serveWebResourceFrom (garbage, sizeof (garbage), "/studio.html").has_value());
}

TEST (WebResources, MimeTypesFollowTheLastExtensionExactly)
{
    struct Row { const char* name; const char* type; };
    // Only the part after the last dot counts, with its case. A name without a dot is taken whole,
    // which is why "js" counts as a script.
    const Row rows[] {
        { "a.js", "text/javascript" }, { "a.css", "text/css" }, { "a.html", "text/html" },
        { "a.min.js", "text/javascript" }, { "a.JS", "application/octet-stream" }, { "a.htm", "application/octet-stream" },
        { "js", "text/javascript" }, { "a.png", "application/octet-stream" }, { "a.", "application/octet-stream" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (mimeTypeForEntry (row.name), row.type) << row.name;
}
